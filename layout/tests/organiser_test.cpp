/*
 * Checks Organiser::propose for every OrganiseMode. Table rows describe an input layout in fixture
 * notation, pass it through run() with weights, option hooks, a device profile and installed apps,
 * and compare the describe() text of the resulting layout. Further tests check that no item is
 * lost or doubled under every option combination, hostile profiles and random layouts with pins.
 * Other tests cover proposal identity and the OrganiseModes helpers for category folder plists and
 * colour keys. The helpers near the top build profiles, installed-app lists and option hooks that
 * rows attach.
 */
#include "layout/organiser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <regex>

#include "layout/plist.h"
#include "layout/tests/default_locale.h"
#include "layout/tests/layout_builder.h"

using namespace gridloom;
using fixture::describe;
using fixture::L;

namespace {

// Only the grid size is set; every other field keeps its DeviceProfile default, so tests can pass
// zero, negative or tiny sizes to reach edge cases.
DeviceProfile gridProfile(std::int64_t columns, std::int64_t rows) {
  DeviceProfile p;
  p.columns = columns;
  p.rows = rows;
  return p;
}

// Both leading fields take the same id. The category may be absent, which the byCategory rows use
// to reach the "Other" group.
InstalledApp installedIn(std::string id, std::optional<std::string> category) {
  return {id, id, InstalledApp::AppType::user, false, std::move(category), std::nullopt};
}

// One table row. Defaults let a row set only what it needs; an empty options hook leaves the
// options that run() prepares untouched.
struct ModeCase {
  const char* name;
  OrganiseMode mode;
  const char* input;
  std::map<std::string, double> weights = {};
  std::function<void(OrganiseOptions&)> options = {};
  DeviceProfile profile = {};
  std::vector<InstalledApp> installed = {};
  const char* expected = "";
};

// gtest prints a failing parameter through this, so a failure shows the mode and input instead of
// raw bytes.
void PrintTo(const ModeCase& c, std::ostream* os) { *os << toString(c.mode) << " " << c.input; }

std::string run(const ModeCase& c) {
  OrganiseOptions options;
  // Set before the row's hook runs, so a hook can replace it, as the inLocale rows do.
  options.localeIdentifier = "en_US";
  if (c.options) c.options(options);
  Usage usage;
  usage.weight = c.weights;
  // Only the proposal's layout is compared; its id, time and origin are checked elsewhere.
  return describe(Organiser::propose(c.mode, L(c.input), usage, c.installed, c.profile, options).layout);
}

auto pin(std::initializer_list<const char*> ids) {
  std::vector<std::string> list(ids.begin(), ids.end());
  // The ids are copied into a vector captured by value because the initializer_list's array ends
  // with the call, while the returned hook runs later inside run().
  return [list](OrganiseOptions& o) {
    for (const auto& id : list) o.pinned.insert(ItemID(id));
  };
}
void includeDock(OrganiseOptions& o) { o.includeDock = true; }
// Lets modes break folders apart. The alphabetical and byCategory rows show modes that keep
// folders whole or split them regardless.
void dissolve(OrganiseOptions& o) { o.keepFoldersTogether = false; }
// Colours keyed by item id. "bad" has only five hex digits and sorts with the colourless items;
// "w" lets a widget with that id be looked up like an app.
void rgbColours(OrganiseOptions& o) {
  o.iconColors = {{"red", "#FF0000"}, {"green", "#00FF00"}, {"blue", "#0000FF"}, {"grey", "#808080"},
                  {"black", "#000000"}, {"white", "#FFFFFF"}, {"navy", "#000080"}, {"bad", "#12345"},
                  {"w", "#FFFF00"}};
}

class OrganiseModeTest : public ::testing::TestWithParam<ModeCase> {};

// One check per row; the expected text uses the same notation as the input.
TEST_P(OrganiseModeTest, Arranges) { EXPECT_EQ(run(GetParam()), GetParam().expected); }

using M = OrganiseMode;

// Items sort by weight descending, then by name. In FolderWeighsItsApps the folder scores 1 + 1 =
// 2, beating a's 1.5. In IncludeDockFillsDockWithTopApps the dock's three places go to a (10), b
// (5) and p (2); x scores 100 but sits in a folder, so that folder moves to the page ahead of c.
// Pinned, unknown and widget items hold their slots while the rest sort around them.
INSTANTIATE_TEST_SUITE_P(
    FewestSwipes, OrganiseModeTest,
    ::testing::Values(
        ModeCase{"NoWeightsIsNameOrder", M::fewestSwipes, "[c b] [a]", {}, {}, {}, {}, "[a b c]"},
        ModeCase{"MostUsedFirstThenNames", M::fewestSwipes, "[a b c d]", {{"c", 5}, {"d", 1}}, {}, {}, {},
                 "[c d a b]"},
        ModeCase{"FolderWeighsItsApps", M::fewestSwipes, "[a F{x y}]", {{"x", 1}, {"y", 1}, {"a", 1.5}}, {}, {}, {},
                 "[F{x y} a]"},
        ModeCase{"DissolvesWhenFoldersMayBreak", M::fewestSwipes, "[a F{b c}]", {{"c", 9}}, dissolve, {}, {},
                 "[c a b]"},
        // Dissolving would need 2 pages where 1 is allowed: folders are kept whole instead.
        ModeCase{"RetriesWithFoldersKept", M::fewestSwipes, "[F{a b c} d]", {{"d", 1}},
                 [](OrganiseOptions& o) { o.keepFoldersTogether = false; },
                 [] {
                   // Two places per page and one page allowed. Dissolving gives four apps over two
                   // pages, which is too many, so F stays whole and d and F fit on the single
                   // page.
                   DeviceProfile p = gridProfile(2, 1);
                   p.maxPages = 1;
                   return p;
                 }(),
                 {}, "[d F{a b c}]"},
        // Dissolved, the apps fill exactly the 2 pages allowed: the dissolved result stays.
        ModeCase{"KeepsDissolvedAtExactlyMaxPages", M::fewestSwipes, "[F{a b c} d]", {{"d", 1}}, dissolve,
                 [] {
                   // The same input with two pages allowed: the four dissolved apps fill both
                   // pages exactly, d first by weight, then a, b, c by name.
                   DeviceProfile p = gridProfile(2, 1);
                   p.maxPages = 2;
                   return p;
                 }(),
                 {}, "[d a] [b c]"},
        // The dock's places go to the most-used apps of the whole layout; a folder or web clip there moves out.
        ModeCase{"IncludeDockFillsDockWithTopApps", M::fewestSwipes, "dock[F{x} p w~clip] [a b c]",
                 {{"a", 10}, {"b", 5}, {"p", 2}, {"c", 1}, {"x", 100}}, includeDock, {}, {},
                 "dock[a b p] [F{x} c w~clip]"},
        ModeCase{"DockUntouchedByDefault", M::fewestSwipes, "dock[z y] [b a]", {{"z", 9}}, {}, {}, {},
                 "dock[z y] [a b]"},
        ModeCase{"PinnedKeepsItsPlace", M::fewestSwipes, "[c b P a]", {}, pin({"P"}), {}, {}, "[a b P c]"},
        ModeCase{"UnknownAndWidgetStay", M::fewestSwipes, "[c u~unknown b w@small a]", {}, {}, {}, {},
                 "[a u~unknown b w@small c]"},
        ModeCase{"BankJoinsThePool", M::fewestSwipes, "[b] bank[a v@small]", {}, {}, {}, {}, "[a b v@small]"},
        ModeCase{"EmptyLayout", M::fewestSwipes, "", {}, {}, {}, {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Items are ordered as in fewestSwipes, shared out page by page, and then each page's share is
// reversed. With a 2×1 grid and no weights, a to e fill [a b] [c d] [e] and become [b a] [d c]
// [e]. With c at 3 and a at 1, the order c a b reverses to b a c.
INSTANTIATE_TEST_SUITE_P(
    ByUsage, OrganiseModeTest,
    ::testing::Values(
        // Each page's share is reversed: its most-used app sits last.
        ModeCase{"NoWeightsReversesEachPagesNames", M::byUsage, "[e d c b a]", {}, {}, gridProfile(2, 1), {},
                 "[b a] [d c] [e]"},
        ModeCase{"MostUsedLastOnPage", M::byUsage, "[a b c]", {{"a", 1}, {"c", 3}}, {}, {}, {}, "[b a c]"},
        ModeCase{"PinnedKeepsItsPlace", M::byUsage, "[c P b a]", {}, pin({"P"}), {}, {}, "[c P b a]"}),
    [](const auto& info) { return std::string(info.param.name); });

// Pages move as wholes, heaviest summed weight first, and ties keep their order. In the first row
// c (3), b (2) and a (0) reorder while the empty page holds index 2. A pinned item holds its page
// in place, even from inside a folder; without the pin, b's weight of 5 would move its page first.
// In BankAfterLastPage the 3×1 grid leaves one place on [b c] for x, y starts a new page and the
// widget takes another.
INSTANTIATE_TEST_SUITE_P(
    KeepPages, OrganiseModeTest,
    ::testing::Values(
        ModeCase{"HeaviestPagesFirstEmptyPagesStay", M::keepPages, "[a] [b] [] [c]", {{"b", 2}, {"c", 3}}, {}, {},
                 {}, "[c] [b] [] [a]"},
        ModeCase{"EqualWeightsKeepOrder", M::keepPages, "[a] [b] [c]", {{"c", 1}}, {}, {}, {}, "[c] [a] [b]"},
        ModeCase{"PinnedPageStays", M::keepPages, "[a] [b] [c]", {{"b", 2}, {"c", 3}}, pin({"b"}), {}, {},
                 "[c] [b] [a]"},
        ModeCase{"PinnedInsideFolderHoldsPage", M::keepPages, "[a] [F{b}]", {{"b", 5}}, pin({"b"}), {}, {},
                 "[a] [F{b}]"},
        ModeCase{"WidgetPageMovesWithItsWidget", M::keepPages, "[a] [w@small b]", {{"b", 5}}, {}, {}, {},
                 "[w@small b] [a]"},
        // The App Bank flows onto the last page and after it, never onto an earlier page with room.
        ModeCase{"BankAfterLastPage", M::keepPages, "[a] [b c] bank[x y w@small]", {}, {}, gridProfile(3, 1), {},
                 "[a] [b c x] [y] [w@small]"},
        ModeCase{"DockAndFoldersUntouched", M::keepPages, "dock[d c] [F{z y}]", {}, includeDock, {}, {},
                 "dock[d c] [F{z y}]"},
        ModeCase{"EmptyLayoutWithBank", M::keepPages, "bank[a]", {}, {}, {}, {}, "[a]"}),
    [](const auto& info) { return std::string(info.param.name); });

// Names compare without case, accents or width, and digit runs compare by value, so "Item 2"
// precedes "Item 10". The three eclair names compare equal, so their ids decide: Z2, a3, z1,
// because upper-case letters precede lower-case ones in code-point order. Folders stay whole and
// sort by their own name even with dissolve set, and weights are ignored.
INSTANTIATE_TEST_SUITE_P(
    Alphabetical, OrganiseModeTest,
    ::testing::Values(
        // Case, accents and width are ignored; equal names fall back to the ids' code-point order.
        ModeCase{"CaseAccentsWidthAreEqualIdsDecide", M::alphabetical,
                 "[z1\"\xC3\x89\x63lair\" Z2\"ECLAIR\" a3\"\xEF\xBD\x85\x63lair\" b\"Apple\"]", {}, {}, {}, {},
                 "[b\"Apple\" Z2\"ECLAIR\" a3\"\xEF\xBD\x85\x63lair\" z1\"\xC3\x89\x63lair\"]"},
        ModeCase{"DigitRunsByValue", M::alphabetical, "[x\"Item 10\" y\"Item 2\" z\"Item 1\"]", {}, {}, {}, {},
                 "[z\"Item 1\" y\"Item 2\" x\"Item 10\"]"},
        ModeCase{"FoldersMoveWholeByName", M::alphabetical, "[c F\"Basics\"{z y} a]", {}, dissolve, {}, {},
                 "[a F\"Basics\"{z y} c]"},
        ModeCase{"DockSortedAmongItself", M::alphabetical, "dock[d P c] [b a]", {}, [](OrganiseOptions& o) {
                   // With the dock included and P pinned, d and c swap around P, and the dock
                   // keeps its own three items.
                   o.includeDock = true;
                   o.pinned.insert(ItemID("P"));
                 }, {}, {}, "dock[c P d] [a b]"},
        ModeCase{"PinnedKeepsItsPlace", M::alphabetical, "[c b P a]", {}, pin({"P"}), {}, {}, "[a b P c]"},
        ModeCase{"WeightsPlayNoPart", M::alphabetical, "[b a]", {{"b", 9}}, {}, {}, {}, "[a b]"}),
    [](const auto& info) { return std::string(info.param.name); });

// Names that differ only in case or in the width of their numbers sort alike in every locale, the C locale too.
ModeCase inLocale(const char* locale) {
  // The row is named after the locale identifier, and its hook replaces the en_US that run() sets.
  // "app 2" precedes "App 10" because case is ignored and 2 < 10 by value.
  return ModeCase{locale, M::alphabetical, R"([w"Web Base" b"banana" t"App 10" a"app 2"])", {},
                  [locale](OrganiseOptions& o) { o.localeIdentifier = locale; }, {}, {},
                  R"([a"app 2" t"App 10" b"banana" w"Web Base"])"};
}

INSTANTIATE_TEST_SUITE_P(AlphabeticalInLocale, OrganiseModeTest,
                         ::testing::ValuesIn([] {
                           std::vector<ModeCase> rows;
                           // One row for each locale listed in the fixture.
                           for (const char* locale : fixture::kLocalesOrderingLikeEnglish)
                             rows.push_back(inLocale(locale));
                           return rows;
                         }()),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           // gtest test names may hold only letters, digits and underscores, so
                           // any other character of a locale identifier, such as a hyphen, becomes
                           // '_'.
                           std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                           return name;
                         });

// Colourful items come first by hue, greys next by lightness, and then the items without a
// readable colour by name, "bad" before "none". The folder's mean colour sorts after green.
INSTANTIATE_TEST_SUITE_P(
    ByColor, OrganiseModeTest,
    ::testing::Values(
        // Hues from red to blue, then greys dark to light, then no colour (also an unreadable one) by name.
        ModeCase{"HuesThenGreysThenNone", M::byColor, "[white none grey blue bad red black green]", {}, rgbColours,
                 {}, {}, "[red green blue black grey white bad none]"},
        ModeCase{"NoColoursIsNameOrder", M::byColor, "[c a b]", {}, {}, {}, {}, "[a b c]"},
        // A folder takes the mean of its apps' colours; a widget's colour is looked up by its id.
        ModeCase{"FolderMeanColour", M::byColor, "[F{navy blue} red green]", {}, rgbColours, {}, {},
                 "[red green F{navy blue}]"},
        ModeCase{"PinnedKeepsItsPlace", M::byColor, "[blue P red]", {}, [](OrganiseOptions& o) {
                   // Colours are set first, then the pin. P has no colour, yet it keeps index 1
                   // while red and blue swap around it.
                   rgbColours(o);
                   o.pinned.insert(ItemID("P"));
                 }, {}, {}, "[red P blue]"}),
    [](const auto& info) { return std::string(info.param.name); });

// Covers the category edge cases. The padding around b's "Games" is trimmed, d's category is only
// spaces, e has none, and c appears twice. The rows show that the first entry, "Photo", is the one
// used. Ids absent from this list, such as "f", count as uninstalled.
const std::vector<InstalledApp> kCategories = {
    installedIn("a", "Games"),    installedIn("b", " Games\t"), installedIn("c", "Photo"), installedIn("d", "  "),
    installedIn("e", std::nullopt), installedIn("c", "Shadowed"),
};

// In GroupsScoresAndOther, Photo scores 10 from c, Games 1 from b and Other 0, which gives the
// folder order; inside Games, b (1) precedes a. In FoldersDissolveIntoCategories both scores are
// 0, so Games precedes Photo by name, and F's apps join their own categories. Folder ids are
// folder:category: followed by the trimmed name.
INSTANTIATE_TEST_SUITE_P(
    ByCategory, OrganiseModeTest,
    ::testing::Values(
        // Trimmed categories group; blank, missing and uninstalled become "Other", and so do web clips.
        // Folders go by score (summed weights), equal scores by name.
        ModeCase{"GroupsScoresAndOther", M::byCategory, "[a b c d e f w~clip]", {{"c", 10}, {"b", 1}}, {}, {},
                 kCategories,
                 "[folder:category:Photo\"Photo\"{c} folder:category:Games\"Games\"{b a} "
                 "folder:category:Other\"Other\"{d e f w~clip}]"},
        ModeCase{"FoldersDissolveIntoCategories", M::byCategory, "[F{a c} b]", {}, {}, {}, kCategories,
                 "[folder:category:Games\"Games\"{a b} folder:category:Photo\"Photo\"{c}]"},
        ModeCase{"PinnedAppStaysOutOfFolders", M::byCategory, "[a P b]", {}, pin({"P"}), {}, kCategories,
                 "[folder:category:Games\"Games\"{a b} P]"},
        ModeCase{"DockSortedByUsage", M::byCategory, "dock[x y] [a]", {{"y", 2}}, includeDock, {}, kCategories,
                 "dock[y x] [folder:category:Games\"Games\"{a}]"},
        ModeCase{"BrokenFolderCapacityCountsAsOne", M::byCategory, "[a b]", {}, {},
                 [] {
                   // A capacity of zero is treated as one, so Games holds a and b on two folder
                   // pages, which the notation separates with "/".
                   DeviceProfile p;
                   p.folderPageCapacity = 0;
                   return p;
                 }(),
                 kCategories, "[folder:category:Games\"Games\"{a / b}]"}),
    [](const auto& info) { return std::string(info.param.name); });

// Gathers apps, folders (one spanning two folder pages), widgets, items marked with ~, an empty
// page, a dock and an App Bank, so every mode meets each kind of item.
Layout allKindsLayout() {
  return L("dock[d1 D{d2 d3} c1~clip] [a1 a2 F{f1 f2 / f3} w@medium a3] [] [u~unknown g1 G{g2}] "
           "bank[b1 B{b2} v@small x~web]");
}

// Counts leaf ids in the dock, pages and bank, recursing through every folder page. Folders
// themselves are left out, so category folders a mode creates, or folders it dissolves, leave the
// count unchanged. The multiset keeps duplicates, so a lost or doubled app does change it.
std::multiset<std::string> everyId(const Layout& l) {
  std::multiset<std::string> ids;
  // Held in a std::function so the lambda can call itself through the captured reference.
  std::function<void(const std::vector<HomeItem>&)> walk = [&](const std::vector<HomeItem>& items) {
    for (const auto& i : items) {
      if (i.isFolder()) {
        for (const auto& p : i.folderPages()) walk(p);
      } else {
        ids.insert(i.id.raw());
      }
    }
  };
  walk(l.dock);
  for (const auto& p : l.pages) walk(p);
  walk(l.bank);
  return ids;
}

}  // namespace

// toString and organiseModeFromString must round-trip for each mode, in this order. Parsing is
// case-sensitive and rejects the empty string.
TEST(OrganiseModeTest, RawValuesAreExact) {
  std::vector<std::string> names;
  for (const OrganiseMode m : kAllOrganiseModes) {
    names.emplace_back(toString(m));
    EXPECT_EQ(organiseModeFromString(toString(m)), m);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"fewestSwipes", "keepPages", "byUsage", "alphabetical", "byCategory",
                                             "byColor"}));
  EXPECT_EQ(organiseModeFromString("FewestSwipes"), std::nullopt);
  EXPECT_EQ(organiseModeFromString(""), std::nullopt);
}

// Every mode, with every option combination, on every kind of item: nothing lost, nothing duplicated,
// the App Bank empty.
TEST(OrganiseModeTest, EveryModeKeepsEveryItemAndEmptiesTheBank) {
  const Layout input = allKindsLayout();
  const auto before = everyId(input);
  // 6 modes × 2 dock settings × 2 folder settings give 24 proposals. Each has a2 pinned and
  // weights on a loose app, an app in a folder and an app in a dock folder.
  for (const OrganiseMode mode : kAllOrganiseModes) {
    for (const bool dock : {false, true}) {
      for (const bool keepFolders : {false, true}) {
        OrganiseOptions o;
        o.includeDock = dock;
        o.keepFoldersTogether = keepFolders;
        o.pinned = {ItemID("a2")};
        Usage usage;
        usage.weight = {{"a3", 3}, {"f3", 2}, {"d3", 1}};
        const Proposal p = Organiser::propose(mode, input, usage, {}, gridProfile(2, 3), o);
        SCOPED_TRACE(std::string(toString(mode)) + (dock ? " dock" : "") + (keepFolders ? " keep" : ""));
        EXPECT_EQ(everyId(p.layout), before) << describe(p.layout);
        EXPECT_TRUE(p.layout.bank.empty());
        // The origin names the requested mode, and a mode proposal carries no rationale.
        EXPECT_EQ(p.origin, Proposal::Origin(Proposal::FromMode{mode}));
        EXPECT_TRUE(p.rationale.empty());
      }
    }
  }
}

// Every size field is zero or negative, the locale can't be parsed and both colours are
// unreadable. Each mode must still return every leaf id, and an empty layout must stay empty.
TEST(OrganiseModeTest, HostileProfilesAndEmptyInputEnd) {
  DeviceProfile broken;
  broken.columns = 0;
  broken.rows = -5;
  broken.folderPageCapacity = -1;
  broken.maxPages = 0;
  broken.dockCapacity = -1;
  const Layout input = allKindsLayout();
  OrganiseOptions o;
  o.keepFoldersTogether = false;
  o.includeDock = true;
  o.localeIdentifier = "not a locale!";
  o.iconColors = {{"a1", "zzz"}, {"w", ""}};
  for (const OrganiseMode mode : kAllOrganiseModes) {
    SCOPED_TRACE(std::string(toString(mode)));
    const Layout out = Organiser::propose(mode, input, {}, {}, broken, o).layout;
    EXPECT_EQ(everyId(out), everyId(input));
    EXPECT_EQ(Organiser::propose(mode, Layout{}, {}, {}, broken, o).layout, Layout{});
  }
}

// The same input gives equal layouts but distinct ids. Each id must be an upper-case version-4
// UUID, and createdAt must be no more than a minute old.
TEST(OrganiseModeTest, ProposalsAreFreshEachTime) {
  const Layout input = L("[b a]");
  const Proposal p1 = Organiser::propose(OrganiseMode::alphabetical, input, {}, {}, {}, {});
  const Proposal p2 = Organiser::propose(OrganiseMode::alphabetical, input, {}, {}, {}, {});
  EXPECT_NE(p1.id, p2.id);
  EXPECT_TRUE(std::regex_match(p1.id, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")))
      << p1.id;
  EXPECT_EQ(p1.layout, p2.layout);
  EXPECT_LE(std::chrono::system_clock::now() - p1.createdAt, std::chrono::minutes(1));
}

// Twenty Games apps, app100 to app119, so name order matches number order. Capacities 9 and 16
// both give folder pages of 9, 9 and 2, so a folder page is capped at nine, and all twenty apps
// land in one folder on one page.
TEST(OrganiseByCategoryTest, FolderPagesHoldAtMostNine) {
  std::string page = "[";
  std::vector<InstalledApp> apps;
  for (int i = 0; i < 20; ++i) {
    const std::string id = "app" + std::to_string(100 + i);
    page += id + " ";
    apps.push_back(installedIn(id, "Games"));
  }
  page += "]";
  for (const std::int64_t capacity : {9, 16}) {
    DeviceProfile p;
    p.folderPageCapacity = capacity;
    const Layout out = Organiser::propose(OrganiseMode::byCategory, L(page), {}, apps, p, {}).layout;
    ASSERT_EQ(out.pages.size(), 1u);
    ASSERT_EQ(out.pages[0].size(), 1u);
    std::vector<std::size_t> sizes;
    for (const auto& fp : out.pages[0][0].folderPages()) sizes.push_back(fp.size());
    EXPECT_EQ(sizes, (std::vector<std::size_t>{9, 9, 2})) << "capacity " << capacity;
  }
}

// The id, item name and folder name keep the category text as given. Only the plist in raw escapes
// it, exactly as categoryFolderRaw does.
TEST(OrganiseByCategoryTest, AmpersandStaysInNameAndIdAndIsEscapedInRaw) {
  const Layout out = Organiser::propose(OrganiseMode::byCategory, L("[a]"), {}, {installedIn("a", "Photo & <Video>")},
                                        {}, {})
                         .layout;
  const HomeItem& folder = out.pages.at(0).at(0);
  EXPECT_EQ(folder.id.raw(), "folder:category:Photo & <Video>");
  EXPECT_EQ(folder.name, "Photo & <Video>");
  EXPECT_EQ(folder.folder()->name, "Photo & <Video>");
  EXPECT_EQ(folder.raw, OrganiseModes::categoryFolderRaw("Photo & <Video>"));
}

// Only &, < and > become entities; double quotes and apostrophes stay literal inside <string>.
// Parsing the bytes back restores the original name, with listType set to folder.
TEST(OrganiseByCategoryTest, CategoryFolderRawIsExactXml) {
  const Bytes raw = OrganiseModes::categoryFolderRaw("Tom & \"Jerry's\" <Games>");
  EXPECT_EQ(std::string(raw.begin(), raw.end()),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
            "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\"><plist version=\"1.0\"><dict><key>displayName</key>"
            "<string>Tom &amp; \"Jerry's\" &lt;Games&gt;</string><key>listType</key><string>folder</string></dict>"
            "</plist>");
  const PlistValue parsed = Plist::object(std::span<const std::uint8_t>(raw));
  ASSERT_TRUE(parsed.isDictionary());
  EXPECT_EQ(*parsed.dictionary()->at("displayName").string(), "Tom & \"Jerry's\" <Games>");
  EXPECT_EQ(*parsed.dictionary()->at("listType").string(), "folder");
}

// colourKey returns a pair of group and value: group 0 for colourful items keyed by hue in
// degrees, group 1 for greys keyed by lightness, and group 2 with 0.0 for items without a colour.
TEST(OrganiseColourTest, KeysGroupColourfulGreyAndNone) {
  OrganiseOptions o;
  rgbColours(o);
  // Only the options carry data here: the colour table. The other three arguments are empty.
  const OrganiseModes::Ctx ctx({}, {}, {}, o);
  auto key = [&](const char* id) { return OrganiseModes::colourKey(fixture::app(id), ctx); };
  // "none" has no entry and "bad" can't be parsed, so both fall in group 2.
  EXPECT_EQ(key("none"), std::make_pair(2, 0.0));
  EXPECT_EQ(key("bad"), std::make_pair(2, 0.0));
  EXPECT_EQ(key("black").first, 1);
  EXPECT_EQ(key("black").second, 0.0);
  // White is grey with a lightness of exactly 1.
  EXPECT_EQ(key("white"), std::make_pair(1, 1.0));
  EXPECT_EQ(key("red").first, 0);
  EXPECT_NEAR(key("red").second, 29.23, 1e-2);
  // Rounded to four places exactly.
  const double hue = key("blue").second;
  // A value already rounded to four places comes back unchanged from another rounding.
  EXPECT_EQ(hue, std::round(hue * 1e4) / 1e4);
  // Chroma exactly at the neutral limit is colourful; just below it is grey, keyed by lightness to 6 places.
  EXPECT_EQ(OrganiseModes::colourKey(OKColor::Lab{0.5, OKColor::neutralChroma, 0}), std::make_pair(0, 0.0));
  // A chroma of 0.0399 lies below the neutral limit, so this is grey, and 0.1234566 rounds to
  // 0.123457.
  EXPECT_EQ(OrganiseModes::colourKey(OKColor::Lab{0.1234566, 0, -0.0399}), std::make_pair(1, 0.123457));
  // a = -0.1 with b = 0 points to a hue of 180 degrees.
  EXPECT_EQ(OrganiseModes::colourKey(OKColor::Lab{0.5, -0.1, 0}), std::make_pair(0, 180.0));
  // An empty folder has no colour; a widget is looked up by its id.
  EXPECT_EQ(OrganiseModes::itemColour(fixture::folder("F", {{}}), ctx), std::nullopt);
  EXPECT_TRUE(OrganiseModes::itemColour(fixture::widget("w"), ctx).has_value());
}

// Random layouts of every kind of item, random pins and broken or tiny profiles: every mode ends, keeps every item,
// empties the App Bank and leaves each pinned page item on its page.
TEST(OrganiseModeTest, RandomLayoutsKeepItemsAndPins) {
  // A fixed seed makes every round reproducible.
  std::mt19937 rng(7);
  int next = 0;
  // The lambda receives itself as an argument so it can recurse. next is shared across rounds, so
  // ids never repeat. At depth 2, case 4 falls through to a plain app, so folders nest at most
  // twice. Cases 5 to 7 also give apps.
  auto randomItem = [&](auto& self, int depth) -> HomeItem {
    const std::string id = "i" + std::to_string(next++);
    switch (rng() % 8) {
      case 0: return fixture::widget(id, kAllWidgetSizes[rng() % 4]);
      case 1: return fixture::unknown(id);
      case 2: return fixture::webClip(id);
      case 3: return fixture::webApp(id);
      case 4:
        if (depth < 2) {
          // 0 to 2 folder pages, each with 0 to 3 items, so empty folders and empty folder pages
          // both occur.
          std::vector<Page> pages(rng() % 3);
          for (auto& p : pages)
            for (int n = static_cast<int>(rng() % 4); n > 0; --n) p.push_back(self(self, depth + 1));
          return fixture::folder(id, std::move(pages));
        }
        [[fallthrough]];
      default: return fixture::app(id);
    }
  };
  for (int round = 0; round < 150; ++round) {
    Layout input;
    // rng() % max gives 0 to max − 1 items.
    auto fill = [&](std::vector<HomeItem>& list, int max) {
      for (int n = static_cast<int>(rng() % max); n > 0; --n) list.push_back(randomItem(randomItem, 0));
    };
    fill(input.dock, 6);
    // 0 to 4 pages.
    input.pages.resize(rng() % 5);
    for (auto& p : input.pages) fill(p, 12);
    fill(input.bank, 4);

    OrganiseOptions o;
    o.localeIdentifier = "en_US";
    o.includeDock = rng() % 2;
    o.keepFoldersTogether = rng() % 2;
    Usage usage;
    std::map<std::string, std::size_t> pinnedPage;
    // Only top-level page items are pinned, about one in six, and pinnedPage records the page each
    // must stay on. About half of the items get a weight from 0 to 9, and about half get a colour.
    for (std::size_t k = 0; k < input.pages.size(); ++k)
      for (const auto& item : input.pages[k]) {
        if (rng() % 6 == 0) {
          o.pinned.insert(item.id);
          pinnedPage[item.id.raw()] = k;
        }
        if (rng() % 2) usage.weight[item.id.raw()] = rng() % 10;
        // Six decimal digits, which form a six-digit hex code.
        if (rng() % 2) o.iconColors[item.id.raw()] = "#" + std::to_string(100000 + rng() % 899999);
      }
    // Columns −1 to 2, rows 0 to 3, folder capacity −1 to 2 and max pages 0 to 2: mostly broken or
    // tiny grids.
    DeviceProfile profile = gridProfile(static_cast<std::int64_t>(rng() % 4) - 1, static_cast<std::int64_t>(rng() % 4));
    profile.folderPageCapacity = static_cast<std::int64_t>(rng() % 4) - 1;
    profile.maxPages = static_cast<std::int64_t>(rng() % 3);
    std::vector<InstalledApp> apps;
    // Every third id made so far, across all rounds, gets a category, alternating Even and Odd.
    for (int i = 0; i < next; i += 3) apps.push_back(installedIn("i" + std::to_string(i), i % 2 ? "Odd" : "Even"));

    for (const OrganiseMode mode : kAllOrganiseModes) {
      SCOPED_TRACE(std::string(toString(mode)) + " " + describe(input));
      const Layout out = Organiser::propose(mode, input, usage, apps, profile, o).layout;
      EXPECT_EQ(everyId(out), everyId(input)) << describe(out);
      EXPECT_TRUE(out.bank.empty());
      std::map<std::string, std::size_t> foundPage;
      // Only top-level page items are searched, so a pinned item that was moved into a folder,
      // into the dock or onto another page shows up as a mismatch.
      for (std::size_t k = 0; k < out.pages.size(); ++k)
        for (const auto& item : out.pages[k])
          if (pinnedPage.count(item.id.raw())) foundPage[item.id.raw()] = k;
      EXPECT_EQ(foundPage, pinnedPage) << describe(out);
    }
  }
}
