// How the canvas scrolls and zooms: the row's scroller that snaps to a phone, scroll targets, the wheel, and the
// pinch that scales the zoom it started from.
#include "Gridloom/canvas/canvas_view.h"

#include <QWheelEvent>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "Gridloom/canvas/canvas_view_internal.h"

namespace gridloom {

namespace {

// Pause after the last wheel step before the row snaps; scheduleSnap restarts this wait on every
// wheel event.
constexpr std::chrono::milliseconds kSnapDelay{150};

}  // namespace

// Only row mode keeps a scroll offset; every other mode reports (0, 0).
QPointF CanvasView::scrollOffset() const {
  if (layout_.mode != StageMode::row) return {};
  return {scrollX_.value(), scrollY_.value()};
}

QRectF CanvasView::stageToWindow(const QRectF& r) const {
  const QWidget* w = window();
  // When the view is itself the window no shift is needed; otherwise the view's top-left within
  // the window is added to its widget coordinates.
  const QPointF origin = w == this ? QPointF() : QPointF(mapTo(w, QPoint(0, 0)));
  return stageToWidget(r).translated(origin);
}

void CanvasView::scrollTo(const QPointF& offset, bool animated) {
  const QPointF max = maxScroll(layout_);
  // The offset is rounded to whole pixels, then clamped to [0, max]; e.g. an x of 812.6 with a max
  // of 800 becomes 800, and -3.2 becomes 0.
  const double x = std::clamp(std::round(offset.x()), 0.0, max.x());
  const double y = std::clamp(std::round(offset.y()), 0.0, max.y());
  const auto animation = animated ? motion(glide(reduceMotion_), reduceMotion_) : std::nullopt;
  scrollX_.animateTo(x, animation);
  scrollY_.animateTo(y, animation);
  markFramesDirty();
  // With no animation the new values are already final, so the registry is synced at once rather
  // than as frames change.
  if (!animation) syncRegistry();
}

void CanvasView::onScrollTarget() {
  const auto target = model_.scrollTarget();
  if (!target || layout_.mode != StageMode::row) return;
  if (const auto offset = scrollOffsetFor(layout_, *target)) scrollTo(*offset, true);
  // Reached only in row mode with a target present, and the target is cleared even when no offset
  // could be found for it.
  model_.setScrollTarget(std::nullopt);
}

void CanvasView::scheduleSnap() {
  snapTimer_.cancel();
  // Cancelling first means a burst of wheel events snaps only once, 150 ms after the last of them.
  snapTimer_ = model_.scheduler().schedule(kSnapDelay, this, [this] {
    if (layout_.mode != StageMode::row) return;
    // Only the horizontal target is snapped; the vertical target is kept as it is.
    scrollTo(QPointF(snappedScroll(layout_, scrollX_.target()), scrollY_.target()), true);
  });
}

void CanvasView::wheelEvent(QWheelEvent* event) {
  if (event->modifiers() & Qt::ControlModifier) return;  // the monitor zooms; nothing scrolls
  if (layout_.mode != StageMode::row) {
    event->ignore();
    return;
  }
  // Without pixel deltas, one notch (angleDelta 120) becomes 40 px, so 240 becomes 80 px.
  QPointF delta = !event->pixelDelta().isNull() ? QPointF(event->pixelDelta())
                                                 : QPointF(event->angleDelta()) / 120.0 * 40.0;
  // A plain wheel scrolls the row sideways unless the stage also scrolls vertically.
  if (delta.x() == 0 && !layout_.scrollsVertically) delta = QPointF(delta.y(), 0);
  // Shift swaps the axes after the sideways mapping above.
  if (event->modifiers() & Qt::ShiftModifier) delta = QPointF(delta.y(), delta.x());
  // The delta is applied to the targets, not the current values, so quick successive events add up
  // while an animation is still running.
  scrollTo(QPointF(scrollX_.target() - delta.x(), scrollY_.target() - delta.y()), false);
  scheduleSnap();
  event->accept();
}

void CanvasView::pinchChanged(double magnification) {
  // The first change of a pinch captures the current zoom as its base; later changes reuse it, so
  // magnifications scale the starting zoom instead of compounding.
  const double base = zoomBase_.value_or(model_.zoom());
  zoomBase_ = base;
  model_.setZoom(pinchZoom(base, magnification));
}

void CanvasView::pinchEnded() {
  // Without a base, the next pinch starts again from whatever zoom is current then.
  zoomBase_.reset();
  nativeMagnification_ = 1;
}

}  // namespace gridloom
