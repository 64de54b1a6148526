/*
 * Tests reconcileProfile, which fits a saved profile's layout to the apps installed now, and
 * keepInstalled, which prunes a single folder. Apps the profile knew that are no longer installed
 * are removed and named in reading order; apps in the current layout that the profile neither knew
 * nor placed are collected into the bank, sorted by id. Layouts are written in the fixture's
 * L(...) notation.
 */
#include "Gridloom/organise/profile_reconciliation.h"

#include <gtest/gtest.h>

#include "layout/icon_state_codec.h"
#include "layout/tests/layout_builder.h"

using namespace gridloom;
using namespace gridloom::fixture;

namespace {

// Installed user apps named "<id> app", with the same unset trailing fields for each.
std::vector<InstalledApp> installedApps(std::initializer_list<const char*> ids) {
  std::vector<InstalledApp> out;
  for (const char* id : ids) out.push_back({id, std::string(id) + " app", InstalledApp::AppType::user, false, {}, {}});
  return out;
}

// A saved profile named P over the given layout notation and the list of apps it knew when saved.
SavedProfile profileOf(const char* layout, std::vector<InstalledApp> known) {
  SavedProfile p;
  p.name = "P";
  p.layout = L(layout);
  p.installed = std::move(known);
  return p;
}

}  // namespace

TEST(ProfileReconciliationTest, DropsGoneAppsInReadingOrderAndKeepsEverythingElse) {
  const SavedProfile p = profileOf("dock[gone1 a] [F{gone2 / b} w@small gone3] [gone4] [web~web clip~clip u~unknown "
                                   "F{gone5}] bank[bankOnly]",
                                   installedApps({"a", "b", "gone1", "gone2", "gone3", "gone4", "gone5"}));
  // Only a and b are installed now, and the current layout is empty, so nothing can be added.
  const auto r = reconcileProfile(p, installedApps({"a", "b"}), Layout{});
  // The emptied page stays as [], the folder left empty goes, and the web, clip and unknown items
  // are kept as they were.
  EXPECT_EQ(Layout(r.dock, r.pages, r.bank), L("dock[a] [F{b} w@small] [] [web~web clip~clip u~unknown]"));
  EXPECT_EQ(r.droppedNames, (std::vector<std::string>{"gone1", "gone2", "gone3", "gone4", "gone5"}));
  EXPECT_TRUE(r.addedNames.empty());
}

TEST(ProfileReconciliationTest, EmptyInstalledListKeepsEveryApp) {
  const SavedProfile p = profileOf("[a b]", installedApps({"a", "b"}));
  // An empty installed list drops nothing, even from a profile that knew its apps.
  const auto r = reconcileProfile(p, {}, L("[a b Zed] bank[bankOnly]"));
  EXPECT_EQ(r.pages, L("[a b]").pages);
  EXPECT_TRUE(r.droppedNames.empty());
  EXPECT_EQ(r.bank, L("bank[Zed]").bank);  // found in the current layout
}

TEST(ProfileReconciliationTest, NewAppsGoToTheBankSortedByBundleID) {
  // The profile knew `known` and left it off its Home Screen; `x` and `B` are new; `a` is placed by the profile.
  const SavedProfile p = profileOf("[a]", installedApps({"a", "known"}));
  const Layout current = L("dock[x] [a known F{B}] bank[onlyInBank]");
  std::vector<InstalledApp> installed = installedApps({"a", "known", "x", "B", "onlyInBank", "c"});
  const auto r = reconcileProfile(p, installed, current);
  EXPECT_EQ(r.bank, L("bank[B x]").bank);  // upper case first; B comes out of its folder as the single item
  EXPECT_EQ(r.addedNames, (std::vector<std::string>{"B", "x"}));
}

TEST(ProfileReconciliationTest, ProfileWithoutInstalledAppsAddsEverythingItDoesNotPlace) {
  const SavedProfile p = profileOf("[a]", {});
  // With no known apps, b from the pages and c from the dock both count as new; a is placed by the
  // profile.
  const auto r = reconcileProfile(p, installedApps({"a", "b", "c"}), L("dock[c] [a b]"));
  EXPECT_EQ(r.addedNames, (std::vector<std::string>{"b", "c"}));
}

TEST(ProfileReconciliationTest, FolderKeepsOnlyItsSurvivingPages) {
  std::vector<std::string> dropped;
  // The folder's first page holds only the gone app x: that page goes, the folder keeps its id,
  // and x is appended to dropped.
  const auto kept = keepInstalled(folder("f", {{app("x")}, {app("a")}}), {"a"}, dropped);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->folderPages(), (std::vector<Page>{{app("a")}}));
  EXPECT_EQ(kept->id, ItemID("f"));
  EXPECT_EQ(dropped, std::vector<std::string>{"x"});
  // A folder left with no apps at all is removed as a whole.
  EXPECT_EQ(keepInstalled(folder("f", {{app("x")}}), {"a"}, dropped), std::nullopt);
}
