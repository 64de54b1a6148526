/*
 * Tests for swipesOverview that each build a SwipesOverviewInput, mostly from the sample helper,
 * change one or two fields and check the returned view state. The checks cover the headline and
 * improvement flag, which kind and which cards show, the change row, the insight sentence and
 * usage-map button, and the detail lines for each usage source.
 */
#include "Gridloom/inspector/swipes_overview.h"

#include <gtest/gtest.h>

#include <QLocale>

namespace gridloom {
namespace {

// Fills a SwipeEstimate in aggregate order; the second and third values default to zero, so most
// cases vary only the first.
SwipeEstimate swipes(double s, double taps = 0, double unplaced = 0) { return {s, taps, unplaced}; }

// The common input: sample usage with weights, both a baseline and a draft, and 30 used apps, so
// each test changes only the field it checks.
SwipesOverviewInput sample(double before, double after) {
  SwipesOverviewInput in;
  in.source = Usage::Sample{};
  in.hasWeights = true;
  in.baseline = swipes(before);
  in.draft = swipes(after);
  in.hasDraft = true;
  in.usedCount = 30;
  return in;
}

TEST(SwipesOverview, HeadlineAndColour) {
  struct Case {
    double before, after;
    const char* headline;
    bool improved;
  };
  // The cases pin the rounding edge: 1000 to 996 (0.4 percent) reads as the same; 1000 to 994 (0.6
  // percent) shows 1 percent and counts as improved; 200 to 199 (0.5 percent) also shows 1 percent
  // but does not set improved. A zero baseline still yields kind estimate, with the no-estimate
  // headline.
  for (const Case& c : {Case{200, 200, "About the same swipes", false}, Case{1000, 996, "About the same swipes", false},
                        Case{1000, 994, "1% fewer swipes", true}, Case{200, 199, "1% fewer swipes", false},
                        Case{100, 130, "30% more swipes", false}, Case{100, 80, "20% fewer swipes", true},
                        Case{0, 5, "No estimate yet", false}}) {
    const SwipesOverview o = swipesOverview(sample(c.before, c.after));
    EXPECT_EQ(o.kind, SwipesOverview::Kind::estimate);
    EXPECT_EQ(o.headline.toStdString(), c.headline) << c.before << " → " << c.after;
    EXPECT_EQ(o.improved, c.improved) << c.before << " → " << c.after;
    EXPECT_TRUE(o.showBars);  // the bars still show both figures with a zero baseline
  }
}

// A None source gives noUsage even when both estimates are present, as does a missing weights
// flag; a missing baseline gives blank instead.
TEST(SwipesOverview, WhichCardsShow) {
  SwipesOverviewInput none;
  none.source = Usage::None{};
  none.baseline = swipes(3);
  none.draft = swipes(2);
  const SwipesOverview empty = swipesOverview(none);
  EXPECT_EQ(empty.kind, SwipesOverview::Kind::noUsage);
  EXPECT_EQ(empty.headline.toStdString(), "No estimate yet");
  EXPECT_FALSE(empty.showUsageMap);

  SwipesOverviewInput noWeights = sample(3, 2);
  noWeights.hasWeights = false;
  EXPECT_EQ(swipesOverview(noWeights).kind, SwipesOverview::Kind::noUsage);

  SwipesOverviewInput noBaseline = sample(3, 2);
  // The baseline is optional; reset leaves only the draft.
  noBaseline.baseline.reset();
  EXPECT_EQ(swipesOverview(noBaseline).kind, SwipesOverview::Kind::blank);

  for (auto form : {DeviceProfile::Form::tablet, DeviceProfile::Form::foldableOpen}) {
    SwipesOverviewInput tablet = sample(3, 2);
    tablet.form = form;
    EXPECT_FALSE(swipesOverview(tablet).showUsageMap);
  }
  // The sample helper keeps the default form, which shows the map that tablet and open-foldable
  // forms hide.
  EXPECT_TRUE(swipesOverview(sample(3, 2)).showUsageMap);
}

TEST(SwipesOverview, ChangeRow) {
  // Zero changes shows no see-changes link; one takes the singular noun.
  for (auto [count, text, link] : {std::tuple{0, "No changes", false}, std::tuple{1, "1 change", true},
                                   std::tuple{7, "7 changes", true}}) {
    SwipesOverviewInput in = sample(10, 8);
    in.changeCount = count;
    const SwipesOverview o = swipesOverview(in);
    EXPECT_EQ(o.changeCountText.toStdString(), text);
    EXPECT_EQ(o.showSeeChanges, link);
    SwipesOverviewInput none;
    none.changeCount = count;
    // A default-constructed input, with no usage at all, still yields the same change text.
    EXPECT_EQ(swipesOverview(none).changeCountText.toStdString(), text);  // the empty state has it too
  }
}

TEST(SwipesOverview, InsightCountsOutOfTenOrTheUsedApps) {
  struct Case {
    std::int64_t hard, used;
    const char* insight;
  };
  // The count is out of ten or out of the used apps, whichever is smaller: 30 used gives ten, 4
  // used gives four. One hard app switches the verb to "is", and zero hard apps uses a sentence of
  // its own.
  for (const Case& c : {Case{3, 30, "3 of your 10 most-opened apps are hard to reach with your thumb."},
                        Case{1, 10, "1 of your 10 most-opened apps is hard to reach with your thumb."},
                        Case{2, 4, "2 of your 4 most-opened apps are hard to reach with your thumb."},
                        Case{0, 30, "None of your most-opened apps are hard to reach with your thumb."}}) {
    SwipesOverviewInput in = sample(10, 9);
    in.hardCount = c.hard;
    in.usedCount = c.used;
    EXPECT_EQ(swipesOverview(in).insight.toStdString(), c.insight);
  }
  SwipesOverviewInput in = sample(10, 9);
  EXPECT_EQ(swipesOverview(in).heatButtonTitle.toStdString(), "Show usage map");
  EXPECT_EQ(swipesOverview(in).heatButtonHelp.toStdString(),
            "See which apps you open most, and which are hard to reach with your thumb. (Ctrl+Shift+H)");
  // The button title follows heatOverlay.
  in.heatOverlay = true;
  EXPECT_EQ(swipesOverview(in).heatButtonTitle.toStdString(), "Hide usage map");
}

TEST(SwipesOverview, DetailLinesBySource) {
  SwipesOverviewInput s = sample(10, 9);
  // The folder-open and search-open counts come from the draft's second and third values.
  s.draft = swipes(9, 1234.5, 12.5);
  s.sampleActivity = std::pair<QString, QString>{"Nov 1, 2026", "Nov 30, 2026"};
  // US English makes the thousands separator a comma, so 1234.5 reads "1,234"; the default is
  // restored at the end.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  auto lines = [](const SwipesOverview& o) {
    std::vector<std::string> out;
    for (const QString& l : o.detailLines) out.push_back(l.toStdString());
    return out;
  };
  // 1234.5 shows as 1,234 and 12.5 as 12, while 0.6 and 1.4 below both show as 1.
  EXPECT_EQ(lines(swipesOverview(s)),
            (std::vector<std::string>{"1,234 folder opens", "12 opens from Search or the App Library",
                                      "Usage from Nov 1, 2026 to Nov 30, 2026"}));
  SwipesOverviewInput screenTime = s;
  screenTime.source = Usage::ScreenTime{};
  screenTime.draft = swipes(9, 0, 0);
  // With Screen Time, a zero search count drops its line and no date line appears, while zero
  // folder opens still shows.
  EXPECT_EQ(lines(swipesOverview(screenTime)), (std::vector<std::string>{"0 folder opens"}));
  screenTime.draft = swipes(9, 0.6, 1.4);
  EXPECT_EQ(lines(swipesOverview(screenTime)),
            (std::vector<std::string>{"1 folder open", "1 open from Search or the App Library"}));

  SwipesOverviewInput ranked = s;
  ranked.source = Usage::ManualRanking{};
  // A manual ranking drops the bars and the detail lines and shows the ranking note and the reach
  // strip instead.
  const SwipesOverview o = swipesOverview(ranked);
  EXPECT_TRUE(o.detailLines.empty());
  EXPECT_TRUE(o.showRankingNote);
  EXPECT_FALSE(o.showBars);
  EXPECT_TRUE(o.showReachStrip);
  // Restores the default so later tests format numbers in the system locale.
  QLocale::setDefault(QLocale::system());
}

TEST(SwipesOverview, MethodLink) {
  // Only the path's end is checked, so any host prefix passes.
  EXPECT_TRUE(swipeMethodAddress().endsWith("/en/swipe-method/"));
}

}  // namespace
}  // namespace gridloom
