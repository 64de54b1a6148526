/*
 * Tests the plan functions that rearrange a layout: moving the most used apps onto the first page
 * with any overflow carried on to later pages, grouping top-level apps by installed category,
 * sorting one page by localized name, and resplitting folder pages to a capacity. Each test builds
 * its input and expected result in the fixture's L(...) layout notation and compares whole
 * layouts. The plans that return an optional give std::nullopt when there is nothing to do.
 */
#include "Gridloom/organise/palette_plans.h"

#include <gtest/gtest.h>

#include "layout/tests/default_locale.h"
#include "layout/tests/layout_builder.h"

using namespace gridloom;
using namespace gridloom::fixture;

namespace {

// Builds a Usage in its Sample state with the given id-to-weight map; the None state in the first
// test shows that weights alone are not enough.
Usage weights(std::map<std::string, double> w) { return Usage{Usage::Sample{}, std::move(w)}; }

// An installed user app with the given id and category, every other field fixed, so the tests only
// vary what grouping reads.
InstalledApp installedIn(std::string id, std::optional<std::string> category) {
  return {std::move(id), "n", InstalledApp::AppType::user, false, std::move(category), std::nullopt};
}

}  // namespace

// Each call lacks one input: no layout, a layout with only a dock, usage in its None state, or
// only zero weights; none of them gives a plan.
TEST(TopOnFirstPagePlanTest, NothingWithoutLayoutPagesUsageOrWeight) {
  const DeviceProfile phone;
  EXPECT_EQ(topOnFirstPagePlan(std::nullopt, 8, weights({{"a", 1}}), phone), std::nullopt);
  EXPECT_EQ(topOnFirstPagePlan(L("dock[a]"), 8, weights({{"a", 1}}), phone), std::nullopt);
  EXPECT_EQ(topOnFirstPagePlan(L("[x] [a]"), 8, Usage{Usage::None{}, {{"a", 1}}}, phone), std::nullopt);
  EXPECT_EQ(topOnFirstPagePlan(L("[x] [a]"), 8, weights({{"a", 0}}), phone), std::nullopt);
  // Already in place and nothing over capacity.
  EXPECT_EQ(topOnFirstPagePlan(L("[w@small a b x] [y]"), 2, weights({{"a", 5}, {"b", 3}}), phone), std::nullopt);
}

TEST(TopOnFirstPagePlanTest, MovesTopAppsAfterFixedItemsStably) {
  const DeviceProfile phone;
  // Equal weights keep walking order; web apps, folders and dock apps are never candidates.
  const Layout in = L("dock[d] [x w@small y] [F{f} a~web b c]");
  // d, f and a carry the largest weights yet stay where they are, as dock app, folder content and
  // web app; b and c tie at 2 and keep walking order, ahead of x at 1, which is already on page 1.
  const auto out = topOnFirstPagePlan(in, 8, weights({{"b", 2}, {"c", 2}, {"x", 1}, {"d", 9}, {"f", 9}, {"a", 9}}),
                                      phone);
  ASSERT_TRUE(out);
  EXPECT_EQ(*out, L("dock[d] [w@small b c x y] [F{f} a~web]"));
  // n limits how many move.
  EXPECT_EQ(*topOnFirstPagePlan(in, 1, weights({{"b", 2}, {"c", 2}}), phone), L("dock[d] [w@small b x y] [F{f} a~web c]"));
}

TEST(TopOnFirstPagePlanTest, OverflowFlowsOnInOrder) {
  // 4 × 6 page: a large widget and 8 apps of its own; the 8 heaviest apps stand on pages 2 and 3.
  const Layout in = L("[big@large p1 p2 p3 p4 p5 p6 p7 p8] [t1 t2 t3 t4 q1 q2 q3 q4 q5 q6 q7 q8 q9 q10 q11 q12 "
                      "q13 q14 q15 q16 q17 q18 q19 q20] [t5 t6 t7 t8]");
  std::map<std::string, double> w;
  // Weights 99 down to 92 rank t1 first and t8 last, so the moved apps land in that order.
  for (int i = 1; i <= 8; ++i) w["t" + std::to_string(i)] = 100 - i;
  // Called on the parts directly with 24 as the page capacity; the displaced p1..p8 go to the
  // front of page 2, which pushes q17..q20 onto page 3, where t5..t8 left space.
  const auto out = moveTopToFirstPage(in.dock, in.pages, in.bank, 8, weights(w), 24);
  ASSERT_TRUE(out);
  EXPECT_EQ(*out, L("[big@large t1 t2 t3 t4 t5 t6 t7 t8] "
                    "[p1 p2 p3 p4 p5 p6 p7 p8 q1 q2 q3 q4 q5 q6 q7 q8 q9 q10 q11 q12 q13 q14 q15 q16] "
                    "[q17 q18 q19 q20]"));
}

TEST(TopOnFirstPagePlanTest, PagesThatCannotShrinkStayOverAndHostileCapacityEnds) {
  // Only fixed items and top apps on page 1: it stays over; a later page that was already over still passes on.
  const Layout in = L("[big@large a b] [x y z]");
  // Capacity 2 with a and b already first: page 1 keeps its three items because only fixed items
  // and top apps stand there, while z, the third app of page 2, moves on to a new page.
  auto out = moveTopToFirstPage(in.dock, in.pages, in.bank, 2, weights({{"a", 2}, {"b", 1}}), 2);
  ASSERT_TRUE(out);
  EXPECT_EQ(*out, L("[big@large a b] [x y] [z]"));
  // Zero and negative capacities behave like 1: x goes to page 1, and every other movable app then
  // takes a page of its own.
  for (std::int64_t capacity : {0, -5}) {
    out = moveTopToFirstPage(in.dock, in.pages, in.bank, 1, weights({{"x", 1}}), capacity);
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, L("[big@large x] [a] [b] [y] [z]"));  // taken as 1: one movable item a page
  }
}

TEST(CategoryGroupsTest, GroupsTopLevelAppsByTrimmedCategoryLargestFirst) {
  const std::vector<InstalledApp> installed = {
      installedIn("g1", "Games"),   installedIn("g2", "Games "), installedIn("s1", "Social"),
      installedIn("g1", "Other"),  // a repeated entry: the first wins
      installedIn("f1", "Games"),   installedIn("w", "Games"),   installedIn("blank", " \t"),
      installedIn("b1", "Books"),   installedIn("b2", "Books"),  installedIn("b3", "Books"),
      installedIn("n1", "News"),    installedIn("n2", "News"),   installedIn("n3", "News"),
      installedIn("n4", "News"),    installedIn("n5", "News"),   installedIn("none", std::nullopt),
  };
  // Only top-level page apps count: n5 in the dock, f1 in a folder and w as web app are left out,
  // as are blank, none and the uninstalled x; s1, alone in Social, forms no group.
  const Layout l = L("dock[n5] [b1 g1 F{f1} w~web] [n1 n2 g2 s1 b2 n3 blank] [n4 b3 none x]");
  const auto groups = categoryGroups(l.pages, installed);
  // Sorted by size, News 4, Books 3, Games 2, with members in page reading order; "Games " joins
  // Games once trimmed, and g1 stays in Games through its first entry.
  EXPECT_EQ(groups, (std::vector<CategoryGroup>{{"News", {"n1", "n2", "n3", "n4"}},
                                                {"Books", {"b1", "b2", "b3"}},
                                                {"Games", {"g1", "g2"}}}));
}

TEST(SortPagePlanTest, SortsByLocalizedNameKeepingFixedItemsInPlace) {
  const Layout in = L(R"([w@medium b"App 10" a"App 9" c"beta" d"Alpha" x@medium e"Alpha"] [z])");
  // Widget at 0 and 5 stay; "App 9" before "App 10"; equal names by id.
  const Layout sorted = L(R"([w@medium d"Alpha" e"Alpha" a"App 9" b"App 10" x@medium c"beta"] [z])");
  // The second argument picks the page to sort by index.
  auto out = sortPagePlan(in, 0);
  ASSERT_TRUE(out);
  EXPECT_EQ(*out, sorted);
  // An already sorted page, an empty page, or an index outside the pages gives no plan.
  EXPECT_EQ(sortPagePlan(sorted, 0), std::nullopt);
  EXPECT_EQ(sortPagePlan(L("[] [a]"), 0), std::nullopt);
  EXPECT_EQ(sortPagePlan(in, 2), std::nullopt);
  EXPECT_EQ(sortPagePlan(in, -1), std::nullopt);

  // Under each locale listed as ordering like English, names compare without regard to case and
  // digit runs by value, so "app 2" comes before "App 10".
  for (const char* locale : kLocalesOrderingLikeEnglish) {
    const DefaultLocale user(locale);
    EXPECT_EQ(sortPagePlan(L(R"([w"Web Base" b"banana" t"App 10" a"app 2"])"), 0),
              L(R"([a"app 2" t"App 10" b"banana" w"Web Base"])"))
        << locale;
  }
}

TEST(FitFolderPagesTest, ResplitsOnlyFoldersOverCapacity) {
  // Builds a page of count apps named a<from> onward.
  auto apps = [](int from, int count) {
    Page p;
    for (int i = 0; i < count; ++i) p.push_back(app("a" + std::to_string(from + i)));
    return p;
  };
  Layout in;
  // A dock folder with pages of 12 and 3 apps: at capacity 9 the 3 apps left over from the first
  // page join the start of the next, giving 9 and 6.
  in.dock = {folder("d", {apps(0, 12), apps(12, 3)})};
  // A page folder with exactly 9 apps and an empty page, already within capacity.
  in.pages = {{folder("full", {apps(20, 9), {}}), app("x")}};
  // The bank folder also holds 12 apps, yet the bank comes back unchanged.
  in.bank = {folder("b", {apps(40, 12)})};
  const Layout out = fitFolderPages(in, 9);
  EXPECT_EQ(out.dock[0].folderPages(), (std::vector<Page>{apps(0, 9), apps(9, 6)}));
  EXPECT_EQ(out.pages, in.pages);  // 9 and 0: unchanged, empty page kept
  EXPECT_EQ(out.bank, in.bank);
  // Capacity below 1 is taken as 1.
  EXPECT_EQ(fitFolderPages(in, 0).dock[0].folderPages().size(), 15u);
}
