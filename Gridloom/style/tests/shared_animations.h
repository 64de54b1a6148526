#pragma once
// Views built without a driver of their own animate on the shared driver. In a test program it runs on this clock,
// which moves only when a test moves it: what a view shows then depends on the test's time, never on how fast the
// machine is. The program's environment puts the driver on the clock before any test runs.
#include <gtest/gtest.h>

#include <QAnimationDriver>

#include "Gridloom/style/animation_driver.h"

namespace gridloom::testing {

// Seconds on the shared driver's clock.
inline double& sharedAnimationTime() {
  static double seconds = 0;
  return seconds;
}

// Qt's own animations (a line edit's clear button fading in, a style's transitions) run on the same clock.
class QtAnimationClock final : public QAnimationDriver {
 public:
  // No timer of its own: it moves when advanceSharedAnimations() advances it.
  qint64 elapsed() const override { return qint64(sharedAnimationTime() * 1000); }
};

inline QtAnimationClock& qtAnimationClock() {
  static QtAnimationClock* clock = new QtAnimationClock;
  return *clock;
}

inline void installSharedAnimationClock() {
  AnimationDriver::shared().useManualClock([] { return sharedAnimationTime(); });
  qtAnimationClock().install();
}

// Moves the shared clock on by `seconds` in frames of 1/60 s, ticking the drivers at each.
inline void advanceSharedAnimations(double seconds) {
  double& now = sharedAnimationTime();
  for (const double end = now + seconds; now < end - 1e-9;) {
    now = std::min(end, now + 1.0 / 60);
    AnimationDriver::shared().tick();
    if (qtAnimationClock().isRunning()) qtAnimationClock().advance();
  }
}

// Runs what the shared driver moves to its end (a minute of its time at most: a value that never rests is a fault),
// and a second more for Qt's own animations, which say nothing of when they end.
inline void settleSharedAnimations() {
  for (int second = 0; second < 60 && AnimationDriver::shared().isRunning(); ++second) advanceSharedAnimations(1);
  EXPECT_FALSE(AnimationDriver::shared().isRunning()) << "an animation on the shared driver never comes to rest";
  advanceSharedAnimations(1);
}

}  // namespace gridloom::testing
