/*
 * Builds a snapshot of a widget's child rendering and draws such a snapshot back scaled about an
 * anchor point and faded. The snapshot is captured once with widgetPicture, then
 * drawTransitionPicture paints it each frame.
 */
#include "Gridloom/flows/transition_picture.h"

#include <QPainter>
#include <algorithm>

namespace gridloom {

QPixmap widgetPicture(QWidget& widget, double devicePixelRatio) {
  // Ratios below 1 are raised to 1, so the pixmap never has fewer pixels than the widget has
  // logical pixels.
  const double dpr = std::max(1.0, devicePixelRatio);
  QPixmap picture(widget.size() * dpr);
  picture.setDevicePixelRatio(dpr);
  picture.fill(Qt::transparent);
  // Children only over the transparent ground: the picture is drawn over whatever lies beneath the widget.
  widget.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
  return picture;
}

void drawTransitionPicture(QPainter& painter, const QPixmap& picture, const QPointF& topLeft, const QPointF& anchor,
                           double scale, double opacity) {
  opacity = std::clamp(opacity, 0.0, 1.0);
  if (picture.isNull() || opacity <= 0) return;
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setOpacity(painter.opacity() * opacity);
  // A picture point q lands at anchor + scale·(topLeft − anchor + q). Example: topLeft (10,10),
  // anchor (50,50), scale 0.5 puts the origin at (30,30). At scale 1 the picture sits exactly at
  // topLeft.
  painter.translate(anchor);
  painter.scale(scale, scale);
  painter.translate(topLeft - anchor);
  painter.drawPixmap(QPointF(0, 0), picture);
  painter.restore();
}

}  // namespace gridloom
