#pragma once
// The phone over USB, through libimobiledevice and libplist. Every library call of the device list, the pairing
// check and the service connections runs on one serial thread, one operation at a time; no device handle,
// lockdown client or service client outlives the operation that opened it.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/device_transport.h"
#include "device/usb/serial_queue.h"
#include "layout/plist.h"

namespace gridloom {

// How long the phone may take to answer each SpringBoard request, in milliseconds.
struct USBAnswerTimeouts {
  unsigned int iconState = 30000;
  unsigned int icon = 10000;
  unsigned int metrics = 10000;
};

class USBTransport final : public DeviceTransport {
 public:
  using AnswerTimeouts = USBAnswerTimeouts;

  // `usbDevicesRoot` is the kernel's USB device folder used by the presence test.
  explicit USBTransport(std::filesystem::path usbDevicesRoot = "/sys/bus/usb/devices", AnswerTimeouts timeouts = {});
  ~USBTransport() override;

  std::vector<DeviceInfo> devices() override;
  bool usbPhonePresent() override;
  PairingState pairingState(const std::string& udid) override;
  Bytes iconState(const std::string& udid, const std::string& formatVersion) override;
  std::vector<InstalledApp> installedApps(const std::string& udid) override;
  Bytes iconPNG(const std::string& udid, const std::string& bundleID) override;
  DeviceProfile deviceProfile(const std::string& udid) override;
  bool writeIconState(const std::string& udid, const Bytes& state, std::chrono::milliseconds replyTimeout) override;
  // Whether the usbmuxd daemon answers at all (a phone on the bus is useless without it).
  bool multiplexerReachable() override;

  // Maps a lockdown handshake result to a pairing state.
  static PairingState pairingStateForLockdownCode(int code);
  // The whole milliseconds the receive call waits for a reply, at least 1.
  static unsigned int replyTimeoutMs(std::chrono::nanoseconds timeout);
  // One browse entry of the installation proxy as an installed app; nothing without a bundle identifier.
  static std::optional<InstalledApp> installedApp(const PlistDictionary& entry);
  // The built-in profile for what lockdown says about a phone, before its metrics are applied.
  static DeviceProfile builtInProfile(const std::optional<DeviceInfo>& info);

 private:
  std::filesystem::path usbDevicesRoot_;
  AnswerTimeouts timeouts_;
  SerialQueue queue_;
};

}  // namespace gridloom
