/*
 * Checks that sleeping ends with OperationCancelled when the stop token is set before or during
 * the wait, and that a zero-length sleep with no token returns. It also checks that the fake clock
 * moves both wall and monotonic time forward by each sleep and runs its sleep hook during the
 * call.
 */
#include "device/clock.h"

#include <thread>

#include <gtest/gtest.h>

#include "device/testing/fake_clock.h"

namespace gridloom {
namespace {

using namespace std::chrono_literals;

TEST(SystemClockTest, StopEndsASleepAtOnce) {
  std::stop_source source;
  source.request_stop();
  // The token is already stopped, so the one-hour sleep has to throw at once rather than block the
  // test.
  EXPECT_THROW(SystemClock::shared().sleepFor(1h, source.get_token()), OperationCancelled);

  std::stop_source later;
  // The jthread requests the stop about 1 ms into the sleep below, and it is joined when the test
  // ends.
  std::jthread stopper([&] {
    std::this_thread::sleep_for(1ms);
    later.request_stop();
  });
  EXPECT_THROW(SystemClock::shared().sleepFor(1h, later.get_token()), OperationCancelled);
  EXPECT_NO_THROW(SystemClock::shared().sleepFor(0ns, {}));
}

TEST(FakeClockTest, SleepsAdvanceTimeAndHonourStops) {
  testing::FakeClock clock(0ns);
  const auto wall = clock.wallNow();
  const auto mono = clock.monotonicNow();
  clock.sleepFor(2s, {});
  EXPECT_EQ(clock.wallNow() - wall, 2s);
  EXPECT_EQ(clock.monotonicNow() - mono, 2s);
  std::stop_source source;
  clock.setOnSleep([&](Clock::Duration) { source.request_stop(); });
  // The hook stops the token from inside this sleep, so the call throws; after the completed 2 s
  // sleep and this one, exactly one sleep is on record.
  EXPECT_THROW(clock.sleepFor(1s, source.get_token()), OperationCancelled);
  EXPECT_EQ(clock.sleeps().size(), 1u);
}

}  // namespace
}  // namespace gridloom
