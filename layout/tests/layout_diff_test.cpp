/*
 * Tests LayoutDiff by rendering each diff with text() into one compact line and comparing it with
 * a per-case expected string. Before and after layouts are written in the L notation. Slots print
 * as d for the dock, pN for a page, id.page for a folder page or b otherwise, followed by #index,
 * and an absent slot prints as -. Separate tests cover isEmpty, exact results on very large
 * containers, and the wording of the stream operator.
 */
#include "layout/layout_diff.h"

#include <gtest/gtest.h>

#include <sstream>

#include "layout/tests/layout_builder.h"

using namespace gridloom;
using namespace gridloom::fixture;

namespace {

std::string slotText(const std::optional<Slot>& slot) {
  // An absent slot prints "-", so an item that arrives from the bank reads like "w ->p0#1".
  if (!slot) return "-";
  std::ostringstream os;
  std::visit(
      [&](const auto& c) {
        using C = std::decay_t<decltype(c)>;
        // Any container other than the dock, a page or a folder prints as b.
        if constexpr (std::is_same_v<C, container::Dock>) os << "d";
        else if constexpr (std::is_same_v<C, container::PageAt>) os << "p" << c.index;
        else if constexpr (std::is_same_v<C, container::Folder>) os << c.id << "." << c.page;
        else os << "b";
      },
      slot->container);
  os << "#" << slot->index;
  return os.str();
}

// One line per difference, only the lists that hold something, page counts always.
std::string text(const LayoutDiff& d) {
  std::ostringstream os;
  // An empty list prints nothing, so the expected strings name only the lists that hold something.
  // Each printed list ends with a space before the page counts.
  auto list = [&](const char* head, const auto& items, auto&& each) {
    if (items.empty()) return;
    os << head << "[";
    for (std::size_t i = 0; i < items.size(); ++i) os << (i ? ", " : "") << each(items[i]);
    os << "] ";
  };
  auto same = [](const auto& x) { return x; };
  list("moves", d.moves, [](const LayoutDiff::Move& m) {
    // The item's name appears in quotes only when it differs from its id, as in F"New" for a
    // renamed folder.
    return m.item.raw() + (m.name == m.item.raw() ? "" : "\"" + m.name + "\"") + " " + slotText(m.from) + ">" +
           slotText(m.to);
  });
  list("created", d.foldersCreated, same);
  list("removed", d.foldersRemoved, same);
  list("renamed", d.foldersRenamed, [](const LayoutDiff::Rename& r) { return r.from + ">" + r.to; });
  list("toLib", d.sentToLibrary, same);
  list("fromLib", d.broughtFromLibrary, same);
  list("nonApps", d.removedNonApps, [](const ItemID& id) { return id.raw(); });
  os << "pages " << d.pageCountBefore << ">" << d.pageCountAfter;
  return os.str();
}

// name labels the gtest case, before and after are L notation, and expected is the output of
// text().
struct DiffCase {
  const char* name;
  const char* before;
  const char* after;
  const char* expected;
};
// Makes gtest show only the case name for a failing parameter.
void PrintTo(const DiffCase& c, std::ostream* os) { *os << c.name; }

}  // namespace

class LayoutDiffTest : public ::testing::TestWithParam<DiffCase> {};

TEST_P(LayoutDiffTest, ListsTheChanges) {
  const auto& c = GetParam();
  EXPECT_EQ(text(LayoutDiff(L(c.before), L(c.after))), c.expected);
}

// The expected strings set out the rules. Reversing [A B C] lists only C and B, because A keeps
// its relative order. Items sent to the bank appear under toLib, not as moves. Folders are listed
// by name in created, removed and renamed. Page counts skip empty pages, so [] [a] [] [] [b] []
// still counts 2. Yet in emptyFirstPageShiftsKeys, B is still reported as a move, printed as
// p1#0>p1#0.
INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutDiffTest,
    ::testing::Values(
        DiffCase{"equal", "dock[d] [a F{b}] bank[x]", "dock[d] [a F{b}] bank[x]", "pages 1>1"},
        DiffCase{"swapTwo", "[A B]", "[B A]", "moves[B p0#1>p0#0] pages 1>1"},
        DiffCase{"reverseThree", "[A B C]", "[C B A]", "moves[C p0#2>p0#0, B p0#1>p0#1] pages 1>1"},
        DiffCase{"removalLeavesOthersStable", "[A B C]", "[B C] bank[A]", "toLib[A] pages 1>1"},
        DiffCase{"intoFolderOnSamePage", "[A F{x}]", "[F{x A}]", "moves[A p0#0>F.0#1] pages 1>1"},
        DiffCase{"folderMade", "[A B C]", "[N\"New\"{A B} C]",
                 "moves[A p0#0>N.0#0, B p0#1>N.0#1] created[New] pages 1>1"},
        DiffCase{"folderToBank", "[F\"Games\"{a b} c]", "[c] bank[F\"Games\"{a b}]",
                 "removed[Games] toLib[a, b] pages 1>1"},
        DiffCase{"widgetFromBank", "[a] bank[w@small]", "[a w@small]", "moves[w ->p0#1] pages 1>1"},
        DiffCase{"appFromBank", "[a] bank[b\"Books\"]", "[a b\"Books\"]", "fromLib[Books] pages 1>1"},
        DiffCase{"folderRenamedAndMoved", "[F\"Old\"{a} x] [y]", "[x] [y F\"New\"{a}]",
                 "moves[F\"New\" p0#0>p1#1] renamed[Old>New] pages 2>2"},
        DiffCase{"onlyAppOfPageMoves", "[a] [x]", "[a x] []", "moves[x p1#0>p0#1] pages 2>1"},
        DiffCase{"emptyPagesAnywhere", "[a] [b]", "[] [a] [] [] [b] []", "pages 2>2"},
        DiffCase{"deleteFirstPage", "[A] [B]", "[B] bank[A]", "moves[B p1#0>p0#0] toLib[A] pages 2>1"},
        DiffCase{"emptyFirstPageShiftsKeys", "[A] [B]", "[] [B] bank[A]", "moves[B p1#0>p1#0] toLib[A] pages 2>1"},
        DiffCase{"nonAppsLeave", "dock[c~clip] [w@large u~unknown a]", "[a]", "nonApps[c, w, u] pages 1>1"},
        DiffCase{"webAppArrives", "[a]", "[a x~web]", "moves[x ->p0#1] pages 1>1"},
        DiffCase{"dockToPage", "dock[a b] [c]", "dock[b] [c a]", "moves[a d#0>p0#1] pages 1>1"},
        DiffCase{"folderPagesKeepIndexes", "[F{a / b}]", "[F{/ b a}]", "moves[a F.0#0>F.1#1] pages 1>1"},
        // A folder that changed page but kept its contents: only the folder moves.
        DiffCase{"folderContentsStayStable", "[F{a b}] [x]", "[x] [F{a b}]", "moves[x p1#0>p0#0, F p0#0>p1#0] pages 2>2"},
        // Repeated ids: the first occurrence answers for the id.
        DiffCase{"duplicateIds", "[a a b]", "[b a]", "moves[b p0#2>p0#0] pages 1>1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LayoutDiffEmptyTest, EmptyOnlyWhenNothingChanged) {
  // Sliding an item across empty pages counts as no change, and so do changes that touch only the
  // bank.
  EXPECT_TRUE(LayoutDiff(L("[a] []"), L("[] [a]")).isEmpty());
  EXPECT_TRUE(LayoutDiff(Layout{}, Layout{}).isEmpty());
  // The App Bank is off the Home Screen: reordering it changes nothing.
  EXPECT_TRUE(LayoutDiff(L("[a] bank[x y]"), L("[a] bank[y x]")).isEmpty());
  EXPECT_TRUE(LayoutDiff(L("[a]"), L("[a] bank[x]")).isEmpty());
  // A default diff whose page counts differ is not empty even with every list empty, so the page
  // counts take part in isEmpty.
  LayoutDiff onlyPages;
  onlyPages.pageCountAfter = 1;
  EXPECT_FALSE(onlyPages.isEmpty());
  EXPECT_FALSE(LayoutDiff(L("[A B]"), L("[B A]")).isEmpty());
}

TEST(LayoutDiffLargeTest, HugeContainersStayExactWithoutATable) {
  // Far beyond the subsequence table's size: the last item brought to the front is the only move.
  constexpr int kCount = 5000;
  Layout before, after;
  before.pages.emplace_back();
  after.pages.emplace_back();
  // Before holds a0 to a4999 on one page. After puts a4999 first and keeps the rest in order, so
  // a4999 moving to page 0, index 0 is the only move expected.
  for (int i = 0; i < kCount; ++i) before.pages[0].push_back(app("a" + std::to_string(i)));
  after.pages[0].push_back(before.pages[0].back());
  for (int i = 0; i + 1 < kCount; ++i) after.pages[0].push_back(before.pages[0][i]);
  const LayoutDiff d(before, after);
  ASSERT_EQ(d.moves.size(), 1u);
  EXPECT_EQ(d.moves[0].item, ItemID("a4999"));
  EXPECT_EQ(d.moves[0].to, (Slot{container::PageAt{0}, 0}));

  // Two items exchanged in the middle, with common ends trimmed first.
  Layout swapped = before;
  // Swapping items 2000 and 3000 leaves 2000 equal items at each end. Trimming those ends leaves a
  // short middle, and two moves are expected.
  std::swap(swapped.pages[0][2000], swapped.pages[0][3000]);
  const LayoutDiff s(before, swapped);
  EXPECT_EQ(s.moves.size(), 2u);
}

TEST(LayoutDiffPrintTest, ReadableSummary) {
  std::ostringstream os;
  // The stream form uses field names, shows each moved item's name in parentheses and puts spaces
  // around arrows. The widget w leaves, so it is listed under removedNonApps, and the second page
  // ends empty, giving 2 -> 1.
  os << LayoutDiff(L("[A B F\"Old\"{c}] [w@small]"), L("[B A F\"New\"{c}]"));
  EXPECT_EQ(os.str(), "moves [B (B) page 0 #1 -> page 0 #0] foldersRenamed [Old -> New] removedNonApps [w] pages 2 -> 1");
}
