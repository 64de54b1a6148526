#pragma once
// Small drawing steps the palette, the tray and the gallery share.
#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPointF>
#include <QString>

#include "Gridloom/style/chrome_controls.h"

namespace gridloom {

// Plain text (never markup) in `color` with its baseline starting at `baseline`; returns its advance.
inline double drawTextAt(QPainter& painter, const QPointF& baseline, const QString& text, const QFont& font,
                         const QColor& color, double tracking = 0) {
  painter.save();
  painter.setPen(color);
  const double advance = drawPlainText(painter, baseline, text, font, tracking);
  painter.restore();
  return advance;
}

// The thin rule between a panel's parts (a separator at opacity 0.6).
inline QColor dividerColor(ColorScheme scheme) { return withAlpha(Theme::ink.resolve(scheme), 0.12 * 0.6); }

}  // namespace gridloom
