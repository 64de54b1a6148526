/*
 * Turns layout, app, usage and estimate data into payload structs, writes them as JSON for the
 * assistant, and reads the same JSON back. The make and list functions build payloads from the
 * model. toJSON writes each payload and adds optional fields only when they are set.
 * payloadFromJSON reads payloads through small helpers that throw JSONDecodingError on a missing
 * key or a wrong type, and it treats a missing key and a null value alike.
 */
#include "agent/result_payloads.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>

#include "agent/assistant_text.h"
#include "layout/unicode.h"

namespace gridloom {

using nlohmann::json;

namespace {

std::string kindName(const ItemKind& kind) {
  // The names follow the order of ItemKind's alternatives and are picked by index, so adding or
  // reordering an alternative needs this table changed too.
  static constexpr const char* kNames[] = {"app", "folder", "widget", "webClip", "webApp", "unknown"};
  return kNames[kind.index()];
}

std::vector<ItemMeta> metas(const std::vector<HomeItem>& items) {
  std::vector<ItemMeta> out;
  out.reserve(items.size());
  for (const auto& item : items) out.emplace_back(item);
  return out;
}

std::vector<std::vector<ItemMeta>> pageMetas(const std::vector<Page>& pages) {
  std::vector<std::vector<ItemMeta>> out;
  out.reserve(pages.size());
  for (const auto& page : pages) out.push_back(metas(page));
  return out;
}

// The date is cut to whole days and written as year, month and day with four, two and two digits,
// joined by hyphens.
std::string calendarDay(Usage::Date date) {
  const auto day = std::chrono::floor<std::chrono::days>(date);
  const std::chrono::year_month_day ymd{day};
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                static_cast<unsigned>(ymd.day()));
  return buf;
}

// ---- reading helpers ----

const json& req(const json& j, const char* key) {
  // Throws unless the value is an object holding the key with a non-null value, so null reads as
  // missing.
  if (!j.is_object()) throw JSONDecodingError("Expected an object.");
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) throw JSONDecodingError(std::string("The key \"") + key + "\" is missing.");
  return *it;
}
std::string str(const json& j, const char* key) {
  const json& v = req(j, key);
  if (!v.is_string()) throw JSONDecodingError(std::string("The value of \"") + key + "\" is not a string.");
  return v.get<std::string>();
}
// Absent and null both give none; any other non-string throws.
std::optional<std::string> optStr(const json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) throw JSONDecodingError(std::string("The value of \"") + key + "\" is not a string.");
  return it->get<std::string>();
}
bool boolean(const json& j, const char* key) {
  const json& v = req(j, key);
  if (!v.is_boolean()) throw JSONDecodingError(std::string("The value of \"") + key + "\" is not a boolean.");
  return v.get<bool>();
}
double number(const json& v, const char* key) {
  if (!v.is_number()) throw JSONDecodingError(std::string("The value of \"") + key + "\" is not a number.");
  return v.get<double>();
}
// Integers are taken as they are; other numbers are accepted only when whole, so 3.0 reads as 3
// and 3.5 throws.
std::int64_t whole(const json& j, const char* key) {
  const json& v = req(j, key);
  if (v.is_number_integer()) return v.get<std::int64_t>();
  const double d = number(v, key);
  if (d != static_cast<double>(static_cast<std::int64_t>(d)))
    throw JSONDecodingError(std::string("The value of \"") + key + "\" is not a whole number.");
  return static_cast<std::int64_t>(d);
}
// The key names only the array in this error; each element's own errors come from
// payloadFromJSON<T>.
template <typename T>
std::vector<T> list(const json& v, const char* key) {
  if (!v.is_array()) throw JSONDecodingError(std::string("The value of \"") + key + "\" is not an array.");
  std::vector<T> out;
  for (const auto& e : v) out.push_back(payloadFromJSON<T>(e));
  return out;
}
// Each inner page must be an array too, and an error there still names the outer key.
std::vector<std::vector<ItemMeta>> metaPages(const json& v, const char* key) {
  if (!v.is_array()) throw JSONDecodingError(std::string("The value of \"") + key + "\" is not an array.");
  std::vector<std::vector<ItemMeta>> out;
  for (const auto& page : v) out.push_back(list<ItemMeta>(page, key));
  return out;
}
json metaPagesJSON(const std::vector<std::vector<ItemMeta>>& pages) {
  json out = json::array();
  for (const auto& page : pages) {
    json p = json::array();
    for (const auto& m : page) p.push_back(toJSON(m));
    out.push_back(std::move(p));
  }
  return out;
}
json metasJSON(const std::vector<ItemMeta>& items) {
  json out = json::array();
  for (const auto& m : items) out.push_back(toJSON(m));
  return out;
}

}  // namespace

// Widgets and unknown items are marked as not movable. pages is set only for folders, so only
// folders write a "pages" key.
ItemMeta::ItemMeta(const HomeItem& item)
    : id(item.id.raw()), name(item.name), kind(kindName(item.kind)), cells(item.cells()),
      movable(!(item.isWidget() || item.isUnknown())) {
  if (item.isFolder()) pages = pageMetas(item.folderPages());
}

LayoutPayload LayoutPayload::make(const Layout& layout, const DeviceProfile& profile) {
  LayoutPayload p;
  p.dock = metas(layout.dock);
  p.pages = pageMetas(layout.pages);
  p.bank = metas(layout.bank);
  // pageCapacity is the profile's cells per page; note keeps its default.
  p.pageCapacity = profile.cellsPerPage();
  p.dockCapacity = profile.dockCapacity;
  p.folderPageCapacity = profile.folderPageCapacity;
  p.maxPages = profile.maxPages;
  return p;
}

// Lists user and system apps that are not hidden services, sorted case-insensitively by name and
// then by bundle id. Both keys are NFC-normalized, so differently composed text compares equal.
// With no layout, every app is "appLibrary".
std::vector<AppPayload> AppPayload::list(const std::vector<InstalledApp>& installed, const Layout* layout) {
  const std::set<std::string> placed = layout ? layout->placedBundleIDs() : std::set<std::string>{};
  struct Keyed {
    std::string name;
    std::string id;
    const InstalledApp* app;
  };
  std::vector<Keyed> keyed;
  for (const auto& app : installed) {
    if (!app.isUserOrSystem() || app.isHiddenService) continue;
    keyed.push_back({nfc(assistant_text::lowercased(app.name)), nfc(app.bundleID), &app});
  }
  // UTF-8 byte order is code point order.
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    // Sorts by name first, then by bundle id; stable_sort keeps the installed order when both are
    // equal.
    if (a.name != b.name) return a.name < b.name;
    return a.id < b.id;
  });
  std::vector<AppPayload> out;
  out.reserve(keyed.size());
  // The placed set is matched against the raw bundle id, not the normalized one.
  for (const auto& k : keyed)
    out.push_back({k.app->bundleID, k.app->name, k.app->category,
                   placed.count(k.app->bundleID) ? "homeScreen" : "appLibrary"});
  return out;
}

std::string usageSourceName(const Usage::Source& source) {
  // Picked by index in the order of Usage::Source's alternatives, like kindName.
  static constexpr const char* kNames[] = {"screenTime", "manualRanking", "sample", "none"};
  return kNames[source.index()];
}

UsagePayload UsagePayload::make(const Usage& usage) {
  UsagePayload p;
  p.source = usageSourceName(usage.source);
  // Only Screen Time data carries a date range; other sources leave from and to unset, so their
  // JSON has neither key.
  if (const auto* st = std::get_if<Usage::ScreenTime>(&usage.source)) {
    p.from = calendarDay(st->from);
    p.to = calendarDay(st->to);
  }
  p.meaning = isLaunchCounts(usage.source) ? "launch counts"
                                           : "relative weights from the person's own ranking, not launch counts";
  p.weights = usage.weight;
  return p;
}

EstimatePayload EstimatePayload::make(const Usage::Source& source, const SwipeEstimate& current,
                                      const SwipeEstimate& candidate) {
  EstimatePayload p;
  const bool counts = isLaunchCounts(source);
  p.basis = counts ? "launch counts" : "ranking (relative)";
  // Swipe and tap numbers are given only for launch counts; a ranking yields only the relative
  // change.
  if (counts) {
    p.current = EstimateSide{current.swipes, current.extraTaps};
    p.candidate = EstimateSide{candidate.swipes, candidate.extraTaps};
  }
  // The change is worked out whenever current swipes are above zero, whatever the basis: 200
  // current and 400 candidate swipes give 100. With zero current swipes it stays unset, which
  // avoids dividing by zero.
  if (current.swipes > 0) p.changePercent = (candidate.swipes - current.swipes) / current.swipes * 100;
  return p;
}

json toJSON(const ItemMeta& v) {
  json j{{"id", v.id}, {"name", v.name}, {"kind", v.kind}, {"cells", v.cells}, {"movable", v.movable}};
  if (v.pages) j["pages"] = metaPagesJSON(*v.pages);
  return j;
}
json toJSON(const StatusPayload& v) {
  json j{{"appRunning", v.appRunning}, {"layoutLoaded", v.layoutLoaded}, {"usageSource", v.usageSource},
         {"version", v.version}};
  if (v.deviceName) j["deviceName"] = *v.deviceName;
  return j;
}
json toJSON(const LayoutPayload& v) {
  return json{{"dock", metasJSON(v.dock)},
              {"pages", metaPagesJSON(v.pages)},
              {"bank", metasJSON(v.bank)},
              {"pageCapacity", v.pageCapacity},
              {"dockCapacity", v.dockCapacity},
              {"folderPageCapacity", v.folderPageCapacity},
              {"maxPages", v.maxPages},
              {"note", v.note}};
}
json toJSON(const AppPayload& v) {
  json j{{"id", v.id}, {"name", v.name}, {"placement", v.placement}};
  if (v.category) j["category"] = *v.category;
  return j;
}
json toJSON(const std::vector<AppPayload>& v) {
  json out = json::array();
  for (const auto& a : v) out.push_back(toJSON(a));
  return out;
}
json toJSON(const UsagePayload& v) {
  json weights = json::object();
  // Weights become a JSON object keyed by id.
  for (const auto& [id, w] : v.weights) weights[id] = w;
  json j{{"source", v.source}, {"meaning", v.meaning}, {"weights", std::move(weights)}};
  if (v.from) j["from"] = *v.from;
  if (v.to) j["to"] = *v.to;
  return j;
}
json toJSON(const ProblemPayload& v) { return json{{"severity", v.severity}, {"message", v.message}}; }
json toJSON(const ValidationPayload& v) {
  json problems = json::array();
  for (const auto& p : v.problems) problems.push_back(toJSON(p));
  return json{{"valid", v.valid}, {"problems", std::move(problems)}};
}
json toJSON(const EstimateSide& v) { return json{{"swipes", v.swipes}, {"extraTaps", v.extraTaps}}; }
json toJSON(const EstimatePayload& v) {
  json j{{"basis", v.basis}, {"note", v.note}};
  // Optional parts are written only when set, matching readers that take absent or null as unset.
  if (v.current) j["current"] = toJSON(*v.current);
  if (v.candidate) j["candidate"] = toJSON(*v.candidate);
  if (v.changePercent) j["changePercent"] = *v.changePercent;
  return j;
}
json toJSON(const ProposalAck& v) {
  return json{{"proposalId", v.proposalId}, {"status", v.status}, {"message", v.message}};
}

// Each reader looks up keys in the listed order and throws at the first one that is missing or of
// the wrong type; keys it does not name are ignored.
template <>
ItemMeta payloadFromJSON<ItemMeta>(const json& j) {
  ItemMeta m;
  m.id = str(j, "id");
  m.name = str(j, "name");
  m.kind = str(j, "kind");
  m.cells = whole(j, "cells");
  m.movable = boolean(j, "movable");
  // pages is optional: absent or null leaves it unset.
  if (auto it = j.find("pages"); it != j.end() && !it->is_null()) m.pages = metaPages(*it, "pages");
  return m;
}
template <>
StatusPayload payloadFromJSON<StatusPayload>(const json& j) {
  // A braced list is evaluated left to right, so the first failing key in this order is the one
  // reported.
  return {boolean(j, "appRunning"), optStr(j, "deviceName"), boolean(j, "layoutLoaded"), str(j, "usageSource"),
          str(j, "version")};
}
template <>
LayoutPayload payloadFromJSON<LayoutPayload>(const json& j) {
  LayoutPayload p;
  p.dock = list<ItemMeta>(req(j, "dock"), "dock");
  p.pages = metaPages(req(j, "pages"), "pages");
  p.bank = list<ItemMeta>(req(j, "bank"), "bank");
  p.pageCapacity = whole(j, "pageCapacity");
  p.dockCapacity = whole(j, "dockCapacity");
  p.folderPageCapacity = whole(j, "folderPageCapacity");
  p.maxPages = whole(j, "maxPages");
  // note is required on reading; toJSON always writes it.
  p.note = str(j, "note");
  return p;
}
template <>
AppPayload payloadFromJSON<AppPayload>(const json& j) {
  return {str(j, "id"), str(j, "name"), optStr(j, "category"), str(j, "placement")};
}
template <>
UsagePayload payloadFromJSON<UsagePayload>(const json& j) {
  UsagePayload p;
  p.source = str(j, "source");
  p.from = optStr(j, "from");
  p.to = optStr(j, "to");
  p.meaning = str(j, "meaning");
  const json& w = req(j, "weights");
  if (!w.is_object()) throw JSONDecodingError("The value of \"weights\" is not an object.");
  // Every weight must be a number, and an error here names the key "weights".
  for (const auto& [id, v] : w.items()) p.weights[id] = number(v, "weights");
  return p;
}
template <>
ProblemPayload payloadFromJSON<ProblemPayload>(const json& j) {
  return {str(j, "severity"), str(j, "message")};
}
template <>
ValidationPayload payloadFromJSON<ValidationPayload>(const json& j) {
  return {boolean(j, "valid"), list<ProblemPayload>(req(j, "problems"), "problems")};
}
template <>
EstimateSide payloadFromJSON<EstimateSide>(const json& j) {
  // Both values may be any number, not only whole ones.
  return {number(req(j, "swipes"), "swipes"), number(req(j, "extraTaps"), "extraTaps")};
}
template <>
EstimatePayload payloadFromJSON<EstimatePayload>(const json& j) {
  EstimatePayload p;
  p.basis = str(j, "basis");
  // current, candidate and changePercent are each optional, with null read as absent.
  if (auto it = j.find("current"); it != j.end() && !it->is_null()) p.current = payloadFromJSON<EstimateSide>(*it);
  if (auto it = j.find("candidate"); it != j.end() && !it->is_null()) p.candidate = payloadFromJSON<EstimateSide>(*it);
  if (auto it = j.find("changePercent"); it != j.end() && !it->is_null()) p.changePercent = number(*it, "changePercent");
  p.note = str(j, "note");
  return p;
}
template <>
ProposalAck payloadFromJSON<ProposalAck>(const json& j) {
  return {str(j, "proposalId"), str(j, "status"), str(j, "message")};
}

}  // namespace gridloom
