#include "worker_pool.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace gridloom {

struct WorkerPool::State {
  std::mutex lock;
  std::condition_variable wake;
  std::deque<std::function<void()>> tasks;
  std::size_t idle = 0;  // threads waiting for a task
  bool closing = false;
  std::chrono::milliseconds linger;
};

namespace {

void work(const std::shared_ptr<WorkerPool::State>& state) {
  std::unique_lock guard(state->lock);
  for (;;) {
    if (!state->tasks.empty()) {
      auto task = std::move(state->tasks.front());
      state->tasks.pop_front();
      const bool makeReserve = state->idle == 0 && !state->closing;
      guard.unlock();
      // Keep a thread in reserve for the next task: the thread of the task before may not be back waiting yet
      // when it comes, and a thread made then would make that task wait.
      if (makeReserve) {
        try {
          std::thread([state] { work(state); }).detach();
        } catch (...) {
          // Only the reserve is missing.
        }
      }
      try {
        task();
      } catch (...) {
        // A task's failure is its own business; the thread stays usable.
      }
      task = nullptr;  // release what the task held before waiting
      guard.lock();
      continue;
    }
    if (state->closing) return;
    ++state->idle;
    const bool woken =
        state->wake.wait_for(guard, state->linger, [&] { return !state->tasks.empty() || state->closing; });
    --state->idle;
    if (!woken) return;
  }
}

}  // namespace

WorkerPool::WorkerPool(std::chrono::milliseconds idleLinger) : state_(std::make_shared<State>()) {
  state_->linger = idleLinger;
}

WorkerPool::~WorkerPool() {
  std::lock_guard guard(state_->lock);
  state_->closing = true;
  state_->wake.notify_all();
}

void WorkerPool::run(std::function<void()> task) {
  std::unique_lock guard(state_->lock);
  state_->tasks.push_back(std::move(task));
  // Every queued task has an idle thread of its own to wake; otherwise it gets a new thread.
  if (state_->idle >= state_->tasks.size()) {
    state_->wake.notify_one();
    return;
  }
  try {
    std::thread([state = state_] { work(state); }).detach();
  } catch (...) {
    state_->tasks.pop_back();
    throw;
  }
}

}  // namespace gridloom
