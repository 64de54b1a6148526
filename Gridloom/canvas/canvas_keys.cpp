/*
 * Maps Qt key codes onto a small set of canvas keys and applies each one to the model.
 * canvasKeyFor picks the key, handleCanvasKey runs it and hands Escape to escapeOrder. The boolean
 * result tells the widget whether the key was consumed or should be passed on.
 */
#include "Gridloom/canvas/canvas_keys.h"

#include <algorithm>

namespace gridloom {

CanvasKey canvasKeyFor(int qtKey) {
  switch (qtKey) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
      return CanvasKey::remove;
    case Qt::Key_Left:
      return CanvasKey::left;
    case Qt::Key_Right:
      return CanvasKey::right;
    case Qt::Key_Up:
      return CanvasKey::up;
    case Qt::Key_Down:
      return CanvasKey::down;
    case Qt::Key_Space:
      return CanvasKey::space;
    case Qt::Key_Escape:
      return CanvasKey::escape;
    default:
      return CanvasKey::other;
  }
}

// Each call undoes only the first open thing it finds: review, then palette, then gallery. Only
// when none of them is open does it clear the selection, the anchor, any drag and the open folder.
// While review is open but the apply phase is not Idle, Escape is swallowed and changes nothing.
void escapeOrder(AppModel& model) {
  if (model.showReview()) {
    if (std::holds_alternative<apply_phase::Idle>(model.applyPhase())) model.closeReview();
    return;
  }
  if (model.showPalette()) {
    model.setShowPalette(false);
    return;
  }
  if (model.showGallery()) {
    model.setPreviewLayout(std::nullopt);
    model.setPreviewTitle(std::nullopt);
    model.setShowGallery(false);
    return;
  }
  model.setSelection({});
  model.setAnchor(std::nullopt);
  if (model.isDragging()) model.clearDragState();
  model.setOpenFolder(std::nullopt);
}

bool handleCanvasKey(AppModel& model, CanvasKey key, KeyPhase phase) {
  const bool review = model.showReview();
  switch (key) {
    case CanvasKey::remove:
      // Releases, and every key while review is open, are passed on rather than acted upon.
      if (phase == KeyPhase::release || review) return false;
      model.sendSelectionToBank();
      return true;
    case CanvasKey::left:
    case CanvasKey::right: {
      if (phase == KeyPhase::release || review) return false;
      const int step = key == CanvasKey::left ? -1 : 1;
      // In focus mode with nothing selected, Left and Right turn a whole spread. With two pages
      // shown together and page 4 focused, Left shows page 2. The max keeps the step at one page
      // or more.
      if (model.stageMode() == StageMode::focus && model.selection().empty()) {
        const int n = std::max<int>(static_cast<int>(model.deviceProfile().pagesShownTogether), 1);
        model.showPage(model.focusedPage() + step * n);
      } else {
        model.moveSelection(step, 0);
      }
      return true;
    }
    case CanvasKey::up:
    case CanvasKey::down:
      if (phase == KeyPhase::release || review) return false;
      model.moveSelection(0, key == CanvasKey::up ? -1 : 1);
      return true;
    case CanvasKey::space:
      if (model.showPalette() || review) return false;
      // Held Space repeats: consumed, and never toggles the comparison.
      if (phase == KeyPhase::press) model.startComparing();
      // A repeat phase falls through both checks, so holding Space neither restarts nor ends the
      // comparison.
      if (phase == KeyPhase::release) model.setComparing(false);
      return true;
    case CanvasKey::escape:
      if (phase == KeyPhase::release) return false;
      escapeOrder(model);
      return true;
    case CanvasKey::other:
      return false;
  }
  return false;
}

}  // namespace gridloom
