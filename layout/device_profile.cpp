/*
 * Turns a phone's product type, a preset or reported Home Screen metrics into a DeviceProfile, and
 * converts the profile and app enums to and from their string spellings. phone() searches a fixed
 * model table and copies screen geometry onto the default profile, while foldable() and tablet()
 * set every field themselves. apply() then overwrites fields one by one from a metrics dictionary,
 * using readInteger, readReal and atLeastOne to reject missing, mistyped or non-positive values.
 * Each fromString function tries every enumerator through its toString, so both directions share
 * one spelling. InstalledApp hashing folds in every field that operator== compares.
 */
#include "layout/device_profile.h"

#include <array>
#include <cmath>
#include <limits>

namespace gridloom {

namespace {

// One table row: the product type string as reported, screen size in points, corner radius and
// cutout kind.
struct PhoneModel {
  std::string_view productType;
  double width;
  double height;
  double cornerRadius;
  DeviceProfile::Cutout cutout;
};

using C = DeviceProfile::Cutout;
// The array's declared size must be at least the row count, so adding a model means raising 26.
// The iPhone17,1 row equals the struct defaults, which are also what unknown models get.
constexpr std::array<PhoneModel, 26> kPhoneModels{{
    {"iPhone12,8", 375, 667, 0, C::homeButton},    {"iPhone14,6", 375, 667, 0, C::homeButton},
    {"iPhone12,1", 414, 896, 41.5, C::notch},      {"iPhone12,3", 375, 812, 39, C::notch},
    {"iPhone12,5", 414, 896, 39, C::notch},        {"iPhone13,1", 375, 812, 44, C::notch},
    {"iPhone13,2", 390, 844, 47.33, C::notch},     {"iPhone13,3", 390, 844, 47.33, C::notch},
    {"iPhone13,4", 428, 926, 53.33, C::notch},     {"iPhone14,4", 375, 812, 44, C::notch},
    {"iPhone14,5", 390, 844, 47.33, C::notch},     {"iPhone14,2", 390, 844, 47.33, C::notch},
    {"iPhone14,3", 428, 926, 53.33, C::notch},     {"iPhone14,7", 390, 844, 47.33, C::notch},
    {"iPhone14,8", 428, 926, 53.33, C::notch},     {"iPhone17,5", 390, 844, 47.33, C::notch},
    {"iPhone15,2", 393, 852, 55, C::dynamicIsland}, {"iPhone15,3", 430, 932, 55, C::dynamicIsland},
    {"iPhone15,4", 393, 852, 55, C::dynamicIsland}, {"iPhone15,5", 430, 932, 55, C::dynamicIsland},
    {"iPhone16,1", 393, 852, 55, C::dynamicIsland}, {"iPhone16,2", 430, 932, 55, C::dynamicIsland},
    {"iPhone17,3", 393, 852, 55, C::dynamicIsland}, {"iPhone17,4", 430, 932, 55, C::dynamicIsland},
    {"iPhone17,1", 402, 874, 62, C::dynamicIsland}, {"iPhone17,2", 440, 956, 62, C::dynamicIsland},
}};

// An integer metric: integers unchanged, reals truncated toward zero; anything else (or out of range) nothing.
std::optional<std::int64_t> readInteger(const PlistDictionary& metrics, std::string_view key) {
  auto it = metrics.find(key);
  if (it == metrics.end()) return std::nullopt;
  // int64() yields an optional, so an integer too large for int64 gives nullopt here rather than
  // reaching the real branch.
  if (const auto* i = it->second.integer()) return i->int64();
  if (const auto* r = it->second.real()) {
    // Truncation toward zero: 3.9 becomes 3, and -3.9 becomes -3.
    const double t = std::trunc(*r);
    // 2^63 is exactly representable; anything at or above it does not fit.
    if (!std::isfinite(t) || t >= 9223372036854775808.0 || t < -9223372036854775808.0) return std::nullopt;
    return static_cast<std::int64_t>(t);
  }
  return std::nullopt;
}

// A real metric: reals are returned as they are, and integers are converted. Signed is tried
// first, then unsigned, so values above the int64 range still convert, possibly rounded (2^64−1
// becomes 2^64).
std::optional<double> readReal(const PlistDictionary& metrics, std::string_view key) {
  auto it = metrics.find(key);
  if (it == metrics.end()) return std::nullopt;
  if (const auto* r = it->second.real()) return *r;
  if (const auto* i = it->second.integer()) {
    if (auto v = i->int64()) return static_cast<double>(*v);
    if (auto u = i->uint64()) return static_cast<double>(*u);
  }
  return std::nullopt;
}

// Counts and capacities of zero or less count as unusable, so apply() keeps the field's previous
// value.
std::optional<std::int64_t> atLeastOne(std::optional<std::int64_t> v) {
  if (v && *v >= 1) return v;
  return std::nullopt;
}

}  // namespace

std::int64_t DeviceProfile::cellsPerPage() const noexcept {
  std::int64_t out = 0;
  if (__builtin_mul_overflow(columns, rows, &out)) {
    // The signs of the operands decide which bound the true product passes. For example, columns
    // 2^62 with rows -4 gives the minimum, and two negatives give the maximum.
    return ((columns < 0) != (rows < 0)) ? std::numeric_limits<std::int64_t>::min()
                                         : std::numeric_limits<std::int64_t>::max();
  }
  return out;
}

DeviceProfile DeviceProfile::phone(std::string_view productType) {
  DeviceProfile p;  // the fallback row is the default profile's
  // The match is exact, and the first matching row wins.
  for (const auto& m : kPhoneModels) {
    if (m.productType == productType) {
      // Only size, radius and cutout come from the table. Grid counts, dock, folder capacity, form
      // and pagesShownTogether stay at the defaults (4×6 grid, dock 4, folder 9).
      p.screenWidth = m.width;
      p.screenHeight = m.height;
      p.cornerRadius = m.cornerRadius;
      p.cutout = m.cutout;
      break;
    }
  }
  return p;
}

// A fixed preset for an open foldable: a 4×5 grid on an 890×626 screen.
DeviceProfile DeviceProfile::foldable() {
  DeviceProfile p;
  p.cutout = Cutout::dynamicIsland;
  p.cornerRadius = 40;
  p.columns = 4;
  p.rows = 5;
  p.dockCapacity = 4;
  p.folderPageCapacity = 9;
  p.maxPages = 15;
  p.form = Form::foldableOpen;
  p.screenWidth = 890;
  p.screenHeight = 626;
  // This is the only preset showing two pages side by side.
  p.pagesShownTogether = 2;
  return p;
}

// A fixed preset for a tablet: a 6×5 grid with a 13-slot dock and no cutout.
DeviceProfile DeviceProfile::tablet() {
  DeviceProfile p;
  p.cutout = Cutout::none;
  p.cornerRadius = 18;
  p.columns = 6;
  p.rows = 5;
  p.dockCapacity = 13;
  p.folderPageCapacity = 9;
  p.maxPages = 15;
  p.form = Form::tablet;
  p.screenWidth = 1180;
  p.screenHeight = 820;
  p.pagesShownTogether = 1;
  return p;
}

void DeviceProfile::apply(const PlistDictionary& metrics) {
  // A real 5.7 for columns becomes 5. A real 0.9 truncates to 0, which atLeastOne rejects, so
  // columns keeps its old value.
  if (auto v = atLeastOne(readInteger(metrics, "homeScreenIconColumns"))) columns = *v;
  if (auto v = atLeastOne(readInteger(metrics, "homeScreenIconRows"))) rows = *v;
  if (auto v = atLeastOne(readInteger(metrics, "homeScreenIconDockMaxCount"))) dockCapacity = *v;
  {
    // Folder capacity is derived from two metrics. Both must be usable and their product must fit
    // in int64; for example, 3 and 4 give 12. If either is missing, the old capacity stays even
    // when the other is present.
    auto fc = atLeastOne(readInteger(metrics, "homeScreenIconFolderColumns"));
    auto fr = atLeastOne(readInteger(metrics, "homeScreenIconFolderRows"));
    std::int64_t product = 0;
    if (fc && fr && !__builtin_mul_overflow(*fc, *fr, &product)) folderPageCapacity = product;
  }
  if (auto v = atLeastOne(readInteger(metrics, "homeScreenIconMaxPages"))) maxPages = *v;
  // Width and height are replaced only together, so a profile never mixes one reported dimension
  // with one old one. Zero, negative or NaN in either value rejects both.
  auto w = readReal(metrics, "homeScreenWidth");
  auto h = readReal(metrics, "homeScreenHeight");
  if (w && h && *w > 0 && *h > 0) {
    screenWidth = *w;
    screenHeight = *h;
  }
}

// The return after the switch covers values outside the enumerators; such a value prints as
// "dynamicIsland".
std::string_view toString(DeviceProfile::Cutout cutout) noexcept {
  switch (cutout) {
    case C::dynamicIsland: return "dynamicIsland";
    case C::notch: return "notch";
    case C::homeButton: return "homeButton";
    case C::none: return "none";
  }
  return "dynamicIsland";
}

std::string_view toString(DeviceProfile::Form form) noexcept {
  switch (form) {
    case DeviceProfile::Form::phone: return "phone";
    case DeviceProfile::Form::foldableOpen: return "foldableOpen";
    case DeviceProfile::Form::tablet: return "tablet";
  }
  return "phone";
}

// Matching is exact and case-sensitive, so "Notch" gives nullopt.
std::optional<DeviceProfile::Cutout> cutoutFromString(std::string_view text) noexcept {
  for (auto c : {C::dynamicIsland, C::notch, C::homeButton, C::none})
    if (toString(c) == text) return c;
  return std::nullopt;
}

std::optional<DeviceProfile::Form> formFromString(std::string_view text) noexcept {
  using F = DeviceProfile::Form;
  for (auto f : {F::phone, F::foldableOpen, F::tablet})
    if (toString(f) == text) return f;
  return std::nullopt;
}

// Spellings differ in case: "User" and "System" are capitalised but "other" is not, so
// appTypeFromString("Other") gives nullopt.
std::string_view toString(InstalledApp::AppType type) noexcept {
  switch (type) {
    case InstalledApp::AppType::user: return "User";
    case InstalledApp::AppType::system: return "System";
    case InstalledApp::AppType::other: return "other";
  }
  return "other";
}

std::optional<InstalledApp::AppType> appTypeFromString(std::string_view text) noexcept {
  using T = InstalledApp::AppType;
  for (auto t : {T::user, T::system, T::other})
    if (toString(t) == text) return t;
  return std::nullopt;
}

}  // namespace gridloom

// Starts from the bundle ID's hash and mixes in each remaining field with shifts and an added
// constant, so field order affects the result. All six fields that operator== compares are
// included, so equal apps hash equally.
std::size_t std::hash<gridloom::InstalledApp>::operator()(const gridloom::InstalledApp& app) const noexcept {
  std::size_t h = std::hash<std::string>()(app.bundleID);
  auto mix = [&](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
  mix(std::hash<std::string>()(app.name));
  mix(static_cast<std::size_t>(app.type));
  mix(app.isHiddenService ? 1 : 0);
  // An absent optional mixes in a fixed value rather than being skipped. Category and version use
  // different values, so a missing category and a missing version still change the hash
  // differently.
  mix(app.category ? std::hash<std::string>()(*app.category) : 0x51);
  mix(app.version ? std::hash<std::string>()(*app.version) : 0x73);
  return h;
}
