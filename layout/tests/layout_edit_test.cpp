/*
 * Tests the layout edits. Each EditCase is run twice: once through applying, which returns a new
 * layout, and once through apply on a copy, and both results must print like the expected L text.
 * Each FailureCase expects apply to throw one exact LayoutError and to leave the layout equal to
 * its original. New folders get generated ids, which normalised rewrites to "new" so that expected
 * texts can name them. The last tests check the ids, names and raw bytes of newly made items, and
 * that edited items keep theirs.
 */
#include "layout/layout_edit.h"

#include <gtest/gtest.h>

#include <limits>
#include <regex>

#include "layout/tests/layout_builder.h"

using namespace gridloom;
using namespace gridloom::fixture;

namespace {

// The int extremes check that indexes clamp instead of overflowing or failing.
constexpr int kMaxInt = std::numeric_limits<int>::max();
constexpr int kMinInt = std::numeric_limits<int>::min();

// A nested folder G{a} after an item moved onto its folder page 1 + 64, the farthest one an edit makes.
const std::string kNestedFarthest = [] {
  // Gives G 66 pages. The first holds a, the next 64 are empty, and the last, page 65, holds b.
  std::string s = "[F{G{a";
  for (int i = 0; i < 65; ++i) s += " /";
  return s + " b}}]";
}();

// Short makers for destinations and library apps.
Container page(int p) { return container::PageAt{p}; }
Container inFolder(const char* id, int p) { return container::Folder{ItemID(id), p}; }
const Container kDock = container::Dock{};
const Container kBank = container::Bank{};
InstalledApp installedApp(const char* id, const char* name) { return InstalledApp{id, name}; }

// New folders get fresh ids; tables call them "new".
std::string normalised(const Layout& layout) {
  // Matches folder:new- followed by exactly 36 hex digits or dashes.
  static const std::regex kNewFolder("folder:new-[0-9A-Fa-f-]{36}");
  return std::regex_replace(describe(layout), kNewFolder, "new");
}

// before and after are L notation, and edit is the single edit applied between them.
struct EditCase {
  const char* name;
  const char* before;
  LayoutEdit edit;
  const char* after;
};
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

// layout is L notation. error must equal the thrown LayoutError exactly.
struct FailureCase {
  const char* name;
  const char* layout;
  LayoutEdit edit;
  LayoutError error;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

}  // namespace

class LayoutEditTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(LayoutEditTest, CarriesTheEditOut) {
  const auto& c = GetParam();
  const Layout before = L(c.before);
  EXPECT_EQ(normalised(applying(before, c.edit)), describe(L(c.after)));
  Layout inPlace = before;
  // Applying in place must give the same result as the copying form.
  apply(inPlace, c.edit);
  EXPECT_EQ(normalised(inPlace), describe(L(c.after)));
}

// A forward index names a place counted before the item leaves, so moving A to index 2 in [A B C]
// gives [B A C], and an item's own index or the next one changes nothing. Indexes past the end, or
// no index, append, and kMinInt clamps to 0. A page index equal to the page count appends a page.
// A top-level folder page past the end becomes the next page, while the nested G keeps empty pages
// up to page 65. Moving a folder's last item out removes the folder.
INSTANTIATE_TEST_SUITE_P(
    Move, LayoutEditTest,
    ::testing::Values(
        EditCase{"forwardIndexNamesPlaceBeforeLeaving", "[A B C]", edit::Move{"A", page(0), 2}, "[B A C]"},
        EditCase{"indexPastEnd", "[A B C]", edit::Move{"A", page(0), 3}, "[B C A]"},
        EditCase{"noIndexMeansEnd", "[A B C]", edit::Move{"A", page(0), std::nullopt}, "[B C A]"},
        EditCase{"backward", "[A B C]", edit::Move{"C", page(0), 0}, "[C A B]"},
        EditCase{"ontoItsOwnIndex", "[A B C]", edit::Move{"B", page(0), 1}, "[A B C]"},
        EditCase{"ontoTheIndexAfterItsOwn", "[A B C]", edit::Move{"B", page(0), 2}, "[A B C]"},
        EditCase{"hugeIndexesClamp", "[A B C]", edit::Move{"C", page(0), kMinInt}, "[C A B]"},
        EditCase{"otherListNoCorrection", "dock[x] [A B C]", edit::Move{"x", page(0), 2}, "[A B x C]"},
        EditCase{"withinDock", "dock[a b c]", edit::Move{"a", kDock, 2}, "dock[b a c]"},
        EditCase{"pageEqualToCountAppends", "[A B]", edit::Move{"A", page(1), std::nullopt}, "[B] [A]"},
        EditCase{"emptiedPageStays", "[A] [B]", edit::Move{"A", page(1), std::nullopt}, "[] [B A]"},
        EditCase{"farFolderPageBecomesNextPage", "[F{a} x]", edit::Move{"x", inFolder("F", 3), std::nullopt},
                 "[F{a / x}]"},
        EditCase{"hugeFolderPage", "[F{a} x]", edit::Move{"x", inFolder("F", kMaxInt), 0}, "[F{a / x}]"},
        EditCase{"withinFolder", "[F{a b c}]", edit::Move{"a", inFolder("F", 0), 3}, "[F{b c a}]"},
        EditCase{"nestedFolderPage64PastTheEnd", "[F{G{a}} b]", edit::Move{"b", inFolder("G", 65), {}},
                 kNestedFarthest.c_str()},
        EditCase{"lastItemOutRemovesFolder", "[F{a} x]", edit::Move{"a", page(0), std::nullopt}, "[x a]"},
        EditCase{"webClipIntoBankFolder", "[c~clip] bank[F{a}]", edit::Move{"c", inFolder("F", 0), 0},
                 "[] bank[F{c~clip a}]"}),
    [](const auto& info) { return std::string(info.param.name); });

// Swap exchanges the places of two items across any containers, folders included, and widgets keep
// their sizes.
INSTANTIATE_TEST_SUITE_P(
    Swap, LayoutEditTest,
    ::testing::Values(
        EditCase{"pageAndDock", "dock[d] [a b]", edit::Swap{"d", "b"}, "dock[b] [a d]"},
        EditCase{"appsInDifferentFolders", "[F{a b} G{c}]", edit::Swap{"a", "c"}, "[F{c b} G{a}]"},
        EditCase{"withinOneFolder", "[F{a b c}]", edit::Swap{"a", "c"}, "[F{c b a}]"},
        EditCase{"widgetsOnPages", "[w@large] [v@small]", edit::Swap{"w", "v"}, "[v@small] [w@large]"}),
    [](const auto& info) { return std::string(info.param.name); });

// A new folder takes the slot of its first listed item, so A's page slot wins over B's dock slot.
// It gathers the items in listed order from the dock, pages, other folders and the bank, and keeps
// one copy of a repeated id. With [A B] [B], the B on page 0 is taken. Every edit then tidies the
// layout: empty folders and empty folder pages go, but empty Home Screen pages stay.
INSTANTIATE_TEST_SUITE_P(
    Folders, LayoutEditTest,
    ::testing::Values(
        EditCase{"createAtFirstItem", "dock[B x] [A y]", edit::CreateFolder{"Fun", {"A", "B"}},
                 "dock[x] [new\"Fun\"{A B} y]"},
        EditCase{"createEmptiesOtherFolder", "[A] [G{X}]", edit::CreateFolder{"Fun", {"A", "X"}},
                 "[new\"Fun\"{A X}] []"},
        EditCase{"createFromBankAndWebClip", "[A c~clip] bank[B]", edit::CreateFolder{"", {"A", "B", "c"}},
                 "[new\"\"{A B c~clip}]"},
        EditCase{"createListedTwiceKeepsOne", "[A B]", edit::CreateFolder{"Fun", {"A", "A"}}, "[new\"Fun\"{A} B]"},
        EditCase{"createTakesFirstPlaceOutsideNewFolder", "[A B] [B]", edit::CreateFolder{"Fun", {"A", "B"}},
                 "[new\"Fun\"{A B}] [B]"},
        EditCase{"rename", "[F{a}]", edit::RenameFolder{"F", "New name"}, "[F\"New name\"{a}]"},
        EditCase{"renameToEmpty", "[F{a}]", edit::RenameFolder{"F", ""}, "[F\"\"{a}]"},
        EditCase{"replaceTidies", "[a]", edit::Replace{L("[b F{/} G{/ c}] bank[H{}]")}, "[b G{c}]"},
        EditCase{"anyEditTidies", "[F{a /}]", edit::AddPage{}, "[F{a}] []"}),
    [](const auto& info) { return std::string(info.param.name); });

// SendToBank appends items in the listed order and moves an item already in the bank to the end.
// SendToLibrary removes apps from the dock, pages, folders and the bank. PlaceFromLibrary inserts
// an app named from the InstalledApp, and on the page just past the last it makes a new page, so
// index 7 ends up as the page's only item.
INSTANTIATE_TEST_SUITE_P(
    BankAndLibrary, LayoutEditTest,
    ::testing::Values(
        EditCase{"toBankInOrder", "[A B C]", edit::SendToBank{{"A", "B"}}, "[C] bank[A B]"},
        EditCase{"toBankAgainMovesToEnd", "[C] bank[A B]", edit::SendToBank{{"A"}}, "[C] bank[B A]"},
        EditCase{"foldersAndWidgetsToBank", "[F{a} w@large]", edit::SendToBank{{"w", "F"}}, "[] bank[w@large F{a}]"},
        EditCase{"emptyListChangesNothing", "[A]", edit::SendToBank{}, "[A]"},
        EditCase{"toLibraryFromAnywhere", "dock[d] [F{a} b] bank[c]", edit::SendToLibrary{{"a", "c", "d"}}, "[b]"},
        EditCase{"placeAtIndex", "[a b]", edit::PlaceFromLibrary{installedApp("n", "New"), page(0), 1},
                 "[a n\"New\" b]"},
        EditCase{"placeIntoFolder", "[F{a}]", edit::PlaceFromLibrary{installedApp("n", "New"), inFolder("F", 0), {}},
                 "[F{a n\"New\"}]"},
        EditCase{"placeOnNewPage", "[a]", edit::PlaceFromLibrary{installedApp("n", "New"), page(1), 7},
                 "[a] [n\"New\"]"}),
    [](const auto& info) { return std::string(info.param.name); });

// AddPage clamps its index into the range 0 to the page count and defaults to the end. DeletePage
// appends the page's items, folders included, to the end of the bank. MovePage clamps its target
// index.
INSTANTIATE_TEST_SUITE_P(
    Pages, LayoutEditTest,
    ::testing::Values(
        EditCase{"addFirst", "[A] [B]", edit::AddPage{-5}, "[] [A] [B]"},
        EditCase{"addLast", "[A] [B]", edit::AddPage{99}, "[A] [B] []"},
        EditCase{"addAtEnd", "[A] [B]", edit::AddPage{}, "[A] [B] []"},
        EditCase{"addBetween", "[A] [B]", edit::AddPage{1}, "[A] [] [B]"},
        EditCase{"deleteSendsItemsToBank", "[A] [B F{c}] [C] bank[z]", edit::DeletePage{1}, "[A] [C] bank[z B F{c}]"},
        EditCase{"moveFirstToLast", "[A] [B] [C]", edit::MovePage{0, 99}, "[B] [C] [A]"},
        EditCase{"moveLastToFirst", "[A] [B] [C]", edit::MovePage{2, -3}, "[C] [A] [B]"}),
    [](const auto& info) { return std::string(info.param.name); });

class LayoutEditFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(LayoutEditFailureTest, FailsWithItsMessageAndChangesNothing) {
  const auto& c = GetParam();
  const Layout original = L(c.layout);
  Layout layout = original;
  try {
    // An error here must leave no partial change. In bankStopsAtMissing, for example, a must not
    // stay in the bank after zz fails.
    apply(layout, c.edit);
    ADD_FAILURE() << "no error";
  } catch (const LayoutError& e) {
    EXPECT_EQ(e, c.error);
  }
  EXPECT_EQ(layout, original);
}

// Missing ids give itemNotFound with the id. Swap names both ids joined by "or", and a non-folder
// used as a folder destination also counts as not found. Page errors give the requested number.
// CreateFolder reports "no items" when the first id is missing, but names a later missing id as
// one that cannot go in a folder. Moves into G's page 66 or beyond fail, while page 65 succeeds.
INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutEditFailureTest,
    ::testing::Values(
        FailureCase{"moveMissing", "[a]", edit::Move{"zz", page(0), {}}, LayoutError::itemNotFound("zz")},
        FailureCase{"moveFolderIntoItself", "[F{a}]", edit::Move{"F", inFolder("F", 0), {}},
                    LayoutError::invalidEdit("cannot move a folder into itself")},
        FailureCase{"moveWidgetIntoFolder", "[F{a} w@small]", edit::Move{"w", inFolder("F", 0), {}},
                    LayoutError::invalidEdit("only apps, web clips and web apps can go in a folder")},
        FailureCase{"moveFolderIntoFolder", "[F{a} G{b}]", edit::Move{"G", inFolder("F", 0), {}},
                    LayoutError::invalidEdit("only apps, web clips and web apps can go in a folder")},
        FailureCase{"moveUnknownIntoFolder", "[F{a} u~unknown]", edit::Move{"u", inFolder("F", 0), {}},
                    LayoutError::invalidEdit("only apps, web clips and web apps can go in a folder")},
        FailureCase{"moveBeyondPages", "[a] [b]", edit::Move{"a", page(3), {}}, LayoutError::invalidEdit("no page 3")},
        FailureCase{"moveToNegativePage", "[a]", edit::Move{"a", page(-1), {}}, LayoutError::invalidEdit("no page -1")},
        FailureCase{"moveIntoMissingFolder", "[a]", edit::Move{"a", inFolder("G", 0), {}},
                    LayoutError::itemNotFound("G")},
        FailureCase{"moveIntoAnApp", "[a b]", edit::Move{"a", inFolder("b", 0), {}}, LayoutError::itemNotFound("b")},
        FailureCase{"moveToNegativeFolderPage", "[F{a} b]", edit::Move{"b", inFolder("F", -1), {}},
                    LayoutError::invalidEdit("no folder page -1")},
        FailureCase{"moveFarIntoNestedFolder", "[F{G{a}} b]", edit::Move{"b", inFolder("G", 1000), {}},
                    LayoutError::invalidEdit("no folder page 1000")},
        FailureCase{"moveIntoNestedFolderPage65PastTheEnd", "[F{G{a}} b]", edit::Move{"b", inFolder("G", 66), {}},
                    LayoutError::invalidEdit("no folder page 66")},
        FailureCase{"swapMissing", "[a]", edit::Swap{"a", "zz"}, LayoutError::itemNotFound("a or zz")},
        FailureCase{"swapWidgetIntoFolder", "[F{a} w@small]", edit::Swap{"a", "w"},
                    LayoutError::invalidEdit("cannot swap that into a folder")},
        FailureCase{"swapFolderWithItsApp", "[F{a}]", edit::Swap{"F", "a"},
                    LayoutError::invalidEdit("cannot swap that into a folder")},
        FailureCase{"createEmpty", "[a]", edit::CreateFolder{"X", {}}, LayoutError::invalidEdit("no items")},
        FailureCase{"createFirstMissing", "[a]", edit::CreateFolder{"X", {"zz", "a"}},
                    LayoutError::invalidEdit("no items")},
        FailureCase{"createNested", "[F{a b}]", edit::CreateFolder{"X", {"a", "b"}},
                    LayoutError::invalidEdit("folders cannot be nested")},
        FailureCase{"createWithWidget", "[a w@small]", edit::CreateFolder{"X", {"a", "w"}},
                    LayoutError::invalidEdit("w cannot go in a folder")},
        FailureCase{"createWithFolder", "[a F{b}]", edit::CreateFolder{"X", {"a", "F"}},
                    LayoutError::invalidEdit("F cannot go in a folder")},
        FailureCase{"createWithMissing", "[a]", edit::CreateFolder{"X", {"a", "zz"}},
                    LayoutError::invalidEdit("zz cannot go in a folder")},
        FailureCase{"renameApp", "[a]", edit::RenameFolder{"a", "X"}, LayoutError::itemNotFound("a")},
        FailureCase{"renameMissing", "[a]", edit::RenameFolder{"F", "X"}, LayoutError::itemNotFound("F")},
        FailureCase{"bankStopsAtMissing", "[a b]", edit::SendToBank{{"a", "zz", "b"}}, LayoutError::itemNotFound("zz")},
        FailureCase{"libraryRefusesWebApp", "[a w~web]", edit::SendToLibrary{{"a", "w"}},
                    LayoutError::invalidEdit("only apps can be sent to the App Library")},
        FailureCase{"libraryRefusesFolder", "[F{a}]", edit::SendToLibrary{{"F"}},
                    LayoutError::invalidEdit("only apps can be sent to the App Library")},
        FailureCase{"libraryMissing", "[a]", edit::SendToLibrary{{"a", "zz"}}, LayoutError::itemNotFound("zz")},
        FailureCase{"placeAlreadyInBank", "[a] bank[n]", edit::PlaceFromLibrary{installedApp("n", "N"), page(0), {}},
                    LayoutError::invalidEdit("n is already placed")},
        FailureCase{"placeBeyondPages", "[a]", edit::PlaceFromLibrary{installedApp("n", "N"), page(9), {}},
                    LayoutError::invalidEdit("no page 9")},
        FailureCase{"deleteBeyond", "[a] [b] [c]", edit::DeletePage{3}, LayoutError::invalidEdit("no page 3")},
        FailureCase{"deleteNegative", "[a]", edit::DeletePage{-1}, LayoutError::invalidEdit("no page -1")},
        FailureCase{"movePageBeyond", "[a] [b] [c]", edit::MovePage{3, 0}, LayoutError::invalidEdit("no page 3")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LayoutEditItemsTest, NewItemsCarryNamesIdsAndEntries) {
  const Layout made = applying(L("[a b]"), edit::CreateFolder{"Games", {"a", "b"}});
  const HomeItem& folder = made.pages[0][0];
  // New folder ids start with folder:new-, and two equal runs give different ids, so each new
  // folder is its own item.
  EXPECT_EQ(folder.id.raw().rfind("folder:new-", 0), 0u);
  EXPECT_EQ(folder.name, "Games");
  EXPECT_EQ(folder.folder()->name, "Games");
  // New items carry their own non-empty raw bytes, not an empty entry.
  EXPECT_FALSE(folder.raw.empty());
  // Two folders made from equal layouts are still two folders.
  EXPECT_NE(applying(L("[a b]"), edit::CreateFolder{"Games", {"a", "b"}}).pages[0][0].id, folder.id);

  const Layout placed = applying(L("[a]"), edit::PlaceFromLibrary{installedApp("com.x", "X App"), page(0), {}});
  // A placed app takes its bundle identifier as its id and its name from the InstalledApp.
  EXPECT_EQ(placed.pages[0][1].id, ItemID("com.x"));
  EXPECT_EQ(placed.pages[0][1].bundleID(), "com.x");
  EXPECT_EQ(placed.pages[0][1].name, "X App");
  EXPECT_FALSE(placed.pages[0][1].raw.empty());
}

TEST(LayoutEditItemsTest, EditedItemsKeepTheirEntries) {
  Layout l = L("[F{a} b]");
  // Setting raw bytes by hand lets the test check that renaming a folder, or moving an item into
  // it, keeps the folder's raw bytes and id.
  l.pages[0][0].raw = {1, 2, 3};
  const Layout renamed = applying(l, edit::RenameFolder{"F", "Games"});
  EXPECT_EQ(renamed.pages[0][0].raw, (Bytes{1, 2, 3}));
  const Layout moved = applying(l, edit::Move{"b", inFolder("F", 0), {}});
  EXPECT_EQ(moved.pages[0][0].raw, (Bytes{1, 2, 3}));
  EXPECT_EQ(moved.pages[0][0].id, ItemID("F"));
}
