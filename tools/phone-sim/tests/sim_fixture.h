// A simulator on a socket in a fresh temporary folder, with libusbmuxd pointed at it.
#pragma once

#include <gtest/gtest.h>
#include <libimobiledevice/libimobiledevice.h>
#include <libimobiledevice/lockdown.h>
#include <libimobiledevice/sbservices.h>
#include <stdlib.h>
#include <usbmuxd.h>

#include <memory>
#include <optional>

#include "tools/phone-sim/phone_simulator.h"
#include "tools/phone-sim/plist_util.h"

namespace gridloom::sim::testing {

constexpr const char* kLabel = "gridloom-tests";
// Spelt out here rather than taken from the simulator, so that a typo in its own name fails the tests.
constexpr const char* kInstallationProxy = "com.apple.mobile.installation_proxy";

class SimTest : public ::testing::Test {
 protected:
  void startPhone(Scenario scenario = defaultScenario()) {
    phone = std::make_unique<PhoneSimulator>(std::move(scenario));
    phone->start(folder.path() / "usbmuxd.sock");
    setenv("USBMUXD_SOCKET_ADDRESS", phone->usbmuxdAddress().c_str(), 1);
    libusbmuxd_set_use_inotify(0);
  }

  std::string udid() const { return phone->scenario().phone.udid; }

  // The client's result for a full handshake (0 when paired).
  int handshake() {
    idevice_t device = nullptr;
    if (idevice_new_with_options(&device, udid().c_str(), IDEVICE_LOOKUP_USBMUX) != IDEVICE_E_SUCCESS) return 1000;
    lockdownd_client_t client = nullptr;
    int code = lockdownd_client_new_with_handshake(device, &client, kLabel);
    if (client) lockdownd_client_free(client);
    idevice_free(device);
    return code;
  }

  TempFolder folder;
  std::unique_ptr<PhoneSimulator> phone;
};

// Owns a device and a handshaken lockdown client.
struct Session {
  explicit Session(const std::string& udid) {
    if (idevice_new_with_options(&device, udid.c_str(), IDEVICE_LOOKUP_USBMUX) != IDEVICE_E_SUCCESS) return;
    code = lockdownd_client_new_with_handshake(device, &lockdown, kLabel);
  }
  ~Session() {
    if (lockdown) lockdownd_client_free(lockdown);
    if (device) idevice_free(device);
  }
  idevice_t device = nullptr;
  lockdownd_client_t lockdown = nullptr;
  int code = 1000;
};

// The icon state as libimobiledevice's own SpringBoard client reads it; nothing when that fails.
inline std::optional<Bytes> libraryIconState(const Session& session) {
  sbservices_client_t client = nullptr;
  if (sbservices_client_start_service(session.device, &client, kLabel) != SBSERVICES_E_SUCCESS) return std::nullopt;
  plist_t state = nullptr;
  const auto code = sbservices_get_icon_state(client, &state, "2");
  sbservices_client_free(client);
  Plist owned(state);
  if (code != SBSERVICES_E_SUCCESS || !state) return std::nullopt;
  return toBinary(state);
}

}  // namespace gridloom::sim::testing
