// How the canvas takes input: hit testing, clicks and the start of a tile drag, the key table, help tags, and the
// gestures and Ctrl + wheel that zoom.
#include "Gridloom/canvas/canvas_view.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QGesture>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QToolTip>
#include <QWheelEvent>
#include <cmath>

#include "Gridloom/canvas/canvas_keys.h"
#include "Gridloom/canvas/canvas_view_internal.h"
#include "Gridloom/model/text_catalogue.h"

namespace gridloom {

namespace {

constexpr double kDragStart = 3;  // points a press moves before it becomes a drag

}  // namespace

// Works in stage space and returns the first match in a fixed priority: in focus mode the previous
// and next buttons, then thumbnails; then tiles; then each column's dock before its page areas;
// then the add-page card. A point matching nothing returns the hit as default-constructed.
CanvasHit CanvasView::hitTest(const QPointF& widgetPoint) const {
  CanvasHit hit;
  const QPointF p = widgetToStage(widgetPoint);
  if (layout_.mode == StageMode::focus) {
    if (layout_.previous && containsHalfOpen(layout_.previous->rect, p)) {
      hit.kind = CanvasHit::Kind::stepPrevious;
      hit.page = layout_.previous->targetPage;
      return hit;
    }
    if (layout_.next && containsHalfOpen(layout_.next->rect, p)) {
      hit.kind = CanvasHit::Kind::stepNext;
      hit.page = layout_.next->targetPage;
      return hit;
    }
    for (std::size_t i = 0; i < layout_.thumbnails.size(); ++i) {
      if (containsHalfOpen(layout_.thumbnails[i].rect, p)) {
        hit.kind = CanvasHit::Kind::thumbnail;
        // A thumbnail reports its first page, and its index in layout_.thumbnails goes in column,
        // which toolTipAt uses to find the thumbnail's pages again.
        hit.page = layout_.thumbnails[i].pages.front();
        hit.column = static_cast<int>(i);
        return hit;
      }
    }
  }
  // Walked from the back of order_, so where tiles overlap the one latest in order_ wins.
  for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
    if (containsHalfOpen(currentBounds(**it), p)) {
      hit.kind = CanvasHit::Kind::tile;
      hit.item = (*it)->layout.id;
      hit.tileKey = (*it)->layout.key();
      hit.page = (*it)->layout.page;
      hit.column = (*it)->layout.column;
      return hit;
    }
  }
  for (const auto& column : layout_.columns) {
    // Within a column the dock is tested before its pages, and earlier columns before later ones.
    if (containsHalfOpen(column.dock.box, p)) {
      hit.kind = CanvasHit::Kind::dock;
      hit.column = column.spreadIndex;
      return hit;
    }
    for (const auto& page : column.pageLayouts) {
      if (containsHalfOpen(page.area, p)) {
        hit.kind = CanvasHit::Kind::pageArea;
        hit.page = page.index;
        hit.column = column.spreadIndex;
        return hit;
      }
    }
  }
  // The card is reached only when no button, thumbnail, tile, dock or page area contains the
  // point.
  if (layout_.addPageCard && containsHalfOpen(*layout_.addPageCard, p)) hit.kind = CanvasHit::Kind::addPageCard;
  return hit;
}

void CanvasView::mousePressEvent(QMouseEvent* event) {
  if (!model_.showPalette()) setFocus(Qt::MouseFocusReason);
  // Each layer may claim the press; a claimed press is not recorded, so the release later does
  // nothing here either.
  for (CanvasLayer* layer : layers_)
    if (layer->mousePress(*this, event)) return;
  if (event->button() != Qt::LeftButton) return;
  // Only left presses are recorded. The hit is fixed at press time and acted on at release, unless
  // a drag starts first.
  press_ = Press{hitTest(event->position()), event->position()};
}

void CanvasView::mouseDoubleClickEvent(QMouseEvent* event) {
  for (CanvasLayer* layer : layers_)
    if (layer->mouseDoubleClick(*this, event)) return;
  if (event->button() != Qt::LeftButton) return;
  // Recorded like a press but flagged, so the release can open a folder tile.
  press_ = Press{hitTest(event->position()), event->position(), true};
}

void CanvasView::mouseMoveEvent(QMouseEvent* event) {
  for (CanvasLayer* layer : layers_)
    if (layer->mouseMove(*this, event)) return;
  // Only a recorded tile press that has not yet become a drag can start one; every later move
  // returns here.
  if (!press_ || press_->dragging || press_->hit.kind != CanvasHit::Kind::tile) return;
  const QPointF d = event->position() - press_->widget;
  // Measured as a straight-line distance in widget points: a move of (2, 2) is about 2.83 and
  // stays a press, while (3, 0) reaches 3 and becomes a drag.
  if (std::hypot(d.x(), d.y()) < kDragStart) return;
  const auto it = nodes_.find(press_->hit.tileKey);
  // A tile that is locked, or is no longer among the nodes, keeps the gesture a plain press.
  if (it == nodes_.end() || it->second->state.locked) return;
  // Set before emitting, so the release sees a drag and neither selects nor clears anything.
  press_->dragging = true;
  const QRectF origin = stageToWidget(QRectF(press_->widget, QSizeF()));
  (void)origin;
  // The widget-to-window offset, found by mapping the widget's origin through stage space to the
  // window.
  const QPointF toWindow = stageToWindow(QRectF(widgetToStage(QPointF()), QSizeF())).topLeft();
  emit tileDragThresholdCrossed(it->second->layout, stageToWindow(currentArt(*it->second)), press_->widget + toWindow,
                                event->position() + toWindow);
}

void CanvasView::mouseReleaseEvent(QMouseEvent* event) {
  for (CanvasLayer* layer : layers_)
    if (layer->mouseRelease(*this, event)) {
      press_.reset();
      return;
    }
  if (event->button() != Qt::LeftButton || !press_) return;
  // Copied and cleared first, so press_ is empty whatever the model calls below do.
  const Press press = *press_;
  press_.reset();
  if (press.dragging) return;
  const CanvasHit& hit = press.hit;
  switch (hit.kind) {
    case CanvasHit::Kind::tile: {
      // Selection takes the modifiers into account; a double-click on a folder tile also opens
      // that folder.
      model_.select(*hit.item, event->modifiers());
      const auto it = nodes_.find(hit.tileKey);
      if (press.doubleClick && it != nodes_.end() && it->second->layout.item.isFolder()) model_.setOpenFolder(hit.item);
      break;
    }
    case CanvasHit::Kind::pageArea:
    case CanvasHit::Kind::none:
      // A click on a page's empty area, or on nothing, clears the selection, anchor, any drag
      // state and the open folder.
      model_.setSelection({});
      model_.setAnchor(std::nullopt);
      if (model_.isDragging()) model_.clearDragState();
      model_.setOpenFolder(std::nullopt);
      break;
    case CanvasHit::Kind::stepPrevious:
      // The button's enabled state is read at release time from the current layout, not from the
      // press.
      if (layout_.previous && layout_.previous->enabled) model_.showPage(layout_.previous->targetPage);
      break;
    case CanvasHit::Kind::stepNext:
      if (layout_.next && layout_.next->enabled) model_.showPage(layout_.next->targetPage);
      break;
    case CanvasHit::Kind::thumbnail:
      if (hit.page) model_.showPage(*hit.page);
      break;
    case CanvasHit::Kind::dock:
    // Clicks on the dock or the add-page card have no effect here.
    case CanvasHit::Kind::addPageCard:
      break;
  }
}

void CanvasView::contextMenuEvent(QContextMenuEvent* event) {
  for (CanvasLayer* layer : layers_)
    if (layer->contextMenu(*this, event)) return;
  // The hit is taken at the menu's position and sent with its global position for whoever shows
  // the menu.
  emit contextMenuRequested(hitTest(event->pos()), event->globalPos());
}

void CanvasView::keyPressEvent(QKeyEvent* event) {
  const CanvasKey key = canvasKeyFor(event->key());
  // Auto-repeated presses go in as the repeat phase. Keys the table does not handle reach QWidget,
  // which leaves them to the parent.
  if (handleCanvasKey(model_, key, event->isAutoRepeat() ? KeyPhase::repeat : KeyPhase::press)) {
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void CanvasView::keyReleaseEvent(QKeyEvent* event) {
  const CanvasKey key = canvasKeyFor(event->key());
  // X11 sends a release before every auto-repeated press: only the real release ends the comparison.
  if (event->isAutoRepeat()) {
    // A repeated space release is swallowed unless the palette or review is showing. Any other
    // repeated release goes to QWidget without touching the key table.
    if (key == CanvasKey::space && !model_.showPalette() && !model_.showReview()) {
      event->accept();
      return;
    }
    QWidget::keyReleaseEvent(event);
    return;
  }
  // Only a real release reaches the key table's release phase.
  if (handleCanvasKey(model_, key, KeyPhase::release)) {
    event->accept();
    return;
  }
  QWidget::keyReleaseEvent(event);
}

void CanvasView::focusOutEvent(QFocusEvent* event) {
  // Once focus leaves, key releases go to another widget, so the comparison is ended here.
  stopComparingIfOn();
  QWidget::focusOutEvent(event);
}

void CanvasView::changeEvent(QEvent* event) {
  // Deactivating the window ends the comparison for the same reason.
  if (event->type() == QEvent::ActivationChange && !isActiveWindow()) stopComparingIfOn();
  QWidget::changeEvent(event);
}

QString CanvasView::toolTipAt(const QPointF& widgetPoint) const {
  const CanvasHit hit = hitTest(widgetPoint);
  switch (hit.kind) {
    case CanvasHit::Kind::tile: {
      const auto it = nodes_.find(hit.tileKey);
      if (it == nodes_.end()) return {};
      // An unknown item shows catalogue text instead of its name.
      if (it->second->layout.item.isUnknown()) return catalogue::text("tile.unknown");
      return QString::fromStdString(it->second->layout.item.name);
    }
    case CanvasHit::Kind::stepPrevious:
      return catalogue::text("stage.previousPage");
    case CanvasHit::Kind::stepNext:
      return catalogue::text("stage.nextPage");
    case CanvasHit::Kind::thumbnail: {
      // hit.column is the thumbnail's index, as set by hitTest. Page indices count from zero:
      // pages {0} give the title for page 1, and pages {2, 3} give a spread titled from 3 to 4.
      const auto& pages = layout_.thumbnails[static_cast<std::size_t>(hit.column)].pages;
      return pages.size() == 1 ? catalogue::pageTitle(pages.front() + 1)
                               : catalogue::pageSpreadTitle(pages.front() + 1, pages.back() + 1);
    }
    default:
      break;
  }
  // Hits without their own text fall back to the widget preview column of any column that contains
  // the point.
  const QPointF p = widgetToStage(widgetPoint);
  for (const auto& column : layout_.columns)
    if (column.widgetColumn && containsHalfOpen(*column.widgetColumn, p))
      return catalogue::text("sample.device.previewGrid");
  return {};
}

bool CanvasView::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QString text = toolTipAt(help->pos());
    // Item names are outside text: escaped, so a name that looks like markup shows as typed.
    if (text.isEmpty()) {
      QToolTip::hideText();
    } else {
      QToolTip::showText(help->globalPos(), QStringLiteral("<p style='white-space:pre'>%1</p>").arg(text.toHtmlEscaped()),
                         this);
    }
    // Every tooltip event is consumed here, whether or not text was shown.
    return true;
  }
  if (event->type() == QEvent::Gesture) {
    // Touch screens pinch through the gesture framework, trackpads through native gestures below.
    if (auto* pinch = static_cast<QPinchGesture*>(static_cast<QGestureEvent*>(event)->gesture(Qt::PinchGesture))) {
      if (pinch->state() == Qt::GestureFinished || pinch->state() == Qt::GestureCanceled) {
        pinchEnded();
      } else if (std::abs(pinch->totalScaleFactor() - 1) >= 0.01 || zoomBase_) {
        pinchChanged(pinch->totalScaleFactor());
      }
      return true;
    }
  }
  if (event->type() == QEvent::NativeGesture) {
    auto* gesture = static_cast<QNativeGestureEvent*>(event);
    switch (gesture->gestureType()) {
      case Qt::ZoomNativeGesture:
        // Each step's value multiplies into the running magnification: steps of 0.1 and then 0.1
        // give 1.21. The same 1% threshold then applies.
        nativeMagnification_ *= 1 + gesture->value();
        if (std::abs(nativeMagnification_ - 1) >= 0.01 || zoomBase_) pinchChanged(nativeMagnification_);
        return true;
      case Qt::EndNativeGesture:
        pinchEnded();
        return true;
      default:
        break;
    }
  }
  return QWidget::event(event);
}

bool CanvasView::eventFilter(QObject* watched, QEvent* event) {
  // Left releases on any watched object end a marquee. They are not consumed and still pass on.
  if (event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    if (model_.marquee()) model_.setMarquee(std::nullopt);
  } else if (event->type() == QEvent::Wheel) {
    auto* wheel = static_cast<QWheelEvent*>(event);
    if (wheel->modifiers() & Qt::ControlModifier) {
      const bool precise = !wheel->pixelDelta().isNull();
      // Pixel deltas come from precise devices and are used as they are. Otherwise the angle
      // delta, in eighths of a degree, is turned into notches times 3: one notch of 120 gives 3.
      const double delta = precise ? wheel->pixelDelta().y() : wheel->angleDelta().y() / 120.0 * 3;
      model_.setZoom(wheelZoom(model_.zoom(), delta, precise));
      // Consumed, so a Ctrl + wheel zooms without also scrolling.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace gridloom
