#pragma once
// The user's own ordered list of the apps they use most on one device, most used first.
#include <nlohmann/json.hpp>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "layout/usage.h"

namespace gridloom {

struct ManualRanking {
  std::string deviceID;
  std::vector<std::string> ranked;  // bundle identifiers, most used first
  std::chrono::system_clock::time_point updatedAt;

  ManualRanking() = default;
  // Keeps the first occurrence of each identifier (canonically equivalent texts are the same identifier).
  ManualRanking(std::string deviceID, std::vector<std::string> ranked, std::chrono::system_clock::time_point updatedAt);

  // Source manualRanking: position i weighs 1/(i+1), all scaled to sum to 100.
  Usage usage() const { return Usage::fromRanking(ranked); }

  // Texts compare by canonical equivalence, dates as the same instant.
  friend bool operator==(const ManualRanking& a, const ManualRanking& b);
};

// A ranking JSON object or date text of the wrong shape.
class ManualRankingFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// {"deviceID": …, "ranked": […], "updatedAt": "2025-03-01T09:30:00Z"}; the date in UTC, whole seconds; reading
// also accepts an offset ("2025-03-01T10:30:00+01:00") and nothing else.
// Throws ManualRankingFormatError for a date that four year digits cannot hold.
nlohmann::json toJSON(const ManualRanking& ranking);
// All three keys are required, others are ignored; the value is taken as stored (repeats kept).
// Throws ManualRankingFormatError.
ManualRanking manualRankingFromJSON(const nlohmann::json& json);

}  // namespace gridloom
