#pragma once
// Waiting in a test for what the event loop brings (a queued result, a reply over D-Bus, a worker's answer). The limit
// catches a hang, never a timing: a condition that holds only after some real time has passed is not waited for here,
// the test moves its own clock instead. A wait that runs out fails the GoogleTest case that waited.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>

namespace gridloom::testing {

// Runs the event loop until `done` holds. Use as ASSERT_TRUE(waitUntil(...)) or EXPECT_TRUE(waitUntil(...)).
inline ::testing::AssertionResult waitUntil(const std::function<bool()>& done, int limitMs = 30000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > limitMs)
      return ::testing::AssertionFailure() << "the condition did not hold within " << limitMs << " ms";
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
  }
  return ::testing::AssertionSuccess();
}

// waitUntil for fixtures that go on after a failed wait: the failure is recorded, the result says whether it held.
inline bool pumpUntil(const std::function<bool()>& done) {
  const ::testing::AssertionResult held = waitUntil(done);
  if (!held) ADD_FAILURE() << held.message();
  return bool(held);
}

}  // namespace gridloom::testing
