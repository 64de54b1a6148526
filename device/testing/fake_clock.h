#pragma once
// A clock for tests: sleeps return at once and move time forward, so pacing and settling run instantly and
// deterministically.
#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

#include "device/clock.h"

namespace gridloom::testing {

class FakeClock final : public Clock {
 public:
  // Wall time starts at 2026-12-12T18:35:35.123Z; each wallNow() moves it on by `wallTick`.
  explicit FakeClock(std::chrono::nanoseconds wallTick = std::chrono::milliseconds(1));

  std::chrono::system_clock::time_point wallNow() const override;
  std::chrono::steady_clock::time_point monotonicNow() const override;
  // Records the duration and advances both clocks by it; throws OperationCancelled when `stop` is requested.
  void sleepFor(Duration duration, std::stop_token stop) override;

  void advance(Duration duration);
  std::vector<Duration> sleeps() const;
  // Called at the start of every sleep (outside the clock's lock), e.g. to request a stop.
  void setOnSleep(std::function<void(Duration)> hook);

  static std::chrono::system_clock::time_point start();

 private:
  mutable std::mutex mutex_;
  std::chrono::nanoseconds wallTick_;
  mutable std::chrono::system_clock::time_point wall_;
  std::chrono::steady_clock::time_point monotonic_;
  std::vector<Duration> sleeps_;
  std::function<void(Duration)> onSleep_;
};

}  // namespace gridloom::testing
