#include "agent/worker_pool.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace gridloom {
namespace {

using namespace std::chrono_literals;

// Records what tasks did and lets a test wait for them, boundedly.
struct Log {
  std::mutex lock;
  std::condition_variable changed;
  int started = 0;
  int finished = 0;
  std::multiset<std::thread::id> threads;

  bool waitFor(int count, std::chrono::milliseconds limit = 5s) {
    std::unique_lock guard(lock);
    return changed.wait_for(guard, limit, [&] { return finished >= count; });
  }
};

TEST(WorkerPool, TasksRunAtTheSameTimeNeverQueuedBehindEachOther) {
  WorkerPool pool;
  Log log;
  // Each task waits until all three have started: they only finish if each has a thread of its own.
  for (int i = 0; i < 3; ++i) {
    pool.run([&] {
      std::unique_lock guard(log.lock);
      ++log.started;
      log.changed.notify_all();
      if (log.changed.wait_for(guard, 5s, [&] { return log.started == 3; })) ++log.finished;
      log.changed.notify_all();
    });
  }
  ASSERT_TRUE(log.waitFor(3));
  EXPECT_EQ(log.finished, 3);
}

TEST(WorkerPool, ThreadsOfFinishedTasksAreReused) {
  WorkerPool pool;
  Log log;
  for (int i = 0; i < 20; ++i) {
    pool.run([&] {
      std::lock_guard guard(log.lock);
      log.threads.insert(std::this_thread::get_id());
      ++log.finished;
      log.changed.notify_all();
    });
    ASSERT_TRUE(log.waitFor(i + 1));
  }
  std::set<std::thread::id> distinct(log.threads.begin(), log.threads.end());
  EXPECT_LT(distinct.size(), 20u);
}

TEST(WorkerPool, AThrowingTaskLeavesThePoolUsable) {
  WorkerPool pool;
  Log log;
  pool.run([] { throw std::runtime_error("task failed"); });
  pool.run([&] {
    std::lock_guard guard(log.lock);
    ++log.finished;
    log.changed.notify_all();
  });
  EXPECT_TRUE(log.waitFor(1));
}

}  // namespace
}  // namespace gridloom
