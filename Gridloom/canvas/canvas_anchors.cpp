/*
 * Finds the layout column flagged first and reads one of its rectangles through a member pointer.
 * It returns that rectangle in widget coordinates, or none when no column is flagged or the
 * rectangle is empty.
 */
#include "Gridloom/canvas/canvas_anchors.h"

#include <algorithm>

#include "Gridloom/canvas/canvas_view.h"

namespace gridloom {

std::optional<QRectF> firstColumnArea(const CanvasView& canvas, QRectF ColumnLayout::*part) {
  const auto& columns = canvas.stageLayout().columns;
  const auto first = std::find_if(columns.begin(), columns.end(), [](const ColumnLayout& c) { return c.first; });
  if (first == columns.end()) return std::nullopt;
  const QRectF& area = (*first).*part;
  if (area.isEmpty()) return std::nullopt;
  return canvas.stageToWidget(area);
}

}  // namespace gridloom
