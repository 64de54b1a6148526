#include "Gridloom/model/thumb_reach.h"

#include <gtest/gtest.h>

#include "Gridloom/model/tests/model_fixture.h"

namespace gridloom {
namespace {

using testing::app;
using testing::widget;

Usage usageOf(std::map<std::string, double> weights) {
  Usage u;
  u.source = Usage::Sample{};
  u.weight = std::move(weights);
  return u;
}

TEST(ThumbReach, SharesCountFoldersAsOneAndSkipTheBank) {
  const std::vector<HomeItem> dock = {app("dockApp")};
  const std::vector<Page> pages = {{testing::folder("f", {{app("x"), app("y")}}), app("z"), app("idle")}, {}};
  const Usage usage = usageOf({{"x", 30}, {"y", 10}, {"z", 60}, {"dockApp", 50}, {"bankApp", 50}});
  const auto shares = itemUsageShares(dock, pages, usage);
  EXPECT_EQ(shares.size(), 3u);
  EXPECT_DOUBLE_EQ(shares.at(ItemID("f")), 0.2);
  EXPECT_DOUBLE_EQ(shares.at(ItemID("z")), 0.3);
  EXPECT_DOUBLE_EQ(shares.at(ItemID("dockApp")), 0.25);
  EXPECT_FALSE(shares.count(ItemID("x")));
  EXPECT_FALSE(shares.count(ItemID("idle")));

  const PageUsageShares perPage = pageUsageShares(dock, pages, usage);
  EXPECT_EQ(perPage.pages.size(), 2u);
  EXPECT_DOUBLE_EQ(perPage.pages[0], 0.5);
  EXPECT_DOUBLE_EQ(perPage.pages[1], 0.0);
  EXPECT_DOUBLE_EQ(perPage.dock, 0.25);
}

TEST(ThumbReach, NoUsageGivesNothingAndZeros) {
  const std::vector<Page> pages = {{app("a")}, {app("b")}};
  const Usage zero = usageOf({{"a", 0}, {"b", 0}});
  EXPECT_TRUE(itemUsageShares({app("d")}, pages, zero).empty());
  EXPECT_EQ(pageUsageShares({app("d")}, pages, zero), (PageUsageShares{{0, 0}, 0}));
  EXPECT_EQ(pageUsageShares({}, {}, Usage::none()), (PageUsageShares{{}, 0}));
  EXPECT_TRUE(hardToReachApps({}, pages, zero, 4, 6, 10).empty());
}

TEST(ThumbReach, ZoneMaps) {
  // Rows top to bottom; the pivot sits right of and below the grid.
  struct Case {
    int columns, rows;
    std::vector<std::string> map;
  };
  for (const Case& c : {Case{4, 6, {"2222", "2111", "1111", "1000", "0000", "0000"}},
                        Case{5, 6, {"22222", "21111", "11111", "11000", "00000", "00000"}},
                        Case{6, 5, {"222222", "211111", "111100", "100000", "000000"}}}) {
    for (int row = 0; row < c.rows; ++row)
      for (int col = 0; col < c.columns; ++col)
        EXPECT_EQ(reachZone(col, row, c.columns, c.rows), c.map[row][col] - '0')
            << c.columns << "x" << c.rows << " cell " << col << "," << row;
  }
  EXPECT_EQ(reachZone(3, 5, 4, 6), 0);
  EXPECT_EQ(reachZone(0, 0, 4, 6), 2);
  // Counts below 2 are taken as 1: the whole grid is one cell.
  EXPECT_DOUBLE_EQ(reachDistance(0, 0, 1, 1), reachDistance(0, 0, 0, -3));
  EXPECT_DOUBLE_EQ(reachDistance(0, 0, 2, 2), reachDistance(0, 0, 2, 2));
  EXPECT_NE(reachDistance(0, 0, 2, 2), reachDistance(0, 0, 1, 1));
}

TEST(ThumbReach, HardToReachTakesTheTopSetOnly) {
  // Page 1: eleven used apps on a 4 × 6 grid; the corner cell (0,0) is hard, (1,1) too.
  Page page;
  std::map<std::string, double> weights;
  for (int i = 0; i < 12; ++i) {
    const std::string id = "app" + std::string(i < 10 ? "0" : "") + std::to_string(i);
    page.push_back(app(id));
    weights[id] = 100 - i;  // app00 most used
  }
  // app00 sits at (0,0): hard, listed. Make it the eleventh most used: not listed.
  weights["app00"] = 1;
  const Usage usage = usageOf(weights);
  EXPECT_EQ(hardToReachApps({}, {page}, usage, 4, 6, 10),
            (std::vector<ItemID>{"app01", "app02", "app03", "app04"}));
  weights["app00"] = 1000;
  EXPECT_EQ(hardToReachApps({}, {page}, usageOf(weights), 4, 6, 10),
            (std::vector<ItemID>{"app00", "app01", "app02", "app03", "app04"}));
  EXPECT_TRUE(hardToReachApps({}, {page}, usageOf(weights), 4, 6, 0).empty());
  EXPECT_EQ(hardToReachApps({}, {page}, usageOf(weights), 4, 6, 1), (std::vector<ItemID>{"app00"}));
}

TEST(ThumbReach, TiesByIdDockCountsWidgetsAndBankNever) {
  // Two equal shares compete for the last place: the smaller id wins.
  const Page page = {app("b"), app("a"), widget("w", WidgetSize::small)};
  const Usage tie = usageOf({{"a", 5}, {"b", 5}, {"dock", 10}});
  EXPECT_EQ(hardToReachApps({}, {page}, tie, 4, 6, 1), (std::vector<ItemID>{"a"}));
  // The dock app takes the only place of the top set and is never listed.
  EXPECT_TRUE(hardToReachApps({app("dock")}, {page}, tie, 4, 6, 1).empty());
  EXPECT_EQ(hardToReachApps({app("dock")}, {page}, tie, 4, 6, 3), (std::vector<ItemID>{"b", "a"}));
  EXPECT_TRUE(hardToReachApps({app("dock")}, {}, tie, 4, 6, 3).empty());
  // A used widget kind never lists; a 1 × 1 folder with used apps does.
  const Page withFolder = {testing::folder("f", {{app("a")}}), app("b")};
  EXPECT_EQ(hardToReachApps({}, {withFolder}, tie, 4, 6, 10), (std::vector<ItemID>{"f", "b"}));
}

}  // namespace
}  // namespace gridloom
