#pragma once
// The main window's content: the root view with its welcome, connect and editor screens.
#include <QWidget>

namespace gridloom {

class AppModel;

QWidget* makeCentralView(AppModel& model, QWidget* parent);

}  // namespace gridloom
