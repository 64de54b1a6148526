/*
 * Builds ManualRanking values, compares them, and converts them to and from JSON. The constructor
 * drops repeated identifiers by their NFC form, while reading from JSON keeps repeats as stored.
 * Every shape problem, and a time that iso8601 cannot format, leaves as ManualRankingFormatError.
 */
#include "usage/manual_ranking.h"

#include <algorithm>
#include <cstdio>
#include <unordered_set>

#include "layout/unicode.h"
#include "support/iso8601.h"

namespace gridloom {

namespace {

using namespace std::chrono;

bool sameTexts(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) { return canonicallyEqual(x, y); });
}

// [[noreturn]] lets the field lambda dereference the iterator after the check without a path that
// reaches the end without a return.
[[noreturn]] void formatError(std::string message) { throw ManualRankingFormatError(std::move(message)); }

}  // namespace

ManualRanking::ManualRanking(std::string deviceID, std::vector<std::string> ranked, system_clock::time_point updatedAt)
    : deviceID(std::move(deviceID)), updatedAt(updatedAt) {
  std::unordered_set<std::string> seen;
  for (auto& id : ranked) {
    // The NFC form is only the key in seen; the stored text is the original. Given "é" precomposed
    // and then decomposed, only the first survives, in its own form.
    if (seen.insert(nfc(id)).second) this->ranked.push_back(std::move(id));
  }
}

bool operator==(const ManualRanking& a, const ManualRanking& b) {
  // Times compare as exact time_point equality, with no rounding to seconds.
  return canonicallyEqual(a.deviceID, b.deviceID) && sameTexts(a.ranked, b.ranked) && a.updatedAt == b.updatedAt;
}

nlohmann::json toJSON(const ManualRanking& ranking) {
  std::string updatedAt;
  try {
    updatedAt = iso8601(ranking.updatedAt);
  } catch (const std::out_of_range& e) {
    // iso8601 reports an unformattable time as out_of_range; converting it means callers catch a
    // single error type.
    formatError(e.what());
  }
  return {{"deviceID", ranking.deviceID}, {"ranked", ranking.ranked}, {"updatedAt", updatedAt}};
}

ManualRanking manualRankingFromJSON(const nlohmann::json& json) {
  if (!json.is_object()) formatError("a ranking must be a JSON object");
  auto field = [&](const char* key) -> const nlohmann::json& {
    const auto it = json.find(key);
    if (it == json.end()) formatError(std::string("missing key \"") + key + "\"");
    return *it;
  };
  const auto& deviceID = field("deviceID");
  const auto& ranked = field("ranked");
  const auto& updatedAt = field("updatedAt");
  if (!deviceID.is_string()) formatError("\"deviceID\" must be a string");
  if (!ranked.is_array()) formatError("\"ranked\" must be an array of strings");
  if (!updatedAt.is_string()) formatError("\"updatedAt\" must be a string");
  // All three keys are checked for presence and type before any field is filled, so a bad deviceID
  // fails before ranked is read.
  ManualRanking out;
  out.deviceID = deviceID.get<std::string>();
  for (const auto& id : ranked) {
    if (!id.is_string()) formatError("\"ranked\" must be an array of strings");
    out.ranked.push_back(id.get<std::string>());
  }
  const std::string& date = updatedAt.get_ref<const std::string&>();
  // With .offset set, a "+01:00" suffix parses as well as "Z", and the result is the instant it
  // denotes.
  const auto parsed = parseISO8601(date, {.offset = true});
  if (!parsed) formatError("expected an ISO 8601 date such as 2025-03-01T09:30:00Z, got \"" + date + "\"");
  out.updatedAt = *parsed;
  return out;
}

}  // namespace gridloom
