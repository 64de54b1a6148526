/*
 * Checks the context menu for a tile. planTileMenu reads the draft and the selection and returns
 * the menu rows, the items an action will affect and the candidate items for a new folder.
 * runTileMenuRow carries out one row on the model, and buildTileMenu turns a plan into a QMenu
 * whose actions trigger the same rows. Every test works on one fixture layout, which m() puts into
 * the model on first use.
 */
#include "Gridloom/canvas/tile_context_menu.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <memory>

#include "Gridloom/model/tests/model_fixture.h"
#include "Gridloom/model/text_catalogue.h"

namespace gridloom {
namespace {

using testing::app;
using testing::folder;
using testing::unknownItem;
using testing::webClip;
using testing::widget;
using R = TileMenuRow;

// Builds a web app whose id, web address field and name are all the same string, with no further
// data.
HomeItem webApp(const std::string& id) { return {ItemID(id), kind::WebApp{id}, id, {}}; }

// Page 0: a0, Tools (t0, t1), w, lock; page 1: b0, clip, web, b1, w2, Inner folder; dock d0.
Layout fixture() {
  Layout l;
  l.dock = {app("d0")};
  l.pages = {{app("a0"), folder("f", {{app("t0"), app("t1")}}, "Tools"), widget("w"), unknownItem("lock")},
             {app("b0"), webClip("clip"), webApp("web"), app("b1", "R&D"), widget("w2"), folder("g", {{app("g0")}})}};
  return l;
}

class TileMenuTest : public testing::ModelTest {
 protected:
  // The first call holds the fixture layout; every later call returns the model already held, so
  // selection and edits carry over within a test.
  AppModel& m() { return model_ ? *model_ : holding(fixture()); }
  TileMenuPlan plan(const ItemID& id) {
    const auto& d = m().draft();
    // The item is looked up in the current draft and dereferenced, so the id must exist there.
    return planTileMenu(&*d, m().selection(), m().orderedSelection(), *d->item(id));
  }
  std::vector<std::string> candidateIDs(const TileMenuPlan& p) {
    std::vector<std::string> out;
    for (const HomeItem* c : p.folderCandidates) out.push_back(c->id.raw());
    return out;
  }
};

TEST_F(TileMenuTest, RowsPerKind) {
  struct Case {
    const char* id;
    std::vector<R> rows;
  };
  // An app inside a folder gains removeFromFolder; web clips and web apps lose sendToLibrary; a
  // folder opens but cannot go into a folder; a widget has only page, bank and remove rows; an
  // item of unknown kind gets only the locked note.
  const std::vector<Case> cases = {
      {"a0", {R::newFolderWith, R::moveToPage, R::moveToFolder, R::divider, R::sendToBank, R::sendToLibrary}},
      {"t0",
       {R::newFolderWith, R::moveToPage, R::moveToFolder, R::removeFromFolder, R::divider, R::sendToBank,
        R::sendToLibrary}},
      {"clip", {R::newFolderWith, R::moveToPage, R::moveToFolder, R::divider, R::sendToBank}},
      {"web", {R::newFolderWith, R::moveToPage, R::moveToFolder, R::divider, R::sendToBank}},
      {"f", {R::openFolder, R::moveToPage, R::divider, R::sendToBank}},
      {"w", {R::moveToPage, R::divider, R::sendToBank, R::removeWidget}},
      {"lock", {R::lockedNote}},
  };
  for (const Case& c : cases) EXPECT_EQ(plan(c.id).rows, c.rows) << c.id;
}

// The selection is set as b1, b0, clip, but the targets come back as b0, clip, b1, following
// orderedSelection. Because clip is selected, the whole selection becomes the targets and the
// first row turns into newFolderWithSelection. a0 is not selected, so it targets only itself.
TEST_F(TileMenuTest, TargetsFollowTheSelectionOnlyWhenTheItemIsInIt) {
  m().setSelection({"b1", "b0", "clip"});
  const TileMenuPlan in = plan("clip");
  EXPECT_EQ(in.targets, (std::vector<ItemID>{"b0", "clip", "b1"}));
  EXPECT_EQ(in.rows[0], R::newFolderWithSelection);
  const TileMenuPlan out = plan("a0");
  EXPECT_EQ(out.targets, (std::vector<ItemID>{"a0"}));
  EXPECT_EQ(out.rows[0], R::newFolderWith);

  // Creating a folder, moving to a folder and moving to a page only open drafts or requests. The
  // items stay where they are and nothing is added to undo; moveToPage replaces the folder
  // request.
  runTileMenuRow(m(), in, R::newFolderWithSelection);
  ASSERT_TRUE(m().folderDraft());
  EXPECT_EQ(m().folderDraft()->items, in.targets);
  EXPECT_EQ(m().folderDraft()->name, catalogue::text("folder.defaultName").toStdString());
  runTileMenuRow(m(), in, R::moveToFolder);
  ASSERT_TRUE(m().moveRequest());
  EXPECT_TRUE(m().moveRequest()->toFolder);
  EXPECT_EQ(m().moveRequest()->items, in.targets);
  runTileMenuRow(m(), in, R::moveToPage);
  EXPECT_FALSE(m().moveRequest()->toFolder);
  EXPECT_FALSE(m().draft()->item("b0") == nullptr);
  EXPECT_TRUE(m().undoLabels().empty());  // the requests only propose
}

// b0's candidates are the app-like items after it on its page, in order, so the widget w2 and the
// folder g are left out. Passing b1 builds a folder draft holding b0 then b1. Items inside a
// folder have no candidates, and neither does d0, the only item in the dock.
TEST_F(TileMenuTest, CandidatesAreTheAppLikeNeighboursInOrderAndNoneInsideAFolder) {
  const TileMenuPlan p = plan("b0");
  EXPECT_EQ(candidateIDs(p), (std::vector<std::string>{"clip", "web", "b1"}));
  runTileMenuRow(m(), p, R::newFolderWith, ItemID("b1"));
  EXPECT_EQ(m().folderDraft()->items, (std::vector<ItemID>{"b0", "b1"}));
  EXPECT_TRUE(candidateIDs(plan("t0")).empty());
  EXPECT_TRUE(candidateIDs(plan("d0")).empty());  // the dock holds nothing else
}

// f sits at index 1 of page 0, so taking out t1 puts it at index 2, and the whole step is a single
// move on the undo stack.
TEST_F(TileMenuTest, TakeOutPutsTheItemRightAfterItsFolderAsOneMoveStep) {
  runTileMenuRow(m(), plan("t1"), R::removeFromFolder);
  const Page& page = m().draft()->pages[0];
  ASSERT_GE(page.size(), 3u);
  EXPECT_EQ(page[1].id, ItemID("f"));
  EXPECT_EQ(page[2].id, ItemID("t1"));
  EXPECT_EQ(m().undoLabels(), (std::vector<std::string>{catalogue::text("edit.move").toStdString()}));
}

// The locked item is skipped, so only a0 and w go to the bank, in selection order, and lock stays
// on page 0. The library takes the app b0 but leaves the web clip, and each action adds one undo
// step.
TEST_F(TileMenuTest, SendToBankLeavesLockedItemsAndLibraryTakesOnlyApps) {
  m().setSelection({"a0", "w", "lock"});
  runTileMenuRow(m(), plan("a0"), R::sendToBank);
  const Layout& d = *m().draft();
  ASSERT_EQ(d.bank.size(), 2u);
  EXPECT_EQ(d.bank[0].id, ItemID("a0"));
  EXPECT_EQ(d.bank[1].id, ItemID("w"));
  EXPECT_EQ(d.slot("lock")->container, Container(container::PageAt{0}));
  EXPECT_EQ(m().undoLabels(), (std::vector<std::string>{catalogue::text("edit.toBank").toStdString()}));

  m().setSelection({"b0", "clip"});
  runTileMenuRow(m(), plan("b0"), R::sendToLibrary);
  EXPECT_EQ(m().draft()->item("b0"), nullptr);
  EXPECT_NE(m().draft()->item("clip"), nullptr);
  EXPECT_EQ(m().undoLabels().size(), 2u);

  // Removing a widget and opening a folder only record their item in the model.
  runTileMenuRow(m(), plan("w2"), R::removeWidget);
  EXPECT_EQ(m().widgetToRemove(), std::optional<ItemID>("w2"));
  runTileMenuRow(m(), plan("g"), R::openFolder);
  EXPECT_EQ(m().openFolder(), std::optional<ItemID>("g"));
}

TEST_F(TileMenuTest, MenuShowsNamesAsPlainTextAndTriggersRows) {
  // b0 is an unselected app on a page, so the menu has six entries with a separator at index 3.
  // Its first entry is a submenu listing the three folder candidates.
  std::unique_ptr<QMenu> menu(buildTileMenu(m(), "b0", nullptr));
  ASSERT_TRUE(menu);
  const QList<QAction*> actions = menu->actions();
  ASSERT_EQ(actions.size(), 6);
  EXPECT_EQ(actions[0]->text(), catalogue::text("action.newFolderWith"));
  EXPECT_TRUE(actions[3]->isSeparator());
  QMenu* sub = actions[0]->menu();
  ASSERT_TRUE(sub);
  ASSERT_EQ(sub->actions().size(), 3);
  // The name "R&D" is escaped to "R&&D", so QMenu draws the ampersand instead of taking it as a
  // shortcut mark; triggering that entry drafts a folder of b0 and b1.
  EXPECT_EQ(sub->actions()[2]->text(), QString("R&&D"));  // shown as "R&D", no shortcut
  sub->actions()[2]->trigger();
  EXPECT_EQ(m().folderDraft()->items, (std::vector<ItemID>{"b0", "b1"}));

  std::unique_ptr<QMenu> locked(buildTileMenu(m(), "lock", nullptr));
  ASSERT_EQ(locked->actions().size(), 1);
  EXPECT_EQ(locked->actions()[0]->text(), catalogue::text("tile.unknown"));
  // A locked item shows only the note text, and an id that is not in the draft gives no menu at
  // all.
  EXPECT_EQ(buildTileMenu(m(), "missing", nullptr), nullptr);
}

}  // namespace
}  // namespace gridloom
