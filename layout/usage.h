#pragma once
// How often the user opens each app, and what a layout costs in page swipes and folder taps for that usage.
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "layout/model.h"

namespace gridloom {

struct Usage {
  using Date = std::chrono::system_clock::time_point;

  // Where the weights come from. Cases in declaration order: screenTime, manualRanking, sample, none.
  struct ScreenTime {
    Date from;
    Date to;
    bool operator==(const ScreenTime&) const = default;
  };
  struct ManualRanking {
    bool operator==(const ManualRanking&) const = default;
  };
  struct Sample {
    bool operator==(const Sample&) const = default;
  };
  struct None {
    bool operator==(const None&) const = default;
  };
  using Source = std::variant<ScreenTime, ManualRanking, Sample, None>;

  Source source = None{};
  // Bundle identifier to weight; an absent identifier weighs 0. Launch counts for Screen Time and the sample
  // phone, shares in percent summing to 100 for a manual ranking.
  std::map<std::string, double> weight;

  bool operator==(const Usage&) const = default;

  // Most used first: position i weighs 1/(i+1), scaled so all weights sum to 100; repeats add up.
  static Usage fromRanking(const std::vector<std::string>& ranking);
  // Source none, no weights.
  static const Usage& none();
};

// True for screenTime and sample, whose weights are launch counts.
bool isLaunchCounts(const Usage::Source& source) noexcept;

struct SwipeEstimate {
  double swipes = 0;          // usage-weighted page swipes
  double extraTaps = 0;       // usage-weighted taps that open a folder
  double unplacedWeight = 0;  // weight of usage entries not found as an app on the dock or the pages

  bool operator==(const SwipeEstimate&) const = default;

  // Only apps count. The dock and the first non-empty page cost nothing, every further non-empty page one swipe;
  // inside a folder also one swipe per folder page before the app's and one tap. The App Bank is not read.
  static SwipeEstimate estimate(const Layout& layout, const Usage& usage);
  // (to − from) / from of the swipes; nothing when from has no positive swipe count.
  static std::optional<double> relativeChange(const SwipeEstimate& from, const SwipeEstimate& to);
};

namespace json_form {
// {"source": {"<case>": {…}}, "weight": {"<bundle id>": number}}; the screenTime dates in ISO 8601 (UTC, with
// milliseconds when the date has them). Reading throws JSONFormError (layout/json_form.h).
nlohmann::json toJSON(const Usage::Source& source);
nlohmann::json toJSON(const Usage& usage);
Usage::Source usageSourceFromJSON(const nlohmann::json& j, const std::string& path = {});
Usage usageFromJSON(const nlohmann::json& j, const std::string& path = {});

// ISO 8601 date text: "2026-03-01T08:30:00Z", "…T08:30:00.250Z"; reading also takes offsets ("+01:00", "+0100").
std::string isoDate(Usage::Date date);
std::optional<Usage::Date> parseIsoDate(std::string_view text);
}  // namespace json_form

}  // namespace gridloom
