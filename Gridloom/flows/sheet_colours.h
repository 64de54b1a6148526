#pragma once
// The apply sheet and the review panel are drawn dark whatever the desktop's appearance.
#include <QColor>

#include "Gridloom/style/theme.h"

namespace gridloom::sheet_colours {

inline constexpr ColorScheme kDark = ColorScheme::dark;
inline QColor ink() { return Theme::ink.resolve(kDark); }
inline QColor secondary() { return Theme::inkSecondary.resolve(kDark); }

}  // namespace gridloom::sheet_colours
