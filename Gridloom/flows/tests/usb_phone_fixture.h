#pragma once
// A model whose device service is the real DeviceService over the real USB transport and libimobiledevice, talking
// to the simulated phone on a socket in a private folder, with a fake sysfs tree for the USB presence check.
#include <stdlib.h>
#include <usbmuxd.h>

#include "Gridloom/flows/tests/flows_fixture.h"
#include "device/device_service.h"
#include "device/usb/usb_transport.h"
#include "tools/phone-sim/fake_sysfs.h"
#include "tools/phone-sim/phone_simulator.h"

namespace gridloom::flowstest {

class UsbPhoneTest : public FlowsTest {
 protected:
  // Starts the simulated phone; `connected` false: usbmuxd lists no device until it is plugged in.
  void startPhone(sim::Scenario scenario) {
    phone = std::make_unique<sim::PhoneSimulator>(scenario);
    phone->start(folder.path() / "usbmuxd.sock");
    setenv("USBMUXD_SOCKET_ADDRESS", phone->usbmuxdAddress().c_str(), 1);
    libusbmuxd_set_use_inotify(0);
    const auto root = folder.path() / "sys";
    sysfs = std::make_unique<sim::FakeSysfsTree>(root);
    context.factory = std::make_shared<FunctionDeviceServiceFactory>([this, root] {
      auto transport = std::make_shared<USBTransport>(root, USBTransport::AnswerTimeouts{3000, 1000, 1000});
      DeviceService::Timing timing;
      timing.replyTimeout = std::chrono::milliseconds(3000);
      timing.settleInterval = std::chrono::milliseconds(5);
      timing.settleTimeout = std::chrono::milliseconds(200);
      return std::make_shared<DeviceService>(transport, BackupStore(folder.path() / "data"), timing);
    });
  }

  // Pumps and moves the poll on until the model's pairing is `state`.
  bool pollUntil(const PairingState& state) {
    return pumpUntil([&] {
      scheduler->advance(std::chrono::milliseconds(1000));
      return model().pairing() == state;
    });
  }

  sim::TempFolder folder;
  std::unique_ptr<sim::PhoneSimulator> phone;
  std::unique_ptr<sim::FakeSysfsTree> sysfs;
};

}  // namespace gridloom::flowstest
