/*
 * Checks the pure drag rules and reflow helpers against fixed geometry and small hand-built
 * layouts. It covers hit margins around an open folder, edge paging bands, which pages a row shows
 * and where it turns, and when a drop changes nothing. It also covers how a finished drag ends and
 * lands, and how previews reorder items. Most tests are tables whose expected values pin each
 * boundary on both sides, and a failing row prints its point or index. Layouts come from fixture
 * helpers and are passed twice where a function takes two layouts.
 */
#include "Gridloom/canvas/drag_rules.h"

#include <gtest/gtest.h>

#include "Gridloom/canvas/reflow.h"
#include "Gridloom/model/tests/model_fixture.h"

namespace gridloom {
namespace {

using testing::app;
using testing::apps;
using testing::folder;
using testing::itemTarget;
using testing::pageTarget;

// Flattens a page to its items' raw ids in order, so a preview's order can be compared with a
// plain list of strings.
std::vector<std::string> pageNames(const Page& page) {
  std::vector<std::string> out;
  for (const auto& i : page) out.push_back(i.id.raw());
  return out;
}

// The near area is the folder rect grown by 14 points on every side and kept half-open, so the
// left and top margins include their outer edge and the right and bottom ones exclude it.
TEST(DragRules, TheOpenFolderIsNearWithinFourteenPointsHalfOpen) {
  std::unordered_map<FrameKey, DropZone> zones;
  zones["page"] = DropZone{pageTarget(0), QRectF(0, 0, 1000, 1000), std::string(kStageRegion), 0};
  EXPECT_FALSE(nearOpenFolder(zones, {500, 500}));  // priority 0 zones never count
  // This zone spans 100..300 on both axes, so near means 86 <= x, y < 314.
  zones["folder"] = DropZone{drop_target::InContainer{container::Folder{ItemID("f"), 0}}, QRectF(100, 100, 200, 200),
                             std::string(kStageRegion), 1};
  struct Case {
    QPointF p;
    bool near;
  } cases[] = {{{86, 150}, true},  {{150, 86}, true},  {{85.9, 150}, false},  // 14 left / above: in
               {{314, 150}, false}, {{150, 314}, false}, {{313.9, 313.9}, true}};  // 14 right / below: out
  for (const auto& c : cases) EXPECT_EQ(nearOpenFolder(zones, c.p), c.near) << c.p.x() << "," << c.p.y();
}

// With the stage at x 100..900, the left band is [100, 152) and gives -1, and the right band is
// (848, 900) and gives 1. Exactly 152 and 848 fall in the middle and give 0, as do points outside
// the stage such as 99 and 900.
TEST(DragRules, EdgeBandsStartPastFiftyTwoPointsAndNeedTheStage) {
  std::unordered_map<std::string, QRectF> regions;
  EXPECT_EQ(edgeBandAt(regions, false, {10, 10}), 0);  // no stage region: no paging
  regions[kStageRegion] = QRectF(100, 0, 800, 600);
  struct Case {
    double x;
    int band;
  } cases[] = {{100, -1}, {151.9, -1}, {152, 0}, {500, 0}, {848, 0}, {848.1, 1}, {899.9, 1}, {900, 0}, {99, 0}};
  for (const auto& c : cases) EXPECT_EQ(edgeBandAt(regions, false, {c.x, 300}), c.band) << c.x;
  EXPECT_EQ(edgeBandAt(regions, true, {120, 300}), 0);  // a folder is open
}

// Four pages sit 400 points apart with width 300, plus an add-page card registered as a fifth page
// zone. A page is in view when its centre lies inside the stage, and the page count of 4 keeps the
// card's index out.
TEST(DragRules, RowPagingTurnsPastThePagesInView) {
  std::unordered_map<FrameKey, DropZone> zones;
  for (int i = 0; i < 4; ++i)
    zones["p" + std::to_string(i)] = DropZone{pageTarget(i), QRectF(i * 400, 0, 300, 600), std::nullopt, 0};
  zones["card"] = DropZone{pageTarget(4), QRectF(1600, 0, 300, 600), std::nullopt, 0};  // the add-page card
  const QRectF stage(300, 0, 800, 600);  // centres 150 550 950 1350: pages 1 and 2 in view
  EXPECT_EQ(visiblePages(zones, stage, 4), (std::vector<int>{1, 2}));
  // Turning forward goes one past the last page in view and backward one before the first, so
  // {1,2} gives 3 and 0. A step past either end of 0..3, or an empty view, has no target.
  EXPECT_EQ(rowFlipTarget({1, 2}, 1, 4), 3);
  EXPECT_EQ(rowFlipTarget({1, 2}, -1, 4), 0);
  EXPECT_EQ(rowFlipTarget({2, 3}, 1, 4), std::nullopt);  // the last page: nothing turns
  EXPECT_EQ(rowFlipTarget({0}, -1, 4), std::nullopt);
  EXPECT_EQ(rowFlipTarget({}, 1, 4), std::nullopt);
  // Stage 1500..2300 holds only the card's centre 1750, and index 4 is not below the count of 4,
  // so the list is empty.
  EXPECT_EQ(visiblePages(zones, QRectF(1500, 0, 800, 600), 4), std::vector<int>{});  // only the card in view
}

// Page 0 holds a, b and folder f with x inside it; page 1 holds c. In these cases a drop is a
// no-op when the target is one of the carried items, or a container that already holds every
// carried item directly.
TEST(DragRules, ADropIsANoOpOnACarriedItemOrTheContainerHoldingEveryCarriedItem) {
  Layout l;
  l.dock = {app("d0")};
  l.pages = {{app("a"), app("b"), folder("f", {{app("x")}})}, {app("c")}};
  l.bank = {app("k")};
  const std::optional<Layout> draft = l;
  const std::vector<ItemID> ab{ItemID("a"), ItemID("c")};  // one from page 1, one from page 2
  const std::vector<ItemID> both{ItemID("a"), ItemID("b")};  // both on page 1
  struct Case {
    DropTarget target;
    std::vector<ItemID> carried;
    bool pageCarried;
    bool noOp;
  } cases[] = {
      {itemTarget("c"), ab, false, true},   // any carried item, not only the first
      {itemTarget("b"), ab, false, false},
      {pageTarget(0), ab, false, false},    // the page-2 app would move: not only the first carried item decides
      {pageTarget(1), ab, false, false},
      {pageTarget(0), both, false, true},   // every carried item already there
      {pageTarget(0), {ItemID("c"), ItemID("a")}, false, false},
      {pageTarget(0), {ItemID("a"), ItemID("gone")}, false, false},
      {pageTarget(0), {ItemID("a"), ItemID("x")}, false, false},  // x sits in a folder on page 1, not on the page
      {pageTarget(0), both, true, false},   // a page drag is never a no-op on a container
      {pageTarget(0), {}, false, false},
      {pageTarget(0), {ItemID("gone")}, false, false},
      {DropTarget{drop_target::InContainer{container::Folder{ItemID("f"), 0}}}, {ItemID("x")}, false, true},
      {DropTarget{drop_target::InContainer{container::Folder{ItemID("f"), 1}}}, {ItemID("x")}, false, false},
      {DropTarget{drop_target::InContainer{container::Dock{}}}, {ItemID("d0")}, false, true},
      {DropTarget{drop_target::InContainer{container::Bank{}}}, {ItemID("k")}, false, true},
      {DropTarget{drop_target::Bank{}}, {ItemID("k")}, false, false},
      {DropTarget{drop_target::PageHeader{0}}, ab, false, false},
  };
  // Folder targets carry a folder page: x sits on page 0 of f, so Folder{f,0} is a no-op and
  // Folder{f,1} is not. The Bank drop target is distinct from the Bank container and is not a
  // no-op here.
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(isNoOpDrop(cases[i].target, cases[i].carried, draft, cases[i].pageCarried), cases[i].noOp) << i;
  // With no draft layout the answer is false.
  EXPECT_FALSE(isNoOpDrop(pageTarget(0), ab, std::nullopt, false));
}

// No target cancels. With a preview, the preview is committed even on a no-op, unless an armed
// item or a header, bank or library target makes it a plain drop. Without a preview, a no-op
// cancels and anything else drops.
TEST(DragRules, EndDragOutcomeTable) {
  using O = DropOutcome;
  const std::optional<ItemID> none;
  const std::optional<ItemID> armedA = ItemID("a");
  struct Case {
    std::optional<DropTarget> target;
    bool preview;
    std::optional<ItemID> armed;
    bool noOp;
    O outcome;
  } cases[] = {
      {std::nullopt, true, none, false, O::cancel},
      {std::nullopt, false, none, false, O::cancel},
      {pageTarget(1), true, none, false, O::commitPreview},
      {pageTarget(1), true, none, true, O::commitPreview},  // a preview is committed even over the own container
      {itemTarget("a"), true, none, true, O::commitPreview},  // a carried item's own tile
      {itemTarget("a"), true, armedA, false, O::drop},        // armed: the folder is made
      {DropTarget{drop_target::PageHeader{2}}, true, none, false, O::drop},
      {DropTarget{drop_target::Bank{}}, true, none, false, O::drop},
      {DropTarget{drop_target::Library{}}, true, none, false, O::drop},
      {pageTarget(1), false, none, false, O::drop},
      {pageTarget(1), false, none, true, O::cancel},
      {itemTarget("a"), false, none, true, O::cancel},
      {itemTarget("b"), false, armedA, false, O::drop},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(endDragOutcome(cases[i].target, cases[i].preview, cases[i].armed, cases[i].noOp), cases[i].outcome)
        << i;
}

// Folder f, and tile b while armed, take the dragged item into the tile. A plain tile, a carried
// item's own tile even when armed, and a page target do not.
TEST(DragRules, LandingFlightChooser) {
  Layout l;
  l.pages = {{app("a"), app("b"), folder("f", {{app("x")}})}};
  const std::optional<Layout> draft = l;
  const std::vector<ItemID> ids{ItemID("a")};
  EXPECT_TRUE(landsIntoTile(itemTarget("f"), ids, std::nullopt, draft));        // fills a folder
  EXPECT_TRUE(landsIntoTile(itemTarget("b"), ids, ItemID("b"), draft));         // makes a folder
  EXPECT_FALSE(landsIntoTile(itemTarget("b"), ids, std::nullopt, draft));       // inserts
  EXPECT_FALSE(landsIntoTile(itemTarget("a"), ids, ItemID("a"), draft));        // a carried item
  EXPECT_FALSE(landsIntoTile(pageTarget(0), ids, std::nullopt, draft));

  // Without the first flag the plan is flyBack whatever the second says. With it, the second flag
  // picks intoTile; otherwise the third picks fadeAtDrop over toTile.
  EXPECT_EQ(landingPlan(false, true, false), LandingPlan::flyBack);
  EXPECT_EQ(landingPlan(true, true, false), LandingPlan::intoTile);
  EXPECT_EQ(landingPlan(true, false, false), LandingPlan::toTile);
  EXPECT_EQ(landingPlan(true, false, true), LandingPlan::fadeAtDrop);

  const QRectF tile(100, 100, 60, 60);
  const QPointF drop(500, 400);
  const QRectF origin(0, 0, 80, 80);
  const QSizeF size(80, 80);
  // Both tile plans aim at the tile's centre (130,130). toTile scales by tile width over drag
  // width, 60 / 80 = 0.75, while intoTile uses 0.3. Without a tile the flight ends at the drop
  // point at 0.6, and flyBack returns to the origin's centre (40,40) at scale 1.
  EXPECT_EQ(landingFlight(LandingPlan::intoTile, tile, drop, origin, size), (DragFlight{{130, 130}, 0.3, 0}));
  EXPECT_EQ(landingFlight(LandingPlan::toTile, tile, drop, origin, size), (DragFlight{{130, 130}, 0.75, 1}));
  EXPECT_EQ(landingFlight(LandingPlan::toTile, std::nullopt, drop, origin, size), (DragFlight{drop, 0.6, 0}));
  EXPECT_EQ(landingFlight(LandingPlan::fadeAtDrop, std::nullopt, drop, origin, size), (DragFlight{drop, 0.6, 0}));
  EXPECT_EQ(landingFlight(LandingPlan::flyBack, std::nullopt, drop, origin, size), (DragFlight{{40, 40}, 1, 1}));
  // Widths below one point count as one.
  EXPECT_EQ(landingFlight(LandingPlan::toTile, QRectF(0, 0, 0.5, 1), drop, origin, QSizeF(0, 0)).scale, 1);
}

TEST(Reflow, CentreBandAndPastTheLastItem) {
  const QRectF f(100, 100, 100, 100);  // centre band 126..174
  // The centre band is half-open like the hit rects: 126 is inside and 174 is not.
  EXPECT_TRUE(inTileCentre(f, {126, 126}));
  EXPECT_FALSE(inTileCentre(f, {125.9, 150}));
  EXPECT_FALSE(inTileCentre(f, {174, 150}));
  EXPECT_TRUE(inTileCentre(f, {173.9, 173.9}));
  struct Case {
    QPointF p;
    bool past;
  } cases[] = {{{0, 206.1}, true},  {{0, 206}, false},  {{207, 100}, false},  // level with the top edge: not beside
               {{206.1, 150}, true}, {{206, 150}, false}, {{206.1, 206}, true}};
  // Past means more than 6 points below the bottom edge (206.1 but not 206), or more than 6 points
  // right of the right edge while below the top edge.
  for (const auto& c : cases) EXPECT_EQ(pastLastItem(f, c.p), c.past) << c.p.x() << "," << c.p.y();
  // Preview keys prefix containers with c: and items with i:, and a bank target has no key.
  EXPECT_EQ(previewKey(pageTarget(2)), "c:page(2)");
  EXPECT_EQ(previewKey(itemTarget("a")), "i:a");
  EXPECT_EQ(previewKey(DropTarget{drop_target::Bank{}}), std::nullopt);
}

// Page 0 holds a0..a7 and page 1 holds b0..b2.
TEST(Reflow, PreviewsInsertAtTheTargetAndAppendToContainers) {
  Layout l;
  l.pages = {apps("a", 8), apps("b", 3)};
  l.dock = {app("d0")};
  // Forward inside one page: the item lands exactly at the target's index.
  auto forward = previewInserting(l, l, {ItemID("a5")}, {}, ItemID("a6"));
  ASSERT_TRUE(forward);
  EXPECT_EQ(pageNames(forward->pages[0]), (std::vector<std::string>{"a0", "a1", "a2", "a3", "a4", "a6", "a5", "a7"}));
  // Backward, the carried items keep their given order at a1's index 1, and the library app
  // follows them before a1.
  auto back = previewInserting(l, l, {ItemID("a5"), ItemID("a7")}, {InstalledApp{"lib", "Lib"}}, ItemID("a1"));
  ASSERT_TRUE(back);
  EXPECT_EQ(pageNames(back->pages[0]),
            (std::vector<std::string>{"a0", "a5", "a7", "lib", "a1", "a2", "a3", "a4", "a6"}));
  // An unknown target id gives no preview.
  EXPECT_FALSE(previewInserting(l, l, {ItemID("a5")}, {}, ItemID("missing")));
  // Appending skips the unknown id gone and adds a0 after b2, removing it from page 0.
  auto appended = previewAppending(l, {ItemID("a0"), ItemID("gone")}, {}, container::PageAt{1});
  ASSERT_TRUE(appended);
  EXPECT_EQ(pageNames(appended->pages[1]), (std::vector<std::string>{"b0", "b1", "b2", "a0"}));
  EXPECT_FALSE(previewAppending(l, {ItemID("a0")}, {}, container::PageAt{9}));  // a failing edit: no preview
  EXPECT_EQ(pageNames(containerItems(l, container::Dock{})), std::vector<std::string>{"d0"});
  // An absent page and an item that is not a folder both read as empty containers rather than
  // failing.
  EXPECT_TRUE(containerItems(l, container::PageAt{2}).empty());
  EXPECT_TRUE(containerItems(l, container::Folder{ItemID("a0"), 0}).empty());
}

}  // namespace
}  // namespace gridloom
