// The connect screen: its presentation table, its drawings' numbers, renders of every pairing state, the read row
// and decision 26 (the poll restarts after a failed read only while this screen shows).
#include <gtest/gtest.h>

#include <QPainter>

#include "Gridloom/flows/connect_drawings.h"
#include "Gridloom/flows/connect_view.h"
#include "Gridloom/flows/tests/flows_fixture.h"
#include "Gridloom/model/text_catalogue.h"
#include "Gridloom/style/chrome_buttons.h"
#include "device/device_error.h"
#include "layout/icon_state_codec.h"

using namespace gridloom;
using namespace gridloom::flowstest;

namespace {

// Tests the connect screen from three sides. Pure functions map pairing inputs to a presentation
// and compute drawing geometry. ConnectView instances sit on a model whose pairing the `fake`
// device service sets and the poll reads back, with `showing` and `view` as helpers. Animations
// are pinned by a fixed view clock and an AnimationDriver whose time the test sets, and scheduler
// advances wake the poll. Renders go to `saveArtifact`. The read tests hold the fake read at a
// gate so the button, status, error and poll restart can be checked while the read is in flight
// and after it fails.
DeviceInfo phoneInfo(std::string name = "Ada’s iPhone") { return {"PHONE-1", std::move(name), "iPhone17,1", "27.2", "iPhone"}; }

// The PairingState is streamed into text so SCOPED_TRACE can label which table row failed.
std::string describe(const PairingState& s) {
  std::ostringstream out;
  out << s;
  return out.str();
}

}  // namespace

TEST(ConnectPresentation, EveryPairingStateWithAndWithoutAServiceOrName) {
  using S = ConnectPhoneScreen;
  using A = ConnectAction;
  struct Row {
    PairingState state;
    const char* title;
    std::string symbol;
    AdaptiveColor tint;
    std::array<bool, 3> chips;
    S screen;
    A liveAction;  // with a service, not the sample
  };
  // One row per PairingState. Each row is checked under all four service/sample combinations.
  const Row rows[] = {
      {PairingState::notConnected(), "Connect your iPhone", "cable.connector", Theme::accent, {false, false, false}, S::dimmed, A::waiting},
      {PairingState::locked(), "Unlock your iPhone", "lock.fill", Theme::warning, {true, false, false}, S::lockScreen, A::waiting},
      {PairingState::trustPending(), "Tap Trust on your iPhone", "hand.tap.fill", Theme::accent, {true, true, false}, S::trustAlert, A::waiting},
      {PairingState::userDenied(), "This computer isn’t trusted", "lock.slash.fill", Theme::danger, {true, true, false}, S::lockScreen, A::waiting},
      {PairingState::paired(), "Ready to read", "checkmark.circle.fill", Theme::success, {true, true, true}, S::checkMark, A::readRow},
      {PairingState::chargeOnlyCable(), "This cable only charges", "bolt.slash.fill", Theme::warning, {false, false, false}, S::dimmed, A::waiting},
      {PairingState::error("usbmuxd"), "The iPhone didn’t answer", "exclamationmark.triangle.fill", Theme::danger, {true, false, false}, S::dimmed, A::waiting},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(describe(row.state));
    for (bool service : {true, false})
      for (bool sample : {false, true}) {
        ConnectInputs in;
        in.pairing = row.state;
        in.hasService = service;
        in.isSample = sample;
        const ConnectPresentation p = connectPresentation(in);
        EXPECT_EQ(p.title, QString::fromUtf8(row.title));
        EXPECT_EQ(p.symbol, row.symbol);
        EXPECT_EQ(p.tint, row.tint);
        EXPECT_EQ(p.chipsDone, row.chips);
        EXPECT_EQ(p.screen, row.screen);
        const bool live = service && !sample;
        // The paired row shows the read row whatever the inputs. Other rows wait only when live
        // and show no action otherwise. For notConnected with a service and the sample, `live` is
        // false, so the action is none and `noService` holds.
        const A expected = row.liveAction == A::readRow ? A::readRow : (live ? A::waiting : A::none);
        EXPECT_EQ(p.action, expected) << service << sample;
        EXPECT_EQ(p.noService, row.state == PairingState::notConnected() && !live);
        EXPECT_FALSE(p.error);
      }
  }
  // The error body is checked on default inputs, with no service or name, so the code text does
  // not depend on them.
  ConnectInputs error;
  error.pairing = PairingState::error("usbmuxd");
  EXPECT_EQ(connectPresentation(error).body,
            QStringLiteral("Unplug the cable, plug it back in and unlock the iPhone. (Code: usbmuxd)"));
}

TEST(ConnectPresentation, PairedNamesThePhoneAndTheReadRowFollowsTheReadStatus) {
  ConnectInputs in;
  in.pairing = PairingState::paired();
  in.hasService = true;
  // With no deviceName, "Your iPhone" fills in the name.
  EXPECT_EQ(connectPresentation(in).body, QStringLiteral("Your iPhone is connected and trusts this computer."));
  in.deviceName = "Ada’s <b>iPhone</b>";
  // The name goes into the body exactly as given, markup included.
  EXPECT_EQ(connectPresentation(in).body, QStringLiteral("Ada’s <b>iPhone</b> is connected and trusts this computer."));
  EXPECT_TRUE(connectPresentation(in).readEnabled);
  // Any read status turns the read button off and becomes the status text.
  in.readStatus = "Reading the app list";
  const ConnectPresentation reading = connectPresentation(in);
  EXPECT_FALSE(reading.readEnabled);
  EXPECT_EQ(reading.status, QStringLiteral("Reading the app list"));
  // A read error shows in every state, also while not paired.
  in.pairing = PairingState::locked();
  in.readError = "The iPhone stopped answering.";
  const ConnectPresentation locked = connectPresentation(in);
  EXPECT_EQ(locked.error, QStringLiteral("The iPhone stopped answering."));
  // `readStatus` is still set from above, yet a locked state with a read error shows no status.
  EXPECT_FALSE(locked.status);
}

TEST(ConnectDrawings, CableCurveLaptopAndStepPillNumbers) {
  // The control points sit at 35% and 65% of the 170 width (59.5, 110.5). The ends sit at two
  // thirds of the 84 height (56).
  const QPainterPath cable = cablePath(QRectF(0, 0, 170, 84));
  ASSERT_EQ(cable.elementCount(), 4);
  EXPECT_EQ(QPointF(cable.elementAt(0)), QPointF(0, 56));
  EXPECT_EQ(QPointF(cable.elementAt(1)), QPointF(59.5, 84));
  EXPECT_EQ(QPointF(cable.elementAt(2)), QPointF(110.5, -6));
  EXPECT_EQ(QPointF(cable.elementAt(3)), QPointF(170, 56));
  // `low` keeps the largest y (lowest on screen) and `high` the smallest. Even with a control
  // point at y -6, the sampled curve stays within 33.7 to 61.6.
  double low = 0, high = 1e9;
  for (int i = 0; i <= 1000; ++i) {
    const QPointF at = cable.pointAtPercent(i / 1000.0);
    low = std::max(low, at.y());
    high = std::min(high, at.y());
  }
  EXPECT_NEAR(low, 61.6, 0.1);
  EXPECT_NEAR(high, 33.7, 0.1);

  // The dash phase: 30 per second, back from -120 to 0 every 4 s (three whole periods of 40: no visible jump).
  EXPECT_DOUBLE_EQ(cableDashPhase(0), 0);
  EXPECT_DOUBLE_EQ(cableDashPhase(1), -30);
  // 3.999 s at 30 per second gives -119.97, just before the wrap to 0 at 4 s.
  EXPECT_NEAR(cableDashPhase(3.999), -119.97, 1e-6);
  EXPECT_DOUBLE_EQ(cableDashPhase(4), 0);
  EXPECT_DOUBLE_EQ(cableDashPhase(-1), 30);  // the remainder keeps t's sign
  // The glow grows from opacity 0.35 and radius 6 at 0 to 0.9 and 14 at 1.
  EXPECT_DOUBLE_EQ(cableGlowOpacity(1), 0.9);
  EXPECT_DOUBLE_EQ(cableGlowRadius(1), 14);
  EXPECT_DOUBLE_EQ(cableGlowOpacity(0), 0.35);
  EXPECT_DOUBLE_EQ(cableGlowRadius(0), 6);

  const MacBookMetrics connect = macBookMetrics({224, 142});
  // These numbers follow from a 224×142 frame. The lid is 0.88×224 = 197.12 wide and 0.9×142 =
  // 127.8 tall, the base is 0.085×142 = 12.07, and the inset is 0.022×224 = 4.928. The window and
  // notch take 0.19 and 0.11 of the lid width and 0.56 and 0.055 of its height.
  EXPECT_NEAR(connect.lid.width(), 197.12, 1e-9);
  EXPECT_NEAR(connect.lid.height(), 127.8, 1e-9);
  EXPECT_NEAR(connect.base.height(), 12.07, 1e-9);
  EXPECT_NEAR(connect.displayInset, 4.928, 1e-9);
  EXPECT_NEAR(connect.window.width(), 37.4528, 1e-9);
  EXPECT_NEAR(connect.window.height(), 71.568, 1e-9);
  EXPECT_NEAR(connect.cameraNotch.width(), 21.6832, 1e-9);
  EXPECT_NEAR(connect.cameraNotch.height(), 7.029, 1e-9);
  const MacBookMetrics apply = macBookMetrics({248, 156});
  EXPECT_NEAR(apply.lid.width(), 218.24, 1e-9);
  EXPECT_NEAR(apply.base.height(), 13.26, 1e-9);
  // With the same factors a 40×30 frame would give an inset of 0.88, a notch of about 1.5 and a
  // base of 2.55. These are raised to 4, 5 and 8.
  const MacBookMetrics tiny = macBookMetrics({40, 30});  // the minimums hold
  EXPECT_DOUBLE_EQ(tiny.displayInset, 4);
  EXPECT_DOUBLE_EQ(tiny.cameraNotch.height(), 5);
  EXPECT_DOUBLE_EQ(tiny.base.height(), 8);

  EXPECT_EQ(stepChipSymbol(2, false), "2.circle.fill");
  EXPECT_EQ(stepChipSymbol(2, true), "checkmark.circle.fill");
  // A long text wraps to two lines at most; a short one keeps the pill to one line.
  const QSizeF shortPill = stepChipSize(QStringLiteral("Short."));
  // Four hundred characters, broken into "www " words, wrap at the 300 width. The bound allows two
  // callout line spacings, 20 of padding and 1 for rounding.
  const QSizeF longPill = stepChipSize(QString(400, QLatin1Char('w')).replace(QStringLiteral("wwww"), QStringLiteral("www ")), 300);
  EXPECT_LT(shortPill.height(), longPill.height());
  EXPECT_LE(longPill.height(), 2 * QFontMetricsF(font(Theme::callout)).lineSpacing() + 20 + 1);
}

class ConnectScreen : public FlowsTest {
 protected:
  // The model on the connect screen once the poll has written `state` (the fake phone plugged in unless
  // notConnected).
  AppModel& showing(const PairingState& state, std::optional<DeviceInfo> device = phoneInfo()) {
    // The fake device is listed and given `state` only when the phone should be present. For
    // notConnected, or with no device, nothing is plugged in.
    if (state != PairingState::notConnected() && device) {
      fake->setDevices({*device});
      fake->setPairing(device->udid, state);
    }
    AppModel& m = model();
    m.connect();
    // The first wait lets connect() start or settle its poll task, and the second lets that poll
    // report `state`. Neither result is checked here.
    flowstest::pumpUntil([&] { return m.pollTask().isPending() || m.pollTask().isEmpty(); });
    flowstest::pumpUntil([&] { return m.pairing() == state; });
    return m;
  }

  // Presses "Read Home Screen" for a read that will fail, held until the gate opens.
  void startFailingRead(ConnectView& v) {
    // The read is set to fail with phoneChanged and held at the gate. Waiting for one arrival
    // makes sure the read is in flight, and blocked, when this returns.
    fake->setReadError(std::make_exception_ptr(DeviceError::phoneChanged()));
    fake->readGate.hold();
    v.readButton()->click();
    fake->readGate.waitForArrivals(1);
  }

  std::unique_ptr<ConnectView> view(AppModel& m, ColorScheme scheme = ColorScheme::light, QSize size = {1100, 760},
                                    AnimationDriver& driver = AnimationDriver::shared()) {
    // Each view gets a fixed 1.25 s clock and motion left on, so dash and glow renders repeat
    // exactly. The shared driver is used unless a test passes its own.
    auto v = std::make_unique<ConnectView>(m, nullptr, driver);
    v->setColorScheme(scheme);
    v->setReduceMotion(false);
    v->setClock([] { return 1.25; });
    v->resize(size);
    return v;
  }
};

TEST_F(ConnectScreen, RendersEveryStateAndLeavesTheRendersBehind) {
  struct Row {
    const char* name;
    PairingState state;
  };
  const Row rows[] = {{"not-connected", PairingState::notConnected()}, {"locked", PairingState::locked()},
                      {"trust-pending", PairingState::trustPending()}, {"user-denied", PairingState::userDenied()},
                      {"paired", PairingState::paired()},              {"charge-only", PairingState::chargeOnlyCable()},
                      {"error-usbmuxd", PairingState::error("usbmuxd")}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row starts from a fresh model, so the pairing of one row cannot carry into the next.
    model_.reset();
    AppModel& m = showing(row.state);
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
      auto v = view(m, scheme);
      const QImage image = render(*v);
      saveArtifact(image, QStringLiteral("connect-%1-%2")
                              .arg(QLatin1String(row.name), scheme == ColorScheme::dark ? "dark" : "light"));
      const ConnectLayout l = v->currentLayout();
      // The card's symbol circle is tinted with the state's colour.
      const QColor tint = v->presentation().tint.resolve(scheme);
      const QColor surface = Theme::surface.resolve(scheme);
      // A pixel 3 right and 15 down from the symbol's corner must be 12% of the tint laid over the
      // surface. With surface red 1.0 and tint red 0.0, that expects 0.88 ± 0.05.
      const QColor ring = image.pixelColor((l.cardSymbol.topLeft() + QPointF(3, 15)).toPoint());
      auto blend = [&](double a, double b) { return a + (b - a) * 0.12; };
      EXPECT_NEAR(ring.redF(), blend(surface.redF(), tint.redF()), 0.05);
      EXPECT_NEAR(ring.greenF(), blend(surface.greenF(), tint.greenF()), 0.05);
      EXPECT_NEAR(ring.blueF(), blend(surface.blueF(), tint.blueF()), 0.05);
      // The read button shows only when paired, and the card and chips never overlap.
      EXPECT_EQ(v->readButton()->isVisibleTo(v.get()), row.state.isPaired());
      EXPECT_LE(l.card.bottom(), l.chips.front().top());
      EXPECT_LE(l.chips.front().bottom(), l.hint.top());
      EXPECT_LE(l.hint.bottom(), l.sampleLink.top());
      // At 1100 wide the chips are expected in one row for every state.
      EXPECT_TRUE(l.chipsInRow);
    }
  }
}

TEST_F(ConnectScreen, WithoutAServiceItSaysNoIPhoneFoundAndShowsNoCapsule) {
  // `withService` is cleared before the model is built by `showing`, which gives the no-service
  // presentation.
  withService = false;
  AppModel& m = showing(PairingState::notConnected());
  auto v = view(m);
  EXPECT_TRUE(v->presentation().noService);
  EXPECT_EQ(v->presentation().action, ConnectAction::none);
  // The view was never shown, so its frame timer has not started.
  EXPECT_FALSE(v->isFrameTimerRunning());  // not shown yet: nothing ticks
  saveArtifact(render(*v), QStringLiteral("connect-no-service"));
}

TEST_F(ConnectScreen, ANarrowWindowStacksTheChips) {
  AppModel& m = showing(PairingState::locked());
  auto v = view(m, ColorScheme::light, {560, 900});
  const ConnectLayout l = v->currentLayout();
  EXPECT_FALSE(l.chipsInRow);
  // At 560 wide the chips stack with an 8-unit gap between the first two.
  EXPECT_DOUBLE_EQ(l.chips[1].top(), l.chips[0].bottom() + 8);
}

TEST_F(ConnectScreen, TheCableFlowsUntilPairedThenFlaresOnce) {
  fake->setDevices({phoneInfo()});
  fake->setPairing("PHONE-1", PairingState::trustPending());
  AppModel& m = showing(PairingState::trustPending());
  // A driver whose clock stays at 0 never advances an eased value, so the pulse is read at its
  // start.
  AnimationDriver stopped([] { return 0.0; }, nullptr);  // the flare is read before it has eased at all
  auto v = view(m, ColorScheme::light, {1100, 760}, stopped);
  EXPECT_TRUE(v->cableLook().flowing);
  // -37.5 is 1.25 s on the fixed clock times 30 per second.
  EXPECT_DOUBLE_EQ(v->cableLook().dashPhase, -37.5);
  EXPECT_DOUBLE_EQ(v->cableLook().connected, 0);
  fake->setPairing("PHONE-1", PairingState::paired());
  // Advancing the scheduler by a second lets the poll run and read the new paired state.
  scheduler->advance(std::chrono::milliseconds(1000));
  flowstest::pumpUntil([&] { return m.pairing().isPaired(); });
  EXPECT_FALSE(v->cableLook().flowing);
  EXPECT_DOUBLE_EQ(v->cableLook().pulse, 1);  // flares at once, then eases out
  // Reduce motion: no dashes, and a phone that comes on screen paired shows the steady glow.
  auto still = view(m);
  still->setReduceMotion(true);
  EXPECT_FALSE(still->cableLook().flowing);
  model_->leaveConnect();
}

TEST_F(ConnectScreen, APairingChangeMovesTheWholeScreenThroughTheDriver) {
  fake->setDevices({phoneInfo()});
  fake->setPairing("PHONE-1", PairingState::trustPending());
  AppModel& m = showing(PairingState::trustPending());
  double now = 0;
  // The driver's time is `now`, which the test sets before each tick. That controls exactly how
  // far the state change has eased.
  AnimationDriver driver([&] { return now; }, nullptr);
  ConnectView v(m, nullptr, driver);
  v.setColorScheme(ColorScheme::light);
  v.setReduceMotion(false);
  v.setClock([] { return 1.25; });
  v.resize(1100, 760);
  EXPECT_EQ(v.stateProgress(), 1);
  const ConnectLayout before = v.currentLayout();
  const std::string symbolBefore = v.presentation().symbol;

  fake->setPairing("PHONE-1", PairingState::paired());
  scheduler->advance(std::chrono::milliseconds(1000));
  flowstest::pumpUntil([&] { return m.pairing().isPaired(); });
  ASSERT_NE(v.presentation().symbol, symbolBefore);  // the header's symbol is replaced
  const ConnectLayout after = v.currentLayout();
  ASSERT_NE(before.card, after.card);
  // It starts where it was and settles where the new state puts it.
  EXPECT_EQ(v.stateProgress(), 0);
  EXPECT_EQ(v.shownLayout().card, before.card);
  now = 0.12;
  driver.tick();
  const double mid = v.stateProgress();
  EXPECT_GT(mid, 0.1);
  EXPECT_LT(mid, 1);
  const QRectF card = v.shownLayout().card;
  EXPECT_NEAR(card.height(), before.card.height() + (after.card.height() - before.card.height()) * mid, 1.5);
  // The read button's real geometry follows the shown layout during the change as well.
  EXPECT_EQ(v.readButton()->geometry(), v.shownLayout().readButton.toAlignedRect());
  saveArtifact(render(v), QStringLiteral("connect-turning-paired"));
  now = 3;
  driver.tick();
  EXPECT_EQ(v.stateProgress(), 1);
  EXPECT_EQ(v.shownLayout().card, after.card);
  EXPECT_EQ(v.readButton()->geometry(), after.readButton.toAlignedRect());

  // With reduce motion the change still eases, over 0.16 s.
  v.setReduceMotion(true);
  fake->setPairing("PHONE-1", PairingState::locked());
  // The scheduler moves on 250 ms per pump until the poll reports locked.
  flowstest::pumpUntil([&] {
    scheduler->advance(std::chrono::milliseconds(250));
    return m.pairing() == PairingState::locked();
  });
  EXPECT_EQ(v.stateProgress(), 0);
  // The change starts at now 3, so 3.08 is half of the 0.16 s and 3.2 is past its end.
  now = 3.08;
  driver.tick();
  EXPECT_GT(v.stateProgress(), 0);
  EXPECT_LT(v.stateProgress(), 1);
  now = 3.2;
  driver.tick();
  EXPECT_EQ(v.stateProgress(), 1);
  model_->leaveConnect();
}

TEST(ConnectDrawings, StepPillAndSymbolReplaceTransition) {
  // Mid-way, the old badge is shrinking and the new one growing, both partly there; at either end only one shows.
  QImage image(400, 60, QImage::Format_ARGB32_Premultiplied);
  auto draw = [&](double t) {
    image.fill(Qt::white);
    QPainter p(&image);
    // The chip is drawn done at three points of its transition. The badge area, x 10 to 60, is
    // counted for pixels clearly greener than red and blue.
    drawStepChip(p, QRectF(10, 10, 380, 40), 2, QStringLiteral("Unlock it."), true, ColorScheme::light, false, t);
  };
  auto green = [&] {
    int n = 0;
    for (int y = 10; y < 50; ++y)
      for (int x = 10; x < 60; ++x) {
        const QColor c = image.pixelColor(x, y);
        if (c.green() > c.red() + 40 && c.green() > c.blue()) ++n;
      }
    return n;
  };
  draw(0);
  const int atStart = green();
  draw(0.5);
  const int midway = green();
  draw(1);
  const int atEnd = green();
  EXPECT_EQ(atStart, 0);  // not done yet: no success colour
  EXPECT_GT(midway, 0);
  EXPECT_GT(atEnd, midway);
  saveArtifact(image, QStringLiteral("connect-step-pill-done"));
}

TEST_F(ConnectScreen, ReadingDisablesTheButtonAndAFailedReadShowsItsError) {
  AppModel& m = showing(PairingState::paired());
  auto v = view(m);
  startFailingRead(*v);
  flowstest::pumpUntil([&] { return m.readStatus().has_value(); });
  EXPECT_FALSE(v->readButton()->isEnabled());
  ASSERT_TRUE(v->presentation().status);
  // The status shown is the model's own readStatus text.
  EXPECT_EQ(*v->presentation().status, QString::fromStdString(*m.readStatus()));
  saveArtifact(render(*v), QStringLiteral("connect-paired-reading"));
  fake->readGate.release();
  // After the gate opens, the test waits first for the read error and then for a poll task. Only
  // then is the button checked as enabled again.
  flowstest::pumpUntil([&] { return m.readError().has_value(); });
  flowstest::pumpUntil([&] { return !m.pollTask().isEmpty(); });
  EXPECT_TRUE(v->readButton()->isEnabled());
  EXPECT_EQ(m.mode(), AppMode::connect);
  ASSERT_TRUE(v->presentation().error);
  // Decision 26: still on the connect screen, so the poll runs again.
  EXPECT_FALSE(m.pollTask().isCancelled());
  saveArtifact(render(*v), QStringLiteral("connect-paired-read-error"));
}

TEST_F(ConnectScreen, AFailedReadAfterBackRestartsNoPoll) {
  AppModel& m = showing(PairingState::paired());
  auto v = view(m);
  startFailingRead(*v);
  // Back is pressed while the read is still held, so the mode is already welcome when the failure
  // arrives. The failure must neither bring back the connect screen nor start a poll.
  v->backButton()->click();
  EXPECT_EQ(m.mode(), AppMode::welcome);
  fake->readGate.release();
  flowstest::pumpUntil([&] { return !m.readStatus().has_value(); });
  QCoreApplication::processEvents();
  EXPECT_TRUE(m.pollTask().isEmpty() || m.pollTask().isCancelled());
  EXPECT_EQ(m.mode(), AppMode::welcome);
  // The read that ended after Back took its progress text along: connecting again offers an enabled read.
  m.connect();
  flowstest::pumpUntil([&] { return m.pairing().isPaired(); });
  auto again = view(m);
  EXPECT_TRUE(again->readButton()->isEnabled());
  m.leaveConnect();
}

// The moving dashes end round like every other stroke of the cable: each cap reaches half the width beyond its dash,
// so the dashes cover a clearly larger share of the cable than flat ends would.
TEST(ConnectDrawings, CableDashesHaveRoundCaps) {
  const QRectF rect(10, 10, 340, 168);
  // Counts pixels within a summed RGB distance of 90 from the light accent colour.
  auto accentPixels = [&](const CableLook& look) {
    QImage image(360, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    drawCable(p, rect, look, ColorScheme::light);
    p.end();
    const QColor accent = Theme::accent.resolve(ColorScheme::light);
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        n += std::abs(c.red() - accent.red()) + std::abs(c.green() - accent.green()) +
                 std::abs(c.blue() - accent.blue()) < 90;
      }
    return n;
  };
  // The solid cable, fully connected with no pulse, is the reference. The share is the dashed
  // cable's accent pixels over the solid cable's.
  CableLook solid;
  solid.connected = 1;
  solid.pulse = 0;
  CableLook dashes;
  dashes.flowing = true;
  const double share = double(accentPixels(dashes)) / accentPixels(solid);
  EXPECT_GT(share, 0.37) << "flat ends cover about 0.31";
  EXPECT_LT(share, 0.55);
}
