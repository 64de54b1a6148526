/*
 * Checks the stage layout arithmetic without a widget: how pages are cut into spreads, how the
 * stage scale fits the phone into the space and is clamped, how pinch and wheel zoom are bounded,
 * and what layoutStage returns for columns, tiles, pages, focus spreads and scroll targets. Each
 * TEST_F builds its StageInput from the fixture's input(), which gives row mode, an iPhone
 * geometry and a 1400 × 900 viewport, then changes only the fields the case needs before calling
 * layoutStage. The scroll helpers take a finished StageLayout, so they only work after layoutStage
 * has run.
 */
#include "Gridloom/canvas/stage_layout.h"

#include <gtest/gtest.h>

#include "Gridloom/model/tests/model_fixture.h"

namespace gridloom {
namespace {

using testing::app;
using testing::apps;
using testing::widget;

// A portrait phone whose body is exactly 1000 points high.
PhoneGeometry thousandPointPhone() {
  PhoneGeometry g(DeviceProfile::phone("iPhone17,1"));
  const double rest = g.bezelTop + g.bezelBottom + 2 * g.frameWidth;
  g.screen.setHeight(1000 - rest);
  return g;
}

TEST(PageSpreads, CutPagesIntoSpreads) {
  using S = std::vector<std::vector<int>>;
  // pageSpreads(count, perSpread): a count of zero or below gives no spreads; 5 pages two at a
  // time give {0,1}, {2,3}, {4}, so the last spread may be short; a perSpread of 0 behaves like 1.
  EXPECT_EQ(pageSpreads(0, 1), S{});
  EXPECT_EQ(pageSpreads(-3, 2), S{});
  EXPECT_EQ(pageSpreads(5, 2), (S{{0, 1}, {2, 3}, {4}}));
  EXPECT_EQ(pageSpreads(3, 1), (S{{0}, {1}, {2}}));
  EXPECT_EQ(pageSpreads(3, 0), (S{{0}, {1}, {2}}));
}

TEST(StageScale, RowAndFocusFitTheHeightWithinTheirClamps) {
  const PhoneGeometry g = thousandPointPhone();
  ASSERT_DOUBLE_EQ(g.bodySize().height(), 1000);
  const QSizeF space(1400, 1000);
  // Row mode has an upper clamp of 0.66, which the zoom then multiplies, so a zoom of 1.6 gives
  // 1.056 even though the unzoomed fit of 0.864 was cut down.
  EXPECT_DOUBLE_EQ(rowStageScale(g, space, 1), 0.66);  // fit 0.864, clamped
  EXPECT_DOUBLE_EQ(rowStageScale(g, space, 1.6), 0.66 * 1.6);
  EXPECT_NEAR(focusStageScale(g, space, 1), 0.856, 1e-12);  // within the clamp: larger than the row's
  // A space only 100 high would fit far below the clamp, so the lower bound of 0.3 holds; focus
  // mode's upper bound is 1.1, shown with a space 5000 high.
  EXPECT_DOUBLE_EQ(rowStageScale(g, QSizeF(1400, 100), 1), 0.3);
  EXPECT_DOUBLE_EQ(focusStageScale(g, QSizeF(1400, 5000), 1), 1.1);
}

TEST(StageScale, LandscapePhonesAlsoFitTheWidth) {
  PhoneGeometry g(DeviceProfile::tablet());
  ASSERT_TRUE(isLandscape(g));
  const QSizeF body = g.bodySize();
  const QSizeF space(600, 5000);
  // For a landscape body the width decides: (600 − 64) × 0.8 = 428.8 points for the row, and the
  // focus stage takes 140 more off the width, giving 316.8, each divided by the body width and
  // floored at 0.3.
  EXPECT_DOUBLE_EQ(rowStageScale(g, space, 1), std::max(0.3, (600 - 64) * 0.8 / body.width()));
  EXPECT_DOUBLE_EQ(focusStageScale(g, space, 1), std::max(0.3, (600 - 140 - 64) * 0.8 / body.width()));
}

TEST(Zoom, PinchStartsFromItsBaseAndWheelStepsAreClamped) {
  // pinchZoom multiplies its base by the factor and clamps: 1.0 × 2.0 = 2.0 ends at the upper
  // bound of 1.6, and 1.6 × 0.5 = 0.8 stays in range.
  EXPECT_DOUBLE_EQ(pinchZoom(1.0, 2.0), 1.6);
  EXPECT_DOUBLE_EQ(pinchZoom(1.6, 0.5), 0.8);
  EXPECT_DOUBLE_EQ(wheelZoom(1.0, 30, true), 1.1);
  // A wheel delta of 3 with the last argument false moves as far as 30 with it true; a delta of
  // −300 reaches the lower bound of 0.6. clampZoom keeps [0.6, 1.6], with both ends included.
  EXPECT_DOUBLE_EQ(wheelZoom(1.0, 3, false), 1.1);
  EXPECT_DOUBLE_EQ(wheelZoom(1.0, -300, true), 0.6);
  EXPECT_DOUBLE_EQ(clampZoom(0.6), 0.6);
  EXPECT_DOUBLE_EQ(clampZoom(0.59), 0.6);
  EXPECT_DOUBLE_EQ(clampZoom(1.61), 1.6);
}

class StageLayoutTest : public ::testing::Test {
 protected:
  // Holds a pointer to the layout, so the layout passed in must outlive the returned input and
  // every layoutStage call made with it.
  StageInput input(const Layout& layout, StageMode mode = StageMode::row) {
    StageInput in;
    in.mode = mode;
    in.layout = &layout;
    in.geometry = PhoneGeometry(DeviceProfile::phone("iPhone17,1"));
    in.viewport = QSizeF(1400, 900);
    return in;
  }
};

TEST_F(StageLayoutTest, TilesSitOnTheGridAtTheStageScale) {
  const Layout layout{{app("d0"), app("d1")}, {apps("a", 6), apps("b", 2)}, {}};
  const StageInput in = input(layout);
  const StageLayout out = layoutStage(in);
  const PhoneGeometry& g = in.geometry;
  const double s = out.scale;
  // Two pages give two columns; only the first column is marked first and carries the primary
  // dock.
  ASSERT_EQ(out.columns.size(), 2u);
  EXPECT_TRUE(out.columns[0].first && out.columns[0].dock.primary);
  EXPECT_FALSE(out.columns[1].dock.primary);
  ASSERT_TRUE(out.addPageCard);
  // The add-page card has the size of a whole phone body at the stage scale.
  EXPECT_EQ(out.addPageCard->size(), g.bodySize() * s);
  // The second column starts 56 × zoom after the first.
  EXPECT_NEAR(out.columns[1].phone.left() - out.columns[0].phone.right(), 56, 1);  // on whole points

  // a5 is the second item of row 1 on a 4-column grid (packing is row-major).
  const TileLayout* t = out.tile("tile/page-0/a5");
  // a5 has index 5, which on 4 columns is row 1, column 1. Its art top is one rowPitch below the
  // page top, and its centre is 1.5 colPitch right of the page's left edge; each offset is scaled
  // by s and added to the screen origin.
  ASSERT_TRUE(t);
  const QRectF page = g.pageRects[0];
  const QPointF screen = out.columns[0].screen.topLeft();
  EXPECT_DOUBLE_EQ(t->art.top(), screen.y() + s * (page.top() + g.rowPitch));
  EXPECT_DOUBLE_EQ(t->art.center().x(), screen.x() + s * (page.left() + g.colPitch * 1.5));
  EXPECT_DOUBLE_EQ(t->art.width(), s * g.icon);
  // The label is 4 points narrower than its column pitch, before scaling.
  EXPECT_DOUBLE_EQ(t->label.width(), s * (g.colPitch - 4));
  // Dock tiles of the second column register no stage frames; its page tiles do.
  EXPECT_FALSE(out.tile("tile/dock-1/d0")->registersStageFrame);
  // In the first column the dock tiles do register stage frames, and their names are hidden.
  EXPECT_TRUE(out.tile("tile/dock-0/d0")->registersStageFrame);
  EXPECT_FALSE(out.tile("tile/dock-0/d0")->showName);
}

// Two 4 × 4 widgets stack into 8 rows, so a 6-row grid compresses them by 6 / 8 = 0.75. Only the
// row spacing shrinks, because the second widget's art keeps the full 4 × 4 size at the stage
// scale. The overflows flag marks the column overfull, and its ring is the phone rect grown by 4
// on every side.
TEST_F(StageLayoutTest, OverfullPagesCompressTheirRowsAndRingThePhone) {
  // Two large widgets (4 x 4 each) need 8 rows on a 6-row grid.
  Layout layout{{}, {{widget("w1", WidgetSize::large), widget("w2", WidgetSize::large)}}, {}};
  StageInput in = input(layout);
  in.geometry.rows = 6;
  in.overflows = {true};
  const StageLayout out = layoutStage(in);
  const PageLayout* page = out.page(0);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->usedRows, 8);
  EXPECT_DOUBLE_EQ(page->fit, 0.75);
  const TileLayout* second = out.tile("tile/page-0/w2");
  EXPECT_DOUBLE_EQ(second->art.height(), in.geometry.itemSize(4, 4).height() * out.scale);  // sizes unchanged
  EXPECT_TRUE(out.columns[0].overfull);
  EXPECT_EQ(out.columns[0].overfullRing, out.columns[0].phone.adjusted(-4, -4, 4, 4));
}

// Five apps fill slots 0 to 4, so the next slot is slot 5, at row 1, column 1. a1 sits at row 0,
// column 1, so the marker lines up with a1's left edge and lies one scaled rowPitch below it. Only
// markerPage 0 gets a marker; page 1 holds nothing and is flagged empty.
TEST_F(StageLayoutTest, NextSlotMarkerAndPageZones) {
  const Layout layout{{}, {apps("a", 5), {}}, {}};
  StageInput in = input(layout);
  in.markerPage = 0;
  const StageLayout out = layoutStage(in);
  const PageLayout* p0 = out.page(0);
  ASSERT_TRUE(p0->nextSlot);
  const TileLayout* a1 = out.tile("tile/page-0/a1");  // the cell right of the next slot's row start
  EXPECT_DOUBLE_EQ(p0->nextSlot->left(), a1->art.left());
  EXPECT_DOUBLE_EQ(p0->nextSlot->top(), a1->art.top() + in.geometry.rowPitch * out.scale);
  EXPECT_FALSE(out.page(1)->nextSlot);
  EXPECT_TRUE(out.page(1)->empty);
  // The zone runs from the screen's corner, so it includes the status bar above the page.
  EXPECT_EQ(p0->zoneRect.topLeft(), out.columns[0].screen.topLeft());
  EXPECT_EQ(p0->zoneRect.bottomRight(), p0->area.bottomRight());
}

// Five pages shown two at a time make three spreads, and page 4 lies in the last one, so next is
// disabled and previous goes to page 2, the first page of spread 1. Focus mode lays out one
// column, and its dock counts as primary.
TEST_F(StageLayoutTest, FocusStageStepsThroughSpreads) {
  const Layout layout{{}, {apps("a", 1), apps("b", 1), apps("c", 1), apps("d", 1), apps("e", 1)}, {}};
  StageInput in = input(layout, StageMode::focus);
  in.geometry.pagesShown = 2;
  in.focusedPage = 4;
  StageLayout out = layoutStage(in);
  EXPECT_EQ(out.spreadCount, 3);
  EXPECT_EQ(out.currentSpread, 2);
  EXPECT_FALSE(out.next->enabled);
  EXPECT_TRUE(out.previous->enabled);
  EXPECT_EQ(out.previous->targetPage, 2);
  ASSERT_EQ(out.thumbnails.size(), 3u);
  EXPECT_TRUE(out.thumbnails[2].current);
  ASSERT_EQ(out.columns.size(), 1u);
  EXPECT_TRUE(out.columns[0].dock.primary);  // the visible dock registers its frames

  // A focused page past the end lands on the last spread rather than on an empty one.
  in.focusedPage = 40;  // pages removed: the last spread
  EXPECT_EQ(layoutStage(in).currentSpread, 2);

  const Layout one{{}, {apps("a", 1)}, {}};
  in.layout = &one;
  in.focusedPage = 0;
  // With a single page there is one spread, so both steps are disabled and one thumbnail remains.
  out = layoutStage(in);
  EXPECT_FALSE(out.previous->enabled);
  EXPECT_FALSE(out.next->enabled);
  EXPECT_EQ(out.thumbnails.size(), 1u);
}

// A null layout gives no columns and no add-page card. In focus mode the previous and next buttons
// still exist but are disabled, and there are no thumbnails.
TEST_F(StageLayoutTest, NoLayoutDrawsNothing) {
  StageInput in = input(Layout{});
  in.layout = nullptr;
  const StageLayout row = layoutStage(in);
  EXPECT_TRUE(row.columns.empty());
  EXPECT_FALSE(row.addPageCard);
  in.mode = StageMode::focus;
  const StageLayout focus = layoutStage(in);
  EXPECT_TRUE(focus.columns.empty());
  EXPECT_FALSE(focus.previous->enabled);
  EXPECT_FALSE(focus.next->enabled);
  EXPECT_TRUE(focus.thumbnails.empty());
}

// Eight pages give eight columns, wide enough to scroll. The target for page-5 centres column 5's
// phone in the viewport. The targets for page-0 and page-7 would fall outside the scroll range, so
// they are clamped to 0 and to maxScroll. "bank" has no target, while "dock" does.
TEST_F(StageLayoutTest, ScrollTargetsCentreAndSnapsAlignColumns) {
  Layout layout{{app("d")}, {}, {}};
  for (int i = 0; i < 8; ++i) layout.pages.push_back(apps("p" + std::to_string(i) + "-", 3));
  StageInput in = input(layout);
  const StageLayout out = layoutStage(in);
  const auto page5 = scrollOffsetFor(out, "page-5");
  ASSERT_TRUE(page5);
  EXPECT_NEAR(page5->x() + in.viewport.width() / 2, out.columns[5].phone.center().x(), 0.5);
  EXPECT_DOUBLE_EQ(scrollOffsetFor(out, "page-0")->x(), 0);  // clamped at the start
  EXPECT_DOUBLE_EQ(scrollOffsetFor(out, "page-7")->x(), maxScroll(out).x());
  EXPECT_FALSE(scrollOffsetFor(out, "bank"));
  EXPECT_TRUE(scrollOffsetFor(out, "dock"));
  // A scroll that ends between columns rests with the nearer column at the leading padding.
  const double third = out.columns[3].phone.left() - StageMetrics::rowPadLeading;
  // A scroll 40 points past column 3's resting offset snaps back to it, and a negative scroll
  // snaps to 0.
  EXPECT_DOUBLE_EQ(snappedScroll(out, third + 40), third);
  EXPECT_DOUBLE_EQ(snappedScroll(out, -50), 0);
}

}  // namespace
}  // namespace gridloom
