/*
 * Provides a test clock whose time moves only through sleepFor and advance, plus a tick added to
 * wall time on each wallNow read. All state sits under mutex_. Every uncancelled sleep is recorded
 * for assertions, and an optional hook runs before each sleep.
 */
#include "device/testing/fake_clock.h"


namespace gridloom::testing {

std::chrono::system_clock::time_point FakeClock::start() {
  using namespace std::chrono;
  return system_clock::time_point(sys_days(year(2026) / 12 / 12) + hours(18) + minutes(35) + seconds(35) +
                                  milliseconds(123));
}

FakeClock::FakeClock(std::chrono::nanoseconds wallTick) : wallTick_(wallTick), wall_(start()) {}

// Returns the current value and then moves on by wallTick_. With a 1 ms tick, two reads give
// start() and start() plus 1 ms, so consecutive timestamps differ.
std::chrono::system_clock::time_point FakeClock::wallNow() const {
  std::lock_guard lock(mutex_);
  const auto now = wall_;
  wall_ += std::chrono::duration_cast<std::chrono::system_clock::duration>(wallTick_);
  return now;
}

std::chrono::steady_clock::time_point FakeClock::monotonicNow() const {
  std::lock_guard lock(mutex_);
  return monotonic_;
}

// The hook is copied under the lock but called outside it, so it may call advance or request a
// stop without re-locking the non-recursive mutex.
void FakeClock::sleepFor(Duration duration, std::stop_token stop) {
  std::function<void(Duration)> hook;
  {
    std::lock_guard lock(mutex_);
    hook = onSleep_;
  }
  if (hook) hook(duration);
  // A cancelled sleep is neither recorded nor allowed to move time.
  if (stop.stop_requested()) throw OperationCancelled();
  std::lock_guard lock(mutex_);
  sleeps_.push_back(duration);
  // Zero or negative durations are recorded but leave both clocks unchanged.
  if (duration > Duration::zero()) {
    wall_ += std::chrono::duration_cast<std::chrono::system_clock::duration>(duration);
    monotonic_ += duration;
  }
}

void FakeClock::advance(Duration duration) {
  std::lock_guard lock(mutex_);
  wall_ += std::chrono::duration_cast<std::chrono::system_clock::duration>(duration);
  monotonic_ += duration;
}

std::vector<Clock::Duration> FakeClock::sleeps() const {
  std::lock_guard lock(mutex_);
  return sleeps_;
}

void FakeClock::setOnSleep(std::function<void(Duration)> hook) {
  std::lock_guard lock(mutex_);
  onSleep_ = std::move(hook);
}

}  // namespace gridloom::testing
