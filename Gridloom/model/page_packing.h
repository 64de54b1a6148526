#pragma once
// Places a page's ordered items on its grid the way the editor draws them: first fit, row by row, widgets as
// blocks of cells. Pure functions of their arguments.
#include <optional>
#include <utility>
#include <vector>

#include "layout/model.h"

namespace gridloom {

// One item placed on a page grid; the cell (col, row) is its top-left corner, counted from 0.
struct PackedItem {
  HomeItem item;
  int col = 0;
  int row = 0;
  int w = 1;
  int h = 1;

  const ItemID& id() const noexcept { return item.id; }
  bool operator==(const PackedItem&) const = default;
};

struct PackedPage {
  std::vector<PackedItem> items;  // in the order of the input
  int rows = 0;                   // rows used; may exceed the device's rows (the caller decides what that means)
  bool operator==(const PackedPage&) const = default;
};

struct GridCell {
  int col = 0;
  int row = 0;
  bool operator==(const GridCell&) const = default;
};

// Width and height in cells of an item on a grid of `columns`: widgets as blocks, everything else 1 × 1.
std::pair<int, int> itemSpan(const HomeItem& item, int columns) noexcept;

// Every item is searched from the top-left corner again, so a later 1 × 1 item fills a hole an earlier widget left.
// Fewer than 1 column packs as 1.
PackedPage packPage(const std::vector<HomeItem>& items, int columns);

// The cell where one more 1 × 1 item would land.
std::optional<GridCell> nextFreeSlot(const std::vector<HomeItem>& items, int columns);

}  // namespace gridloom
