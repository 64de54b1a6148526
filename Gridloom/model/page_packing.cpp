/*
 * Packs a page's items first fit, row by row, with widget spans capped to the column count, and
 * finds the next free slot by packing one more 1 × 1 probe.
 */
#include "Gridloom/model/page_packing.h"

#include <algorithm>
#include <unordered_set>

namespace gridloom {

std::pair<int, int> itemSpan(const HomeItem& item, int columns) noexcept {
  const auto* widget = std::get_if<kind::Widget>(&item.kind);
  if (!widget) return {1, 1};
  const int cols = std::max(columns, 1);
  switch (widget->size) {
    // Capping keeps widgets on narrow grids: on 3 columns a medium widget spans 3 × 2.
    case WidgetSize::small: return {std::min(cols, 2), 2};
    case WidgetSize::medium: return {std::min(cols, 4), 2};
    case WidgetSize::large:
    case WidgetSize::extraLarge: return {std::min(cols, 4), 4};
  }
  return {1, 1};
}

PackedPage packPage(const std::vector<HomeItem>& items, int columns) {
  PackedPage page;
  if (items.empty()) return page;
  const long long cols = std::max(columns, 1);
  std::unordered_set<long long> occupied;
  occupied.reserve(items.size() * 4);
  page.items.reserve(items.size());
  auto free = [&](int col, int row, int w, int h) {
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i)
        if (occupied.count((row + j) * cols + col + i)) return false;
    return true;
  };
  for (const HomeItem& item : items) {
    const auto [w, h] = itemSpan(item, int(cols));
    // Unbounded, but w never exceeds cols, so some row below every placed item always fits.
    for (int row = 0;; ++row) {
      int found = -1;
      // The leftmost fitting column wins: a small widget at col 0 on 4 columns leaves cols 2–3 of
      // rows 0–1 for later items.
      for (int col = 0; col <= cols - w; ++col)
        if (free(col, row, w, h)) {
          found = col;
          break;
        }
      if (found < 0) continue;
      for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) occupied.insert((row + j) * cols + found + i);
      page.items.push_back({item, found, row, w, h});
      page.rows = std::max(page.rows, row + h);
      break;
    }
  }
  return page;
}

std::optional<GridCell> nextFreeSlot(const std::vector<HomeItem>& items, int columns) {
  std::vector<HomeItem> probed = items;
  // The Unknown kind makes the probe 1 × 1; an empty page gives cell (0, 0).
  probed.push_back(HomeItem{ItemID("probe:next-slot"), kind::Unknown{}, {}, {}});
  const PackedPage page = packPage(probed, columns);
  if (page.items.empty()) return std::nullopt;
  return GridCell{page.items.back().col, page.items.back().row};
}

}  // namespace gridloom
