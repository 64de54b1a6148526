// The guided flows through a change of appearance: the welcome screen, the connect screen in its states and the
// guided tour's popover, shown while the desktop switches between light and dark, draw what the same views built
// fresh in the new appearance draw.
#include <gtest/gtest.h>

#include "Gridloom/flows/coach_marks.h"
#include "Gridloom/flows/connect_view.h"
#include "Gridloom/flows/tests/flows_fixture.h"
#include "Gridloom/flows/welcome_view.h"
#include "Gridloom/style/coach_anchors.h"
#include "Gridloom/style/tests/appearance_switch.h"

namespace gridloom {
namespace {

// The animation driver reads its time from `now`, so animations move only when run() moves that
// clock; `now` is declared first so it is set before the driver is built.
class FlowsAppearanceTest : public flowstest::FlowsTest {
 protected:
  // Moves the fake clock on by `seconds` and ticks the driver once, so any animation started by
  // the factory is captured five seconds in rather than at its first frame.
  void run(double seconds) {
    now += seconds;
    driver.tick();
  }
  double now = 0;
  AnimationDriver driver{[this] { return now; }, nullptr};
};

TEST_F(FlowsAppearanceTest, TheWelcomeScreenFollowsAChangeOfAppearance) {
  // A factory is handed over rather than a widget, so the check can build the view itself; the
  // label names the case.
  testing::expectFollowsAppearance(
      [&]() -> std::unique_ptr<QWidget> {
        auto view = std::make_unique<WelcomeView>(model());
        view->resize(1100, 760);
        view->show();
        return view;
      },
      QStringLiteral("welcome"));
}

TEST_F(FlowsAppearanceTest, TheConnectScreenFollowsAChangeOfAppearance) {
  const DeviceInfo phone{"PHONE-1", "Ada's iPhone", "iPhone17,1", "27.2", "iPhone"};
  // Not connected leaves the fake with no devices; the trust-pending case lists one phone and
  // reports that pairing state for its udid.
  for (const PairingState& state : {PairingState::notConnected(), PairingState::trustPending()}) {
    // Drops the previous pass's model so model() builds a fresh one on the same fake service.
    model_.reset();
    if (state != PairingState::notConnected()) {
      fake->setDevices({phone});
      fake->setPairing(phone.udid, state);
    }
    AppModel& m = model();
    m.connect();
    // The view is built only once the model reports the wanted state, so each capture shows that
    // state and not a transition.
    ASSERT_TRUE(flowstest::pumpUntil([&] { return m.pairing() == state; }));
    testing::expectFollowsAppearance(
        [&]() -> std::unique_ptr<QWidget> {
          auto view = std::make_unique<ConnectView>(m, nullptr, driver);
          view->setReduceMotion(false);
          // A fixed clock makes any time-driven drawing the same in every build of the view.
          view->setClock([] { return 1.25; });
          view->resize(1100, 760);
          view->show();
          run(5);
          return view;
        },
        state == PairingState::notConnected() ? QStringLiteral("connect") : QStringLiteral("connect-trust"));
  }
}

TEST_F(FlowsAppearanceTest, TheTourFollowsAChangeOfAppearance) {
  // The tour needs the editor, so the sample is opened first (no delay) and the mode is checked
  // before any view is built.
  QCoro::waitFor(model().openSample(std::chrono::milliseconds{0}));
  ASSERT_EQ(model().mode(), AppMode::editor);
  testing::expectFollowsAppearance(
      [&]() -> std::unique_ptr<QWidget> {
        // Each build first ends any running tour, then clears the seen flag after installing and
        // before starting, so the tour begins again at step 0.
        model().finishCoachMarks();
        auto host = std::make_unique<QWidget>();
        host->resize(1100, 700);
        // Parented to the host, which owns it; registered as the drag anchor on its trailing edge,
        // it gives the popover a target.
        auto* phone = new QWidget(host.get());
        phone->setGeometry(100, 80, 200, 420);
        registerCoachMark(phone, coach::drag, CoachEdge::trailing);
        installCoachMarks(model(), *host, &driver);
        host->show();
        settings->remove(QStringLiteral("coachMarksSeen"));
        model().startCoachMarks();
        EXPECT_EQ(model().coachStep(), 0);
        run(5);
        return host;
      },
      QStringLiteral("coach-mark"));
}

}  // namespace
}  // namespace gridloom
