// The edit transaction, undo and redo, and the transactions with steps of their own.
#include "Gridloom/model/tests/model_fixture.h"

namespace gridloom::testing {
namespace {

using Edits = ModelTest;

// Gathers raw id strings so page contents can be compared as plain lists.
std::vector<std::string> idsOf(const std::vector<HomeItem>& items) {
  std::vector<std::string> out;
  for (const auto& i : items) out.push_back(i.id.raw());
  return out;
}

// An empty edit list, or an edit that leaves the layout as it was (a is already first on page 0),
// returns true. It records no step and keeps the redo history, but still clears the preview layout
// and title.
TEST_F(Edits, UnchangedOutcomeRecordsNothingKeepsRedoAndStillClearsThePreview) {
  AppModel& m = holding({{}, {{app("a"), app("b")}}, {}});
  m.applyEdits({edit::Swap{"a", "b"}});
  // Undo puts the swap on the redo stack, so the test can check that the no-op edits keep it.
  m.undo();
  m.setPreviewLayout(Layout{});
  m.setPreviewTitle("Preview");
  EXPECT_TRUE(m.applyEdits({}));
  EXPECT_TRUE(m.applyEdits({edit::Move{"a", container::PageAt{0}, 0}}));
  EXPECT_TRUE(m.undoStack().empty());
  EXPECT_EQ(m.redoStack().size(), 1u);
  EXPECT_FALSE(m.previewLayout());
  EXPECT_FALSE(m.previewTitle());
}

// At most 200 steps are kept; step 201 drops the oldest. Each undo entry holds the layout from
// before its step, so entry 1 is the draft after step 0, and once step 0 is dropped that is as far
// back as undo can go.
TEST_F(Edits, TwoHundredStepsAreKeptAndTheOldestGoesFirst) {
  AppModel& m = holding({{}, {{app("a"), app("b")}}, {}});
  for (int i = 0; i < 200; ++i) m.applyEdits({edit::Swap{"a", "b"}}, "step " + std::to_string(i));
  EXPECT_EQ(m.undoStack().size(), 200u);
  EXPECT_EQ(m.undoLabels().front(), "step 0");
  const Layout afterFirst = m.undoStack()[1].layout();

  m.applyEdits({edit::Swap{"a", "b"}}, "step 200");
  ASSERT_EQ(m.undoStack().size(), 200u);
  ASSERT_EQ(m.undoLabels().size(), 200u);
  EXPECT_EQ(m.undoLabels().front(), "step 1");
  EXPECT_EQ(m.undoLabels().back(), "step 200");

  m.undoSteps(200);
  EXPECT_TRUE(m.undoStack().empty());
  EXPECT_EQ(m.redoStack().size(), 200u);
  EXPECT_EQ(m.redoLabels().size(), 200u);
  EXPECT_EQ(*m.draft(), afterFirst);  // the draft after the first step, not the one read
}

// Three steps, then two undos, then a new step: redo is emptied and undo holds the one remaining
// step plus the new one, 2 in all.
TEST_F(Edits, ANewStepAfterUndoEmptiesRedo) {
  AppModel& m = holding({{}, {{app("a"), app("b"), app("c")}}, {}});
  m.applyEdits({edit::Swap{"a", "b"}});
  m.applyEdits({edit::Swap{"b", "c"}});
  m.applyEdits({edit::Swap{"a", "c"}});
  m.undo();
  m.undo();
  ASSERT_EQ(m.redoStack().size(), 2u);
  m.applyEdits({edit::SendToBank{{"a"}}});
  EXPECT_TRUE(m.redoStack().empty());
  EXPECT_TRUE(m.redoLabels().empty());
  EXPECT_EQ(m.undoStack().size(), 2u);
}

// An edit list is all or nothing. DeletePage{7} fails on a two-page layout, so the first swap is
// rolled back too: nothing is recorded, false is returned and a notice shows. A missing item gets
// its own text, and notices clear after 4000 ms.
TEST_F(Edits, AFailingEditLeavesEverythingAndShowsItsText) {
  AppModel& m = holding({{}, {{app("a"), app("b")}, {}}, {}});
  const Layout before = *m.draft();
  EXPECT_FALSE(m.applyEdits({edit::Swap{"a", "b"}, edit::DeletePage{7}, edit::Swap{"a", "b"}}));
  EXPECT_EQ(*m.draft(), before);
  EXPECT_TRUE(m.undoStack().empty());
  EXPECT_EQ(m.notice(), "That move isn’t possible.");
  EXPECT_FALSE(m.applyEdits({edit::Move{"nowhere", container::Dock{}, std::nullopt}}));
  EXPECT_EQ(m.notice(), "That item isn’t in the layout any more.");
  scheduler->advance(std::chrono::milliseconds{4000});
  EXPECT_FALSE(m.notice());
}

TEST_F(Edits, UndoAndRedoMoveTheLabelBetweenTheHistories) {
  AppModel& m = holding({{}, {{app("a")}, {app("b")}}, {}});
  m.movePage(0, 1);
  ASSERT_EQ(m.undoLabels(), std::vector<std::string>{"Reorder pages"});
  m.undo();
  EXPECT_TRUE(m.undoLabels().empty());
  EXPECT_EQ(m.redoLabels(), std::vector<std::string>{"Reorder pages"});
  m.redo();
  EXPECT_EQ(m.undoLabels(), std::vector<std::string>{"Reorder pages"});
  EXPECT_EQ(idsOf(m.draft()->pages[0]), std::vector<std::string>{"b"});
}

// After each edit the open folder stays open as long as it exists anywhere. The selection drops
// ids that left the layout but keeps ids now in the bank. Sending c out empties folder f, which is
// removed, so the open folder is cleared.
TEST_F(Edits, SelectionAndOpenFolderFollowTheNewDraft) {
  AppModel& m = holding({{}, {{app("a"), app("b"), folder("f", {{app("c")}})}}, {}});
  m.setSelection({ItemID("a"), ItemID("b"), ItemID("c")});
  m.setOpenFolder(ItemID("f"));
  m.applyEdits({edit::Move{"f", container::Dock{}, std::nullopt}});
  EXPECT_EQ(m.openFolder(), ItemID("f"));  // moved, still there
  m.applyEdits({edit::SendToBank{{"a"}}, edit::SendToLibrary{{"b"}}});
  EXPECT_EQ(m.selection(), (std::set<ItemID>{"a", "c"}));  // b left the layout; a in the bank stays
  m.applyEdits({edit::SendToLibrary{{"c"}}});                 // the folder empties and goes
  EXPECT_FALSE(m.openFolder());
  m.setSelection({ItemID("a")});
  m.undo();
  EXPECT_EQ(m.selection(), (std::set<ItemID>{"a"}));
}

// The undo leaves "lib" unplaced, so it leaves the selection. The redo sends "a" to the library
// again, so "a" leaves the selection too.
TEST_F(Edits, UndoAndRedoDropFromTheSelectionWhatTheRestoredDraftLacks) {
  AppModel& m = holding({{}, {{app("a"), app("t")}}, {}});
  ASSERT_TRUE(m.insertBeforeItem({}, {InstalledApp{"lib", "Lib"}}, "t"));
  m.setSelection({ItemID("a"), ItemID("lib")});
  m.undo();  // "lib" was not placed yet
  EXPECT_EQ(m.selection(), (std::set<ItemID>{"a"}));
  ASSERT_TRUE(m.applyEdits({edit::SendToLibrary{{"a"}}}));
  m.undo();
  m.setSelection({ItemID("a"), ItemID("t")});
  m.redo();  // "a" leaves the layout again
  EXPECT_EQ(m.selection(), (std::set<ItemID>{"t"}));
}

// New pages are filled to capacity. 30 apps become 24 + 6. A large widget and 10 apps become 9 +
// 2: the widget and 8 apps fill the first new page. Either way it is a single step labelled
// "Rearrange".
TEST_F(Edits, PlaceOnNewPagesFillsEachPageToCapacity) {
  struct Case {
    Page bank;
    std::vector<std::size_t> newPageSizes;
  };
  Page thirty = apps("x", 30);
  Page widgetAndTen = apps("y", 10);
  widgetAndTen.insert(widgetAndTen.begin(), widget("w", WidgetSize::large));
  for (const Case& c : {Case{thirty, {24, 6}}, Case{widgetAndTen, {9, 2}}}) {
    model_.reset();
    AppModel& m = holding({{}, {{app("a")}}, c.bank});
    std::vector<ItemID> bankIDs;
    for (const auto& i : c.bank) bankIDs.push_back(i.id);
    ASSERT_TRUE(m.placeOnNewPages(bankIDs));
    ASSERT_EQ(m.draft()->pages.size(), 1 + c.newPageSizes.size());
    for (std::size_t p = 0; p < c.newPageSizes.size(); ++p) EXPECT_EQ(m.draft()->pages[p + 1].size(), c.newPageSizes[p]);
    EXPECT_TRUE(m.draft()->bank.empty());
    EXPECT_EQ(m.undoLabels(), std::vector<std::string>{"Rearrange"});
  }
}

// Bank items come first, in the order given, then library apps, all before t. t moves from index 5
// to index 8.
TEST_F(Edits, InsertBeforeItemPutsTheCarriedThingsBeforeTheTarget) {
  Page page = apps("p", 5);
  page.push_back(app("t"));
  AppModel& m = holding({{}, {page}, {app("a"), app("b")}});
  ASSERT_TRUE(m.insertBeforeItem({"a", "b"}, {InstalledApp{"lib", "Lib"}}, "t"));
  const Page& p0 = m.draft()->pages[0];
  EXPECT_EQ(p0[5].id, ItemID("a"));
  EXPECT_EQ(p0[6].id, ItemID("b"));
  EXPECT_EQ(p0[7].id, ItemID("lib"));
  EXPECT_EQ(p0[8].id, ItemID("t"));
}

// Removing a missing widget still returns true but records no step.
TEST_F(Edits, RemoveWidgetTakesItOffTheTopLevelOnly) {
  AppModel& m = holding({{}, {{widget("w"), app("a")}}, {}});
  EXPECT_TRUE(m.removeWidget("missing"));
  EXPECT_TRUE(m.undoStack().empty());
  EXPECT_TRUE(m.removeWidget("w"));
  EXPECT_EQ(idsOf(m.draft()->pages[0]), std::vector<std::string>{"a"});
}

// 12 items with a page capacity of 9 become folder pages of 9 and 3. The folder lands at the front
// of page 0, and the first argument becomes its undo label.
TEST_F(Edits, CategoryFolderIsSplitToTheFolderPageCapacity) {
  AppModel& m = holding({{}, {apps("g", 12)}, {}});
  std::vector<ItemID> items;
  for (const auto& i : m.draft()->pages[0]) items.push_back(i.id);
  ASSERT_TRUE(m.makeCategoryFolder("Games folder", "Games", items, 9));
  const HomeItem& f = m.draft()->pages[0].front();
  ASSERT_TRUE(f.isFolder());
  ASSERT_EQ(f.folderPages().size(), 2u);
  EXPECT_EQ(f.folderPages()[0].size(), 9u);
  EXPECT_EQ(m.undoLabels().back(), "Games folder");
}

// The label is "Move" for one item, "Move N items" for several, and "Add from App Library" when
// only library apps are placed.
TEST_F(Edits, AppendToContainerIsLabelledByItsList) {
  AppModel& m = holding({{}, {{app("a"), app("b")}, {}}, {}});
  m.appendToContainer({"a"}, {}, container::PageAt{1});
  m.appendToContainer({"a", "b"}, {}, container::Dock{});
  m.appendToContainer({}, {InstalledApp{"lib", "Lib"}}, container::Bank{});
  EXPECT_EQ(m.undoLabels(), (std::vector<std::string>{"Move", "Move 2 items", "Add from App Library"}));
}

// With no draft, applyEdits returns false and undo and redo do nothing.
TEST_F(Edits, NothingChangesWithoutADraft) {
  AppModel& m = model();
  EXPECT_FALSE(m.applyEdits({}));
  m.undo();
  m.redo();
  EXPECT_FALSE(m.draft());
}

// Showing one page at a time, Undo and Redo bring into view the page the step changed when the spread shown has no
// part in it; a step on the shown page, in the Dock only, or in the row of all pages moves nothing.
TEST_F(Edits, UndoAndRedoShowThePageTheStepChangedOnePageAtATime) {
  struct Row {
    const char* what;
    StageMode mode;
    std::vector<LayoutEdit> edits;
    int shownDuringStep;  // the page in view when undoing and redoing
    int afterUndo, afterRedo;
  };
  // Index 2 is the page holding e and f. Deleting it and then undoing brings index 2 into view;
  // redoing removes it again and leaves page 1 in view. A step on the page already shown, a
  // Dock-only step, or any step in row mode leaves the focused page where it was.
  const std::vector<Row> rows = {
      {"a move on page 3", StageMode::focus, {edit::Swap{"e", "f"}}, 0, 2, 2},
      {"a move on the page shown", StageMode::focus, {edit::Swap{"a", "b"}}, 0, 0, 0},
      {"a page taken away, then given back", StageMode::focus, {edit::DeletePage{2}}, 0, 2, 1},
      {"the Dock only", StageMode::focus, {edit::Swap{"d1", "d2"}}, 1, 1, 1},
      {"the row of all pages", StageMode::row, {edit::Swap{"e", "f"}}, 0, 0, 0},
  };
  for (const Row& row : rows) {
    AppModel& m = holding({{app("d1"), app("d2")}, {{app("a"), app("b")}, {app("c")}, {app("e"), app("f")}}, {}});
    m.setStageMode(row.mode);
    ASSERT_TRUE(m.applyEdits(row.edits)) << row.what;
    m.showPage(row.shownDuringStep);
    m.undo();
    EXPECT_EQ(m.focusedPage(), row.afterUndo) << row.what << ": undo";
    m.showPage(row.shownDuringStep);
    m.redo();
    EXPECT_EQ(m.focusedPage(), row.afterRedo) << row.what << ": redo";
  }
}

}  // namespace
}  // namespace gridloom::testing
