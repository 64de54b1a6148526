#include "layout/organise_options.h"

#include <gtest/gtest.h>

#include "layout/tests/layout_builder.h"

using namespace gridloom;
using Ctx = OrganiseModes::Ctx;
using Collection = OrganiseModes::Collection;
using Transform = OrganiseModes::Transform;
constexpr auto collect = &OrganiseModes::collect;
constexpr auto pack = &OrganiseModes::pack;
constexpr auto merge = &OrganiseModes::merge;
constexpr auto isFixed = &OrganiseModes::isFixed;
constexpr auto appendFlowing = &OrganiseModes::appendFlowing;
using fixture::describe;
using fixture::L;

namespace {

DeviceProfile grid(std::int64_t columns, std::int64_t rows) {
  DeviceProfile p;
  p.columns = columns;
  p.rows = rows;
  return p;
}

Ctx context(DeviceProfile profile = {}, OrganiseOptions options = {}) {
  return Ctx(Usage{}, {}, profile, std::move(options));
}

OrganiseOptions pinning(std::initializer_list<const char*> ids, bool includeDock = false) {
  OrganiseOptions o;
  for (const char* id : ids) o.pinned.insert(ItemID(id));
  o.includeDock = includeDock;
  return o;
}

// collect, then pack the pool in collection order.
std::string packed(const Layout& input, const Ctx& ctx, bool dissolveFolders = false) {
  const Collection c = collect(input, ctx, dissolveFolders, false);
  return describe(pack(c, c.pool, ctx, 0, false, {}, {}, input.dock));
}

}  // namespace

TEST(OrganiseOptionsTest, DefaultsAndLocale) {
  const OrganiseOptions o;
  EXPECT_FALSE(o.includeDock);
  EXPECT_TRUE(o.keepFoldersTogether);
  EXPECT_TRUE(o.pinned.empty());
  EXPECT_TRUE(o.iconColors.empty());
  EXPECT_EQ(o.localeIdentifier, currentLocaleIdentifier());
  EXPECT_FALSE(o.localeIdentifier.empty());
}

TEST(OrganiseFixedTest, WidgetsUnknownPinnedAndFoldersHoldingPinnedStay) {
  const Ctx ctx = context({}, pinning({"p"}));
  const Layout l = L("[a w@small u~unknown p F{x p} G{H{p}} c~clip]");
  std::vector<bool> fixed;
  for (const auto& item : l.pages[0]) fixed.push_back(isFixed(item, ctx));
  // G holds p only inside a folder inside it: deeper items are not examined.
  EXPECT_EQ(fixed, (std::vector<bool>{false, true, true, true, true, false, false}));
}

TEST(OrganiseCollectTest, PoolTakesPagesThenDockThenBankAndDissolvesInPlace) {
  OrganiseOptions o = pinning({"k"}, /*includeDock=*/true);
  const Ctx ctx = context({}, o);
  const Layout l = L("dock[d k E{e1 / e2}] [a F{f1 f2 / f3} w@small b] [] bank[q G{g} v@medium]");
  const Collection c = collect(l, ctx, /*dissolveFolders=*/true, /*dockJoinsPool=*/true);
  std::vector<std::string> pool;
  for (const auto& i : c.pool) pool.push_back(i.id.raw());
  EXPECT_EQ(pool, (std::vector<std::string>{"a", "f1", "f2", "f3", "b", "d", "e1", "e2", "q", "g"}));
  ASSERT_EQ(c.fixedPages.size(), 2u);  // one list per page, empty page included
  ASSERT_EQ(c.fixedPages[0].size(), 1u);
  EXPECT_EQ(c.fixedPages[0][0].index, 2);
  ASSERT_EQ(c.fixedDock.size(), 1u);
  EXPECT_EQ(c.fixedDock[0].index, 1);
  EXPECT_EQ(c.movableDock.size(), 2u);  // the folder stays whole here
  ASSERT_EQ(c.fixedBank.size(), 1u);
  EXPECT_EQ(c.fixedBank[0].id.raw(), "v");

  // Without includeDock every dock item is fixed at its index and nothing of the dock joins the pool.
  const Collection kept = collect(l, context(), true, true);
  EXPECT_EQ(kept.fixedDock.size(), 3u);
  EXPECT_TRUE(kept.movableDock.empty());
}

TEST(OrganiseMergeTest, FixedItemsKeepTheirIndexWhenEnoughMovableItemsPrecede) {
  auto merged = [&](const char* layout) {
    const Collection c = collect(L(layout), context({}, pinning({"P", "Q"})), false, false);
    const auto out = merge(c.fixedPages[0], c.pool);
    std::string s;
    for (const auto& i : out) s += i.id.raw();
    return s;
  };
  EXPECT_EQ(merged("[a b P c d Q e]"), "abPcdQe");
  EXPECT_EQ(merged("[P]"), "P");
  EXPECT_EQ(merged("[a b c]"), "abc");
  // Fewer movable items than places before a fixed one: it moves forward.
  const Collection c = collect(L("[a b P c d Q]"), context({}, pinning({"P", "Q"})), false, false);
  std::vector<HomeItem> few(c.pool.begin(), c.pool.begin() + 1);
  std::string s;
  for (const auto& i : merge(c.fixedPages[0], few)) s += i.id.raw();
  EXPECT_EQ(s, "aPQ");
}

struct PackCase {
  const char* name;
  const char* input;
  std::vector<const char*> pinned;
  DeviceProfile profile;
  const char* expected;
};

void PrintTo(const PackCase& c, std::ostream* os) { *os << c.input; }

class OrganisePackTest : public ::testing::TestWithParam<PackCase> {};

TEST_P(OrganisePackTest, PacksAroundFixedItems) {
  const PackCase& c = GetParam();
  OrganiseOptions o;
  for (const char* id : c.pinned) o.pinned.insert(ItemID(id));
  EXPECT_EQ(packed(L(c.input), context(c.profile, o)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OrganisePackTest,
    ::testing::Values(
        // A large widget takes 16 of 24 cells: the page receives 8 pool items and the widget stays first.
        PackCase{"LargeWidgetLeavesEightCells",
                 "[w@large a b c d e f g h i j]", {}, {}, "[w@large a b c d e f g h] [i j]"},
        // Fixed items at 2 and 5: four holes filled before the last one, then free cells.
        PackCase{"HolesBeforeFixedItems", "[m n] [a b P c d Q e]", {"P", "Q"}, {}, "[m n a] [b c P d e Q]"},
        // Page A takes 7 and leaves 3 for the hole of page B's pinned app at 3.
        PackCase{"LaterHolesReservePoolItems", "[a0 a1 a2 a3] [b0 b1 b2 P b3 b4 b5]", {"P"}, {},
                 "[a0 a1 a2 a3 b0 b1 b2] [b3 b4 b5 P]"},
        PackCase{"NoPagesGivesNewPagesOfCap", "bank[a b c d e]", {}, grid(2, 1), "[a b] [c d] [e]"},
        PackCase{"FixedOnlyPageAndInnerEmptyPageStayTrailingEmptyGo", "[a] [] [P] [] []", {"P"}, grid(1, 1),
                 "[a] [] [P]"},
        // A fixed App Bank widget flows onto the last page when it fits, else onto a page of its own.
        PackCase{"BankWidgetFitsOnLastPage", "[a b] bank[w@small]", {}, {}, "[a b w@small]"},
        PackCase{"BankWidgetOnNewPage", "[a b c d e f g h i j k l m n o p q r s t u] bank[w@small]", {}, {},
                 "[a b c d e f g h i j k l m n o p q r s t u] [w@small]"},
        PackCase{"EmptyLayoutStaysEmpty", "", {}, {}, ""},
        // Broken geometry counts as one cell per page instead of hanging.
        PackCase{"ZeroColumnsClampToOneCell", "[a b c]", {}, grid(0, 6), "[a] [b] [c]"},
        PackCase{"NegativeRowsClampToOneCell", "[a b] bank[w@large]", {}, grid(4, -2), "[a] [b] [w@large]"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OrganisePackTest, TooFewPoolItemsForTheHolesFillPagesInOrder) {
  const Ctx ctx = context({}, pinning({"P"}));
  const Layout input = L("[a0 a1 a2 a3] [b0 b1 b2 P b3 b4 b5]");
  const Collection c = collect(input, ctx, false, false);
  const std::vector<HomeItem> pool = {fixture::app("x"), fixture::app("y")};
  EXPECT_EQ(describe(pack(c, pool, ctx, 0, false, {}, {}, input.dock)), "[x y] [P]");
}

TEST(OrganisePackTest, DissolvedFolderJoinsThePoolAtItsPlace) {
  EXPECT_EQ(packed(L("[a F{b c / d} e]"), context(), /*dissolveFolders=*/true), "[a b c d e]");
}

TEST(OrganisePackTest, DockFromPoolTakesTheFirstAppsOnly) {
  const Ctx ctx = context({}, pinning({"k"}, /*includeDock=*/true));
  const Layout input = L("dock[x k y z w] [F{f} app1 clip~clip app2 app3 app4 app5]");
  Collection c = collect(input, ctx, false, false);
  const Layout out = pack(c, c.pool, ctx, 4, /*dockFromPool=*/true, {}, {}, input.dock);
  EXPECT_EQ(describe(out), "dock[app1 k app2 app3 app4] [F{f} clip~clip app5]");
}

TEST(OrganisePackTest, DockIsUntouchedWithoutIncludeDock) {
  const Ctx ctx = context();
  const Layout input = L("dock[b a F{c}] [d]");
  const Collection c = collect(input, ctx, false, true);
  const Transform reverse = [](std::vector<HomeItem> v) {
    std::reverse(v.begin(), v.end());
    return v;
  };
  EXPECT_EQ(pack(c, c.pool, ctx, 0, false, reverse, reverse, input.dock).dock, input.dock);
}

TEST(OrganiseFlowTest, AppendFlowingNeverRefillsEarlierPages) {
  const Ctx ctx = context(grid(2, 2));
  const Layout l = L("[a] [b c d] bank[x y w@small z]");
  const auto pages = appendFlowing(l.bank, l.pages, ctx);
  Layout out;
  out.pages = pages;
  EXPECT_EQ(describe(out), "[a] [b c d x] [y] [w@small] [z]");
}
