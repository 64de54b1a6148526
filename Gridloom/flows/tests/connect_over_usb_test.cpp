// The connect screen driven by the real device service over the real USB transport and libimobiledevice, against the
// simulated phone: plugged in, trust pending, then paired and read into the editor; and the "usbmuxd" error when a
// phone is on the bus but the multiplexer is gone.
#include <gtest/gtest.h>

#include "Gridloom/flows/connect_view.h"
#include "Gridloom/flows/root_view.h"
#include "Gridloom/flows/tests/usb_phone_fixture.h"
#include "Gridloom/style/chrome_buttons.h"

using namespace gridloom;
using namespace gridloom::flowstest;

namespace {

// Runs the connect screen against the simulated phone over the real USB path, with each test
// driving the phone through the fixture's `phone` and `sysfs` members and waiting on the model's
// pairing state with `pollUntil`. The fixture starts the phone unplugged, so the first poll always
// reads notConnected and each test plugs the phone in itself. One test moves from trust pending to
// paired, then reads into the editor through the read button. The other leaves a device on the bus
// but stops the phone and expects the error coded "usbmuxd". Renders at the key steps are kept
// with `saveArtifact`.
class ConnectOverUSB : public UsbPhoneTest {
 protected:
  void SetUp() override {
    // `connected` is cleared before `startPhone`, so the phone is off the bus from the first poll.
    sim::Scenario scenario = sim::defaultScenario();
    scenario.connected = false;
    startPhone(scenario);
  }
};

}  // namespace

TEST_F(ConnectOverUSB, PluggedTrustPendingThenPairedAndRead) {
  AppModel& m = model();
  // The second argument is a factory that hands back an empty QWidget parented to the widget it is
  // given.
  RootView root(m, [](QWidget* parent) { return new QWidget(parent); });
  root.resize(1100, 760);
  m.connect();
  // `m.connect()` has to switch the root to the connect screen. If the cast finds another widget,
  // the assert stops the test before `view` is used.
  auto* view = qobject_cast<ConnectView*>(root.currentScreen());
  ASSERT_NE(view, nullptr);
  view->setColorScheme(ColorScheme::light);
  // A clock fixed at 2.0 s keeps the view's timed drawing the same in every run of the saved
  // renders.
  view->setClock([] { return 2.0; });
  ASSERT_TRUE(pollUntil(PairingState::notConnected()));
  EXPECT_EQ(view->presentation().action, ConnectAction::waiting);

  // Trust pending is set before the device shows up in sysfs and the phone connects, so no poll
  // can find the phone paired before trust.
  phone->setPairing(sim::PairingMode::trustPending);
  sysfs->addDevice("1-1");
  phone->setConnected(true);
  ASSERT_TRUE(pollUntil(PairingState::trustPending()));
  EXPECT_EQ(view->presentation().screen, ConnectPhoneScreen::trustAlert);
  EXPECT_EQ(view->presentation().chipsDone, (std::array<bool, 3>{true, true, false}));
  saveArtifact(render(*view), QStringLiteral("connect-usb-trust-pending"));

  phone->setPairing(sim::PairingMode::paired);
  ASSERT_TRUE(pollUntil(PairingState::paired()));
  ASSERT_TRUE(m.selectedDevice());
  EXPECT_EQ(view->presentation().body,
            QString::fromStdString(phone->scenario().phone.name) + QStringLiteral(" is connected and trusts this computer."));
  ASSERT_TRUE(view->readButton()->isVisibleTo(view));
  saveArtifact(render(*view), QStringLiteral("connect-usb-paired"));
  view->readButton()->click();
  // Clicking read has to carry the model into editor mode with a non-empty draft. The root then no
  // longer shows a ConnectView, so the last cast yields null.
  ASSERT_TRUE(flowstest::pumpUntil([&] { return m.mode() == AppMode::editor; }));
  ASSERT_TRUE(m.draft());
  EXPECT_FALSE(m.draft()->pages.empty());
  EXPECT_FALSE(m.readStatus());
  EXPECT_EQ(qobject_cast<ConnectView*>(root.currentScreen()), nullptr);
}

TEST_F(ConnectOverUSB, APhoneOnTheBusWithoutTheMultiplexerIsTheUsbmuxdError) {
  AppModel& m = model();
  ConnectView view(m);
  view.resize(1100, 760);
  m.connect();
  ASSERT_TRUE(pollUntil(PairingState::notConnected()));
  sysfs->addDevice("1-1");
  // The device stays listed in sysfs while the phone stops, which the service reports as error
  // "usbmuxd" and not as notConnected. Only the first chip counts as done.
  phone->stop();
  ASSERT_TRUE(pollUntil(PairingState::error("usbmuxd")));
  EXPECT_EQ(view.presentation().body,
            QStringLiteral("Unplug the cable, plug it back in and unlock the iPhone. (Code: usbmuxd)"));
  EXPECT_EQ(view.presentation().chipsDone, (std::array<bool, 3>{true, false, false}));
  m.leaveConnect();
}
