#pragma once
// The main window's content: the root view with its welcome, connect and editor screens.
#include <QWidget>

#include "Gridloom/editor/editor_hooks.h"

namespace gridloom {

class AppModel;

// What the editor of this application is built with: the drag engine, the canvas layers and the overlays. The
// screenshot scenes give their stand-alone canvases the same layers through attachCanvas.
EditorHooks makeEditorHooks(AppModel& model);

QWidget* makeCentralView(AppModel& model, QWidget* parent);

}  // namespace gridloom
