// Restoring a backup over the whole road to a phone (the real device service, USB transport and libimobiledevice,
// and the simulated phone, whose iOS version is untested): after a relaunch the new device service allows nothing
// by itself, yet a restore puts back a layout the phone had and goes ahead; an apply still waits for the review's
// confirmation.
#include <gtest/gtest.h>

#include "Gridloom/flows/tests/usb_phone_fixture.h"
#include "device/device_model.h"
#include "layout/icon_state_codec.h"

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
