#pragma once
// The parts of the canvas the guided tour points at: the first column's drawn phone and the page caption under it,
// in the canvas widget's coordinates (scrolled with the stage). None while no column is the first one (the focus
// arrangement on a later spread) or nothing is laid out.
#include <QRectF>
#include <optional>

#include "Gridloom/canvas/stage_layout.h"

namespace gridloom {

class CanvasView;

std::optional<QRectF> firstColumnArea(const CanvasView& canvas, QRectF ColumnLayout::*part);

}  // namespace gridloom
