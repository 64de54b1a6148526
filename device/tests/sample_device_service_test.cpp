/*
 * Tests the in-memory sample phone: reading snapshots, applying layouts through the ordered apply
 * steps, backups, restores, validation against the device profile, cancellation and the shipped
 * sample file. The fixture builds a six-item sample, makes the service with a one-second pause on
 * a shared fake clock, and records every ApplyStep the service reports. Its apply helper turns
 * each outcome into a string, "applied" or the DeviceError's text, so tests compare refusals by
 * their message. The backup of the last successful apply is kept in backup_ for later checks.
 */
#include "device/sample_device_service.h"

#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "device/device_error.h"
#include "device/fingerprint.h"
#include "device/testing/fake_clock.h"
#include "device/testing/fake_transport.h"
#include "layout/icon_state_codec.h"

namespace gridloom {
namespace {

using namespace std::chrono_literals;
using testing::appEntry;

// The full order a successful apply or restore reports; a refusal's last recorded step shows where
// it stopped.
const std::vector<ApplyStep> kSampleExecutionOrder = {ApplyStep::preflight, ApplyStep::freshRead, ApplyStep::driftCheck,
                                                ApplyStep::encode,    ApplyStep::validate,  ApplyStep::backup,
                                                ApplyStep::write,     ApplyStep::settle,    ApplyStep::verify};

class SampleDeviceServiceTest : public ::testing::Test {
 public:
  // Apps a to f are installed; the dock holds a and b, page one holds c, d and widget w.1, and
  // page two holds e. Each call builds a fresh value.
  SampleData sample() const {
    SampleData s;
    for (const char* id : {"a", "b", "c", "d", "e", "f"}) s.installed.push_back(testing::userApp(id));
    s.layout = IconStateCodec::decode(
        testing::iconStateBytes({appEntry("a"), appEntry("b")},
                                {{appEntry("c"), appEntry("d"), testing::widgetEntry("w.1")}, {appEntry("e")}}),
        s.installed);
    s.deviceName = "Sample iPhone";
    return s;
  }
  // clock_ is read when make is called, so a test that replaces clock_ must do it before calling
  // make.
  std::unique_ptr<SampleDeviceService> make(DeviceProfile profile = SampleDeviceService::defaultProfile()) {
    return std::make_unique<SampleDeviceService>(sample(), profile, 1s, clock_);
  }
  // The layout as an edit would leave it: the sample's items rearranged.
  Layout arranged(const std::vector<std::string>& dock, const std::vector<std::vector<std::string>>& pages) const {
    const Layout base = sample().layout;
    // Every ID passed in must name an item of the sample, because the lookup is dereferenced
    // unchecked.
    const auto item = [&](const std::string& id) { return *base.item(ItemID(id)); };
    Layout out;
    for (const auto& id : dock) out.dock.push_back(item(id));
    for (const auto& page : pages) {
      out.pages.emplace_back();
      for (const auto& id : page) out.pages.back().push_back(item(id));
    }
    return out;
  }
  // Clears steps_ first, so steps_ holds only this call's steps. A result other than Applied makes
  // std::get throw std::bad_variant_access, which is not caught here and fails the test.
  std::string apply(SampleDeviceService& service, const Layout& target, const Snapshot& base) {
    steps_.clear();
    try {
      const auto result = service.apply(target, base, [&](ApplyStep s) { steps_.push_back(s); });
      backup_ = std::get<apply_result::Applied>(result).backup;
      return "applied";
    } catch (const DeviceError& e) {
      // For example "phoneChanged", or text that begins "invalidLayout(".
      return e.what();
    }
  }

  // Shared with the service, so tests can read its recorded sleeps or hook each sleep.
  std::shared_ptr<testing::FakeClock> clock_ = std::make_shared<testing::FakeClock>();
  std::vector<ApplyStep> steps_;
  BackupInfo backup_;
};

TEST_F(SampleDeviceServiceTest, ReadsTheSamplePhone) {
  auto service = make();
  EXPECT_EQ(service->devices(), (std::vector<DeviceInfo>{{"SAMPLE-0000", "Sample iPhone", "iPhone17,1", "27.2", "iPhone"}}));
  EXPECT_EQ(service->pairingState("anything"), PairingState::paired());
  EXPECT_TRUE(service->iconPNG("a", "SAMPLE-0000").empty());

  std::vector<std::string> keys;
  // The UDID argument is ignored, and the progress keys arrive in this order.
  const Snapshot first = service->readSnapshot("ignored", [&](std::string_view k) { keys.emplace_back(k); });
  EXPECT_EQ(keys, (std::vector<std::string>{"read.layout", "read.apps"}));
  // Each of the two read stages pauses for one second on the fake clock, so no real time passes.
  EXPECT_EQ(clock_->sleeps(), (std::vector<Clock::Duration>{1s, 1s}));
  // With the default profile, the snapshot carries a default-constructed DeviceProfile.
  EXPECT_EQ(first.profile, DeviceProfile{});
  EXPECT_EQ(first.installed, sample().installed);
  // The list form of the icon state decodes to the sample's arrangement.
  EXPECT_EQ(IconStateCodec::outline(IconStateCodec::decode(first.rawIconState, first.installed)),
            IconStateCodec::outline(sample().layout));
  // A second read with an empty UDID and no callback gives the same fingerprint, so the
  // fingerprint follows the phone's state.
  EXPECT_EQ(service->readSnapshot("", nullptr).fingerprint, first.fingerprint);
}

TEST_F(SampleDeviceServiceTest, AppliesWithBackupsAndRefusesAStaleBaseline) {
  auto service = make();
  const Snapshot base = service->readSnapshot("", nullptr);
  // Swaps the dock, moves e to the front and merges both pages into one.
  const Layout target = arranged({"b", "a"}, {{"e", "c", "d", "w.1"}});
  EXPECT_EQ(apply(*service, target, base), "applied");
  EXPECT_EQ(steps_, kSampleExecutionOrder);
  EXPECT_TRUE(backup_.isOriginal);
  // Six items: the apps a to e plus widget w.1.
  EXPECT_EQ(backup_.itemCount, 6);
  EXPECT_EQ(backup_.udid, "SAMPLE-0000");
  EXPECT_EQ(service->phone(), target);

  // The phone changed after base was read, so the drift check refuses the stale baseline and
  // nothing after driftCheck runs.
  EXPECT_EQ(apply(*service, arranged({"a"}, {{"b", "c", "d", "e", "w.1"}}), base), "phoneChanged");
  EXPECT_EQ(steps_.back(), ApplyStep::driftCheck);
  const BackupInfo first = backup_;
  EXPECT_EQ(apply(*service, arranged({"a"}, {{"b", "c", "d", "e", "w.1"}}), service->readSnapshot("", nullptr)),
            "applied");
  EXPECT_FALSE(backup_.isOriginal);
  // Backups are listed newest first.
  EXPECT_EQ(service->backups(""), (std::vector<BackupInfo>{backup_, first}));
}

TEST_F(SampleDeviceServiceTest, AdvisoryProblemsApplyAndEmptyPagesAreNotKept) {
  auto service = make();
  const Snapshot base = service->readSnapshot("", nullptr);
  // The widget is gone and the second page is empty.
  EXPECT_EQ(apply(*service, arranged({"a", "b"}, {{"c", "d", "e"}, {}}), base), "applied");
  EXPECT_EQ(service->phone().pages.size(), 1u);
}

TEST_F(SampleDeviceServiceTest, BlockingProblemsAreRefusedBeforeAnyBackup) {
  auto service = make();
  const Snapshot base = service->readSnapshot("", nullptr);
  // Item a appears in both the dock and a page. The dock holds five items, more than the phone
  // profile accepts. The folder has an empty name.
  Layout duplicate = arranged({"a", "b"}, {{"c", "d", "w.1", "e", "a"}});
  Layout crowdedDock = arranged({"a", "b", "c", "d", "e"}, {{"w.1"}});
  Layout unnamed = arranged({"a", "b"}, {{"w.1"}});
  unnamed.pages[0].push_back(IconStateCodec::folderItem("", {*sample().layout.item(ItemID("c")),
                                                             *sample().layout.item(ItemID("d")),
                                                             *sample().layout.item(ItemID("e"))}));
  for (const Layout* target : {&duplicate, &crowdedDock, &unnamed}) {
    // The second apply call runs only to print the failure text. Each refusal stops at validate,
    // which comes after encode and before backup.
    EXPECT_TRUE(apply(*service, *target, base).starts_with("invalidLayout(")) << apply(*service, *target, base);
    EXPECT_EQ(steps_.back(), ApplyStep::validate);
  }
  // A refused layout leaves no backup and does not change the phone.
  EXPECT_TRUE(service->backups("").empty());
  EXPECT_EQ(service->phone(), sample().layout);
}

TEST_F(SampleDeviceServiceTest, ValidatesAgainstTheProfileOfTheModelInUse) {
  const Layout fiveInDock = arranged({"a", "b", "c", "d", "e"}, {{"w.1"}});
  auto phone = make();
  EXPECT_TRUE(apply(*phone, fiveInDock, phone->readSnapshot("", nullptr)).starts_with("invalidLayout("));
  // The tablet profile accepts the five-item dock, and the snapshot reports that profile.
  auto tablet = make(DeviceProfile::tablet());
  const Snapshot base = tablet->readSnapshot("", nullptr);
  EXPECT_EQ(base.profile, DeviceProfile::tablet());
  EXPECT_EQ(apply(*tablet, fiveInDock, base), "applied");
}

TEST_F(SampleDeviceServiceTest, RestoreWritesTheStoredLayoutBack) {
  clock_ = std::make_shared<testing::FakeClock>(0ns);  // every backup in the same millisecond
  auto service = make();
  ASSERT_EQ(apply(*service, arranged({"b", "a"}, {{"e", "c", "d", "w.1"}}), service->readSnapshot("", nullptr)), "applied");
  const BackupInfo first = backup_;
  const Layout afterFirst = service->phone();
  ASSERT_EQ(apply(*service, arranged({"a"}, {{"b", "c", "d", "e", "w.1"}}), service->readSnapshot("", nullptr)),
            "applied");
  // Backup IDs stay distinct even when both backups share one timestamp.
  EXPECT_NE(backup_.id, first.id);

  steps_.clear();
  // Restoring the second backup writes back the layout from before the second apply. It runs the
  // same steps as an apply and also stores a backup of its own.
  const ApplyResult restored = service->restore(backup_, [&](ApplyStep s) { steps_.push_back(s); });
  EXPECT_EQ(steps_, kSampleExecutionOrder);
  EXPECT_EQ(service->phone(), afterFirst);
  const auto backups = service->backups("");
  ASSERT_EQ(backups.size(), 3u);
  // The restore's own backup is the newest.
  EXPECT_EQ(backups[0], std::get<apply_result::Applied>(restored).backup);
  std::set<std::string> ids;
  for (const auto& b : backups) ids.insert(b.id);
  EXPECT_EQ(ids.size(), 3u);

}

// The sample phone refuses what the real one refuses, before anything is written: a backup it does not hold, one of
// another phone, one that says it holds another number of items than it does.
TEST_F(SampleDeviceServiceTest, ADamagedBackupIsRefusedBeforeAnythingIsWritten) {
  using P = BackupDamage::Problem;
  auto service = make();
  ASSERT_EQ(apply(*service, arranged({"b", "a"}, {{"e", "c", "d", "w.1"}}), service->readSnapshot("", nullptr)), "applied");
  const Layout phone = service->phone();
  const BackupInfo held = backup_;
  ASSERT_EQ(held.itemCount, 6);
  struct Row {
    const char* name;
    std::function<void(BackupInfo&)> change;
    BackupDamage damage;
  };
  // Each row alters one field of the held backup. An unknown ID gives gone, another UDID gives
  // otherDevice, and a claimed count of 19 against the 6 actually held gives itemCountDiffers
  // carrying both numbers.
  const std::vector<Row> rows{
      {"not held", [](BackupInfo& b) { b.id = "elsewhere"; }, BackupDamage{P::gone}},
      {"another phone", [](BackupInfo& b) { b.udid = "00008140-001A"; }, BackupDamage{P::otherDevice}},
      {"another count", [](BackupInfo& b) { b.itemCount = 19; }, BackupDamage{P::itemCountDiffers, {}, 19, 6}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    BackupInfo backup = held;
    row.change(backup);
    steps_.clear();
    try {
      service->restore(backup, [&](ApplyStep s) { steps_.push_back(s); });
      ADD_FAILURE() << "restored";
    } catch (const DeviceError& e) {
      EXPECT_EQ(e, DeviceError::backupDamaged(row.damage));
    }
    // Each refusal happens before any step is reported, and the phone and the single backup are
    // left as they were.
    EXPECT_TRUE(steps_.empty());
    EXPECT_EQ(service->phone(), phone);
    EXPECT_EQ(service->backups("").size(), 1u);
  }
}

TEST_F(SampleDeviceServiceTest, StopDuringAPauseLeavesThePhoneAsItWas) {
  auto service = make();
  const Snapshot base = service->readSnapshot("", nullptr);
  std::stop_source stop;
  clock_->setOnSleep([&](Clock::Duration d) {
    if (d == 3s) stop.request_stop();  // the pause of the write
  });
  // There is no progress callback here; the cancellation arrives as OperationCancelled and the
  // phone keeps the sample layout.
  EXPECT_THROW(service->apply(arranged({"b", "a"}, {{"e", "c", "d", "w.1"}}), base, nullptr, stop.get_token()),
               OperationCancelled);
  EXPECT_EQ(service->phone(), sample().layout);
}

TEST_F(SampleDeviceServiceTest, TheShippedSampleReadsAndAppliesUnchanged) {
  // Reads the sample layout JSON shipped in the source tree, as raw bytes.
  std::ifstream in(std::string(GRIDLOOM_SOURCE_DIR) + "/Gridloom/resources/sample-layout.json", std::ios::binary);
  const std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(json.empty());
  // A zero pause, so the fake clock records zero-length sleeps.
  SampleDeviceService service(SampleData::fromJSON(json), SampleDeviceService::defaultProfile(), 0s, clock_);
  const Snapshot base = service.readSnapshot("", nullptr);
  const Layout shown = IconStateCodec::decode(base.rawIconState, base.installed);
  // The raw icon state the service reports decodes to the same outline as the JSON's own layout.
  EXPECT_EQ(IconStateCodec::outline(shown), IconStateCodec::outline(SampleData::fromJSON(json).layout));
  const ApplyResult result = service.apply(shown, base, nullptr);
  // Applying the decoded layout unchanged succeeds.
  EXPECT_TRUE(std::holds_alternative<apply_result::Applied>(result));
}

}  // namespace
}  // namespace gridloom
