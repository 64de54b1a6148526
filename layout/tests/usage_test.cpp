/*
 * Tests Usage weight building and SwipeEstimate, plus the JSON form of Usage and its ISO 8601
 * dates. fromRanking is checked against worked shares. SwipeEstimate cases give layouts in the
 * fixture's text notation with expected swipes, extra taps and unplaced weight. The JSON tests
 * cover the round trip of every source, the exact text of the output, the one-case-key rule and
 * the rejection of malformed input and dates.
 */
#include "layout/usage.h"

#include <gtest/gtest.h>

#include <cmath>

#include "layout/json_form.h"
#include "layout/tests/layout_builder.h"

using namespace gridloom;
using namespace gridloom::fixture;
using JSON = nlohmann::json;

TEST(UsageRankingTest, WeightsFallWithRankAndSumToOneHundred) {
  struct Case {
    std::vector<std::string> ranking;
    std::map<std::string, double> expected;
  };
  // Shares are 1/rank scaled to sum to 100. For four entries the total is 1 + 1/2 + 1/3 + 1/4 =
  // 25/12, so a gets 100 × 12/25 = 48. For a, b, a, a gets (1 + 1/3) / (11/6) × 100 ≈ 72.73.
  const Case cases[] = {
      {{"a"}, {{"a", 100}}},
      {{"a", "b"}, {{"a", 200.0 / 3}, {"b", 100.0 / 3}}},
      {{"a", "b", "c"}, {{"a", 54.5454545}, {"b", 27.2727273}, {"c", 18.1818182}}},
      {{"a", "b", "c", "d"}, {{"a", 48}, {"b", 24}, {"c", 16}, {"d", 12}}},
      {{"a", "b", "a"}, {{"a", 72.7272727}, {"b", 27.2727273}}},  // repeats add their shares
  };
  for (const auto& c : cases) {
    const Usage u = Usage::fromRanking(c.ranking);
    EXPECT_TRUE(std::holds_alternative<Usage::ManualRanking>(u.source));
    ASSERT_EQ(u.weight.size(), c.expected.size());
    for (const auto& [id, w] : c.expected) EXPECT_NEAR(u.weight.at(id), w, 1e-6) << id;
  }
  // With no ranking the source is still ManualRanking, but there are no weights.
  const Usage empty = Usage::fromRanking({});
  EXPECT_TRUE(std::holds_alternative<Usage::ManualRanking>(empty.source));
  EXPECT_TRUE(empty.weight.empty());
  EXPECT_TRUE(std::holds_alternative<Usage::None>(Usage::none().source));
  EXPECT_TRUE(Usage::none().weight.empty());
}

TEST(UsageSourceTest, LaunchCountsAndEquality) {
  using namespace std::chrono;
  const Usage::Date t0 = sys_days{2026y / 1 / 1}, t1 = sys_days{2026y / 2 / 1}, t2 = sys_days{2026y / 3 / 1};
  EXPECT_TRUE(isLaunchCounts(Usage::ScreenTime{t0, t1}));
  EXPECT_TRUE(isLaunchCounts(Usage::Sample{}));
  EXPECT_FALSE(isLaunchCounts(Usage::ManualRanking{}));
  EXPECT_FALSE(isLaunchCounts(Usage::None{}));
  // ScreenTime sources with different end dates compare unequal.
  EXPECT_NE(Usage::Source(Usage::ScreenTime{t0, t1}), Usage::Source(Usage::ScreenTime{t0, t2}));
  EXPECT_EQ(Usage::Source(Usage::Sample{}), Usage::Source(Usage::Sample{}));
  EXPECT_NE(Usage::Source(Usage::Sample{}), Usage::Source(Usage::None{}));
  // An extra key with weight zero still makes two usages unequal.
  Usage a{Usage::Sample{}, {{"x", 1}}}, b{Usage::Sample{}, {{"x", 1}, {"y", 0}}};
  EXPECT_NE(a, b);
}

namespace {
struct EstimateCase {
  const char* name;
  const char* layout;
  std::map<std::string, double> weight;
  SwipeEstimate expected;
};
void PrintTo(const EstimateCase& c, std::ostream* os) { *os << c.name; }
}  // namespace

class SwipeEstimateTest : public ::testing::TestWithParam<EstimateCase> {};

// Each case estimates with a Sample source, so only the weights vary.
TEST_P(SwipeEstimateTest, CountsSwipesTapsAndUnplacedWeight) {
  const auto& c = GetParam();
  const auto got = SwipeEstimate::estimate(L(c.layout), Usage{Usage::Sample{}, c.weight});
  EXPECT_DOUBLE_EQ(got.swipes, c.expected.swipes);
  EXPECT_DOUBLE_EQ(got.extraTaps, c.expected.extraTaps);
  EXPECT_DOUBLE_EQ(got.unplacedWeight, c.expected.unplacedWeight);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SwipeEstimateTest,
    ::testing::Values(
        EstimateCase{"noWeights", "dock[a] [b] [c F{d / e}]", {}, {0, 0, 0}},
        EstimateCase{"emptyLayout", "", {{"a", 3}, {"b", 4}}, {0, 0, 7}},
        EstimateCase{"dockIsFree", "dock[x] [a] [b]", {{"x", 10}}, {0, 0, 0}},
        EstimateCase{"firstPageIsFree", "[x] [b]", {{"x", 10}}, {0, 0, 0}},
        EstimateCase{"secondPageCostsOne", "[a] [x]", {{"x", 10}}, {10, 0, 0}},
        EstimateCase{"emptyPagesTakeNoNumber", "[] [x] [] [y]", {{"x", 5}, {"y", 2}}, {2, 0, 0}},
        EstimateCase{"folderPageAddsSwipes", "[a] [F{b / c / x}]", {{"x", 4}}, {12, 4, 0}},
        EstimateCase{"dockFolder", "dock[F{b / x}]", {{"x", 4}}, {4, 4, 0}},
        EstimateCase{"emptyFolderPageKeepsIndex", "dock[F{/ x}]", {{"x", 2}}, {2, 2, 0}},
        EstimateCase{"webAppBankAndNestedAreUnplaced", "[w~web F{G{n}}] bank[b]", {{"w", 1}, {"b", 2}, {"n", 4}},
                     {0, 0, 7}},
        EstimateCase{"unmatchedKeyUnplaced", "[a]", {{"ghost", 3}}, {0, 0, 3}},
        EstimateCase{"appTwiceCountsTwice", "[a] [x] [x]", {{"x", 3}}, {9, 0, 0}},
        // The weight is looked up by the app's bundle identifier, not by its id.
        EstimateCase{"nonAppsPassedOver", "[a] [v@large c~clip u~unknown x]", {{"x", 1}, {"v", 5}}, {1, 0, 5}}),
    [](const auto& info) { return std::string(info.param.name); });

// With its bundle id changed, x costs 2 × 1 swipes, and the weight under key "x" stays unplaced.
TEST(SwipeEstimateKeyTest, WeightFollowsBundleIdentifierNotItemID) {
  Layout l = L("[a] [x]");
  l.pages[1][0].kind = kind::App{"com.example.x"};
  const auto e = SwipeEstimate::estimate(l, Usage{Usage::Sample{}, {{"x", 5}, {"com.example.x", 2}}});
  EXPECT_EQ(e, (SwipeEstimate{2, 0, 5}));
}

TEST(SwipeEstimateChangeTest, RelativeToTheFirstEstimate) {
  // A starting estimate with no swipes, including NaN, has no relative change. For 10 to 8 the
  // change is (8 − 10) / 10 = −0.2.
  EXPECT_EQ(SwipeEstimate::relativeChange({0, 1, 1}, {5, 0, 0}), std::nullopt);
  EXPECT_EQ(SwipeEstimate::relativeChange({NAN, 0, 0}, {5, 0, 0}), std::nullopt);
  ASSERT_TRUE(SwipeEstimate::relativeChange({10, 0, 0}, {8, 0, 0}));
  EXPECT_DOUBLE_EQ(*SwipeEstimate::relativeChange({10, 0, 0}, {8, 0, 0}), -0.2);
}

// Dates keep milliseconds: 250 ms is written as ".250", and a whole second has no fraction.
TEST(UsageJSONTest, RoundTripsEverySource) {
  using namespace std::chrono;
  const Usage::Date from = sys_days{2026y / 3 / 1} + 8h + 30min;
  const Usage::Date to = sys_days{2026y / 3 / 8} + 250ms;
  for (const Usage::Source& source : std::vector<Usage::Source>{Usage::ScreenTime{from, to}, Usage::ManualRanking{},
                                                                Usage::Sample{}, Usage::None{}}) {
    const Usage u{source, {{"com.a", 12.5}, {"com.b", 3}}};
    const JSON j = json_form::toJSON(u);
    EXPECT_EQ(json_form::usageFromJSON(JSON::parse(j.dump())), u) << j.dump();
  }
  // A weight of 2 is written as the double 2.0.
  EXPECT_EQ(json_form::toJSON(Usage{Usage::ScreenTime{from, to}, {{"com.a", 2}}}).dump(),
            R"({"source":{"screenTime":{"from":"2026-03-01T08:30:00Z","to":"2026-03-08T00:00:00.250Z"}},)"
            R"("weight":{"com.a":2.0}})");
  EXPECT_EQ(json_form::toJSON(Usage::none()).dump(), R"({"source":{"none":{}},"weight":{}})");
}

// An unknown key next to one known case is ignored. Two known cases, no case, or only unknown keys
// all fail with the same message.
TEST(UsageJSONTest, SourceNeedsExactlyOneCaseKey) {
  const auto source = [](const char* text) {
    return json_form::usageFromJSON(JSON::parse(std::string(R"({"weight":{},"source":)") + text + "}")).source;
  };
  EXPECT_EQ(source(R"({"none":{},"later":{}})"), Usage::Source(Usage::None{}));
  for (const char* bad : {R"({"sample":{},"none":{}})", "{}", R"({"later":{}})"}) {
    try {
      source(bad);
      ADD_FAILURE() << bad;
    } catch (const JSONFormError& e) {
      EXPECT_EQ(e.description(), "Invalid number of keys found, expected one.") << bad;
    }
  }
}

// A year-1 date parses as text but lies outside the clock's range, so it is refused.
TEST(UsageJSONTest, MalformedUsageIsRefused) {
  for (const char* bad : {
           R"({"source":{"none":{}}})",                                              // no weight
           R"({"weight":{}})",                                                       // no source
           R"({"source":{"none":{}},"weight":{"a":"many"}})",                        // weight not a number
           R"({"source":{"screenTime":{"from":"2026-03-01T00:00:00Z"}},"weight":{}})",  // no "to"
           R"({"source":{"screenTime":{"from":"yesterday","to":"2026-03-01T00:00:00Z"}},"weight":{}})",
           R"({"source":{"screenTime":{"from":"0001-01-01T00:00:00Z","to":"2026-03-01T00:00:00Z"}},"weight":{}})",
           R"({"source":{"sample":[]},"weight":{}})",
       })
    EXPECT_THROW(json_form::usageFromJSON(JSON::parse(bad)), JSONFormError) << bad;
}

// An offset is subtracted to reach UTC, so 09:30+01:00 becomes 08:30Z. "-0000" without a colon is
// accepted, and ".5" is 500 ms.
TEST(UsageJSONTest, DatesAcceptOffsetsAndFractions) {
  using namespace std::chrono;
  EXPECT_EQ(json_form::parseIsoDate("2026-03-01T09:30:00+01:00"), Usage::Date(sys_days{2026y / 3 / 1} + 8h + 30min));
  EXPECT_EQ(json_form::parseIsoDate("2026-03-01T08:30:00.5-0000"),
            Usage::Date(sys_days{2026y / 3 / 1} + 8h + 30min + 500ms));
  // Refused inputs: an impossible day, a missing zone, a space instead of T, and text trailing
  // after the zone.
  for (const char* bad : {"2026-02-30T00:00:00Z", "2026-03-01T00:00:00", "2026-03-01 00:00:00Z", "2026-03-01T00:00:00Zx"})
    EXPECT_EQ(json_form::parseIsoDate(bad), std::nullopt) << bad;
}
