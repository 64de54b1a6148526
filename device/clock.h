#pragma once
// Time for device access: wall time for snapshots and backups, a monotonic clock and sleeps for pacing and
// settling. Injected so that tests run without waiting.
#include <chrono>
#include <exception>
#include <stop_token>

namespace gridloom {

// Thrown when the caller's stop token asks an operation to end (during a sleep or at a step boundary).
class OperationCancelled : public std::exception {
 public:
  const char* what() const noexcept override { return "cancelled"; }
};

class Clock {
 public:
  using Duration = std::chrono::nanoseconds;

  virtual ~Clock() = default;
  virtual std::chrono::system_clock::time_point wallNow() const = 0;
  virtual std::chrono::steady_clock::time_point monotonicNow() const = 0;
  // Sleeps for `duration` (returns at once when it is zero or negative). Throws OperationCancelled when `stop`
  // is requested before or during the sleep.
  virtual void sleepFor(Duration duration, std::stop_token stop) = 0;
};

// The real clocks; sleeps wake as soon as a stop is requested.
class SystemClock final : public Clock {
 public:
  std::chrono::system_clock::time_point wallNow() const override;
  std::chrono::steady_clock::time_point monotonicNow() const override;
  void sleepFor(Duration duration, std::stop_token stop) override;

  // One shared instance; it holds no state.
  static Clock& shared();
};

}  // namespace gridloom
