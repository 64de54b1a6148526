#include "Gridloom/shell/central_placeholder.h"

#include "Gridloom/editor/editor_view.h"
#include "Gridloom/flows/root_view.h"
#include "Gridloom/model/app_model.h"
#include "Gridloom/organise/views/command_palette.h"

namespace gridloom {

// The editor hosts the command palette.
EditorHooks makeEditorHooks(AppModel& model) {
  EditorHooks hooks;
  hooks.makePalette = [&model](QWidget* host) -> QWidget* { return new CommandPalette(model, host); };
  return hooks;
}

// The root view: welcome, connect or the editor, as the model's mode says.
QWidget* makeCentralView(AppModel& model, QWidget* parent) {
  return new RootView(
      model, [&model](QWidget* p) { return new EditorView(model, makeEditorHooks(model), nullptr, p); }, parent);
}

}  // namespace gridloom
