// What a drag carries, folder arming, the drop decision table in its row order, and the App Bank commands.
#include "Gridloom/model/tests/model_fixture.h"

namespace gridloom::testing {
namespace {

using Drag = ModelTest;
using std::chrono::milliseconds;

// Gathers raw id strings so page contents can be compared as plain lists.
std::vector<std::string> ids(const std::vector<HomeItem>& items) {
  std::vector<std::string> out;
  for (const auto& i : items) out.push_back(i.id.raw());
  return out;
}

// Lifting an item that is in the selection carries the whole selection in layout order, not in set
// order. Lifting an item outside the selection carries only that item. Unknown items are never
// carried.
TEST_F(Drag, LiftingCarriesTheOrderedSelectionOrOneItem) {
  AppModel& m = holding({{}, {{app("a"), app("b"), app("c"), unknownItem("u"), app("d")}}, {}});
  m.setSelection({ItemID("c"), ItemID("a"), ItemID("b")});
  m.liftItem("b");
  EXPECT_EQ(m.dragIDs(), (std::vector<ItemID>{"a", "b", "c"}));
  // d is not selected, so it travels alone.
  m.liftItem("d");
  EXPECT_EQ(m.dragIDs(), (std::vector<ItemID>{"d"}));
  m.setSelection({ItemID("u"), ItemID("a")});
  // The lifted item is unknown, so nothing is carried even though "a" is also selected.
  m.liftItem("u");
  EXPECT_TRUE(m.dragIDs().empty());
  m.liftItem("a");
  EXPECT_EQ(m.dragIDs(), (std::vector<ItemID>{"a"}));  // the unknown item stays behind
  m.setSelection({ItemID("a")});
  m.liftItem("a");
  EXPECT_EQ(m.dragIDs(), (std::vector<ItemID>{"a"}));
  // Lifting a library app replaces the carried layout items with the library id.
  m.liftLibraryApp("lib");
  EXPECT_TRUE(m.dragIDs().empty());
  EXPECT_EQ(m.dragLibrary(), std::vector<std::string>{"lib"});
}

// Hovering over an app for 700 ms while carrying apps arms it as a folder target, and entering
// another zone restarts the timer. t is entered at 0 and t2 at 699; at 700 nothing is armed, and
// t2 arms at 1399, which is 700 ms after its entry.
TEST_F(Drag, RestingOnAnAppForTheArmingTimeArmsIt) {
  AppModel& m = holding({{}, {{app("a"), app("b"), app("t"), app("t2"), widget("w"), folder("f", {{app("in")}})}}, {}});
  const DropTarget t = drop_target::Item{"t"};
  const DropTarget t2 = drop_target::Item{"t2"};
  m.setSelection({ItemID("a"), ItemID("b")});
  m.liftItem("a");
  m.hoverEnter(t);
  scheduler->advance(milliseconds{699});
  EXPECT_FALSE(m.armedFolderTarget());
  m.hoverEnter(t2);  // moved on before 0.7 s
  scheduler->advance(milliseconds{1});
  EXPECT_FALSE(m.armedFolderTarget());
  scheduler->advance(milliseconds{699});
  EXPECT_EQ(m.armedFolderTarget(), ItemID("t2"));
  // An exit is ignored unless it is for the zone currently hovered.
  m.hoverExit(t);  // a late exit of another zone changes nothing
  EXPECT_EQ(m.armedFolderTarget(), ItemID("t2"));
  // Leaving the current zone clears both the armed target and the hover target.
  m.hoverExit(t2);
  EXPECT_FALSE(m.armedFolderTarget());
  EXPECT_FALSE(m.hoverTarget());

  // Widgets and folders never arm, even after 800 ms.
  for (const char* never : {"w", "f"}) {
    m.hoverEnter(drop_target::Item{never});
    scheduler->advance(milliseconds{800});
    EXPECT_FALSE(m.armedFolderTarget()) << never;
  }
  m.liftItem("w");  // carrying a widget never arms
  m.hoverEnter(t);
  scheduler->advance(milliseconds{800});
  EXPECT_FALSE(m.armedFolderTarget());
  // A library app being dragged does not arm either.
  m.liftLibraryApp("lib");
  m.hoverEnter(t);
  scheduler->advance(milliseconds{800});
  EXPECT_FALSE(m.armedFolderTarget());
}

// Dropping on an armed app opens a folder draft: the target comes first, then the carried items in
// order, with the default name "Folder". No undo step is recorded until the draft is confirmed,
// and the drag ends at once.
TEST_F(Drag, DroppingOnAnArmedAppDraftsAFolderThatTheSheetConfirms) {
  AppModel& m = holding({{}, {{app("a"), app("b"), app("t")}}, {}});
  m.setSelection({ItemID("a"), ItemID("b")});
  m.liftItem("a");
  m.hoverEnter(drop_target::Item{"t"});
  scheduler->advance(milliseconds{700});
  m.drop(drop_target::Item{"t"}, false);
  ASSERT_TRUE(m.folderDraft());
  EXPECT_EQ(m.folderDraft()->items, (std::vector<ItemID>{"t", "a", "b"}));
  EXPECT_EQ(m.folderDraft()->name, "Folder");
  EXPECT_TRUE(m.undoStack().empty());
  EXPECT_FALSE(m.isDragging());

  FolderDraft named = *m.folderDraft();
  // A name made only of spaces and a tab falls back to "Folder" when the folder is created.
  named.name = " \t ";
  m.createFolder(named);
  EXPECT_FALSE(m.folderDraft());
  ASSERT_EQ(m.draft()->pages[0].size(), 1u);
  EXPECT_EQ(m.draft()->pages[0][0].folder()->name, "Folder");
  EXPECT_EQ(m.undoLabels().back(), "New folder");
}

// Each row sets one drag source, checked in this order: a page index, then the first library id,
// then the carried item ids.
struct DropCase {
  const char* name;
  std::vector<const char*> carried;
  std::vector<const char*> library;
  std::optional<int> page;
  DropTarget target;
  bool insert;
  std::vector<std::string> page0;  // page 0 afterwards
  std::optional<std::string> label;  // undo label recorded, none for no step
};

TEST_F(Drag, DropDecisionTable) {
  // Page 0: a b t f(folder of 9) w(widget) u(unknown); page 1: x; App Bank: k.
  Page full = apps("in", 9);
  const Layout layout{{}, {{app("a"), app("b"), app("t"), folder("f", {full}), widget("w"), unknownItem("u")},
                           {app("x")}},
                      {app("k")}};
  // Sample traces: "swap one app" exchanges a and t, giving t b a; with insert, a goes before t,
  // giving b a t. Several carried items, or a widget together with an app, insert before the
  // target instead of swapping. A dragged page only reorders when dropped on another page's header
  // (x becomes page 0). Targets that are the item itself, unknown or missing record no step.
  const std::vector<DropCase> cases = {
      {"swap one app", {"a"}, {}, {}, drop_target::Item{"t"}, false, {"t", "b", "a", "f", "w", "u"}, "Swap"},
      {"insert with option", {"a"}, {}, {}, drop_target::Item{"t"}, true, {"b", "a", "t", "f", "w", "u"}, "Rearrange"},
      {"two apps insert", {"a", "b"}, {}, {}, drop_target::Item{"w"}, false, {"t", "f", "a", "b", "w", "u"}, "Rearrange"},
      {"library app inserts", {}, {"lib"}, {}, drop_target::Item{"t"}, false, {"a", "b", "lib", "t", "f", "w", "u"}, "Rearrange"},
      {"onto itself", {"a"}, {}, {}, drop_target::Item{"a"}, false, {"a", "b", "t", "f", "w", "u"}, {}},
      {"onto unknown", {"a"}, {}, {}, drop_target::Item{"u"}, false, {"a", "b", "t", "f", "w", "u"}, {}},
      {"onto a missing item", {"a"}, {}, {}, drop_target::Item{"gone"}, false, {"a", "b", "t", "f", "w", "u"}, {}},
      {"widget swaps with a folder", {"w"}, {}, {}, drop_target::Item{"f"}, false, {"a", "b", "t", "w", "f", "u"}, "Swap"},
      {"app and widget go before a folder", {"a", "w"}, {}, {}, drop_target::Item{"f"}, false, {"b", "t", "a", "w", "f", "u"}, "Rearrange"},
      {"into a full folder", {"a", "b", "t"}, {}, {}, drop_target::Item{"f"}, false, {"f", "w", "u"}, "Move 3 items"},
      {"page on an item", {}, {}, 1, drop_target::Item{"t"}, false, {"a", "b", "t", "f", "w", "u"}, {}},
      {"page on a container", {}, {}, 1, drop_target::InContainer{container::Dock{}}, false, {"a", "b", "t", "f", "w", "u"}, {}},
      {"page on its own header", {}, {}, 1, drop_target::PageHeader{1}, false, {"a", "b", "t", "f", "w", "u"}, {}},
      {"page on another header", {}, {}, 1, drop_target::PageHeader{0}, false, {"x"}, "Reorder pages"},
      {"items on a header", {"x"}, {}, {}, drop_target::PageHeader{0}, false, {"a", "b", "t", "f", "w", "u", "x"}, "Move"},
      {"container", {"a", "b"}, {}, {}, drop_target::InContainer{container::PageAt{1}}, false, {"t", "f", "w", "u"}, "Move 2 items"},
      {"bank", {"a"}, {}, {}, drop_target::Bank{}, false, {"b", "t", "f", "w", "u"}, "Park in App Bank"},
      {"library apps to the bank", {}, {"lib"}, {}, drop_target::Bank{}, false, {"a", "b", "t", "f", "w", "u"}, "Add from App Library"},
      {"app and widget to the library", {"a", "w"}, {}, {}, drop_target::Library{}, false, {"b", "t", "f", "w", "u"}, "Send to App Library"},
      {"only a widget to the library", {"w"}, {}, {}, drop_target::Library{}, false, {"a", "b", "t", "f", "w", "u"}, {}},
  };
  for (const DropCase& c : cases) {
    // Each row starts from a new model, so earlier drops and undo history do not leak into the
    // next row.
    model_.reset();
    AppModel& m = holding(layout);
    // "lib" is added to the installed apps so it exists as a library app that can be lifted and
    // placed.
    Snapshot withLibrary = *m.baseline();
    withLibrary.installed.push_back(InstalledApp{"lib", "Lib"});
    m.adoptRead(withLibrary, layout);
    if (c.page) {
      m.setDragPage(c.page);
    } else if (!c.library.empty()) {
      m.liftLibraryApp(c.library[0]);
    } else {
      std::vector<ItemID> carried(c.carried.begin(), c.carried.end());
      m.setDragIDs(carried);
    }
    m.drop(c.target, c.insert);
    EXPECT_EQ(ids(m.draft()->pages[0]), c.page0) << c.name;
    // Compares the last undo label, or none when no step was recorded.
    EXPECT_EQ(m.undoLabels().empty() ? std::nullopt : std::optional(m.undoLabels().back()), c.label) << c.name;
    EXPECT_FALSE(m.isDragging()) << c.name;
    EXPECT_FALSE(m.hoverTarget()) << c.name;
  }
}

// The folder's last page holds 3 apps; adding a and b makes 5, which still fits under the
// nine-item page seen in the next test, so no new folder page is created. The folder is also
// flashed.
TEST_F(Drag, IntoAFolderGoesToTheLastPageWhileItHasRoomAndFlashesTheFolder) {
  AppModel& m = holding({{}, {{app("a"), app("b"), folder("f", {apps("in", 9), apps("more", 3)})}}, {}});
  m.setDragIDs({"a", "b"});
  m.drop(drop_target::Item{"f"}, false);
  const HomeItem* f = m.draft()->item("f");
  ASSERT_EQ(f->folderPages().size(), 2u);
  EXPECT_EQ(f->folderPages()[1].size(), 5u);
  EXPECT_EQ(m.flash(), ItemID("f"));
}

// The last folder page already holds 9, so a, b and t start a second folder page in their carried
// order.
TEST_F(Drag, IntoAFolderWhoseLastPageIsFullStartsANewFolderPage) {
  AppModel& m = holding({{}, {{app("a"), app("b"), app("t"), folder("f", {apps("in", 9)})}}, {}});
  m.setDragIDs({"a", "b", "t"});
  m.drop(drop_target::Item{"f"}, false);
  const HomeItem* f = m.draft()->item("f");
  ASSERT_EQ(f->folderPages().size(), 2u);
  EXPECT_EQ(f->folderPages()[0].size(), 9u);
  EXPECT_EQ(ids(f->folderPages()[1]), (std::vector<std::string>{"a", "b", "t"}));
}

// Only apps may go to the App Library; a widget-only drop shows this notice, and the table above
// shows it records no step.
TEST_F(Drag, NonAppsToTheLibraryShowTheNotice) {
  AppModel& m = holding({{}, {{app("a"), widget("w")}}, {}});
  m.setDragIDs({"w"});
  m.drop(drop_target::Library{}, false);
  EXPECT_EQ(m.notice(), "Only apps can go to the App Library. Widgets and web links stay on a page or in the App Bank.");
}

// Unknown items cannot move, so a selection of only those records no step and keeps the selection.
// Otherwise the movable items go to the bank in layout order (a, then b) and the selection is
// cleared.
TEST_F(Drag, SendingTheSelectionToTheBank) {
  AppModel& m = holding({{}, {{app("a"), unknownItem("u"), app("b")}}, {}});
  m.setSelection({ItemID("u")});
  m.sendSelectionToBank();
  EXPECT_EQ(m.selection(), (std::set<ItemID>{"u"}));
  EXPECT_TRUE(m.undoStack().empty());
  m.setSelection({ItemID("b"), ItemID("u"), ItemID("a")});
  m.sendSelectionToBank();
  EXPECT_EQ(ids(m.draft()->bank), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(m.selection().empty());
}

// sendToLibrary skips the web clip and the unknown item. moveItems with nothing movable records no
// step but still clears the preview. Its label counts only the items that actually moved: 2 of the
// 3 given.
TEST_F(Drag, SendToLibraryAndMoveItemsSkipWhatCannotGo) {
  AppModel& m = holding({{}, {{app("a"), webClip("c"), unknownItem("u"), app("b")}}, {}});
  m.sendToLibrary({"c", "a"});
  EXPECT_EQ(ids(m.draft()->pages[0]), (std::vector<std::string>{"c", "u", "b"}));
  m.setPreviewLayout(Layout{});
  m.moveItems({"u"}, container::Dock{});  // nothing movable: no step, preview cleared
  EXPECT_FALSE(m.previewLayout());
  EXPECT_EQ(m.undoStack().size(), 1u);
  m.moveItems({"u", "b", "c"}, container::Dock{});
  EXPECT_EQ(ids(m.draft()->dock), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(m.undoLabels().back(), "Move 2 items");
}

// Apps in the bank go to the library and the rest go onto new pages, all as one undo step.
TEST_F(Drag, BankToLibrarySendsAppsAndPlacesTheRestOnNewPagesWithinCapacity) {
  AppModel& m = holding({{}, {{app("p")}}, {app("a1"), webClip("c"), widget("w"), app("a2")}});
  m.sendBankToLibrary();
  ASSERT_EQ(m.draft()->pages.size(), 2u);
  EXPECT_EQ(ids(m.draft()->pages[1]), (std::vector<std::string>{"c", "w"}));
  EXPECT_TRUE(m.draft()->bank.empty());
  EXPECT_EQ(m.undoStack().size(), 1u);

  // More than a page holds: a second page rather than an overfull one.
  Page many;
  // Six medium widgets are split 3 and 3 over two new pages instead of overfilling one.
  for (int i = 0; i < 6; ++i) many.push_back(widget("big" + std::to_string(i), WidgetSize::medium));
  model_.reset();
  AppModel& n = holding({{}, {{app("p")}}, many});
  n.sendBankToLibrary();
  ASSERT_EQ(n.draft()->pages.size(), 3u);
  EXPECT_EQ(n.draft()->pages[1].size(), 3u);
  EXPECT_EQ(n.draft()->pages[2].size(), 3u);
  EXPECT_FALSE(n.pageOverflows(1));
}

TEST_F(Drag, PlacingTheBankOnNewPages) {
  AppModel& m = holding({{}, {{app("p")}}, {}});
  // An empty bank adds no page.
  m.placeBankOnNewPages();
  EXPECT_EQ(m.draft()->pages.size(), 1u);
  model_.reset();
  AppModel& n = holding({{}, {{app("p")}}, {app("a"), app("b")}});
  n.placeBankOnNewPages();
  EXPECT_EQ(ids(n.draft()->pages[1]), (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace gridloom::testing
