/*
 * Provides the real clocks: wall and monotonic times come straight from the standard clocks, and
 * sleepFor blocks on a condition variable that only the deadline or the stop token ends.
 */
#include "device/clock.h"

#include <condition_variable>
#include <mutex>


namespace gridloom {

std::chrono::system_clock::time_point SystemClock::wallNow() const { return std::chrono::system_clock::now(); }

std::chrono::steady_clock::time_point SystemClock::monotonicNow() const { return std::chrono::steady_clock::now(); }

void SystemClock::sleepFor(Duration duration, std::stop_token stop) {
  if (stop.stop_requested()) throw OperationCancelled();
  if (duration <= Duration::zero()) return;
  // The mutex and condition variable are local and never notified, so the wait ends only at the
  // deadline or through the stop token's callback.
  std::mutex mutex;
  std::condition_variable_any wake;
  std::unique_lock lock(mutex);
  const auto deadline = std::chrono::steady_clock::now() + duration;
  // Returns true only when the stop was requested; spurious wake-ups keep waiting until the deadline.
  if (wake.wait_until(lock, stop, deadline, [] { return false; }) || stop.stop_requested()) {
    throw OperationCancelled();
  }
}

// A function-local static, built once on first use, with thread-safe initialisation guaranteed by
// the language.
Clock& SystemClock::shared() {
  static SystemClock clock;
  return clock;
}

}  // namespace gridloom
