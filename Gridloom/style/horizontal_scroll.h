#pragma once
// Rows that scroll sideways (the Organise gallery's cards, the App Library's chips): a mouse's vertical wheel scrolls
// them too, and where more of a row lies beyond an edge the row fades out into its background there, so that the
// cut-off chip or card reads as "more this way".
#include <QColor>
#include <functional>

class QAbstractScrollArea;

namespace gridloom {

// The vertical wheel (a mouse without a sideways wheel) scrolls the area's horizontal bar; a sideways move of a
// touchpad keeps its own way. Both stay with the area: it never scrolls anything around it.
void scrollSidewaysWithWheel(QAbstractScrollArea* area);

// Fades, 28 points wide, over the viewport's edges beyond which the row goes on, in `background` (read at each
// paint, so that it follows the colour scheme), each with a chevron: a click on it scrolls the row that way by most
// of its width. The rest of the row takes the pointer as it is.
void showEdgeFades(QAbstractScrollArea* area, std::function<QColor()> background);

}  // namespace gridloom
