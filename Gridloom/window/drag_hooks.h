#pragma once
// Connects the drag engine to an editor: one engine per editor, made with the stage's canvas and owned by the
// editor; tiles on the canvas, page thumbnails and the shelf's tiles start drags on it, and its drag layer lies
// over the editor.
#include "Gridloom/editor/editor_hooks.h"

namespace gridloom {

class AppModel;

// Fills hooks.attachCanvas (any hook already there still runs first), beginDrag and makeDragLayer.
void installDragHooks(AppModel& model, EditorHooks& hooks);

}  // namespace gridloom
