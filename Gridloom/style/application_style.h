#pragma once
// The application's widget style: the desktop's own, with the menu bar's overflow button drawn from the application's
// symbols. The desktop style reads its stock icons through the icon-theme machinery, which costs every start a few
// milliseconds for a button that shows only when the menus don't fit.

namespace gridloom {

// Sets the style on the application, once; before the palette is applied and any window is made.
void installApplicationStyle();

}  // namespace gridloom
