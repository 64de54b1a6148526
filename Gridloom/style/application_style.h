#pragma once
// The application's widget style: the desktop's own, with the two stock icons the main window asks for at its start
// (the menu bar's overflow button, a search field's clear button) drawn from the application's symbols. The desktop
// style reads stock icons through the icon-theme machinery, which costs every start a few milliseconds.
#include <QString>

class QStyle;

namespace gridloom {

// The style over the named base style (QStyleFactory's names); the caller owns it.
QStyle* makeApplicationStyle(const QString& baseStyle);
// Sets the style on the application, once; before the palette is applied and any window is made.
void installApplicationStyle();

}  // namespace gridloom
