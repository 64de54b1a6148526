#pragma once
// The values that cross the boundary of device access: phones, pairing, snapshots, backups, apply steps and
// results. All plain values, safe to copy between threads.
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "layout/device_profile.h"
#include "layout/model.h"

namespace gridloom {

using TimePoint = std::chrono::system_clock::time_point;

// One phone as the device library describes it.
struct DeviceInfo {
  enum class SupportLevel { tested, untested, unsupported };

  std::string udid;
  std::string name;
  std::string productType;  // e.g. "iPhone17,1"
  std::string osVersion;    // e.g. "27.2"
  std::string deviceClass;  // "iPhone", "iPad" or another class word

  bool operator==(const DeviceInfo&) const = default;

  // "Duo" anywhere in the name (case-insensitive), or a product type beginning "iPhone19,".
  bool isFoldable() const;
};

// JSON form: the five keys, all strings, all required when reading (throws JSONFormError).
nlohmann::json toJSON(const DeviceInfo& device);
DeviceInfo deviceInfoFromJSON(const nlohmann::json& json);

std::string_view toString(DeviceInfo::SupportLevel level) noexcept;
std::optional<DeviceInfo::SupportLevel> supportLevelFromString(std::string_view text) noexcept;

// How far writing to a phone is trusted.
struct SupportMatrix {
  SupportMatrix() = delete;

  // A system version that begins with one of these counts as tested. Empty in this product.
  static const std::vector<std::string>& testedVersions();
  static DeviceInfo::SupportLevel level(const DeviceInfo& device);
  // The rule itself, with the tested-version list given.
  static DeviceInfo::SupportLevel level(const DeviceInfo& device, const std::vector<std::string>& testedVersions);
};

// The trust relationship between this computer and one phone. `code` is meaningful for `error` only.
class PairingState {
 public:
  enum class Case { notConnected, locked, trustPending, userDenied, paired, chargeOnlyCable, error };

  PairingState() = default;
  static PairingState notConnected() { return PairingState(Case::notConnected); }
  static PairingState locked() { return PairingState(Case::locked); }
  static PairingState trustPending() { return PairingState(Case::trustPending); }
  static PairingState userDenied() { return PairingState(Case::userDenied); }
  static PairingState paired() { return PairingState(Case::paired); }
  static PairingState chargeOnlyCable() { return PairingState(Case::chargeOnlyCable); }
  static PairingState error(std::string code) { return PairingState(Case::error, std::move(code)); }

  Case stateCase() const noexcept { return case_; }
  bool isPaired() const noexcept { return case_ == Case::paired; }
  // The failure text of an `error` state; empty for every other case.
  const std::string& code() const noexcept { return code_; }

  friend bool operator==(const PairingState& a, const PairingState& b) noexcept {
    return a.case_ == b.case_ && (a.case_ != Case::error || a.code_ == b.code_);
  }

 private:
  explicit PairingState(Case c, std::string code = {}) : case_(c), code_(std::move(code)) {}
  Case case_ = Case::notConnected;
  std::string code_;
};

std::string_view toString(PairingState::Case c) noexcept;
std::ostream& operator<<(std::ostream& os, const PairingState& state);

// One complete read of a phone.
struct Snapshot {
  DeviceInfo device;
  Bytes rawIconState;  // exactly as the phone sent it
  std::vector<InstalledApp> installed;
  DeviceProfile profile;
  TimePoint takenAt;
  std::string fingerprint;  // Fingerprint::layout(rawIconState, installed)

  bool operator==(const Snapshot&) const = default;
};

// Why a stored backup cannot be restored. Listing finds what file kinds, sizes and the first and last bytes show;
// the check before a restore decodes everything and compares it with what the backup says of itself.
struct BackupDamage {
  enum class Problem {
    gone,              // the backup's folder is no longer there
    missing,           // one of its files is not there
    notAFile,          // a folder, link, FIFO or device stands in a file's place
    unreadable,        // a file cannot be opened or read
    empty,             // a file holds nothing
    tooLarge,          // a file is larger than any the phone or this system writes
    undecodable,       // a file's content is not in its form
    itemCountDiffers,  // the Home Screen holds another number of items than meta.json says
    otherDevice,       // device.json names another phone than the one the backup is filed under
  };
  Problem problem = Problem::undecodable;
  std::string file;  // the backup's file concerned ("iconstate.bplist", …); empty for gone and otherDevice
  std::int64_t expectedItems = 0;  // itemCountDiffers: what meta.json says
  std::int64_t foundItems = 0;     // itemCountDiffers: what the Home Screen holds

  bool operator==(const BackupDamage&) const = default;
};
std::string_view toString(BackupDamage::Problem problem) noexcept;
std::ostream& operator<<(std::ostream& os, const BackupDamage& damage);

// One stored backup as the rest of the system sees it.
struct BackupInfo {
  std::string id;  // the backup's folder name
  std::string udid;
  std::string deviceName;
  TimePoint createdAt;
  bool isOriginal = false;  // the phone's first backup; never pruned
  std::int64_t itemCount = 0;
  std::optional<BackupDamage> damage;  // set when the backup is damaged: it is shown so and never restored

  bool operator==(const BackupInfo&) const = default;
};

// The steps of the apply and restore pipeline, in declaration order (the order of the apply sheet's track;
// the pipeline runs them in another order).
enum class ApplyStep { preflight, freshRead, driftCheck, backup, encode, validate, write, settle, verify };
inline constexpr std::array<ApplyStep, 9> kAllApplySteps = {
    ApplyStep::preflight, ApplyStep::freshRead, ApplyStep::driftCheck, ApplyStep::backup, ApplyStep::encode,
    ApplyStep::validate,  ApplyStep::write,     ApplyStep::settle,     ApplyStep::verify};
std::string_view toString(ApplyStep step) noexcept;
// Exact, case-sensitive match of a case name.
std::optional<ApplyStep> applyStepFromString(std::string_view text) noexcept;
std::ostream& operator<<(std::ostream& os, ApplyStep step);

// The outcome of an apply or restore that did not end in an error.
namespace apply_result {
struct Applied {
  BackupInfo backup;
  bool operator==(const Applied&) const = default;
};
struct AppliedWithDifferences {
  BackupInfo backup;
  std::vector<std::string> differences;
  bool operator==(const AppliedWithDifferences&) const = default;
};
struct FailedAndRestored {
  BackupInfo backup;
  std::string reason;
  bool operator==(const FailedAndRestored&) const = default;
};
struct FailedNeedsAttention {
  std::optional<BackupInfo> backup;
  std::string reason;
  bool operator==(const FailedNeedsAttention&) const = default;
};
}  // namespace apply_result

using ApplyResult = std::variant<apply_result::Applied, apply_result::AppliedWithDifferences,
                                 apply_result::FailedAndRestored, apply_result::FailedNeedsAttention>;

// The phone took the layout written (exactly, or arranging a few things its own way).
inline bool wentThrough(const ApplyResult& result) noexcept {
  return std::holds_alternative<apply_result::Applied>(result) ||
         std::holds_alternative<apply_result::AppliedWithDifferences>(result);
}

std::ostream& operator<<(std::ostream& os, const ApplyResult& result);

}  // namespace gridloom

template <>
struct std::hash<gridloom::DeviceInfo> {
  std::size_t operator()(const gridloom::DeviceInfo& d) const noexcept;
};
template <>
struct std::hash<gridloom::BackupInfo> {
  std::size_t operator()(const gridloom::BackupInfo& b) const noexcept;
};
