/*
 * Carries the rubber-band selection from press to release. MarqueeGesture keeps the press point
 * and the base selection, and on each move hands the model the band's rectangle to select by.
 * MarqueeLayer arms the gesture only on empty stage or page area, passes it moves in stage
 * coordinates and draws the rectangle the model holds as its marquee. Without a press, move
 * returns false and nothing changes; end clears the gesture and the model's marquee.
 */
#include "Gridloom/canvas/marquee.h"

#include <QLineF>
#include <QRectF>
#include <cmath>

#include "Gridloom/model/app_model.h"

namespace gridloom {

void MarqueeGesture::press(QPointF stagePoint) {
  start_ = stagePoint;
  base_.reset();
  active_ = false;
}

bool MarqueeGesture::move(QPointF p, Qt::KeyboardModifiers modifiers) {
  if (!start_) return false;
  // A press that stays within 4 points of its start remains a click. Once the band runs, distance
  // no longer counts, so moving back near the start keeps the band.
  if (!active_ && QLineF(*start_, p).length() < kMinimumDistance) return false;
  active_ = true;
  // Comparing or previewing: no band and no change; the base stays unset so a later gesture starts afresh.
  if (model_.comparing() || model_.previewLayout()) return true;
  if (!base_) {
    // With Ctrl or Shift the band adds to the selection held at its first step; otherwise it
    // starts from nothing.
    base_ = (modifiers & (Qt::ControlModifier | Qt::ShiftModifier)) ? model_.selection() : std::set<ItemID>{};
    model_.setOpenFolder(std::nullopt);
  }
  // The rectangle is normalised. For example, a start of (10, 20) and p of (4, 30) give x 4, y 20,
  // width 6 and height 10, so a band dragged up or left still has a positive size.
  const QRectF rect(std::min(start_->x(), p.x()), std::min(start_->y(), p.y()), std::abs(start_->x() - p.x()),
                    std::abs(start_->y() - p.y()));
  model_.marqueeSelect(*base_, rect);
  return true;
}

void MarqueeGesture::end() {
  start_.reset();
  base_.reset();
  active_ = false;
  if (model_.marquee()) model_.setMarquee(std::nullopt);
}

}  // namespace gridloom

#include <QMouseEvent>
#include <QPainter>

#include "Gridloom/style/theme.h"

namespace gridloom {

void MarqueeLayer::paint(QPainter& painter, const CanvasView& canvas) {
  const auto& r = model_.marquee();
  if (!r) return;
  const QColor accent = Theme::accent.resolve(canvas.drawContext().scheme);
  QColor fill = accent;
  fill.setAlphaF(0.12);
  QColor border = accent;
  border.setAlphaF(0.8);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(border, 1));
  painter.setBrush(fill);
  // The half-point inset centres the 1-point border on pixels inside the rectangle rather than
  // straddling its edge.
  painter.drawRoundedRect(canvas.stageToWidget(*r).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
  painter.restore();
}

bool MarqueeLayer::mousePress(CanvasView& canvas, QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return false;
  const CanvasHit hit = canvas.hitTest(event->position());
  // Presses on items or other hits leave start_ unset, so the moves that follow return false and
  // the band never starts.
  if (hit.kind == CanvasHit::Kind::none || hit.kind == CanvasHit::Kind::pageArea)
    gesture_.press(canvas.widgetToStage(event->position()));
  return false;  // the canvas still handles the click (clearing the selection)
}

bool MarqueeLayer::mouseMove(CanvasView& canvas, QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return false;
  if (!gesture_.move(canvas.widgetToStage(event->position()), event->modifiers())) return false;
  canvas.update();
  return true;
}

bool MarqueeLayer::mouseRelease(CanvasView& canvas, QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return false;
  // This is read before end() resets it. The release is taken only when a band actually ran, so a
  // plain click passes on to the canvas.
  const bool was = gesture_.active();
  gesture_.end();
  canvas.update();
  return was;
}

}  // namespace gridloom
