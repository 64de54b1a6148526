/*
 * Checks the pure helpers behind the before-and-after bars and the reach strip: the shared scale,
 * bar widths with their minimums, bar opacity, whole-number and percent text per locale, and the
 * rows built from pages. Each test passes fixed numbers and compares against exact results. A
 * change to rounding, minimum widths or row numbering fails here before it reaches a drawn bar.
 */
#include "Gridloom/inspector/bar_chart.h"

#include <gtest/gtest.h>

namespace gridloom {
namespace {

// Builds an app item whose id, app kind and title are all the given string; the reach tests only
// need items that fill a page.
HomeItem plainApp(const std::string& id) { return {ItemID(id), kind::App{id}, id, {}}; }

TEST(BeforeAfterBars, ScaleAndMinimumWidths) {
  // Each case gives the expected scale and both widths at W = 200. The scale is never below 1:
  // 0.4/0.2 gives 1 and 80 = 0.4 / 1 × 200. Widths never go below 7: 3 at scale 100 would be 6,
  // and 0.01 would be 2, but both show as 7.
  struct Case {
    double before, after, scale, beforeWidth, afterWidth;
  };
  const double W = 200;
  for (const Case& c : {Case{0, 0, 1, 7, 7}, Case{12, 6, 12, 200, 100}, Case{0.4, 0.2, 1, 80, 40},
                        Case{0.01, 0.02, 1, 7, 7}, Case{1, 1, 1, 200, 200}, Case{100, 3, 100, 200, 7}}) {
    // Names the failing case in the failure output, since one loop runs all six cases.
    SCOPED_TRACE(std::to_string(c.before) + " / " + std::to_string(c.after));
    const double scale = beforeAfterScale(c.before, c.after);
    EXPECT_DOUBLE_EQ(scale, c.scale);
    EXPECT_DOUBLE_EQ(beforeAfterBarWidth(c.before, scale, W), c.beforeWidth);
    EXPECT_DOUBLE_EQ(beforeAfterBarWidth(c.after, scale, W), c.afterWidth);
  }
}

// Whole numbers round half to even, so 12.5 gives 12 and 13.5 gives 14. Percent text rounds the
// same way, so 0.125 gives 12%. Grouping and the position of the percent sign come from the
// locale: German puts a no-break space before the sign, and Turkish puts the sign first.
TEST(BeforeAfterBars, WholeNumbersRoundHalfToEvenWithGrouping) {
  const QLocale en(QLocale::English, QLocale::UnitedStates);
  const QLocale de(QLocale::German, QLocale::Germany);
  struct Case {
    double value;
    const char* english;
  };
  for (const Case& c : {Case{12.6, "13"}, Case{12.5, "12"}, Case{13.5, "14"}, Case{0.5, "0"}, Case{0, "0"},
                        Case{1234567.4, "1,234,567"}})
    EXPECT_EQ(wholeNumberText(c.value, en).toStdString(), c.english) << c.value;
  EXPECT_EQ(wholeNumberText(1234567.4, de).toStdString(), "1.234.567");
  EXPECT_EQ(percentText(0.254, en).toStdString(), "25%");
  EXPECT_EQ(percentText(0.125, en).toStdString(), "12%");
  EXPECT_EQ(percentText(0, en).toStdString(), "0%");
  EXPECT_EQ(percentText(0.254, de).toStdString(), "25\u00A0%");
  EXPECT_EQ(percentText(0.254, QLocale(QLocale::Turkish, QLocale::Turkey)).toStdString(), "%25");
}

TEST(ReachStrip, RowsSkipEmptyPagesAndKeepTheirNumbers) {
  // The middle page is empty, so it gets no row. The third page still shows as "Page 3", because
  // rows keep their page's own number. The dock's share is the third argument to reachRows, and
  // the Dock row comes first.
  const std::vector<Page> pages = {{plainApp("a")}, {}, {plainApp("b"), plainApp("c")}};
  const auto rows = reachRows(pages, {0.5, 0, 0.25}, 0.25);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (ReachRow{"Dock", 0.25}));
  EXPECT_EQ(rows[1], (ReachRow{"Page 1", 0.5}));
  EXPECT_EQ(rows[2], (ReachRow{"Page 3", 0.25}));
  // The scale is the largest share (0.5), so the 0.25 bar is half of 100. The expected opacities
  // fit 0.28 + 0.72 × share / scale: 1.0 at the top share, and 0.28 + 0.36 = 0.64 at half.
  const double scale = reachScale(rows);
  EXPECT_DOUBLE_EQ(scale, 0.5);
  EXPECT_DOUBLE_EQ(reachBarWidth(0.25, scale, 100), 50);
  EXPECT_DOUBLE_EQ(reachBarOpacity(0.5, scale), 1.0);
  EXPECT_DOUBLE_EQ(reachBarOpacity(0.25, scale), 0.64);
}

// With every share at zero, the scale floors at 0.0001 rather than 0, so width and opacity never
// divide by zero. Every bar falls to its 4-point minimum width and its 0.28 opacity floor.
TEST(ReachStrip, NoWeightGivesMinimalBars) {
  const auto rows = reachRows({{plainApp("a")}, {plainApp("b")}}, {0, 0}, 0);
  const double scale = reachScale(rows);
  EXPECT_DOUBLE_EQ(scale, 0.0001);
  for (const ReachRow& row : rows) {
    EXPECT_DOUBLE_EQ(reachBarWidth(row.share, scale, 150), 4);
    EXPECT_DOUBLE_EQ(reachBarOpacity(row.share, scale), 0.28);
    EXPECT_EQ(percentText(row.share, QLocale(QLocale::English)).toStdString(), "0%");
  }
  // The heading depends only on the kind of usage: rankings and no usage name the most-used apps,
  // while sampled or Screen Time counts name where opens land.
  EXPECT_EQ(reachHeading(Usage::ManualRanking{}).toStdString(), "Where your most-used apps sit");
  EXPECT_EQ(reachHeading(Usage::None{}).toStdString(), "Where your most-used apps sit");
  EXPECT_EQ(reachHeading(Usage::Sample{}).toStdString(), "Where your app opens land");
  EXPECT_EQ(reachHeading(Usage::ScreenTime{}).toStdString(), "Where your app opens land");
}

}  // namespace
}  // namespace gridloom
