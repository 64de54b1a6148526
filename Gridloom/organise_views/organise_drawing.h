#pragma once
// Small drawing steps the palette, the tray and the gallery share.
#include <QColor>
#include <QLayout>
#include <QPixmap>
#include <QWidget>
#include <QFont>
#include <QPainter>
#include <QPointF>
#include <QString>

#include "Gridloom/style/plain_text.h"
#include "Gridloom/style/symbol_registry.h"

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

// Empties a layout whose widgets may be running the click that asked for it: each leaves the tree now and is
// freed once control returns to the event loop.
inline void clearLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* gone = item->widget()) {
      gone->hide();
      gone->setParent(nullptr);
      gone->deleteLater();
    }
    delete item;
  }
}

// A symbol drawn into a 22-point pixmap at twice the resolution, within `box`.
inline QPixmap symbolPixmap(std::string_view name, const QRectF& box, const QColor& color, FontWeight weight) {
  QPixmap pm(44, 44);
  pm.setDevicePixelRatio(2);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  drawSymbol(p, name, box, color, weight);
  p.end();
  return pm;
}

}  // namespace gridloom
