// Selection with Command and Shift, the rubber band, arrow keys, pages, find, reveal and the accessibility texts.
#include "Gridloom/model/tests/model_fixture.h"

namespace gridloom::testing {
namespace {

using Selection = ModelTest;

// A plain click selects one item and sets the anchor. Control toggles an item, here emptying the
// selection while the anchor stays a1, and it wins over Shift. Shift from anchor d1 to b2 selects
// everything between them in reading order: the dock, then page 0, then page 1 up to b2.
// orderedSelection starts at the anchor.
TEST_F(Selection, CommandTogglesAndAnchorsShiftSelectsARange) {
  AppModel& m = holding({{app("d0"), app("d1")}, {apps("a", 4), apps("b", 4)}, {}});
  m.select("a1", Qt::NoModifier);
  m.select("a1", Qt::ControlModifier);
  EXPECT_TRUE(m.selection().empty());
  EXPECT_EQ(m.anchor(), ItemID("a1"));
  m.select("a2", Qt::ControlModifier | Qt::ShiftModifier);  // Command wins
  EXPECT_EQ(m.selection(), (std::set<ItemID>{"a2"}));

  m.select("d1", Qt::NoModifier);
  m.select("b2", Qt::ShiftModifier);
  EXPECT_EQ(m.selection(), (std::set<ItemID>{"d1", "a0", "a1", "a2", "a3", "b0", "b1", "b2"}));
  EXPECT_EQ(m.anchor(), ItemID("d1"));
  EXPECT_EQ(m.orderedSelection().front(), ItemID("d1"));
}

// The anchor "in" sits in a folder that is closed again, so no range can run from it; Shift then
// selects b alone and makes b the anchor.
TEST_F(Selection, ShiftFromAnAnchorInAClosedFolderSelectsTheItemAlone) {
  AppModel& m = holding({{}, {{app("a"), folder("f", {{app("in")}}), app("b")}}, {}});
  m.setOpenFolder(ItemID("f"));
  m.select("in", Qt::NoModifier);
  m.setOpenFolder(std::nullopt);
  m.select("b", Qt::ShiftModifier);
  EXPECT_EQ(m.selection(), (std::set<ItemID>{"b"}));
  EXPECT_EQ(m.anchor(), ItemID("b"));
}

// liftItem starts a drag on a; a plain click on b ends it.
TEST_F(Selection, ClickingDuringADragEndsTheDrag) {
  AppModel& m = holding({{}, {{app("a"), app("b")}}, {}});
  m.liftItem("a");
  m.select("b", Qt::NoModifier);
  EXPECT_FALSE(m.isDragging());
}

// Frames lie in one row, 10 wide each. A band touching no tile selects nothing but is still kept
// as the marquee. The 0–25 band hits a, u and b; u is unknown and skipped, c from the given set is
// kept, and a, the first hit, becomes the anchor. In focus mode with page 2 shown, only c is
// visible, so the 0–40 band selects c alone.
TEST_F(Selection, RubberBandSelectsVisibleKnownTilesOnly) {
  AppModel& m = holding({{}, {{app("a"), unknownItem("u")}, {app("b")}, {app("c")}}, {}});
  m.setTileFrames({{ItemID("a"), QRectF(0, 0, 10, 10)},
                   {ItemID("u"), QRectF(10, 0, 10, 10)},
                   {ItemID("b"), QRectF(20, 0, 10, 10)},
                   {ItemID("c"), QRectF(30, 0, 10, 10)}});
  m.marqueeSelect({}, QRectF(5, 5, 1, 1));
  EXPECT_TRUE(m.selection().empty());
  EXPECT_EQ(m.marquee(), QRectF(5, 5, 1, 1));
  m.marqueeSelect({ItemID("c")}, QRectF(0, 0, 25, 5));
  EXPECT_EQ(m.selection(), (std::set<ItemID>{"a", "b", "c"}));
  EXPECT_EQ(m.anchor(), ItemID("a"));

  m.setStageMode(StageMode::focus);
  m.setFocusedPage(2);  // one page shown: only page 2
  m.marqueeSelect({}, QRectF(0, 0, 40, 5));
  EXPECT_EQ(m.selection(), (std::set<ItemID>{"c"}));
}

// The duo sample shows two pages together, so focusing page 3 makes exactly pages 2 and 3 visible.
TEST_F(Selection, FocusSpreadOfTwoPages) {
  AppModel& m = model();
  m.setSampleDevice(SampleDevice::iPhoneDuo);
  QCoro::waitFor(m.openSample(std::chrono::milliseconds{0}));
  ASSERT_EQ(m.deviceProfile().pagesShownTogether, 2);
  m.setStageMode(StageMode::focus);
  m.setFocusedPage(3);
  const auto visible = m.visibleItemIDs();
  for (int p = 0; p < static_cast<int>(m.draft()->pages.size()); ++p)
    for (const auto& item : m.draft()->pages[p]) EXPECT_EQ(visible.count(item.id) == 1, p == 2 || p == 3) << p;
}

// Each case rebuilds the model, opens folder f, selects the start item, moves by (dx, dy), and
// checks the single selection, the anchor and the scroll target. Pages are four wide: a0 down is
// a4, and a2 down clamps to a5. Right from a5 enters page 1 and scrolls there. f stays put because
// page 2 is empty. In the folder, rows are three wide, so in1 down is in4, and in6 has no row
// below.
TEST_F(Selection, ArrowKeys) {
  struct Case {
    const char* from;
    int dx, dy;
    const char* to;
    std::optional<std::string> scroll;
  };
  Layout layout{{app("d0")}, {apps("a", 6), apps("b", 2), {}, apps("c", 1)}, {}};
  layout.pages[1].push_back(folder("f", {apps("in", 7)}));
  const Case cases[] = {
      {"a5", 1, 0, "b0", "page-1"},  // off the end of a page into the next
      {"a0", -1, 0, "a0", std::nullopt},
      {"a0", 0, 1, "a4", std::nullopt},  // four columns
      {"a2", 0, 1, "a5", std::nullopt},  // clamped
      {"f", 1, 0, "f", std::nullopt},    // the next page is empty: stays
      {"in1", 0, 1, "in4", std::nullopt},  // folder pages are three wide
      {"in6", 0, 1, "in6", std::nullopt},
  };
  for (const Case& c : cases) {
    model_.reset();
    AppModel& m = holding(layout);
    m.setOpenFolder(ItemID("f"));
    m.select(c.from, Qt::NoModifier);
    m.moveSelection(c.dx, c.dy);
    EXPECT_EQ(m.selection(), (std::set<ItemID>{c.to})) << c.from << " " << c.dx << "," << c.dy;
    EXPECT_EQ(m.anchor(), ItemID(c.to));
    EXPECT_EQ(m.scrollTarget(), c.scroll) << c.from;
  }
}

// With nothing selected, an arrow selects the first item, p0, whatever the direction.
TEST_F(Selection, ArrowWithNothingSelectedStartsAtTheFirstItem) {
  AppModel& m = holding({{}, {{app("p0"), app("p1")}}, {}});
  m.moveSelection(0, 1);
  EXPECT_EQ(m.selection(), (std::set<ItemID>{"p0"}));
}

// movePage clamps a target past the end, so page 2 moved to 99 ends at index 4. A move onto the
// same index and a move from a missing page record nothing, which leaves one step. selectPage
// selects only the page's known items, skipping u. showPage focuses and scrolls to a page, and an
// index past the last leaves the scroll target unchanged.
TEST_F(Selection, MovingShowingAndSelectingPages) {
  AppModel& m = holding({{}, {{app("a")}, {app("b")}, {app("c"), unknownItem("u")}, {app("d")}, {app("e")}}, {}});
  m.movePage(2, 99);
  EXPECT_EQ(m.draft()->pages[4][0].id, ItemID("c"));
  m.movePage(3, 3);
  m.movePage(7, 0);
  EXPECT_EQ(m.undoStack().size(), 1u);

  m.selectPage(4);
  EXPECT_EQ(m.selection(), (std::set<ItemID>{"c"}));
  m.showPage(3);
  EXPECT_EQ(m.focusedPage(), 3);
  EXPECT_EQ(m.scrollTarget(), "page-3");
  m.showPage(9);
  EXPECT_EQ(m.scrollTarget(), "page-3");
}

// Deleting a missing page shows the generic invalid-edit notice. Deleting page 0 parks its only
// app in the bank and records a "Delete page" step.
TEST_F(Selection, DeletingAPageThatIsNotThereFails) {
  AppModel& m = holding({{}, {{app("a")}}, {}});
  m.deletePage(3);
  EXPECT_EQ(m.notice(), "That move isn’t possible.");
  m.deletePage(0);
  EXPECT_EQ(m.draft()->bank.size(), 1u);
  EXPECT_EQ(m.undoLabels().back(), "Delete page");
}

// A blank query finds nothing. "cafe" matches "Café Notes" and "CAFE bar" inside the folder, but
// not the folder named Cafe, and the results come in layout order.
TEST_F(Selection, FindMatchesNamesIgnoringCaseAndAccentsButNeverFolders) {
  AppModel& m = holding({{}, {{app("x", "Café Notes"), folder("f", {{app("y", "CAFE bar")}}, "Cafe")}}, {}});
  EXPECT_TRUE(m.findItems("  ").empty());
  std::vector<std::string> found;
  for (const auto& i : m.findItems("cafe")) found.push_back(i.id.raw());
  EXPECT_EQ(found, (std::vector<std::string>{"x", "y"}));
}

// For each place, reveal scrolls to the section that holds the item (the folder's own section when
// the item is inside a folder), opens that folder, and selects and flashes the item. On the fake
// scheduler the flash is still set at 1199 ms and gone at 1200.
TEST_F(Selection, RevealScrollsOpensAndFlashes) {
  struct Case {
    const char* id;
    const char* scroll;
    std::optional<ItemID> folder;
  };
  const Layout layout{{app("d"), folder("df", {{app("ind")}})},
                      {{app("a")}, {folder("pf", {{app("inp")}})}},
                      {app("bk"), folder("bf", {{app("inb")}})}};
  for (const Case& c : {Case{"a", "page-0", {}}, Case{"d", "dock", {}}, Case{"bk", "bank", {}},
                        Case{"ind", "dock", ItemID("df")}, Case{"inp", "page-1", ItemID("pf")},
                        Case{"inb", "bank", ItemID("bf")}}) {
    model_.reset();
    AppModel& m = holding(layout);
    m.reveal(c.id);
    EXPECT_EQ(m.scrollTarget(), c.scroll) << c.id;
    EXPECT_EQ(m.openFolder(), c.folder) << c.id;
    EXPECT_EQ(m.selection(), (std::set<ItemID>{c.id}));
    EXPECT_EQ(m.flash(), ItemID(c.id));
    scheduler->advance(std::chrono::milliseconds{1199});
    EXPECT_EQ(m.flash(), ItemID(c.id));
    scheduler->advance(std::chrono::milliseconds{1});
    EXPECT_FALSE(m.flash());
  }
}

// Flashing b at 1000 ms starts its own 1200 ms. a's timer runs out at 1200 but must not clear b,
// which is still flashing at 2000.
TEST_F(Selection, ALaterFlashIsNotClearedByTheEarlierTimer) {
  AppModel& m = holding({{}, {{app("a"), app("b")}}, {}});
  m.flashItem("a");
  scheduler->advance(std::chrono::milliseconds{1000});
  m.flashItem("b");
  scheduler->advance(std::chrono::milliseconds{1000});
  EXPECT_EQ(m.flash(), ItemID("b"));
}

// A label is the name followed by the place. Page and position count from 1 (z is third on the
// second page); the dock and the folder are named, the folder by its own name, and the bank gets
// no position. An id that is not in the layout gives the id itself.
TEST_F(Selection, AccessibilityLabelsNameThePlace) {
  AppModel& m = holding({{app("d", "Dock App")},
                         {{app("p")}, {app("x"), app("y"), app("z", "Zed")}, {folder("f", {{app("q"), app("in", "Inner")}}, "Tools")}},
                         {app("b", "Banked")}});
  EXPECT_EQ(m.accessibilityLabel("z"), "Zed, page 2, position 3");
  EXPECT_EQ(m.accessibilityLabel("d"), "Dock App, Dock, position 1");
  EXPECT_EQ(m.accessibilityLabel("in"), "Inner, in folder Tools, position 2");
  EXPECT_EQ(m.accessibilityLabel("b"), "Banked, in the App Bank");
  EXPECT_EQ(m.accessibilityLabel("gone"), "gone");
}

// folders lists folders in the dock and on pages, the dock's first here, and leaves out the
// bank's.
TEST_F(Selection, FoldersListsDockAndPageFolders) {
  AppModel& m = holding({{folder("df", {{app("a")}})}, {{folder("pf", {{app("b")}})}}, {folder("bf", {{app("c")}})}});
  std::vector<std::string> names;
  for (const auto& f : m.folders()) names.push_back(f.id.raw());
  EXPECT_EQ(names, (std::vector<std::string>{"df", "pf"}));
}

}  // namespace
}  // namespace gridloom::testing
