/*
 * Checks LayoutValidator with table-driven cases. Each case builds a layout from the fixture's
 * text form, along with an optional previous layout, a device profile and an installed-app list.
 * It then compares the full ordered problem list and confirms that validation left the input
 * unchanged. Separate tests pin down which folder names count as blank and which problem kinds
 * block validity. They also cover how problem kinds are named, hashed and described, and show that
 * extreme or negative profile values come back as reported problems rather than failures.
 */
#include "layout/layout_validator.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <unordered_set>

#include "layout/tests/layout_builder.h"

using namespace gridloom;
using namespace gridloom::fixture;
using Problems = std::vector<LayoutValidator::Problem>;

namespace {

// Builds one user app per id, using the id for both text fields and leaving the flag false and
// both optional fields empty.
std::vector<InstalledApp> installedApps(std::initializer_list<const char*> ids) {
  std::vector<InstalledApp> out;
  for (const char* id : ids) out.push_back(InstalledApp{id, id, InstalledApp::AppType::user, false, std::nullopt, std::nullopt});
  return out;
}

// One scenario: the layout text and the exact problem list expected, in order. Profile, installed
// apps and previous layout are optional. With the defaults, the profile is the standard one and
// the installed list is empty, which noInstalledListNoCheck shows turns the installed check off.
struct ValidateCase {
  const char* name;
  const char* layout;
  Problems expected;
  DeviceProfile profile = {};
  std::vector<InstalledApp> apps = {};
  // When absent, validate receives a null previous layout, so none of the cases without it report
  // NonRemovableMissing or WidgetRemoved.
  std::optional<const char*> previous = std::nullopt;
};
// Makes gtest print only the case name when it shows a parameter in failure output.
void PrintTo(const ValidateCase& c, std::ostream* os) { *os << c.name; }

}  // namespace

class LayoutValidatorTest : public ::testing::TestWithParam<ValidateCase> {};

TEST_P(LayoutValidatorTest, ReportsProblemsInOrder) {
  const auto& c = GetParam();
  const Layout layout = L(c.layout);
  std::optional<Layout> previous;
  if (c.previous) previous = L(*c.previous);
  // Copy taken first so the second expectation can show that validate did not modify the layout it
  // was given.
  const Layout before = layout;
  // Compares whole vectors, so both the findings and their order must match.
  EXPECT_EQ(LayoutValidator::validate(layout, c.profile, c.apps, previous ? &*previous : nullptr), c.expected);
  EXPECT_EQ(layout, before);
}

using namespace gridloom::problem;

// Worked numbers: the default page holds 24 cells, so a large widget (16) plus nine apps gives 25
// > 24. In everyCase the profile gives 2×2 = 4 cells, so page 1 holding b and a medium widget is 1
// + 8 = 9 > 4. Folder page 0 holds c d e, which is 3 against a capacity of 2. The two non-empty
// pages exceed maxPages 1. Page 0 is empty, hence EmptyPage{0}. The final lambda turns each case
// name into the test name suffix.
INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutValidatorTest,
    ::testing::Values(
        ValidateCase{"emptyLayout", "", {}},
        ValidateCase{"dockOverflowComesFirst", "dock[a b c d a]", {DockOverflow{5, 4}, Duplicate{"a"}}},
        ValidateCase{"widgetInDock", "dock[w@small]", {WidgetInDock{"w"}}},
        ValidateCase{"largeWidgetAndNineApps",
                     "[v@large a1 a2 a3 a4 a5 a6 a7 a8 a9]",
                     {PageOverflow{0, 25, 24}}},
        ValidateCase{"twentyFourAppsFit",
                     "[a1 a2 a3 a4 a5 a6 a7 a8 a9 a10 a11 a12 a13 a14 a15 a16 a17 a18 a19 a20 a21 a22 a23 a24]", {}},
        ValidateCase{"emptyPagesDoNotCountTowardsMax", "[a] [] [b]", {TooManyPages{2, 1}, EmptyPage{1}},
                     DeviceProfile{.maxPages = 1}},
        ValidateCase{"exactlyMaxNonEmptyPages", "[a] [] [b]", {EmptyPage{1}}, DeviceProfile{.maxPages = 2}},
        ValidateCase{"duplicateAtEachRepeat", "[a a] [F{a}]", {Duplicate{"a"}, Duplicate{"a"}}},
        ValidateCase{"notInstalled", "[a x]", {NotInstalled{"x"}}, {}, installedApps({"a"})},
        ValidateCase{"noInstalledListNoCheck", "[a x]", {}},
        ValidateCase{"previouslyShownAppIsNeverNotInstalled", "[a x]", {}, {}, installedApps({"a"}), "[F{x}]"},
        ValidateCase{"notInstalledInsideFolder", "[F\"Fun\"{x}]", {NotInstalled{"x"}}, {}, installedApps({"a"})},
        ValidateCase{"widgetAndUnknownInFolder", "[F\"Fun\"{w@small c~clip k~web u~unknown}]",
                     {NotAllowedInFolder{"Fun", "w"}, NotAllowedInFolder{"Fun", "u"}}},
        ValidateCase{"nestedFolderIsNotOpened", "[a F\"Outer\"{G\"Inner\"{a w@small}}]", {NestedFolder{"Outer"}}},
        ValidateCase{"blankFolderName", "[F\"   \"{a}]", {EmptyFolderName{}}},
        ValidateCase{"folderPageOverflowKeepsNameUntrimmed", "[F\" Fun \"{a1 a2 a3 a4 a5 a6 a7 a8 a9 a10 / b}]",
                     {FolderPageOverflow{" Fun ", 0, 10}}},
        ValidateCase{"widgetToBank", "[a] bank[w@medium]", {BankNotEmpty{1}, WidgetRemoved{"w"}}, {}, {},
                     "[a w@medium]"},
        ValidateCase{"webClipGoneAppGone", "[a]", {NonRemovableMissing{"k"}, NonRemovableMissing{"c"}}, {}, {},
                     "dock[gone] [a F{c~clip}] [k~web]"},
        ValidateCase{"widgetMovedStaysFine", "[a] [w@small]", {}, {}, {}, "[w@small a]"},
        // Every case at once: the order is the order of the checks, the payloads are the findings.
        ValidateCase{"everyCase",
                     "dock[a x w@small] [] [b v@medium] [F\"  \"{c d e / G{} u~unknown} b] bank[z]",
                     {DockOverflow{3, 2}, NotInstalled{"x"}, WidgetInDock{"w"}, TooManyPages{2, 1}, EmptyPage{0},
                      PageOverflow{1, 9, 4}, EmptyFolderName{}, FolderPageOverflow{"  ", 0, 3}, NestedFolder{"  "},
                      NotAllowedInFolder{"  ", "u"}, Duplicate{"b"}, BankNotEmpty{1}, NonRemovableMissing{"oldc"},
                      WidgetRemoved{"oldw"}},
                     DeviceProfile{.columns = 2, .rows = 2, .dockCapacity = 2, .folderPageCapacity = 2, .maxPages = 1},
                     installedApps({"a", "b", "c", "d", "e"}), "[oldc~clip oldw@small a]"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LayoutValidatorNameTest, OnlySpacesAndTabsAreBlank) {
  auto blank = [](const std::string& name) {
    Layout l;
    // One folder holding one app, so the only possible finding concerns the folder name; the
    // lambda checks that it is exactly EmptyFolderName.
    l.pages = {{folder("F", name, {{app("a")}})}};
    return LayoutValidator::validate(l, {}, {}) == Problems{EmptyFolderName{}};
  };
  EXPECT_TRUE(blank(""));
  EXPECT_TRUE(blank(" \t\xC2\xA0\xE3\x80\x80"));  // space, tab, no-break space, ideographic space
  // Line breaks count as content here, so a name made only of a newline is not blank.
  EXPECT_FALSE(blank("\n"));
  EXPECT_FALSE(blank(" a "));
  EXPECT_FALSE(blank("\xFF"));  // invalid UTF-8 is content, not blank
}

TEST(LayoutValidatorValidityTest, OnlyRemovedWidgetsAndEmptyPagesAreAdvisory) {
  const Layout previous = L("[w@small a]");
  // The widget missing since the previous layout and the empty second page are both advisory, so
  // the layout is still valid.
  EXPECT_TRUE(LayoutValidator::isValid(L("[a] []"), {}, {}, &previous));
  // The widget sitting in the bank raises BankNotEmpty, which blocks validity.
  EXPECT_FALSE(LayoutValidator::isValid(L("[a] bank[w@small]"), {}, {}, &previous));
  EXPECT_TRUE(LayoutValidator::isValid(Layout{}, {}, {}));

  // One value of each problem kind, in the same order as the names below. The first twelve are
  // blocking; WidgetRemoved and EmptyPage are advisory, which the loop checks with i < 12.
  const Problems all = {Duplicate{"a"}, NotInstalled{"a"}, DockOverflow{}, WidgetInDock{"a"}, PageOverflow{},
                        FolderPageOverflow{}, TooManyPages{}, BankNotEmpty{}, NestedFolder{}, NotAllowedInFolder{},
                        EmptyFolderName{}, NonRemovableMissing{"a"}, WidgetRemoved{"a"}, EmptyPage{}};
  const char* names[] = {"duplicate",       "notInstalled",    "dockOverflow",        "widgetInDock",
                         "pageOverflow",    "folderPageOverflow", "tooManyPages",      "bankNotEmpty",
                         "nestedFolder",    "notAllowedInFolder", "emptyFolderName",   "nonRemovableMissing",
                         "widgetRemoved",   "emptyPage"};
  std::unordered_set<std::size_t> hashes;
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(caseName(all[i]), names[i]);
    EXPECT_EQ(isBlocking(all[i]), i < 12) << names[i];
    // Collecting every hash lets the size check show that no two kinds collide, even those that
    // share the payload "a".
    hashes.insert(std::hash<LayoutValidator::Problem>()(all[i]));
  }
  // The same payload under another case is another problem.
  EXPECT_NE(LayoutValidator::Problem(Duplicate{"a"}), LayoutValidator::Problem(WidgetInDock{"a"}));
  EXPECT_EQ(hashes.size(), all.size());
  EXPECT_EQ(describe(PageOverflow{0, 25, 24}), "pageOverflow(page: 0, cells: 25, capacity: 24)");
}

TEST(LayoutValidatorHostileTest, AbsurdProfilesAreReportedNotFatal) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  const Layout l = L("dock[a] [b v@large]");
  // Both dimensions at the int64 maximum: the dock app and the page's 1 + 16 = 17 cells raise no
  // problem.
  EXPECT_EQ(LayoutValidator::validate(l, DeviceProfile{.columns = kMax, .rows = kMax}, {}), Problems{});
  // With rows at -2, the reported capacity is the int64 minimum, so the page's 17 cells overflow
  // it.
  EXPECT_EQ(LayoutValidator::validate(l, DeviceProfile{.columns = kMax, .rows = -2}, {}),
            (Problems{PageOverflow{0, 17, std::numeric_limits<std::int64_t>::min()}}));
  // Negative capacities on an empty layout: 0 dock items exceed -1 and 0 pages exceed -1. The
  // folder capacity adds nothing because there are no folders.
  EXPECT_EQ(LayoutValidator::validate(
                Layout{}, DeviceProfile{.dockCapacity = -1, .folderPageCapacity = -1, .maxPages = -1}, {}),
            (Problems{DockOverflow{0, -1}, TooManyPages{0, -1}}));
}
