/*
 * Captures a widget as a transparent picture at a chosen pixel density and paints such pictures
 * scaled about an anchor and faded. A TransitionEffect applies the same painting to a live widget
 * every frame, and setWidgetOpacity adds or removes a plain opacity effect depending on the
 * opacity.
 */
#include "Gridloom/style/transition_picture.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <algorithm>

namespace gridloom {

QPixmap widgetPicture(QWidget& widget, double devicePixelRatio) {
  // The ratio is at least 1, so the picture never has fewer pixels than the widget has logical
  // pixels.
  const double dpr = std::max(1.0, devicePixelRatio);
  QPixmap picture(widget.size() * dpr);
  // With the ratio set, the picture's logical size equals the widget's size, and painters draw it
  // at that size.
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
  // The three steps map a picture point q to anchor + scale × (topLeft − anchor + q). For example,
  // with anchor (100, 0), topLeft (0, 0) and scale 0.5, the corner lands at (50, 0).
  painter.translate(anchor);
  painter.scale(scale, scale);
  painter.translate(topLeft - anchor);
  painter.drawPixmap(QPointF(0, 0), picture);
  painter.restore();
}

void TransitionEffect::setLook(double scale, const QPointF& anchor, double opacity) {
  // An unchanged look skips update(), which avoids repainting on every frame of a still value.
  if (scale_ == scale && anchor_ == anchor && opacity_ == opacity) return;
  scale_ = scale;
  anchor_ = anchor;
  opacity_ = opacity;
  update();
}

void TransitionEffect::draw(QPainter* painter) {
  QPoint offset;
  // NoPad keeps the picture the widget's own size, so scaling about the anchor is not thrown off
  // by padding.
  const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
  drawTransitionPicture(*painter, picture, QPointF(offset), anchor_, scale_, opacity_);
}

void setWidgetOpacity(QWidget* widget, double opacity) {
  opacity = std::clamp(opacity, 0.0, 1.0);
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
  // At full opacity the widget's opacity effect is removed, which deletes it. An effect of another
  // type is left in place at 1, but below 1 the new opacity effect replaces it.
  if (opacity >= 1) {
    if (effect) widget->setGraphicsEffect(nullptr);
    return;
  }
  if (!effect) {
    effect = new QGraphicsOpacityEffect(widget);
    widget->setGraphicsEffect(effect);
  }
  effect->setOpacity(opacity);
}

}  // namespace gridloom
