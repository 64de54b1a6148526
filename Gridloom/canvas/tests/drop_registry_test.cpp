/*
 * Exercises the drop registry's hit test and its frame bookkeeping. A zone pairs a target with a
 * rect, an optional region name and a priority. bestDropZone takes the open-folder and page-drag
 * flags plus a point, and returns the best zone's target or nothing. Regions clip the zones that
 * name them. Item frames are stored per item under string keys, so one item can hold several
 * frames at once.
 */
#include "Gridloom/canvas/drop_registry.h"

#include <gtest/gtest.h>

#include "Gridloom/model/tests/model_fixture.h"

namespace gridloom {
namespace {

using testing::itemTarget;
using testing::pageTarget;

TEST(DropRegistry, HitTestIsHalfOpenAndPrefersTheSmallerZone) {
  DropRegistry r;
  EXPECT_FALSE(r.bestDropZone(false, false, {5, 5}));
  r.setZone("page", DropZone{pageTarget(0), QRectF(0, 0, 100, 100), std::string(kStageRegion), 0});
  r.setZone("tile", DropZone{itemTarget("a"), QRectF(10, 10, 20, 20), std::string(kStageRegion), 0});
  // (10,10) is the tile's near corner and also inside the page. The 20x20 tile beats the 100x100
  // page because the smaller zone is preferred.
  EXPECT_EQ(r.bestDropZone(false, false, {10, 10}), itemTarget("a"));  // min edges are in
  // (30,30) is the tile's far corner, outside it, so only the page remains.
  EXPECT_EQ(r.bestDropZone(false, false, {30, 30}), pageTarget(0));    // max edges are out
  EXPECT_FALSE(r.bestDropZone(false, false, {100, 50}));
  EXPECT_FALSE(r.bestDropZone(false, false, {50, 100}));
}

TEST(DropRegistry, EqualZonesKeepTheFirstMet) {
  std::unordered_map<FrameKey, DropZone> zones;
  zones["x"] = DropZone{pageTarget(0), QRectF(0, 0, 10, 10), std::nullopt, 0};
  zones["y"] = DropZone{pageTarget(1), QRectF(0, 0, 10, 10), std::nullopt, 0};
  // Equal rects tie on size, so the winner is whichever entry the map yields first; the test reads
  // begin() instead of assuming x.
  const DropTarget first = zones.begin()->second.target;
  // The free function takes the zones and a region map, here empty, then the same flags and point
  // as the member.
  EXPECT_EQ(bestDropZone(zones, {}, false, false, {5, 5}), first);
}

TEST(DropRegistry, RegionsClipStageZonesAndAnOpenFolderHidesThem) {
  DropRegistry r;
  r.setZone("page", DropZone{pageTarget(0), QRectF(0, 0, 100, 100), std::string(kStageRegion), 0});
  r.setZone("folder", DropZone{drop_target::InContainer{container::Folder{ItemID("f"), 0}}, QRectF(40, 40, 50, 50),
                               std::string(kStageRegion), 1});
  r.setZone("bank", DropZone{drop_target::Bank{}, QRectF(0, 200, 100, 20), std::nullopt, 0});
  EXPECT_EQ(r.bestDropZone(false, false, {5, 5}), pageTarget(0));  // an unregistered region clips nothing
  // The stage region now clips both stage zones, so a point must lie in the region and in the
  // zone.
  r.setRegion(kStageRegion, QRectF(0, 0, 50, 150));
  EXPECT_FALSE(r.bestDropZone(false, false, {60, 5}));  // scrolled out of the stage
  // At (45,45) the folder zone (40..90) overlaps the page; the folder is smaller and wins.
  EXPECT_EQ(r.bestDropZone(false, false, {45, 45}), (DropTarget{drop_target::InContainer{container::Folder{ItemID("f"), 0}}}));
  // While a folder is open, the stage's own zones take nothing; the folder and zones outside the stage still do.
  EXPECT_FALSE(r.bestDropZone(true, false, {5, 5}));
  // The folder zone has priority 1, so it survives the open folder while the priority 0 page zone
  // does not.
  EXPECT_TRUE(r.bestDropZone(true, false, {45, 45}));
  EXPECT_EQ(r.bestDropZone(true, false, {5, 205}), DropTarget{drop_target::Bank{}});
}

TEST(DropRegistry, PageDragsReadPagesAsHeadersAndSkipTheRest) {
  DropRegistry r;
  r.setZone("page", DropZone{pageTarget(2), QRectF(0, 0, 100, 100), std::nullopt, 0});
  r.setZone("tile", DropZone{itemTarget("a"), QRectF(10, 10, 20, 20), std::nullopt, 0});
  r.setZone("dock", DropZone{drop_target::InContainer{container::Dock{}}, QRectF(0, 100, 100, 20), std::nullopt, 0});
  r.setZone("caption", DropZone{drop_target::PageHeader{3}, QRectF(0, 120, 100, 20), std::nullopt, 0});
  // In a page drag, the page zone answers as a header for its own page index, and the smaller tile
  // inside it is skipped. The dock at (15,105) is skipped too, while a real header zone still
  // hits.
  EXPECT_EQ(r.bestDropZone(false, true, {15, 15}), DropTarget{drop_target::PageHeader{2}});
  EXPECT_FALSE(r.bestDropZone(false, true, {15, 105}));
  EXPECT_EQ(r.bestDropZone(false, true, {15, 125}), DropTarget{drop_target::PageHeader{3}});
}

TEST(DropRegistry, RetargetKeepsTheRectAndNearestFrameChoosesByCentre) {
  DropRegistry r;
  r.setZone("z", DropZone{pageTarget(0), QRectF(1, 2, 3, 4), std::nullopt, 0});
  // Retargeting swaps only the target, and the rect is kept.
  r.retargetZone("z", itemTarget("b"));
  EXPECT_EQ(r.dropZones.at("z").rect, QRectF(1, 2, 3, 4));
  EXPECT_EQ(r.dropZones.at("z").target, itemTarget("b"));

  EXPECT_FALSE(r.nearestFrame(ItemID("a"), {0, 0}));
  r.setItemFrame(ItemID("a"), "one", QRectF(0, 0, 10, 10));
  r.setItemFrame(ItemID("a"), "two", QRectF(100, 0, 10, 10));
  // Frames are compared by centre distance: from (90,0), the second frame's centre (105,5) is
  // nearer than (5,5).
  EXPECT_EQ(r.nearestFrame(ItemID("a"), {90, 0}), QRectF(100, 0, 10, 10));
  r.removeItemFrame(ItemID("a"), "two");
  EXPECT_EQ(r.nearestFrame(ItemID("a"), {90, 0}), QRectF(0, 0, 10, 10));
  r.removeItemFrame(ItemID("a"), "one");
  EXPECT_TRUE(r.itemFrames.contains(ItemID("a")));  // the outer entry stays, empty
  // An empty frame set finds nothing, the same as an unknown item.
  EXPECT_FALSE(r.nearestFrame(ItemID("a"), {0, 0}));
}

}  // namespace
}  // namespace gridloom
