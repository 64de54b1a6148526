#include "Gridloom/canvas/canvas_keys.h"

#include <gtest/gtest.h>

#include "Gridloom/model/tests/model_fixture.h"

namespace gridloom {
namespace {

using testing::app;
using testing::apps;

class CanvasKeys : public testing::ModelTest {
 protected:
  AppModel& m() {
    if (!model_) holding(Layout{{app("d")}, {apps("a", 3), apps("b", 3), apps("c", 3)}, {}});
    return *model_;
  }
  bool press(CanvasKey key) { return handleCanvasKey(m(), key, KeyPhase::press); }
};

TEST_F(CanvasKeys, ReviewPassesEditingKeysOn) {
  m().select(ItemID("a0"), {});
  m().setShowReview(true);
  for (CanvasKey key : {CanvasKey::remove, CanvasKey::left, CanvasKey::right, CanvasKey::up, CanvasKey::down,
                        CanvasKey::space})
    EXPECT_FALSE(press(key));
  EXPECT_FALSE(handleCanvasKey(m(), CanvasKey::space, KeyPhase::release));
  EXPECT_FALSE(m().comparing());
  EXPECT_EQ(m().selection().size(), 1u);  // Delete did nothing
  EXPECT_TRUE(press(CanvasKey::escape));
  EXPECT_FALSE(press(CanvasKey::other));
}

TEST_F(CanvasKeys, DeleteParksTheSelectionAndIsConsumedWhenEmpty) {
  EXPECT_TRUE(press(CanvasKey::remove));  // empty selection: consumed, nothing happens
  EXPECT_TRUE(m().undoStack().empty());
  m().select(ItemID("a0"), {});
  EXPECT_TRUE(handleCanvasKey(m(), CanvasKey::remove, KeyPhase::repeat));
  EXPECT_EQ(m().draft()->bank.size(), 1u);
  EXPECT_FALSE(handleCanvasKey(m(), CanvasKey::remove, KeyPhase::release));
}

TEST_F(CanvasKeys, ArrowsPageTheFocusStageOnlyWithoutASelection) {
  m().setStageMode(StageMode::focus);
  EXPECT_TRUE(press(CanvasKey::left));  // before the first page: showPage refuses
  EXPECT_EQ(m().focusedPage(), 0);
  EXPECT_TRUE(press(CanvasKey::right));
  EXPECT_EQ(m().focusedPage(), 1);
  m().select(ItemID("b2"), {});
  EXPECT_TRUE(press(CanvasKey::right));  // past the page edge: the selection moves on, the spread stays
  EXPECT_EQ(m().selection(), std::set<ItemID>{ItemID("c0")});
  EXPECT_EQ(m().focusedPage(), 1);
  EXPECT_TRUE(press(CanvasKey::up));
  m().setStageMode(StageMode::row);
  m().setSelection({});
  EXPECT_TRUE(press(CanvasKey::right));  // row: moves the selection (selects the first item)
  EXPECT_FALSE(m().selection().empty());
}

TEST_F(CanvasKeys, SpaceComparesWhileHeldAndRepeatsNeverToggle) {
  EXPECT_TRUE(press(CanvasKey::space));
  EXPECT_TRUE(m().comparing());
  EXPECT_TRUE(handleCanvasKey(m(), CanvasKey::space, KeyPhase::repeat));
  EXPECT_TRUE(m().comparing());
  EXPECT_TRUE(handleCanvasKey(m(), CanvasKey::space, KeyPhase::release));
  EXPECT_FALSE(m().comparing());
  m().setShowPalette(true);
  EXPECT_FALSE(press(CanvasKey::space));
  EXPECT_FALSE(m().comparing());
}

TEST_F(CanvasKeys, EscapeOrder) {
  // The idle review closes first, and only it.
  m().setShowPalette(true);
  m().setShowReview(true);
  EXPECT_TRUE(press(CanvasKey::escape));
  EXPECT_FALSE(m().showReview());
  EXPECT_TRUE(m().showPalette());
  EXPECT_TRUE(press(CanvasKey::escape));
  EXPECT_FALSE(m().showPalette());
  // A review past its write stays: only its own buttons end it.
  for (const ApplyPhase& phase : {ApplyPhase(apply_phase::Finished{apply_result::Applied{}}),
                                  ApplyPhase(apply_phase::Failed{"no"})}) {
    m().setShowReview(true);
    m().setApplyPhase(phase);
    EXPECT_TRUE(press(CanvasKey::escape));
    EXPECT_TRUE(m().showReview());
  }
  m().closeReview();
  // The palette closes before the gallery beneath it.
  m().setShowGallery(true);
  m().setShowPalette(true);
  EXPECT_TRUE(press(CanvasKey::escape));
  EXPECT_FALSE(m().showPalette());
  EXPECT_TRUE(m().showGallery());
  // The gallery with its preview: both go with one press.
  m().setShowGallery(true);
  m().setPreviewLayout(Layout{{}, {apps("z", 1)}, {}});
  m().setPreviewTitle("Preview");
  m().select(ItemID("a0"), {});
  EXPECT_TRUE(press(CanvasKey::escape));
  EXPECT_FALSE(m().showGallery());
  EXPECT_FALSE(m().previewLayout());
  EXPECT_FALSE(m().previewTitle());
  EXPECT_FALSE(m().selection().empty());
  // Then the selection, the anchor, a drag and the open folder.
  m().liftItem(ItemID("a1"));
  m().setOpenFolder(ItemID("a2"));
  EXPECT_TRUE(press(CanvasKey::escape));
  EXPECT_TRUE(m().selection().empty());
  EXPECT_FALSE(m().anchor());
  EXPECT_FALSE(m().isDragging());
  EXPECT_FALSE(m().openFolder());
}

TEST(CanvasKeyFor, MapsTheTablesKeys) {
  EXPECT_EQ(canvasKeyFor(Qt::Key_Backspace), CanvasKey::remove);
  EXPECT_EQ(canvasKeyFor(Qt::Key_Delete), CanvasKey::remove);
  EXPECT_EQ(canvasKeyFor(Qt::Key_Escape), CanvasKey::escape);
  EXPECT_EQ(canvasKeyFor(Qt::Key_A), CanvasKey::other);
}

}  // namespace
}  // namespace gridloom
