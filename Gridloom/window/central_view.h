#pragma once
// The main window's content: the root view with its welcome, connect and editor screens, the editor with its
// command palette, apply sheet and drag engine, and the guided tour over all of it.
#include <QWidget>

namespace gridloom {

class AppModel;

QWidget* makeCentralView(AppModel& model, QWidget* parent);

}  // namespace gridloom
