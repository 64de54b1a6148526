#pragma once
// Errors of device access. DeviceError carries no user text: the application's text catalogue words each case.
#include <exception>
#include <ostream>
#include <string>
#include <vector>

#include "device/clock.h"
#include "device/device_model.h"
#include "layout/layout_validator.h"

namespace gridloom {

class DeviceError : public std::exception {
 public:
  enum class Case {
    pairing,
    backupFailed,
    invalidLayout,
    transport,
    timeout,
    noDevice,
    phoneChanged,
    unsupportedDevice,
    backupDamaged,  // a restore refused before anything was written
  };

  static DeviceError pairing(PairingState state);
  static DeviceError backupFailed(std::string reason);
  static DeviceError invalidLayout(std::vector<LayoutValidator::Problem> problems);
  static DeviceError transport(std::string text);
  static DeviceError timeout(ApplyStep step);
  static DeviceError noDevice();
  static DeviceError phoneChanged();
  static DeviceError unsupportedDevice();
  static DeviceError backupDamaged(BackupDamage damage);

  Case errorCase() const noexcept { return case_; }
  // Payloads; each is meaningful for its own case only.
  const PairingState& pairingState() const noexcept { return pairing_; }
  // The reason of backupFailed, the failure text of transport.
  const std::string& text() const noexcept { return text_; }
  const std::vector<LayoutValidator::Problem>& problems() const noexcept { return problems_; }
  ApplyStep step() const noexcept { return step_; }
  const BackupDamage& damage() const noexcept { return damage_; }

  // The error's description, e.g. backupFailed("read-back mismatch: meta.json").
  const char* what() const noexcept override { return description_.c_str(); }

  friend bool operator==(const DeviceError& a, const DeviceError& b);

 private:
  explicit DeviceError(Case c);
  void describe();

  Case case_;
  PairingState pairing_;
  std::string text_;
  std::vector<LayoutValidator::Problem> problems_;
  ApplyStep step_ = ApplyStep::preflight;
  BackupDamage damage_;
  std::string description_;
};

std::string_view toString(DeviceError::Case c) noexcept;
std::ostream& operator<<(std::ostream& os, const DeviceError& e);

}  // namespace gridloom
