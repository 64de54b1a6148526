#include "Gridloom/window/drag_hooks.h"

#include <QPointer>
#include <algorithm>
#include <memory>

#include "Gridloom/canvas/canvas_view.h"
#include "Gridloom/canvas/drag_engine.h"
#include "Gridloom/canvas/drag_layer.h"
#include "Gridloom/editor/editor_view.h"
#include "Gridloom/model/app_model.h"
#include "Gridloom/style/theme.h"

namespace gridloom {

namespace {

// The editor around a canvas, which owns the engine: the engine outlives the drag layer (a child widget, deleted
// first) and goes with the editor whose registry it reads.
QWidget* editorOf(CanvasView& canvas) {
  for (QWidget* w = canvas.parentWidget(); w; w = w->parentWidget())
    if (qobject_cast<EditorView*>(w)) return w;
  return canvas.window();
}

// What a panel's drag carries, as the source marked it in the model.
std::optional<DragVisual> visualOf(const AppModel& model, const EditorDragStart& start) {
  const int count = static_cast<int>(std::max<std::size_t>(model.dragIDs().size(), 1));
  const auto draftItem = [&](const ItemID& id) -> std::optional<DragVisual> {
    const HomeItem* item = model.draft() ? model.draft()->item(id) : nullptr;
    if (!item) return std::nullopt;
    return DragVisual{*item, start.size, count};
  };
  switch (start.kind) {
    case EditorDragStart::Kind::item:
      if (!start.item) return std::nullopt;
      if (auto visual = draftItem(start.item->id)) return visual;
      return DragVisual{*start.item, start.size, count};
    case EditorDragStart::Kind::library: {
      // An app that is placed somewhere is carried as the item it is.
      if (model.dragLibrary().empty()) return draftItem(ItemID(start.bundleID));
      if (!model.baseline()) return std::nullopt;
      const auto& installed = model.baseline()->installed;
      const auto it = std::find_if(installed.begin(), installed.end(),
                                   [&](const InstalledApp& a) { return a.bundleID == start.bundleID; });
      if (it == installed.end()) return std::nullopt;
      return DragVisual{*it, start.size, 1};
    }
    case EditorDragStart::Kind::page:
      return DragVisual{DragVisual::Page{start.page, model.deviceProfile()}, start.size, 1};
  }
  return std::nullopt;
}

}  // namespace

void installDragHooks(AppModel& model, EditorHooks& hooks) {
  // Every panel keeps its own copy of the hooks; they all reach the one engine through this.
  auto engine = std::make_shared<QPointer<DragEngine>>();
  hooks.attachCanvas = [&model, engine, previous = std::move(hooks.attachCanvas)](CanvasView& canvas) {
    if (previous) previous(canvas);
    QWidget* editor = editorOf(canvas);
    auto* made = new DragEngine(model, canvas.registry(), editor);
    made->setWindow(editor);
    made->attach(canvas);
    *engine = made;
  };
  hooks.beginDrag = [&model, engine](const EditorDragStart& start) {
    // Nothing is dragged while the canvas compares with the phone or shows a proposal.
    const bool blocked = model.comparing() || model.previewLayout().has_value();
    const auto visual = *engine && !blocked ? visualOf(model, start) : std::nullopt;
    if (!visual) {
      model.clearDragState();
      return;
    }
    (*engine)->beginDrag(*visual, start.pressWindow, start.windowPoint, start.origin);
  };
  hooks.makeDragLayer = [engine](QWidget* parent) -> QWidget* {
    if (!*engine) return nullptr;
    auto* layer = new DragLayer(**engine, AnimationDriver::shared(), parent);
    layer->setReduceMotion(reduceMotionEnabled());
    return layer;
  };
}

}  // namespace gridloom
