/*
 * Checks the spring and ease-curve math and the AnimationDriver that steps AnimatedValues. Each
 * driver reads time from a FakeClock through the lambda it is built with, so a test moves time by
 * hand and then calls tick. AnimatedValue registers with its driver, animateTo starts motion, and
 * the driver reports isRunning while any value still moves. The run helper repeats
 * advance-and-tick and records each value, which lets tests check settling, overshoot,
 * retargeting, reduced motion and values destroyed mid-animation.
 */
#include "Gridloom/style/animation_driver.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace gridloom;

namespace {

// Time in seconds, read only through the driver's clock lambda; a tick sees whatever the test last
// stored here.
struct FakeClock {
  double now = 0;
};

// Runs the driver in steps of dt until nothing runs or the time limit passes; returns the samples.
std::vector<double> run(AnimationDriver& driver, FakeClock& clock, const AnimatedValue& v, double dt, double limit) {
  std::vector<double> samples;
  // The limit keeps a driver that never stops from looping forever, so callers check isRunning
  // themselves after the loop.
  while (driver.isRunning() && clock.now < limit) {
    // Time moves before the tick, so the first sample is taken at dt and not at 0.
    clock.now += dt;
    driver.tick();
    samples.push_back(v.value());
  }
  return samples;
}

}  // namespace

TEST(SpringMotion, ClosedFormMatchesTheDampingRegime) {
  // Released from rest, an underdamped spring overshoots, a critically or overdamped one never does.
  for (double zeta : {0.62, 1.0, 1.6}) {
    SCOPED_TRACE(zeta);
    // Starts at the released displacement 1; a 5 ms scan over 2 s finds the lowest point reached.
    // Below -0.01 counts as an overshoot, while -1e-9 leaves room for rounding when there is none.
    double minimum = 1;
    for (double t = 0; t < 2; t += 0.005)
      minimum = std::min(minimum, springState(Spring{0.3, zeta}, 1, 0, t).displacement);
    if (zeta < 1) EXPECT_LT(minimum, -0.01);
    else EXPECT_GE(minimum, -1e-9);
    // Here the initial displacement is 1 and the initial velocity 0, so at t = 0 the state must
    // equal them, and by t = 5 it must have decayed to within 1e-4 of rest.
    EXPECT_NEAR(springState(Spring{0.3, zeta}, 1, 0, 0).displacement, 1, 1e-12);
    EXPECT_NEAR(springState(Spring{0.3, zeta}, 1, 0, 0).velocity, 0, 1e-9);
    EXPECT_NEAR(springState(Spring{0.3, zeta}, 1, 0, 5).displacement, 0, 1e-4);
    // The velocity is the derivative of the displacement.
    const double h = 1e-6;
    // A central difference at t = 0.1 with h = 1e-6 and an initial velocity of 2, whose error is
    // far below the 1e-4 tolerance.
    const double numeric = (springState(Spring{0.3, zeta}, 1, 2, 0.1 + h).displacement -
                            springState(Spring{0.3, zeta}, 1, 2, 0.1 - h).displacement) / (2 * h);
    EXPECT_NEAR(springState(Spring{0.3, zeta}, 1, 2, 0.1).velocity, numeric, 1e-4);
  }
}

TEST(EaseCurves, Endpoints) {
  for (auto kind : {EaseCurve::Kind::easeOut, EaseCurve::Kind::easeInOut}) {
    EXPECT_NEAR(easeProgress(kind, 0), 0, 1e-9);
    EXPECT_NEAR(easeProgress(kind, 1), 1, 1e-9);
  }
  // easeInOut is expected to pass through 0.5 at the midpoint, and easeOut must already be past
  // 0.6 there.
  EXPECT_NEAR(easeProgress(EaseCurve::Kind::easeInOut, 0.5), 0.5, 1e-6);
  EXPECT_GT(easeProgress(EaseCurve::Kind::easeOut, 0.5), 0.6);  // fast start, slow end
}

TEST(AnimationDriver, SpringsSettleOnTheirTargetAndTheDriverStops) {
  FakeClock clock;
  AnimationDriver driver([&] { return clock.now; }, nullptr);
  AnimatedValue v(driver, 0);
  int changes = 0;
  v.setOnChange([&] { ++changes; });
  v.animateTo(100, Theme::lift);
  EXPECT_TRUE(driver.isRunning());
  const auto samples = run(driver, clock, v, 1.0 / 60, 5);
  EXPECT_FALSE(driver.isRunning());
  // The value ends exactly on the target, not merely near it.
  EXPECT_EQ(v.value(), 100);
  EXPECT_FALSE(v.isAnimating());
  // An overshoot past 100.5 shows that the lift motion bounces.
  EXPECT_GT(*std::max_element(samples.begin(), samples.end()), 100.5);  // lift is bouncy
  // Settling takes under 2 s of fake time, far inside the 5 s limit given to run.
  EXPECT_LT(clock.now, 2.0);
  // One change callback per tick that moved the value: every sample came with exactly one
  // notification.
  EXPECT_EQ(changes, static_cast<int>(samples.size()));
}

TEST(AnimationDriver, RetargetingASpringKeepsItsVelocity) {
  FakeClock clock;
  AnimationDriver driver([&] { return clock.now; }, nullptr);
  AnimatedValue v(driver, 0);
  v.animateTo(100, Theme::reflow);
  // Six ticks at 60 Hz put the motion 0.1 s in, while it is still speeding toward 100.
  for (int i = 0; i < 6; ++i) {
    clock.now += 1.0 / 60;
    driver.tick();
  }
  const double before = v.value();
  const double speed = v.velocity();
  EXPECT_GT(speed, 0);
  v.animateTo(-50, Theme::reflow);
  // A quarter frame (1/240 s) after retargeting to -50: the value must still rise, by less than
  // 1.5 times what the old speed covers in that time, so the velocity carried over.
  clock.now += 1.0 / 240;
  driver.tick();
  // Still moving the old way for a moment: no jump, no sudden reversal.
  EXPECT_GT(v.value(), before);
  EXPECT_LT(v.value() - before, speed / 240 * 1.5);
  // The limit of 10 s leaves room to turn round and settle on the new target.
  run(driver, clock, v, 1.0 / 60, 10);
  EXPECT_EQ(v.value(), -50);
}

TEST(AnimationDriver, EaseCurvesRunByTimeAndReduceMotionJumps) {
  FakeClock clock;
  AnimationDriver driver([&] { return clock.now; }, nullptr);
  AnimatedValue a(driver, 0);
  AnimatedValue b(driver, 10);
  a.animateTo(1, Theme::press(true));        // 0.1 s ease-out
  b.animateTo(20, Theme::stateChange(true));  // 0.16 s ease-in-out
  // At 0.08 s the 0.1 s ease-out is past 90 percent, while the 0.16 s curve has not yet arrived.
  clock.now = 0.08;
  driver.tick();
  EXPECT_GT(a.value(), 0.9);
  EXPECT_LT(b.value(), 20);
  clock.now = 0.1;
  driver.tick();
  EXPECT_EQ(a.value(), 1);
  EXPECT_FALSE(a.isAnimating());
  // a has finished, but b keeps the driver running until it ends as well.
  EXPECT_TRUE(driver.isRunning());
  clock.now = 0.2;
  driver.tick();
  EXPECT_EQ(b.value(), 20);
  EXPECT_FALSE(driver.isRunning());

  // With reduced motion the value jumps to its target at once and the driver never starts.
  a.animateTo(5, motion(Theme::reflow, /*reduceMotion=*/true));
  EXPECT_EQ(a.value(), 5);
  EXPECT_FALSE(driver.isRunning());
}

TEST(AnimationDriver, DestroyedValuesLeaveTheDriver) {
  FakeClock clock;
  AnimationDriver driver([&] { return clock.now; }, nullptr);
  {
    AnimatedValue v(driver, 0);
    v.animateTo(1, Theme::flight);
    EXPECT_TRUE(driver.isRunning());
  }
  EXPECT_FALSE(driver.isRunning());
  clock.now = 1;
  // The tick after destruction must not reach the destroyed value.
  driver.tick();  // must not touch the destroyed value
}
