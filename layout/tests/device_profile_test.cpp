/*
 * Checks DeviceProfile's default values, its model lookup, the foldable and tablet presets, and
 * how apply() reads a metrics dictionary. It also checks the exact raw strings of the installed
 * app types and the Brand link helpers. The table tests iterate with SCOPED_TRACE so a failure
 * names its row.
 */
#include "layout/brand.h"
#include "layout/device_profile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace gridloom;
using Cutout = DeviceProfile::Cutout;

TEST(DeviceProfileTest, DefaultIsTheNewestPhone) {
  const DeviceProfile p;
  EXPECT_EQ(p.columns, 4);
  EXPECT_EQ(p.rows, 6);
  EXPECT_EQ(p.dockCapacity, 4);
  EXPECT_EQ(p.folderPageCapacity, 9);
  EXPECT_EQ(p.maxPages, 15);
  EXPECT_EQ(p.screenWidth, 402);
  EXPECT_EQ(p.screenHeight, 874);
  EXPECT_EQ(p.cornerRadius, 62);
  EXPECT_EQ(p.cutout, Cutout::dynamicIsland);
  EXPECT_EQ(p.form, DeviceProfile::Form::phone);
  EXPECT_EQ(p.pagesShownTogether, 1);
  // 24 equals the columns times the rows checked above.
  EXPECT_EQ(p.cellsPerPage(), 24);
}

TEST(DeviceProfileTest, ModelTable) {
  struct Row {
    const char* model;
    double w, h, r;
    Cutout cutout;
  };
  // Each row gives a model string and the width, height, corner radius and cutout it must map to.
  const Row rows[] = {
      {"iPhone12,8", 375, 667, 0, Cutout::homeButton},   {"iPhone14,6", 375, 667, 0, Cutout::homeButton},
      {"iPhone12,1", 414, 896, 41.5, Cutout::notch},     {"iPhone12,3", 375, 812, 39, Cutout::notch},
      {"iPhone12,5", 414, 896, 39, Cutout::notch},       {"iPhone13,1", 375, 812, 44, Cutout::notch},
      {"iPhone13,2", 390, 844, 47.33, Cutout::notch},    {"iPhone13,3", 390, 844, 47.33, Cutout::notch},
      {"iPhone13,4", 428, 926, 53.33, Cutout::notch},    {"iPhone14,4", 375, 812, 44, Cutout::notch},
      {"iPhone14,5", 390, 844, 47.33, Cutout::notch},    {"iPhone14,2", 390, 844, 47.33, Cutout::notch},
      {"iPhone14,3", 428, 926, 53.33, Cutout::notch},    {"iPhone14,7", 390, 844, 47.33, Cutout::notch},
      {"iPhone14,8", 428, 926, 53.33, Cutout::notch},    {"iPhone17,5", 390, 844, 47.33, Cutout::notch},
      {"iPhone15,2", 393, 852, 55, Cutout::dynamicIsland}, {"iPhone15,3", 430, 932, 55, Cutout::dynamicIsland},
      {"iPhone15,4", 393, 852, 55, Cutout::dynamicIsland}, {"iPhone15,5", 430, 932, 55, Cutout::dynamicIsland},
      {"iPhone16,1", 393, 852, 55, Cutout::dynamicIsland}, {"iPhone16,2", 430, 932, 55, Cutout::dynamicIsland},
      {"iPhone17,3", 393, 852, 55, Cutout::dynamicIsland}, {"iPhone17,4", 430, 932, 55, Cutout::dynamicIsland},
      {"iPhone17,1", 402, 874, 62, Cutout::dynamicIsland}, {"iPhone17,2", 440, 956, 62, Cutout::dynamicIsland},
      // Not in the table: the fallback row. Lookup is case-sensitive.
      {"iPhone99,1", 402, 874, 62, Cutout::dynamicIsland}, {"iphone14,7", 402, 874, 62, Cutout::dynamicIsland},
  };
  // DeviceProfile::phone is checked against every row, including the two lookups that miss the
  // table.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.model);
    const DeviceProfile p = DeviceProfile::phone(row.model);
    EXPECT_EQ(p.screenWidth, row.w);
    EXPECT_EQ(p.screenHeight, row.h);
    EXPECT_EQ(p.cornerRadius, row.r);
    EXPECT_EQ(p.cutout, row.cutout);
    // Writing the four model-dependent fields back to their defaults must give exactly the
    // default, which proves the model changes nothing else.
    DeviceProfile rest = p;  // everything else is the phone default
    rest.screenWidth = 402, rest.screenHeight = 874, rest.cornerRadius = 62, rest.cutout = Cutout::dynamicIsland;
    EXPECT_EQ(rest, DeviceProfile());
  }
}

TEST(DeviceProfileTest, FoldableAndTablet) {
  const DeviceProfile f = DeviceProfile::foldable();
  // Aggregate initialisation is positional, so these values follow DeviceProfile's field
  // declaration order, and the whole struct is compared.
  EXPECT_EQ(f, (DeviceProfile{Cutout::dynamicIsland, 40, 4, 5, 4, 9, 15, DeviceProfile::Form::foldableOpen, 890, 626, 2}));
  const DeviceProfile t = DeviceProfile::tablet();
  EXPECT_EQ(t, (DeviceProfile{Cutout::none, 18, 6, 5, 13, 9, 15, DeviceProfile::Form::tablet, 1180, 820, 1}));
}

TEST(DeviceProfileTest, MetricsAdjustOnlyWithUsableValues) {
  using M = PlistDictionary;
  struct Case {
    const char* name;
    M metrics;
    DeviceProfile expected;
  };
  // Builds a default profile and applies one change, so each expected value differs from the
  // default only in what that case names.
  auto with = [](auto f) {
    DeviceProfile p;
    f(p);
    return p;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Every value must be a positive number that fits: reals are truncated, while zero, negatives,
  // strings, NaN, reals too large and unsigned values above int64 leave the field unchanged.
  const Case cases[] = {
      {"empty", {}, DeviceProfile()},
      {"real columns truncate", {{"homeScreenIconColumns", 5.9}}, with([](auto& p) { p.columns = 5; })},
      {"zero columns ignored", {{"homeScreenIconColumns", 0}}, DeviceProfile()},
      {"negative columns ignored", {{"homeScreenIconColumns", -3}}, DeviceProfile()},
      {"string columns ignored", {{"homeScreenIconColumns", "5"}}, DeviceProfile()},
      {"huge real ignored", {{"homeScreenIconRows", 1e300}}, DeviceProfile()},
      {"nan ignored", {{"homeScreenIconRows", nan}}, DeviceProfile()},
      {"unsigned above int64 ignored", {{"homeScreenIconRows", std::numeric_limits<std::uint64_t>::max()}},
       DeviceProfile()},
      {"rows dock pages",
       {{"homeScreenIconRows", 7}, {"homeScreenIconDockMaxCount", 6}, {"homeScreenIconMaxPages", 20}},
       with([](auto& p) { p.rows = 7, p.dockCapacity = 6, p.maxPages = 20; })},
      {"folder columns alone", {{"homeScreenIconFolderColumns", 4}}, DeviceProfile()},
      {"folder columns and rows", {{"homeScreenIconFolderColumns", 4}, {"homeScreenIconFolderRows", 4}},
       with([](auto& p) { p.folderPageCapacity = 16; })},
      {"folder product overflows",
       {{"homeScreenIconFolderColumns", INT64_MAX}, {"homeScreenIconFolderRows", 4}}, DeviceProfile()},
      {"screen integer and real", {{"homeScreenWidth", 430}, {"homeScreenHeight", 932.0}},
       with([](auto& p) { p.screenWidth = 430, p.screenHeight = 932; })},
      {"screen width alone", {{"homeScreenWidth", 430}}, DeviceProfile()},
      {"screen height not a number", {{"homeScreenWidth", 430}, {"homeScreenHeight", "932"}}, DeviceProfile()},
      {"keys are case-sensitive", {{"HomeScreenIconColumns", 5}}, DeviceProfile()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh default, so no case leaks into the next.
    DeviceProfile p;
    p.apply(c.metrics);
    EXPECT_EQ(p, c.expected);
  }
}

// The raw strings match exactly, with differing case: "User" and "System" are capitalised and
// "other" is lowercase.
TEST(InstalledAppTest, AppTypeRawValuesAreExact) {
  EXPECT_EQ(appTypeFromString("User"), InstalledApp::AppType::user);
  EXPECT_EQ(appTypeFromString("System"), InstalledApp::AppType::system);
  EXPECT_EQ(appTypeFromString("other"), InstalledApp::AppType::other);
  EXPECT_EQ(appTypeFromString("Other"), std::nullopt);
  EXPECT_EQ(appTypeFromString("user"), std::nullopt);
  // Only the user and system types count for isUserOrSystem.
  EXPECT_TRUE((InstalledApp{"a", "A", InstalledApp::AppType::system, false, {}, {}}).isUserOrSystem());
  EXPECT_FALSE((InstalledApp{"a", "A", InstalledApp::AppType::other, false, {}, {}}).isUserOrSystem());
}

// Both link helpers append to the homepage text, and the helper path is a fixed string.
TEST(BrandTest, LinksAndHelperPath) {
  EXPECT_EQ(Brand::swipeMethodLink(), Brand::homepage() + "/en/swipe-method/");
  EXPECT_EQ(Brand::homepageLink("/x"), Brand::homepage() + "/x");
  EXPECT_EQ(Brand::helperPathInBundle(), "/Applications/Gridloom.app/Contents/Helpers/gridloom-mcp");
}
