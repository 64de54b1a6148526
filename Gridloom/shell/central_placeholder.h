#pragma once
// The main window's content until the root view (welcome, connect and editor screens) lands: a plain stand-in that
// names the product and, once a layout is open, draws the device's phone. The root view replaces it; the swap
// touches nothing else.
#include <QWidget>

namespace gridloom {

class AppModel;

QWidget* makeCentralView(AppModel& model, QWidget* parent);

}  // namespace gridloom
