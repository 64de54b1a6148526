#pragma once
// The usage map's two drawings of its own: the heat key (the legend the stage pill shows while the map is on) and
// the thumb-reach shading laid on a drawn phone's screen beneath its tiles. Both are pure drawings; neither takes
// clicks.
//
// API:
//   heatKeySize(form, device)                      the key's size (34 points high)
//   drawHeatKey(painter, rect, form, scheme)       the key: ring swatch, "Opened more", and on phones the reach bar
//   drawReachZones(painter, screen, scale)         the shading, painter origin at the screen's top-left corner
//   reachShadingCentre / reachShadingRadii         its ellipse, for tests
#include <QPointF>
#include <QSizeF>

#include "Gridloom/style/phone_geometry.h"
#include "Gridloom/style/theme.h"

class QPainter;
class QPaintDevice;
class QRectF;

namespace gridloom {

QSizeF heatKeySize(PhoneGeometry::Form form, const QPaintDevice* device = nullptr);
void drawHeatKey(QPainter& painter, const QRectF& rect, PhoneGeometry::Form form, ColorScheme scheme);

// The ellipse of the shading on a screen of `screen` phone points drawn at `scale`.
QPointF reachShadingCentre(const QSizeF& screen, double scale);
QSizeF reachShadingRadii(const QSizeF& screen, double scale);
void drawReachZones(QPainter& painter, const QSizeF& screen, double scale);

}  // namespace gridloom
