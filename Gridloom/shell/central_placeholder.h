#pragma once
// The main window's content until the root view (welcome, connect and editor screens) lands: a plain stand-in that
// the root view replaces. Kept in this one file so the swap touches nothing else.
#include <QWidget>

namespace gridloom {

QWidget* makeCentralView(QWidget* parent);

}  // namespace gridloom
