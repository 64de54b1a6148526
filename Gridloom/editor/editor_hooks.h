#pragma once
// Where the work of other parts plugs into the editor window: the drag engine (drag sources on the sidebar's page
// thumbnails and on the shelf's tiles hand their gesture over once it has moved 3 points), and the full-window
// layers (the drag layer over the split, the command palette and the apply overlay above it). Until those parts
// are installed the editor works without them: nothing is dragged and the overlays stay empty.
#include <QPointF>
#include <QRectF>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "layout/model.h"

namespace gridloom {

class CanvasView;

// What a drag started from the editor's panels carries; the source has already marked it in the model
// (liftItem, liftLibraryApp or dragPage).
struct EditorDragStart {
  enum class Kind { item, library, page };
  Kind kind = Kind::item;
  std::optional<HomeItem> item;  // item
  std::string bundleID;          // library
  int page = 0;                  // page
  QSizeF size;                   // the carried picture
  QRectF origin;                 // the source's frame, window coordinates
  QPointF pressWindow;
  QPointF windowPoint;
};

struct EditorHooks {
  // The drag engine takes over a gesture; none: the press does nothing more.
  std::function<void(const EditorDragStart&)> beginDrag;
  // Called once with the stage's canvas as soon as it exists: the drag engine and the canvas layers attach here.
  std::function<void(CanvasView&)> attachCanvas;
  // Makers of the layers over the split, each given its parent; none: no layer.
  std::function<QWidget*(QWidget*)> makeDragLayer;
  std::function<QWidget*(QWidget*)> makePalette;       // shown while showPalette
  std::function<QWidget*(QWidget*)> makeApplyOverlay;  // shown while showReview
  // Asks before Read Again replaces a changed draft; none: asks with a standard question box.
  std::function<bool(QWidget*)> confirmReadAgain;
};

// Decides whether a press that moved has become a drag (3 points, window coordinates).
inline bool dragThresholdCrossed(const QPointF& from, const QPointF& to) {
  const QPointF d = to - from;
  return d.x() * d.x() + d.y() * d.y() >= 9;
}

}  // namespace gridloom
