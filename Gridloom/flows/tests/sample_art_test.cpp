// The sample art list as the file gives it, and the two phones of the welcome illustration drawn from it.
#include <gtest/gtest.h>

#include <QFile>

#include "Gridloom/flows/sample_art.h"

using namespace gridloom;

namespace {

// Wraps an apps array and a dock array (by default the single id "a") into a whole sample file
// with a fixed name.
QByteArray file(const QByteArray& apps, const QByteArray& dock = R"(["a"])") {
  return R"({"name": "x", "apps": )" + apps + R"(, "dock": )" + dock + "}";
}

// Makes n apps app0, app1, … with the same colour and symbol; app i takes launches[i] when given,
// otherwise i, so default launch counts rise with file order.
std::vector<SampleArt> apps(int n, std::vector<double> launches = {}) {
  std::vector<SampleArt> out;
  for (int i = 0; i < n; ++i)
    out.push_back({"app" + std::to_string(i), "App " + std::to_string(i), "#112233", "star",
                   i < static_cast<int>(launches.size()) ? launches[static_cast<std::size_t>(i)] : double(i)});
  return out;
}

std::vector<std::string> ids(const std::vector<PlacedSampleApp>& placed) {
  std::vector<std::string> out;
  for (const auto& p : placed) out.push_back(p.app.id);
  return out;
}
std::vector<int> slotsOf(const std::vector<PlacedSampleApp>& placed) {
  std::vector<int> out;
  for (const auto& p : placed) out.push_back(p.slot);
  return out;
}

}  // namespace

// A missing or null "sf" falls back to "app.dashed", unknown keys such as "category" are ignored,
// and launches may be fractional.
TEST(SampleArt, DecodesAppsAndDefaultsTheSymbol) {
  const auto list = SampleArt::decode(file(R"([
    {"id": "a", "name": "A", "color": "#FF0000", "launches": 3, "sf": "star", "category": "x"},
    {"id": "b", "name": "B", "color": "red", "launches": 2.5},
    {"id": "c", "name": "C", "color": "#00FF00", "launches": 1, "sf": null}])"));
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0], (SampleArt{"a", "A", "#FF0000", "star", 3}));
  EXPECT_EQ(list[1], (SampleArt{"b", "B", "red", "app.dashed", 2.5}));  // the colour text is taken over unchanged
  EXPECT_EQ(list[2].sf, "app.dashed");
}

// Every row must fail as a whole; the well-formed `ok` app decodes to one entry, so each row fails
// for its own fault and not for the shared parts.
TEST(SampleArt, AnythingMalformedGivesTheEmptyList) {
  const QByteArray ok = R"([{"id": "a", "name": "A", "color": "#FF0000", "launches": 3}])";
  struct Row {
    const char* what;
    QByteArray bytes;
  };
  const Row rows[] = {
      {"not JSON", "{"},
      {"no dock", R"({"apps": [] })"},
      {"no apps", R"({"dock": [] })"},
      {"a folder in the dock", file(ok, R"(["a", {"folder": ["b"]}])")},
      {"a widget in the dock", file(ok, R"([{"widget": "w"}])")},
      {"an app without launches", file(R"([{"id": "a", "name": "A", "color": "#FF0000"}])")},
      {"an app without a colour", file(R"([{"id": "a", "name": "A", "launches": 1}])")},
      {"launches as text", file(R"([{"id": "a", "name": "A", "color": "#FF0000", "launches": "1"}])")},
      {"a symbol that is a number", file(R"([{"id": "a", "name": "A", "color": "#F00", "launches": 1, "sf": 4}])")},
  };
  for (const Row& row : rows) EXPECT_TRUE(SampleArt::decode(row.bytes).empty()) << row.what;
  EXPECT_EQ(SampleArt::decode(file(ok)).size(), 1u);
  EXPECT_TRUE(SampleArt::load(QStringLiteral("/nonexistent/sample-layout.json")).empty());
}

TEST(SampleArt, TheApplicationListComesFromTheBundledFileOnce) {
  const auto& list = sampleArtList();
  ASSERT_GE(list.size(), 30u);
  EXPECT_EQ(list.front().id, "com.apple.mobilephone");
  // Asking twice returns the same object, so the bundled list is loaded once and kept.
  EXPECT_EQ(&sampleArtList(), &list);
}

// Up to four apps all go to the dock and both pages stay empty; a fifth app is the first page app,
// in slot 0 on both phones.
TEST(IllustrationPlan, SmallListsFillOnlyTheDock) {
  for (int n : {0, 1, 4}) {
    const IllustrationPlan plan = illustrationPlan(apps(n));
    EXPECT_EQ(plan.dock.size(), static_cast<std::size_t>(n));
    EXPECT_TRUE(plan.before.empty());
    EXPECT_TRUE(plan.after.empty());
  }
  const IllustrationPlan five = illustrationPlan(apps(5));
  EXPECT_EQ(five.dock.size(), 4u);
  EXPECT_EQ(ids(five.before), std::vector<std::string>{"app4"});
  EXPECT_EQ(slotsOf(five.before), std::vector<int>{0});
  EXPECT_EQ(slotsOf(five.after), std::vector<int>{0});
}

TEST(IllustrationPlan, ThirtyAppsScatterThirteenAndPackTwenty) {
  std::vector<double> launches;
  // Launches are shuffled so order on the pages can only come from sorting; dock[3] is still app3,
  // since the dock takes the first four in file order whatever their launches.
  for (int i = 0; i < 30; ++i) launches.push_back((i * 7) % 30);  // a permutation of 0…29
  const IllustrationPlan plan = illustrationPlan(apps(30, launches));
  EXPECT_EQ(plan.dock.size(), 4u);
  EXPECT_EQ(plan.dock[3].id, "app3");
  ASSERT_EQ(plan.before.size(), 13u);
  // Before: 13 apps scattered over these slots in ascending launch order; after: 20 apps packed
  // into slots 0…19 in descending order.
  EXPECT_EQ(slotsOf(plan.before), (std::vector<int>{0, 2, 3, 5, 6, 9, 11, 12, 15, 16, 18, 21, 23}));
  for (std::size_t i = 1; i < plan.before.size(); ++i)
    EXPECT_LE(plan.before[i - 1].app.launches, plan.before[i].app.launches);
  ASSERT_EQ(plan.after.size(), 20u);
  for (std::size_t i = 0; i < plan.after.size(); ++i) EXPECT_EQ(plan.after[i].slot, static_cast<int>(i));
  for (std::size_t i = 1; i < plan.after.size(); ++i)
    EXPECT_GE(plan.after[i - 1].app.launches, plan.after[i].app.launches);
  for (const auto& placed : plan.after) EXPECT_NE(placed.app.id, "app0");  // dock apps never on the page
}

TEST(IllustrationPlan, TiesKeepFileOrderOnBothPhones) {
  // The dock takes app0–app3; the page apps have launches 5, 7, 5, 7. Ascending with ties kept in
  // file order gives app4, app6, app5, app7, and descending gives app5, app7, app4, app6.
  const IllustrationPlan plan = illustrationPlan(apps(8, {9, 9, 9, 9, 5, 7, 5, 7}));
  EXPECT_EQ(ids(plan.before), (std::vector<std::string>{"app4", "app6", "app5", "app7"}));
  EXPECT_EQ(ids(plan.after), (std::vector<std::string>{"app5", "app7", "app4", "app6"}));
}

TEST(IllustrationPlan, ConnectDockTakesTheFirstFour) {
  // The connect dock is capped at four apps and is empty for an empty list.
  EXPECT_EQ(connectDockApps(apps(2)).size(), 2u);
  EXPECT_EQ(connectDockApps(apps(9)).size(), 4u);
  EXPECT_TRUE(connectDockApps({}).empty());
}
