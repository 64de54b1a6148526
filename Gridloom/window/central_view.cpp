#include "Gridloom/window/central_view.h"

#include "Gridloom/editor/editor_view.h"
#include "Gridloom/flows/apply_sheet.h"
#include "Gridloom/flows/coach_marks.h"
#include "Gridloom/flows/root_view.h"
#include "Gridloom/model/app_model.h"
#include "Gridloom/organise_views/command_palette.h"
#include "Gridloom/window/drag_hooks.h"

namespace gridloom {

namespace {

// The editor hosts the command palette, the drag engine and the apply sheet.
EditorHooks makeEditorHooks(AppModel& model) {
  EditorHooks hooks;
  hooks.makePalette = [&model](QWidget* host) -> QWidget* { return new CommandPalette(model, host); };
  hooks.makeApplyOverlay = [&model](QWidget* host) -> QWidget* { return new ApplySheet(model, host); };
  installDragHooks(model, hooks);
  return hooks;
}

}  // namespace

// The root view: welcome, connect or the editor, as the model's mode says; the guided tour lies over all of it.
QWidget* makeCentralView(AppModel& model, QWidget* parent) {
  auto* root = new RootView(
      model, [&model](QWidget* p) { return new EditorView(model, makeEditorHooks(model), nullptr, p); }, parent);
  installCoachMarks(model, *root);
  return root;
}

}  // namespace gridloom
