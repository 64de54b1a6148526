#include "usage/manual_ranking.h"

#include <algorithm>
#include <cstdio>
#include <unordered_set>

#include "layout/unicode.h"

namespace gridloom {

namespace {

using namespace std::chrono;

bool sameTexts(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) { return canonicallyEqual(x, y); });
}

[[noreturn]] void formatError(std::string message) { throw ManualRankingFormatError(std::move(message)); }

int digits(std::string_view text, std::size_t at, std::size_t count) {
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

ManualRanking::ManualRanking(std::string deviceID, std::vector<std::string> ranked, system_clock::time_point updatedAt)
    : deviceID(std::move(deviceID)), updatedAt(updatedAt) {
  std::unordered_set<std::string> seen;
  for (auto& id : ranked) {
    if (seen.insert(nfc(id)).second) this->ranked.push_back(std::move(id));
  }
}

bool operator==(const ManualRanking& a, const ManualRanking& b) {
  return canonicallyEqual(a.deviceID, b.deviceID) && sameTexts(a.ranked, b.ranked) && a.updatedAt == b.updatedAt;
}

std::string iso8601(system_clock::time_point time) {
  const auto seconds = floor<std::chrono::seconds>(time);
  const auto day = floor<days>(seconds);
  const year_month_day date{day};
  const hh_mm_ss clock{seconds - day};
  const int y = static_cast<int>(date.year());
  if (y < 0 || y > 9999) formatError("date outside the years 0000 to 9999");
  char out[32];
  std::snprintf(out, sizeof out, "%04d-%02u-%02uT%02d:%02d:%02dZ", y, static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()), static_cast<int>(clock.hours().count()),
                static_cast<int>(clock.minutes().count()), static_cast<int>(clock.seconds().count()));
  return out;
}

system_clock::time_point parseISO8601(std::string_view text) {
  // 2025-03-01T09:30:00Z or 2025-03-01T09:30:00+01:00
  const bool utc = text.size() == 20 && text[19] == 'Z';
  const bool offset = text.size() == 25 && (text[19] == '+' || text[19] == '-') && text[22] == ':';
  if (!(utc || offset) || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':') {
    formatError("expected an ISO 8601 date such as 2025-03-01T09:30:00Z, got \"" + std::string(text) + "\"");
  }
  const int y = digits(text, 0, 4), mo = digits(text, 5, 2), d = digits(text, 8, 2);
  const int h = digits(text, 11, 2), mi = digits(text, 14, 2), s = digits(text, 17, 2);
  const int oh = offset ? digits(text, 20, 2) : 0, om = offset ? digits(text, 23, 2) : 0;
  const year_month_day date{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
  if (y < 0 || mo < 0 || d < 0 || !date.ok() || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59 || oh < 0 ||
      oh > 23 || om < 0 || om > 59) {
    formatError("not a valid date: \"" + std::string(text) + "\"");
  }
  auto time = sys_days{date} + hours{h} + minutes{mi} + seconds{s};
  const auto shift = hours{oh} + minutes{om};
  if (offset) time += text[19] == '+' ? -shift : shift;
  // The clock counts nanoseconds in 64 bits: about the years 1678 to 2261.
  if (time < ceil<std::chrono::seconds>(system_clock::time_point::min()) ||
      time > floor<std::chrono::seconds>(system_clock::time_point::max())) {
    formatError("date out of range: \"" + std::string(text) + "\"");
  }
  return time_point_cast<system_clock::duration>(time);
}

nlohmann::json toJson(const ManualRanking& ranking) {
  return {{"deviceID", ranking.deviceID}, {"ranked", ranking.ranked}, {"updatedAt", iso8601(ranking.updatedAt)}};
}

ManualRanking manualRankingFromJson(const nlohmann::json& json) {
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
  ManualRanking out;
  out.deviceID = deviceID.get<std::string>();
  for (const auto& id : ranked) {
    if (!id.is_string()) formatError("\"ranked\" must be an array of strings");
    out.ranked.push_back(id.get<std::string>());
  }
  out.updatedAt = parseISO8601(updatedAt.get_ref<const std::string&>());
  return out;
}

}  // namespace gridloom
