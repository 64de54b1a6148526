// Restoring a backup over the whole road to a phone (the real device service, USB transport and libimobiledevice,
// and the simulated phone, whose iOS version is untested): after a relaunch the new device service allows nothing
// by itself, yet a restore puts back a layout the phone had and goes ahead; an apply still waits for the review's
// confirmation. A damaged backup is refused before the phone is written, and an apply log that cannot be written
// is named once while the applies succeed.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include <QSignalSpy>

#include "Gridloom/flows/apply_result.h"
#include "Gridloom/flows/apply_sheet.h"
#include "Gridloom/flows/tests/usb_phone_fixture.h"
#include "device/device_model.h"
#include "layout/icon_state_codec.h"
#include "layout/plist.h"

using namespace gridloom;
using namespace gridloom::flowstest;

namespace {

class RestoreOverUSB : public UsbPhoneTest {
 protected:
  void SetUp() override {
    startPhone(sim::defaultScenario());
    sysfs->addDevice("1-1");
  }

  // Connects and reads the phone with a fresh model, as after a launch.
  AppModel& launch() {
    model_.reset();
    AppModel& m = model();
    m.connect();
    EXPECT_TRUE(pollUntil(PairingState::paired()));
    QCoro::waitFor(m.openDevice());
    EXPECT_EQ(m.mode(), AppMode::editor);
    return m;
  }

  static void swapFirstApps(AppModel& m) {
    std::vector<ItemID> found;
    for (const Page& page : m.draft()->pages)
      for (const HomeItem& item : page)
        if (item.isApp() && found.size() < 2) found.push_back(item.id);
    ASSERT_EQ(found.size(), 2u);
    ASSERT_TRUE(m.applyEdits({edit::Swap{found[0], found[1]}}));
  }
};

}  // namespace

TEST_F(RestoreOverUSB, ARestoreAfterARelaunchGoesAheadOnAnUntestedPhone) {
  AppModel& first = launch();
  ASSERT_EQ(SupportMatrix::level(*first.selectedDevice()), DeviceInfo::SupportLevel::untested);
  const auto before = IconStateCodec::outline(*first.baselineLayout());
  swapFirstApps(first);
  first.setUntestedConfirmed(true);
  QCoro::waitFor(first.apply());
  ASSERT_TRUE(std::holds_alternative<apply_phase::Finished>(first.applyPhase()));
  ASSERT_EQ(phone->iconStateWrites(), 1);
  ASSERT_NE(IconStateCodec::outline(*first.baselineLayout()), before);

  // Relaunched: a new model and a new device service, nothing confirmed.
  AppModel& m = launch();
  ASSERT_FALSE(m.backups().empty());
  EXPECT_FALSE(m.untestedConfirmed());
  QCoro::waitFor(m.restore(m.backups().front()));
  ASSERT_TRUE(std::holds_alternative<apply_phase::Finished>(m.applyPhase()))
      << std::get<apply_phase::Failed>(m.applyPhase()).message;
  EXPECT_TRUE(std::holds_alternative<apply_result::Applied>(std::get<apply_phase::Finished>(m.applyPhase()).result));
  EXPECT_EQ(phone->iconStateWrites(), 2);
  EXPECT_EQ(IconStateCodec::outline(*m.baselineLayout()), before);

  // An apply is still gated by the review's confirmation.
  m.closeReview();
  swapFirstApps(m);
  QCoro::waitFor(m.apply());
  EXPECT_EQ(m.applyPhase(), ApplyPhase(apply_phase::Idle{}));
  EXPECT_EQ(phone->iconStateWrites(), 2);
}

// A backup whose icon state was replaced by a sound property list of [[]], its meta.json still counting the phone's
// items: Restore refuses it before anything reaches the phone, and the sheet says why in words; the phone keeps its
// Home Screen and no "restored" is said.
TEST_F(RestoreOverUSB, ADamagedBackupIsRefusedBeforeAnythingIsWritten) {
  AppModel& m = launch();
  const auto before = IconStateCodec::outline(*m.baselineLayout());
  const std::int64_t items = std::int64_t(m.baselineLayout()->homeScreenItems().size());
  swapFirstApps(m);
  m.setUntestedConfirmed(true);
  QCoro::waitFor(m.apply());
  ASSERT_TRUE(std::holds_alternative<apply_phase::Finished>(m.applyPhase()));
  ASSERT_EQ(m.backups().size(), 1u);
  const BackupInfo backup = m.backups().front();
  const auto onPhone = IconStateCodec::outline(*m.baselineLayout());
  const Bytes empty = Plist::data(PlistValue(PlistArray{PlistValue(PlistArray{})}));
  const auto file = BackupStore(folder.path() / "data").backupsFolder(backup.udid) / backup.id / "iconstate.bplist";
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(empty.data()), std::streamsize(empty.size()));
  m.closeReview();

  ApplySheet sheet(m);
  sheet.setReduceMotion(true);
  sheet.resize(1280, 820);
  sheet.show();
  QCoro::waitFor(m.restore(backup));
  ASSERT_TRUE(std::holds_alternative<apply_phase::Failed>(m.applyPhase()));
  const std::string message = std::get<apply_phase::Failed>(m.applyPhase()).message;
  EXPECT_EQ(message, "This backup is damaged, so nothing was written to your iPhone. Its Home Screen holds 0 items "
                     "where it was saved with " + std::to_string(items) + " items.");
  ASSERT_TRUE(flowstest::pumpUntil([&] { return qobject_cast<FailedScene*>(sheet.scene()) != nullptr; }));
  EXPECT_EQ(qobject_cast<FailedScene*>(sheet.scene())->message().toStdString(), message);
  sheet.settle();
  saveArtifact(render(sheet), QStringLiteral("restore-usb-damaged-backup"));
  EXPECT_EQ(phone->iconStateWrites(), 1) << "only the apply wrote";
  QCoro::waitFor(m.readLayout());
  EXPECT_EQ(IconStateCodec::outline(*m.baselineLayout()), onPhone);
  EXPECT_NE(onPhone, before);
}

// An apply log that cannot be written keeps no apply from succeeding, and is named once, however many applies
// lose their line.
TEST_F(RestoreOverUSB, AnUnwritableApplyLogIsNamedOnceAndTheApplyStillSucceeds) {
  const auto log = folder.path() / "data" / "apply-log.jsonl";
  std::filesystem::create_directories(log.parent_path());
  ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0);  // nobody ever reads it
  AppModel& m = launch();
  QSignalSpy notices(&m, &AppModel::fileNotice);
  for (int i = 0; i < 2; ++i) {
    swapFirstApps(m);
    m.setUntestedConfirmed(true);
    QCoro::waitFor(m.apply());
    ASSERT_TRUE(std::holds_alternative<apply_phase::Finished>(m.applyPhase()));
    EXPECT_TRUE(std::holds_alternative<apply_result::Applied>(std::get<apply_phase::Finished>(m.applyPhase()).result));
    m.closeReview();
  }
  EXPECT_EQ(phone->iconStateWrites(), 2);
  ASSERT_EQ(notices.count(), 1);
  EXPECT_EQ(notices.front().at(0).toString().toStdString(),
            "Gridloom couldn’t write to its apply log " + log.string() +
                " (it isn’t an ordinary file), so attempts aren’t recorded there. Your iPhone isn’t affected.");
  EXPECT_TRUE(std::filesystem::is_fifo(log));
}
