#pragma once
// Low-level phone access, used only by DeviceService. Every operation blocks until the phone answers (or the
// transport's own time limits pass) and may be called from any thread; an implementation serialises its own
// device access. Failures are DeviceError values unless stated otherwise.
#include <chrono>
#include <string>
#include <vector>

#include "device/device_model.h"
#include "layout/device_profile.h"
#include "layout/model.h"

namespace gridloom {

class DeviceTransport {
 public:
  virtual ~DeviceTransport() = default;

  // The phones the device library lists over USB. Throws.
  virtual std::vector<DeviceInfo> devices() = 0;
  // A phone is attached to USB at the hardware level. Never fails.
  virtual bool usbPhonePresent() = 0;
  // Never fails: a failure is reported as a state.
  virtual PairingState pairingState(const std::string& udid) = 0;
  // The raw icon-state property list, as the phone sent it. Throws; an unanswered read is
  // DeviceError::timeout(ApplyStep::freshRead).
  virtual Bytes iconState(const std::string& udid, const std::string& formatVersion) = 0;
  virtual std::vector<InstalledApp> installedApps(const std::string& udid) = 0;
  // PNG data of one app's icon. Note the argument order: phone first.
  virtual Bytes iconPNG(const std::string& udid, const std::string& bundleID) = 0;
  virtual DeviceProfile deviceProfile(const std::string& udid) = 0;
  // Sends a new icon state. Returns whether the phone answered within `replyTimeout`. Throws.
  virtual bool writeIconState(const std::string& udid, const Bytes& state, std::chrono::milliseconds replyTimeout) = 0;
  // Whether the daemon that multiplexes USB phones answers. A phone on the bus without it cannot be reached, which
  // is not the same as a charge-only cable. Never fails.
  virtual bool multiplexerReachable() { return true; }
};

}  // namespace gridloom
