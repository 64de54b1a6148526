/*
 * Checks the grid packer: packPage places items in list order, each at the first free cell that
 * fits its span, and reports the rows used; itemSpan gives an item's width and height for a column
 * count; nextFreeSlot gives the cell the next single-cell item would take. Expected placements are
 * written as column, row, width, height.
 */
#include "Gridloom/model/page_packing.h"

#include <gtest/gtest.h>

#include "Gridloom/model/tests/model_fixture.h"

namespace gridloom {
namespace {

using testing::app;
using testing::widget;

struct Placed {
  std::string id;
  int col, row, w, h;
};

// Items are compared by index, so the expected list must follow packPage's output order. That is
// input order even when a later item lands higher on the grid, as d does after w. The row count is
// checked last.
void expectPacked(const PackedPage& page, const std::vector<Placed>& want, int rows) {
  ASSERT_EQ(page.items.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(want[i].id);
    const PackedItem& p = page.items[i];
    EXPECT_EQ(p.item.id, ItemID(want[i].id));
    EXPECT_EQ(p.col, want[i].col);
    EXPECT_EQ(p.row, want[i].row);
    EXPECT_EQ(p.w, want[i].w);
    EXPECT_EQ(p.h, want[i].h);
  }
  EXPECT_EQ(page.rows, rows);
}

// Four columns: a, b and c take columns 0–2 of row 0. The medium widget is 4 wide, so the single
// free cell cannot hold it and it takes rows 1–2. d then fills (3,0), giving 3 rows.
TEST(PagePacking, LaterAppFillsTheHoleAWidgetLeft) {
  const PackedPage page =
      packPage({app("a"), app("b"), app("c"), widget("w", WidgetSize::medium), app("d")}, 4);
  expectPacked(page, {{"a", 0, 0, 1, 1}, {"b", 1, 0, 1, 1}, {"c", 2, 0, 1, 1}, {"w", 0, 1, 4, 2}, {"d", 3, 0, 1, 1}},
               3);
}

// Widths are capped at the column count and kept at least 1 even for 0 columns, while heights stay
// fixed: large on 2 columns is 2×4 and medium on 3 is 3×2. A page holding one widget is as tall as
// its span, and a folder takes one cell like an app.
TEST(PagePacking, WidgetSpansShrinkToNarrowGrids) {
  struct Case {
    WidgetSize size;
    int columns, w, h;
  };
  for (const Case c : {Case{WidgetSize::small, 4, 2, 2}, Case{WidgetSize::medium, 4, 4, 2},
                       Case{WidgetSize::large, 4, 4, 4}, Case{WidgetSize::extraLarge, 6, 4, 4},
                       Case{WidgetSize::large, 2, 2, 4}, Case{WidgetSize::small, 1, 1, 2},
                       Case{WidgetSize::medium, 3, 3, 2}, Case{WidgetSize::small, 0, 1, 2}}) {
    SCOPED_TRACE(std::string(toString(c.size)) + " on " + std::to_string(c.columns));
    EXPECT_EQ(itemSpan(widget("w", c.size), c.columns), std::make_pair(c.w, c.h));
    const PackedPage page = packPage({widget("w", c.size)}, c.columns);
    EXPECT_EQ(page.items.at(0).w, c.w);
    EXPECT_EQ(page.rows, c.h);
  }
  EXPECT_EQ(itemSpan(testing::folder("f", {{app("x")}}), 4), std::make_pair(1, 1));
}

TEST(PagePacking, WidgetsSkipRowsThatCannotHoldThem) {
  // A small widget does not fit in the last column pair once (3,0) is taken, so it drops below.
  const PackedPage page = packPage({app("a"), app("b"), app("c"), widget("s", WidgetSize::small), app("d")}, 4);
  expectPacked(page, {{"a", 0, 0, 1, 1}, {"b", 1, 0, 1, 1}, {"c", 2, 0, 1, 1}, {"s", 0, 1, 2, 2}, {"d", 3, 0, 1, 1}},
               3);
  // Overflow packs into extra rows below, never refused.
  std::vector<HomeItem> many;
  // 25 apps on 4 columns need ceil(25/4) = 7 rows; the last one, index 24, starts row 6 at column
  // 0. An empty list yields a default PackedPage.
  for (int i = 0; i < 25; ++i) many.push_back(app("app" + std::to_string(i)));
  const PackedPage over = packPage(many, 4);
  EXPECT_EQ(over.rows, 7);
  EXPECT_EQ(over.items.back().col, 0);
  EXPECT_EQ(over.items.back().row, 6);
  EXPECT_EQ(packPage({}, 4), PackedPage{});
}

// 24 apps fill rows 0–5 exactly, so the next slot opens row 6; with 23 the cell (3,5) is free. A
// large widget covers all four columns of rows 0–3, giving (0,4); a small one covers columns 0–1
// of rows 0–1, leaving (2,0).
TEST(PagePacking, NextFreeSlot) {
  EXPECT_EQ(nextFreeSlot({}, 4), (GridCell{0, 0}));
  std::vector<HomeItem> full;
  for (int i = 0; i < 24; ++i) full.push_back(app("app" + std::to_string(i)));
  EXPECT_EQ(nextFreeSlot(full, 4), (GridCell{0, 6}));
  full.pop_back();
  EXPECT_EQ(nextFreeSlot(full, 4), (GridCell{3, 5}));
  EXPECT_EQ(nextFreeSlot({widget("l", WidgetSize::large)}, 4), (GridCell{0, 4}));
  EXPECT_EQ(nextFreeSlot({widget("s", WidgetSize::small)}, 4), (GridCell{2, 0}));
}

}  // namespace
}  // namespace gridloom
