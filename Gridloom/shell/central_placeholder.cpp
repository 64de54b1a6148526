#include "Gridloom/shell/central_placeholder.h"

#include "Gridloom/editor/editor_view.h"
#include "Gridloom/flows/root_view.h"
#include "Gridloom/model/app_model.h"
#include "Gridloom/organise/views/command_palette.h"
#include "Gridloom/shell/drag_hooks.h"

namespace gridloom {

// The root view: welcome, connect or the editor, as the model's mode says. The editor hosts the command palette
// and the drag engine.
QWidget* makeCentralView(AppModel& model, QWidget* parent) {
  return new RootView(
      model,
      [&model](QWidget* p) {
        EditorHooks hooks;
        hooks.makePalette = [&model](QWidget* host) -> QWidget* { return new CommandPalette(model, host); };
        installDragHooks(model, hooks);
        return new EditorView(model, std::move(hooks), nullptr, p);
      },
      parent);
}

}  // namespace gridloom
