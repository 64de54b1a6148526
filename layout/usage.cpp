/*
 * Builds usage weights and estimates how much swiping a layout costs, then reads and writes Usage
 * as JSON. fromRanking turns an ordered id list into shares that sum to 100. estimate charges each
 * placed app's weight by its page index and folder page, and reports weight whose key is never
 * placed. relativeChange compares two estimates. The json_form part writes each source as a
 * one-key object with ISO 8601 UTC dates and parses the same form, accepting offsets and fractions
 * and refusing dates outside the clock's range.
 */
#include "layout/usage.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <unordered_set>

#include "layout/json_form.h"

namespace gridloom {

Usage Usage::fromRanking(const std::vector<std::string>& ranking) {
  Usage usage;
  usage.source = ManualRanking{};
  double total = 0;
  // The total is the sum of 1/rank for every position, so shares add to 100. For three entries it
  // is 11/6, giving a ≈ 54.55.
  for (std::size_t i = 0; i < ranking.size(); ++i) total += 1.0 / (static_cast<double>(i) + 1.0);
  for (std::size_t i = 0; i < ranking.size(); ++i) {
    const double raw = 1.0 / (static_cast<double>(i) + 1.0);
    const double share = total > 0 ? raw / total * 100.0 : 0.0;
    auto [it, inserted] = usage.weight.try_emplace(ranking[i], share);
    // A repeated id adds its later share to the first.
    if (!inserted) it->second = it->second + share;
  }
  return usage;
}

const Usage& Usage::none() {
  // Built once on first call and returned by reference.
  static const Usage kNone{};
  return kNone;
}

bool isLaunchCounts(const Usage::Source& source) noexcept {
  return std::holds_alternative<Usage::ScreenTime>(source) || std::holds_alternative<Usage::Sample>(source);
}

SwipeEstimate SwipeEstimate::estimate(const Layout& layout, const Usage& usage) {
  SwipeEstimate out;
  // Every bundle id seen in the layout is recorded, so weights never seen can be summed as
  // unplaced at the end.
  std::unordered_set<std::string_view> counted;  // views into the layout
  auto weightOf = [&](const std::string& bundleID) {
    auto it = usage.weight.find(bundleID);
    return it == usage.weight.end() ? 0.0 : it->second;
  };
  // `page` is the number of non-empty pages before this one (the dock counts as the first).
  auto count = [&](const HomeItem& item, double page) {
    if (const auto* app = std::get_if<kind::App>(&item.kind)) {
      counted.insert(app->bundleID);
      // Top-level apps cost their weight times the page index, so apps in the dock or on the first
      // non-empty page cost nothing.
      out.swipes += weightOf(app->bundleID) * page;
    } else if (const auto* folder = item.folder()) {
      for (std::size_t j = 0; j < folder->pages.size(); ++j) {
        for (const auto& child : folder->pages[j]) {
          // Folders inside folders and everything in them are passed over.
          const auto* app = std::get_if<kind::App>(&child.kind);
          if (!app) continue;
          counted.insert(app->bundleID);
          const double w = weightOf(app->bundleID);
          out.extraTaps += w;
          // An app on folder page j costs one tap plus page + j swipes per unit of weight. A
          // folder on page 1 holding x (weight 4) on folder page 2 adds 12 swipes and 4 taps.
          out.swipes += w * (page + static_cast<double>(j));
        }
      }
    }
  };
  // The dock shares index 0 with the first non-empty page.
  for (const auto& item : layout.dock) count(item, 0);
  double page = 0;
  for (const auto& items : layout.pages) {
    // Empty pages are skipped without advancing the index.
    if (items.empty()) continue;
    for (const auto& item : items) count(item, page);
    page += 1;
  }
  for (const auto& [bundleID, w] : usage.weight)
    if (!counted.count(bundleID)) out.unplacedWeight += w;
  return out;
}

std::optional<double> SwipeEstimate::relativeChange(const SwipeEstimate& from, const SwipeEstimate& to) {
  if (!(from.swipes > 0)) return std::nullopt;  // also for NaN
  return (to.swipes - from.swipes) / from.swipes;
}

namespace json_form {

namespace {

constexpr std::string_view kSourceCases[] = {"screenTime", "manualRanking", "sample", "none"};

// Parses exactly n ASCII digits at pos. It fails if they would run past the end or if any is not a
// digit.
bool digits(std::string_view text, std::size_t pos, std::size_t n, int& value) {
  if (pos + n > text.size()) return false;
  value = 0;
  for (std::size_t i = pos; i < pos + n; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

}  // namespace

std::string isoDate(Usage::Date date) {
  using namespace std::chrono;
  // The value is truncated to milliseconds, and the fraction is written as three digits only when
  // non-zero, so 250 ms gives ".250".
  const auto ms = floor<milliseconds>(date);
  const auto day = floor<days>(ms);
  const year_month_day ymd{day};
  const hh_mm_ss<milliseconds> time{ms - day};
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  std::string out = buffer;
  if (const auto sub = time.subseconds().count(); sub != 0) {
    std::snprintf(buffer, sizeof buffer, ".%03d", static_cast<int>(sub));
    out += buffer;
  }
  return out + "Z";
}

std::optional<Usage::Date> parseIsoDate(std::string_view text) {
  using namespace std::chrono;
  int y, mo, d, h, mi, s;
  // These are fixed positions for YYYY-MM-DDTHH:MM:SS. The length check of 20 ensures indexes up
  // to 19 exist, leaving at least one character for a fraction or zone.
  if (!digits(text, 0, 4, y) || text.size() < 20 || text[4] != '-' || !digits(text, 5, 2, mo) || text[7] != '-' ||
      !digits(text, 8, 2, d) || (text[10] != 'T' && text[10] != 't') || !digits(text, 11, 2, h) ||
      text[13] != ':' || !digits(text, 14, 2, mi) || text[16] != ':' || !digits(text, 17, 2, s))
    return std::nullopt;
  const year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
  // Seconds may reach 60, allowing a leap second.
  if (!ymd.ok() || h > 23 || mi > 59 || s > 60) return std::nullopt;
  std::size_t pos = 19;
  nanoseconds fraction{0};
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    // Each further digit is worth a tenth of the last. After nine digits the scale reaches zero,
    // so extra digits are read but add nothing.
    std::int64_t scale = 100'000'000;
    const std::size_t start = pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      fraction += nanoseconds((text[pos] - '0') * scale);
      scale /= 10;
      ++pos;
    }
    if (pos == start) return std::nullopt;
  }
  minutes offset{0};
  if (pos < text.size() && (text[pos] == 'Z' || text[pos] == 'z')) {
    ++pos;
  } else if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    // The offset is ±HH, then an optional colon, then MM. It is later subtracted, so +01:00 moves
    // the time one hour back to UTC.
    const int sign = text[pos] == '-' ? -1 : 1;
    int oh, om;
    if (!digits(text, pos + 1, 2, oh)) return std::nullopt;
    pos += 3;
    if (pos < text.size() && text[pos] == ':') ++pos;
    if (!digits(text, pos, 2, om)) return std::nullopt;
    pos += 2;
    if (oh > 23 || om > 59) return std::nullopt;
    offset = minutes(sign * (oh * 60 + om));
  } else {
    return std::nullopt;
  }
  // Anything after the zone makes the date invalid.
  if (pos != text.size()) return std::nullopt;
  // The clock counts nanoseconds in 64 bits (about 1678 to 2262): dates outside that are refused, not wrapped.
  const sys_seconds whole = sys_days{ymd} + hours{h} + minutes{mi} + seconds{s} - offset;
  constexpr auto kMin = floor<seconds>(Usage::Date::min()).time_since_epoch() + seconds{1};
  constexpr auto kMax = floor<seconds>(Usage::Date::max()).time_since_epoch() - seconds{1};
  if (whole.time_since_epoch() < kMin || whole.time_since_epoch() > kMax) return std::nullopt;
  return time_point_cast<Usage::Date::duration>(whole) + duration_cast<Usage::Date::duration>(fraction);
}

JSON toJSON(const Usage::Source& source) {
  return std::visit(
      [](const auto& s) -> JSON {
        using S = std::decay_t<decltype(s)>;
        // Each source becomes an object with a single case key; only ScreenTime carries a payload,
        // its two dates.
        if constexpr (std::is_same_v<S, Usage::ScreenTime>)
          return JSON{{"screenTime", {{"from", isoDate(s.from)}, {"to", isoDate(s.to)}}}};
        if constexpr (std::is_same_v<S, Usage::ManualRanking>) return JSON{{"manualRanking", JSON::object()}};
        if constexpr (std::is_same_v<S, Usage::Sample>) return JSON{{"sample", JSON::object()}};
        return JSON{{"none", JSON::object()}};
      },
      source);
}

JSON toJSON(const Usage& usage) {
  JSON weight = JSON::object();
  for (const auto& [bundleID, w] : usage.weight) weight[bundleID] = w;
  return JSON{{"source", toJSON(usage.source)}, {"weight", std::move(weight)}};
}

Usage::Source usageSourceFromJSON(const JSON& j, const std::string& path) {
  // requireCase picks the one recognised case key. The tests show unknown extra keys are ignored,
  // but two known keys fail.
  const auto c = requireCase(j, {kSourceCases[0], kSourceCases[1], kSourceCases[2], kSourceCases[3]}, path);
  if (c == "manualRanking") return Usage::ManualRanking{};
  if (c == "sample") return Usage::Sample{};
  if (c == "none") return Usage::None{};
  const std::string p = joinPath(path, c);
  const JSON& payload = j.at(c);
  auto date = [&](std::string_view key) {
    const std::string where = joinPath(p, key);
    // Both dates are required; a missing or unparsable one raises a JSONFormError naming its path.
    const std::string text = requireString(requireKey(payload, key, p), where);
    auto parsed = parseIsoDate(text);
    if (!parsed) throw JSONFormError(where, "not an ISO 8601 date: \"" + text + "\"");
    return *parsed;
  };
  Usage::ScreenTime st;
  st.from = date("from");
  st.to = date("to");
  return st;
}

Usage usageFromJSON(const JSON& j, const std::string& path) {
  requireObject(j, path);
  Usage usage;
  usage.source = usageSourceFromJSON(requireKey(j, "source", path), joinPath(path, "source"));
  const std::string wp = joinPath(path, "weight");
  const JSON& weight = requireObject(requireKey(j, "weight", path), wp);
  for (const auto& [bundleID, value] : weight.items())
    usage.weight[bundleID] = requireReal(value, joinPath(wp, bundleID));
  return usage;
}

}  // namespace json_form
}  // namespace gridloom
