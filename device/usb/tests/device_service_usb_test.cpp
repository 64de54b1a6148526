// The whole road to a phone: DeviceService over USBTransport over the real libimobiledevice, against the simulated
// phone. Reads a snapshot, applies a draft (backup, write, settle, verify) and rolls back a write the phone mangles.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <usbmuxd.h>

#include <sstream>

#include "device/device_service.h"
#include "device/usb/usb_transport.h"
#include "layout/icon_state_codec.h"
#include "tools/phone-sim/phone_simulator.h"

using namespace gridloom;

namespace {

class DeviceServiceOverUSBTest : public ::testing::Test {
 protected:
  void SetUp() override {
    phone = std::make_unique<sim::PhoneSimulator>(sim::defaultScenario());
    phone->start(folder.path() / "usbmuxd.sock");
    setenv("USBMUXD_SOCKET_ADDRESS", phone->usbmuxdAddress().c_str(), 1);
    libusbmuxd_set_use_inotify(0);
    auto transport = std::make_shared<USBTransport>(folder.path() / "sys", USBTransport::AnswerTimeouts{2000, 500, 500});
    DeviceService::Timing timing;
    timing.replyTimeout = std::chrono::milliseconds(2000);
    timing.settleInterval = std::chrono::milliseconds(5);
    timing.settleTimeout = std::chrono::milliseconds(200);
    service = std::make_unique<DeviceService>(transport, BackupStore(folder.path() / "data"), timing);
    service->setAllowUntested(true);
    udid = phone->scenario().phone.udid;
  }

  Snapshot read() {
    std::vector<std::string> keys;
    Snapshot s = service->readSnapshot(udid, [&](std::string_view k) { keys.emplace_back(k); });
    EXPECT_EQ(keys, (std::vector<std::string>{"read.layout", "read.apps"}));
    return s;
  }

  sim::TempFolder folder;
  std::unique_ptr<sim::PhoneSimulator> phone;
  std::unique_ptr<DeviceService> service;
  std::string udid;
};

std::string describe(const ApplyResult& r) {
  std::ostringstream out;
  gridloom::operator<<(out, r);
  return out.str();
}

// The draft: the first two items of the first page swapped.
Layout swappedDraft(const Snapshot& s) {
  Layout draft = IconStateCodec::decode(s.rawIconState, s.installed);
  std::swap(draft.pages.at(0).at(0), draft.pages.at(0).at(1));
  return draft;
}

}  // namespace

TEST_F(DeviceServiceOverUSBTest, ReadsASnapshot) {
  EXPECT_EQ(service->devices().size(), 1u);
  EXPECT_EQ(service->pairingState(udid), PairingState::paired());
  const Snapshot s = read();
  EXPECT_EQ(s.device.udid, udid);
  EXPECT_EQ(s.installed.size(), phone->scenario().apps.size());
  EXPECT_EQ(s.profile.screenWidth, 402);
  EXPECT_FALSE(s.fingerprint.empty());
  EXPECT_FALSE(IconStateCodec::decode(s.rawIconState, s.installed).pages.empty());
}

TEST_F(DeviceServiceOverUSBTest, AppliesADraftAfterABackup) {
  const Snapshot s = read();
  const Layout draft = swappedDraft(s);
  std::vector<ApplyStep> steps;
  const ApplyResult result = service->apply(draft, s, [&](ApplyStep step) { steps.push_back(step); });
  ASSERT_TRUE(std::holds_alternative<apply_result::Applied>(result)) << describe(result);
  EXPECT_EQ(phone->iconStateWrites(), 1);
  EXPECT_EQ(IconStateCodec::outline(IconStateCodec::decode(phone->iconState(), s.installed)),
            IconStateCodec::outline(draft));
  const auto backups = service->backups(udid);
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(std::get<apply_result::Applied>(result).backup.id, backups[0].id);
  // The backup holds the layout from before the write.
  const auto stored = service->store().load(backups[0]);
  EXPECT_EQ(IconStateCodec::outline(IconStateCodec::decode(stored.iconState, s.installed)),
            IconStateCodec::outline(IconStateCodec::decode(s.rawIconState, s.installed)));
  EXPECT_EQ(steps.front(), ApplyStep::preflight);
  EXPECT_EQ(steps.back(), ApplyStep::verify);
}

TEST_F(DeviceServiceOverUSBTest, RollsBackWhenThePhoneDropsAnApp) {
  const Snapshot s = read();
  const Layout draft = swappedDraft(s);
  const std::string dropped = *draft.pages.at(0).at(0).bundleID();
  phone->update([&](sim::Scenario& sc) { sc.faults.dropAppOnWrite = dropped; });
  const ApplyResult result = service->apply(draft, s, [](ApplyStep) {});
  EXPECT_EQ(phone->iconStateWrites(), 2) << "the write and the rollback";
  ASSERT_TRUE(std::holds_alternative<apply_result::FailedAndRestored>(result) ||
              std::holds_alternative<apply_result::FailedNeedsAttention>(result))
      << describe(result);
  // The rollback wrote back the arrangement from before the write.
  const auto writes = phone->writtenIconStates();
  EXPECT_EQ(IconStateCodec::outline(IconStateCodec::decode(writes.back(), s.installed)),
            IconStateCodec::outline(IconStateCodec::decode(s.rawIconState, s.installed)));
}
