// The whole road to a phone: DeviceService over USBTransport over the real libimobiledevice, against the simulated
// phone. Reads a snapshot, applies a draft (backup, write, settle, verify) and rolls back a write the phone mangles,
// against the phone as iOS 17 and 18 answer and against the dictionary-form scenario.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <usbmuxd.h>

#include <fstream>
#include <sstream>

#include "device/device_service.h"
#include "device/usb/usb_transport.h"
#include "layout/icon_state_codec.h"
#include "tools/phone-sim/phone_simulator.h"

using namespace gridloom;

namespace {

sim::Scenario scenarioNamed(const std::string& name) {
  if (name == "default") return sim::defaultScenario();
  return sim::loadScenario(std::filesystem::path(GRIDLOOM_PHONE_SIM_SCENARIOS) / (name + ".json"));
}

class DeviceServiceOverUSBTest : public ::testing::Test {
 protected:
  void start(const sim::Scenario& scenario) {
    phone = std::make_unique<sim::PhoneSimulator>(scenario);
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

  // The apply log's lines, as written.
  std::vector<std::string> logLines() const {
    std::ifstream in(folder.path() / "data" / "apply-log.jsonl");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  sim::TempFolder folder;
  std::unique_ptr<sim::PhoneSimulator> phone;
  std::unique_ptr<DeviceService> service;
  std::string udid;
};

class DeviceServiceOverUSBScenarioTest : public DeviceServiceOverUSBTest,
                                         public ::testing::WithParamInterface<std::string> {
 protected:
  void SetUp() override { start(scenarioNamed(GetParam())); }
};

INSTANTIATE_TEST_SUITE_P(Scenarios, DeviceServiceOverUSBScenarioTest, ::testing::Values("default", "dictionary-form"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return info.param == "default" ? std::string("Default") : std::string("DictionaryForm");
                         });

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

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST_P(DeviceServiceOverUSBScenarioTest, ReadsASnapshot) {
  EXPECT_EQ(service->devices().size(), 1u);
  EXPECT_EQ(service->pairingState(udid), PairingState::paired());
  const Snapshot s = read();
  EXPECT_EQ(s.device.udid, udid);
  EXPECT_EQ(Plist::object(s.rawIconState).isArray(), GetParam() == "default") << "the form the phone answers";
  EXPECT_EQ(s.installed.size(), phone->scenario().apps.size());
  EXPECT_EQ(s.profile.screenWidth, 402);
  EXPECT_FALSE(s.fingerprint.empty());
  EXPECT_EQ(IconStateCodec::outline(IconStateCodec::decode(s.rawIconState, s.installed)),
            IconStateCodec::outline(IconStateCodec::decode(phone->iconState(), s.installed)));
}

TEST_P(DeviceServiceOverUSBScenarioTest, AppliesADraftAfterABackup) {
  const Snapshot s = read();
  const Layout draft = swappedDraft(s);
  std::vector<ApplyStep> steps;
  const ApplyResult result = service->apply(draft, s, [&](ApplyStep step) { steps.push_back(step); });
  ASSERT_TRUE(std::holds_alternative<apply_result::Applied>(result)) << describe(result);
  EXPECT_EQ(phone->iconStateWrites(), 1);
  // Whatever form was read, the dictionary form is written.
  const PlistValue written = Plist::object(phone->writtenIconStates().at(0));
  ASSERT_TRUE(written.isDictionary());
  std::set<std::string> keys;
  for (const auto& [key, value] : *written.dictionary()) keys.insert(key);
  EXPECT_EQ(keys, IconStateCodec::topLevelKeys());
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
  // The phone's acknowledgement, an empty frame or a dictionary, counts as its reply.
  const auto lines = logLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(contains(lines[0], R"("replied":"yes")")) << lines[0];
  EXPECT_TRUE(contains(lines[0], R"("result":"applied")")) << lines[0];
}

TEST_P(DeviceServiceOverUSBScenarioTest, RollsBackWhenThePhoneDropsAnApp) {
  const Snapshot s = read();
  const Layout draft = swappedDraft(s);
  const std::string dropped = *draft.pages.at(0).at(0).bundleID();
  phone->update([&](sim::Scenario& sc) {
    sc.faults.dropAppOnWrite = dropped;
    sc.faults.writesAffected = 1;  // the rollback lands whole
  });
  const ApplyResult result = service->apply(draft, s, [](ApplyStep) {});
  EXPECT_EQ(phone->iconStateWrites(), 2) << "the write and the rollback";
  ASSERT_TRUE(std::holds_alternative<apply_result::FailedAndRestored>(result)) << describe(result);
  // The rollback wrote back the arrangement from before the write, and the phone shows it again.
  const auto writes = phone->writtenIconStates();
  const auto before = IconStateCodec::outline(IconStateCodec::decode(s.rawIconState, s.installed));
  EXPECT_EQ(IconStateCodec::outline(IconStateCodec::decode(writes.back(), s.installed)), before);
  EXPECT_EQ(IconStateCodec::outline(IconStateCodec::decode(phone->iconState(), s.installed)), before);
  const auto lines = logLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(contains(lines[0], R"("result":"failedAndRestored")")) << lines[0];
}

// Some phones ignore a write whose dates carry fractions of a second, which iOS 18 itself writes into the state
// read from it: verification sees the phone unchanged.
TEST_F(DeviceServiceOverUSBTest, AWriteIgnoredForItsFractionalDatesIsNotApplied) {
  start(scenarioNamed("ignores-fractional-dates"));
  const Snapshot s = read();
  const Layout draft = swappedDraft(s);
  const Bytes before = phone->iconState();
  const ApplyResult result = service->apply(draft, s, [](ApplyStep) {});
  ASSERT_TRUE(std::holds_alternative<apply_result::FailedNeedsAttention>(result)) << describe(result);
  EXPECT_EQ(std::get<apply_result::FailedNeedsAttention>(result).reason, "notApplied");
  EXPECT_EQ(phone->iconStateWrites(), 1) << "no rollback";
  EXPECT_EQ(phone->iconState(), before);
  const auto lines = logLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(contains(lines[0], R"("result":"notApplied")")) << lines[0];
  EXPECT_TRUE(contains(lines[0], R"("replied":"yes")")) << lines[0];
}

// An error in place of the icon state is no Home Screen: nothing is backed up or written over it.
TEST_F(DeviceServiceOverUSBTest, AnErrorInPlaceOfTheStateIsNeverWrittenOver) {
  start(scenarioNamed("error-instead-of-state"));
  const Snapshot s = read();
  try {
    IconStateCodec::decode(s.rawIconState, s.installed);
    ADD_FAILURE() << "an error answer decoded";
  } catch (const LayoutError& e) {
    EXPECT_EQ(e, LayoutError::malformed("icon state has neither buttonBar nor iconLists (Error: InternalError)"));
  }
  EXPECT_THROW(service->apply(Layout{}, s, [](ApplyStep) {}), LayoutError);
  EXPECT_EQ(phone->iconStateWrites(), 0);
  EXPECT_TRUE(service->backups(udid).empty());
}
