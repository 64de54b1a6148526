#pragma once
// The right half of the welcome screen: a framed panel with the sample apps scattered on a before phone and packed by
// use on an after phone, an arrow between them. A static picture.
#include <QRectF>
#include <QSizeF>
#include <vector>

#include "Gridloom/flows/sample_art.h"
#include "Gridloom/style/phone_geometry.h"
#include "Gridloom/style/theme.h"

class QPainter;

namespace gridloom {

inline constexpr double kIllustrationPhoneScale = 0.5;

// The natural size of the panel's content (two phones, the arrow, spacing 24, padding 32).
QSizeF welcomeIllustrationContentSize(const PhoneGeometry& geometry);

// Draws the panel filling `rect`. When the content does not fit, it is scaled down to fit.
void drawWelcomeIllustration(QPainter& painter, const QRectF& rect, const PhoneGeometry& geometry,
                             const std::vector<SampleArt>& apps, ColorScheme scheme);
// The panel alone, empty.
void drawWelcomeIllustrationPanel(QPainter& painter, const QRectF& rect, ColorScheme scheme);
// As drawWelcomeIllustration, through a kept picture: the welcome screen repaints (hover, focus) blit it, and in the
// window's first frames the empty panel shows while the picture is made on a worker thread.
void drawWelcomeIllustrationKept(QPainter& painter, const QRectF& rect, const PhoneGeometry& geometry,
                                 const std::vector<SampleArt>& apps, ColorScheme scheme);

}  // namespace gridloom
