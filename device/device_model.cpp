/*
 * Implements the behaviour of the device-boundary values: the foldable test, the JSON form of
 * DeviceInfo, the support-level rule, name conversions for the enums, stream output for pairing
 * states, damage and apply results, and hashes for DeviceInfo and BackupInfo. The JSON reader goes
 * through json_form's checkers, so a bad document throws from there. The enum name functions and
 * their from-string partners use the same spellings, so names round-trip exactly.
 */
#include "device/device_model.h"

#include <unicode/unistr.h>

#include "layout/json_form.h"

#include <charconv>
#include <functional>

namespace gridloom {

namespace {

template <typename T>
void hashCombine(std::size_t& seed, const T& value) {
  // Folds one value's hash into the running seed with shifts of the seed itself, so the order in
  // which fields are combined changes the result.
  seed ^= std::hash<T>()(value) + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2);
}

// Case-insensitive containment by full Unicode case folding.
bool containsFolded(std::string_view text, std::string_view needle) {
  // ICU reads both strings as UTF-8; full case folding then lets "DUO", "Duo" and "duo" all match
  // the same needle.
  icu::UnicodeString haystack = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
  icu::UnicodeString n = icu::UnicodeString::fromUTF8(icu::StringPiece(needle.data(), int32_t(needle.size())));
  haystack.foldCase();
  n.foldCase();
  return haystack.indexOf(n) >= 0;
}

}  // namespace

bool DeviceInfo::isFoldable() const {
  return containsFolded(name, "Duo") || productType.starts_with("iPhone19,");
}

nlohmann::json toJSON(const DeviceInfo& device) {
  return {{"udid", device.udid},
          {"name", device.name},
          {"productType", device.productType},
          {"osVersion", device.osVersion},
          {"deviceClass", device.deviceClass}};
}

DeviceInfo deviceInfoFromJSON(const nlohmann::json& json) {
  using namespace json_form;
  requireObject(json, "");
  // Keys are checked in the order listed, so a document missing both "name" and "osVersion"
  // reports "name"; each key's own name is passed as its path for the error.
  const auto field = [&](std::string_view key) { return requireString(requireKey(json, key, ""), std::string(key)); };
  return DeviceInfo{field("udid"), field("name"), field("productType"), field("osVersion"), field("deviceClass")};
}

std::string_view toString(DeviceInfo::SupportLevel level) noexcept {
  switch (level) {
    case DeviceInfo::SupportLevel::tested: return "tested";
    case DeviceInfo::SupportLevel::untested: return "untested";
    case DeviceInfo::SupportLevel::unsupported: return "unsupported";
  }
  return "unsupported";
}

// Matches only the exact lower-case names toString produces, so "Tested" gives nullopt.
std::optional<DeviceInfo::SupportLevel> supportLevelFromString(std::string_view text) noexcept {
  for (auto level : {DeviceInfo::SupportLevel::tested, DeviceInfo::SupportLevel::untested,
                     DeviceInfo::SupportLevel::unsupported}) {
    if (toString(level) == text) return level;
  }
  return std::nullopt;
}

const std::vector<std::string>& SupportMatrix::testedVersions() {
  // Empty, so the one-argument level never returns tested.
  static const std::vector<std::string> versions;
  return versions;
}

DeviceInfo::SupportLevel SupportMatrix::level(const DeviceInfo& device) {
  return level(device, testedVersions());
}

DeviceInfo::SupportLevel SupportMatrix::level(const DeviceInfo& device,
                                              const std::vector<std::string>& tested) {
  using L = DeviceInfo::SupportLevel;
  // The class word must match exactly: "iphone" is unsupported.
  if (device.deviceClass != "iPhone" && device.deviceClass != "iPad") return L::unsupported;
  // The first non-empty piece between dots is the major version.
  std::string_view version = device.osVersion;
  std::string_view major;
  std::size_t pos = 0;
  // Leading or doubled dots are skipped: ".18.1" gives "18"; an empty version ends the loop with
  // no piece and is unsupported.
  while (pos <= version.size()) {
    std::size_t dot = version.find('.', pos);
    if (dot == std::string_view::npos) dot = version.size();
    if (dot > pos) {
      major = version.substr(pos, dot - pos);
      break;
    }
    pos = dot + 1;
  }
  long long number = 0;
  auto [end, ec] = std::from_chars(major.data(), major.data() + major.size(), number);
  // The piece must be all digits and above 16: "27.2" passes with 27, "16.4" and "17b" are
  // unsupported.
  if (major.empty() || ec != std::errc() || end != major.data() + major.size() || number <= 16) return L::unsupported;
  // A plain prefix test against the whole version string; with no prefixes given, any accepted
  // version is untested.
  for (const auto& prefix : tested) {
    if (device.osVersion.starts_with(prefix)) return L::tested;
  }
  return L::untested;
}

std::string_view toString(PairingState::Case c) noexcept {
  switch (c) {
    case PairingState::Case::notConnected: return "notConnected";
    case PairingState::Case::locked: return "locked";
    case PairingState::Case::trustPending: return "trustPending";
    case PairingState::Case::userDenied: return "userDenied";
    case PairingState::Case::paired: return "paired";
    case PairingState::Case::chargeOnlyCable: return "chargeOnlyCable";
    case PairingState::Case::error: return "error";
  }
  return "error";
}

std::ostream& operator<<(std::ostream& os, const PairingState& state) {
  os << toString(state.stateCase());
  // Only the error case carries text, e.g. error("usbmuxd") prints error("usbmuxd"); every other
  // case prints its name alone.
  if (state.stateCase() == PairingState::Case::error) os << "(\"" << state.code() << "\")";
  return os;
}

std::string_view toString(ApplyStep step) noexcept {
  switch (step) {
    case ApplyStep::preflight: return "preflight";
    case ApplyStep::freshRead: return "freshRead";
    case ApplyStep::driftCheck: return "driftCheck";
    case ApplyStep::backup: return "backup";
    case ApplyStep::encode: return "encode";
    case ApplyStep::validate: return "validate";
    case ApplyStep::write: return "write";
    case ApplyStep::settle: return "settle";
    case ApplyStep::verify: return "verify";
  }
  return "preflight";
}

// Walks kAllApplySteps, so every step name round-trips through toString.
std::optional<ApplyStep> applyStepFromString(std::string_view text) noexcept {
  for (ApplyStep step : kAllApplySteps) {
    if (toString(step) == text) return step;
  }
  return std::nullopt;
}

std::ostream& operator<<(std::ostream& os, ApplyStep step) { return os << toString(step); }

std::string_view toString(BackupDamage::Problem problem) noexcept {
  using P = BackupDamage::Problem;
  switch (problem) {
    case P::gone: return "gone";
    case P::missing: return "missing";
    case P::notAFile: return "notAFile";
    case P::unreadable: return "unreadable";
    case P::empty: return "empty";
    case P::tooLarge: return "tooLarge";
    case P::undecodable: return "undecodable";
    case P::itemCountDiffers: return "itemCountDiffers";
    case P::otherDevice: return "otherDevice";
  }
  return "undecodable";
}

// For example itemCountDiffers with file "iconstate.bplist", 12 found and 14 expected prints
// itemCountDiffers(iconstate.bplist)(12 for 14); gone with no file prints gone.
std::ostream& operator<<(std::ostream& os, const BackupDamage& damage) {
  os << toString(damage.problem);
  if (!damage.file.empty()) os << "(" << damage.file << ")";
  if (damage.problem == BackupDamage::Problem::itemCountDiffers)
    os << "(" << damage.foundItems << " for " << damage.expectedItems << ")";
  return os;
}

std::ostream& operator<<(std::ostream& os, const ApplyResult& result) {
  // The branches are chosen at compile time per alternative; the last one handles
  // FailedNeedsAttention, whose backup is optional and prints "no backup" when absent.
  std::visit(
      [&os](const auto& r) {
        using T = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<T, apply_result::Applied>) {
          os << "applied(" << r.backup.id << ")";
        } else if constexpr (std::is_same_v<T, apply_result::AppliedWithDifferences>) {
          os << "appliedWithDifferences(" << r.backup.id << ", [";
          for (std::size_t i = 0; i < r.differences.size(); ++i) os << (i ? ", " : "") << r.differences[i];
          os << "])";
        } else if constexpr (std::is_same_v<T, apply_result::FailedAndRestored>) {
          os << "failedAndRestored(" << r.backup.id << ", \"" << r.reason << "\")";
        } else {
          os << "failedNeedsAttention(" << (r.backup ? r.backup->id : std::string("no backup")) << ", \"" << r.reason
             << "\")";
        }
      },
      result);
  return os;
}

}  // namespace gridloom

// Combines all five fields that the defaulted equality compares, so equal DeviceInfo values hash
// equally.
std::size_t std::hash<gridloom::DeviceInfo>::operator()(const gridloom::DeviceInfo& d) const noexcept {
  std::size_t seed = 0;
  for (const auto* field : {&d.udid, &d.name, &d.productType, &d.osVersion, &d.deviceClass})
    gridloom::hashCombine(seed, *field);
  return seed;
}

// Only whether damage is present is hashed, not its details; values equal under the defaulted
// comparison still hash equally.
std::size_t std::hash<gridloom::BackupInfo>::operator()(const gridloom::BackupInfo& b) const noexcept {
  std::size_t seed = 0;
  gridloom::hashCombine(seed, b.id);
  gridloom::hashCombine(seed, b.udid);
  gridloom::hashCombine(seed, b.deviceName);
  gridloom::hashCombine(seed, b.createdAt.time_since_epoch().count());
  gridloom::hashCombine(seed, b.isOriginal);
  gridloom::hashCombine(seed, b.itemCount);
  gridloom::hashCombine(seed, b.damage.has_value());
  return seed;
}
