/*
 * Builds DeviceError values and their text. Each named factory sets the case and that case's
 * single payload, then calls describe, which renders the what() text once, so the description is
 * fixed when the error is made. Equality compares the case first and then only the payload that
 * case uses; fields left at their defaults for other cases never affect it.
 */
#include "device/device_error.h"

#include <sstream>

namespace gridloom {

DeviceError::DeviceError(Case c) : case_(c) {}

DeviceError DeviceError::pairing(PairingState state) {
  DeviceError e(Case::pairing);
  e.pairing_ = std::move(state);
  // describe must run after the payload is stored, because it reads the payload to build the text.
  e.describe();
  return e;
}

DeviceError DeviceError::backupFailed(std::string reason) {
  DeviceError e(Case::backupFailed);
  e.text_ = std::move(reason);
  e.describe();
  return e;
}

DeviceError DeviceError::invalidLayout(std::vector<LayoutValidator::Problem> problems) {
  DeviceError e(Case::invalidLayout);
  e.problems_ = std::move(problems);
  e.describe();
  return e;
}

DeviceError DeviceError::transport(std::string text) {
  DeviceError e(Case::transport);
  e.text_ = std::move(text);
  e.describe();
  return e;
}

DeviceError DeviceError::timeout(ApplyStep step) {
  DeviceError e(Case::timeout);
  e.step_ = step;
  e.describe();
  return e;
}

DeviceError DeviceError::noDevice() {
  DeviceError e(Case::noDevice);
  e.describe();
  return e;
}

DeviceError DeviceError::phoneChanged() {
  DeviceError e(Case::phoneChanged);
  e.describe();
  return e;
}

DeviceError DeviceError::unsupportedDevice() {
  DeviceError e(Case::unsupportedDevice);
  e.describe();
  return e;
}

DeviceError DeviceError::backupDamaged(BackupDamage damage) {
  DeviceError e(Case::backupDamaged);
  e.damage_ = std::move(damage);
  e.describe();
  return e;
}

// Renders the case name plus its payload, e.g. transport("no reply") gives transport("no reply"),
// timeout(ApplyStep::write) gives timeout(write), and cases without a payload, such as noDevice,
// give the bare name.
void DeviceError::describe() {
  std::ostringstream os;
  os << toString(case_);
  switch (case_) {
    case Case::pairing: os << "(" << pairing_ << ")"; break;
    case Case::backupFailed:
    case Case::transport: os << "(\"" << text_ << "\")"; break;
    case Case::invalidLayout:
      os << "([";
      // The first problem gets no separator, so two problems print as invalidLayout([a, b]) and
      // none as invalidLayout([]).
      for (std::size_t i = 0; i < problems_.size(); ++i) os << (i ? ", " : "") << gridloom::describe(problems_[i]);
      os << "])";
      break;
    case Case::timeout: os << "(" << step_ << ")"; break;
    case Case::backupDamaged: os << "(" << damage_ << ")"; break;
    default: break;
  }
  description_ = os.str();
}

// backupFailed and transport share text_, so they are compared the same way; payload-free cases
// are equal once their cases match.
bool operator==(const DeviceError& a, const DeviceError& b) {
  if (a.case_ != b.case_) return false;
  switch (a.case_) {
    case DeviceError::Case::pairing: return a.pairing_ == b.pairing_;
    case DeviceError::Case::backupFailed:
    case DeviceError::Case::transport: return a.text_ == b.text_;
    case DeviceError::Case::invalidLayout: return a.problems_ == b.problems_;
    case DeviceError::Case::timeout: return a.step_ == b.step_;
    case DeviceError::Case::backupDamaged: return a.damage_ == b.damage_;
    default: return true;
  }
}

std::string_view toString(DeviceError::Case c) noexcept {
  switch (c) {
    case DeviceError::Case::pairing: return "pairing";
    case DeviceError::Case::backupFailed: return "backupFailed";
    case DeviceError::Case::invalidLayout: return "invalidLayout";
    case DeviceError::Case::transport: return "transport";
    case DeviceError::Case::timeout: return "timeout";
    case DeviceError::Case::noDevice: return "noDevice";
    case DeviceError::Case::phoneChanged: return "phoneChanged";
    case DeviceError::Case::unsupportedDevice: return "unsupportedDevice";
    case DeviceError::Case::backupDamaged: return "backupDamaged";
  }
  // Reached only for a value outside the enumerators, since the switch returns for every named
  // case.
  return "transport";
}

// Prints the text built by describe, so streaming and what() always agree.
std::ostream& operator<<(std::ostream& os, const DeviceError& e) { return os << e.what(); }

}  // namespace gridloom
