#pragma once
// Runs each task on a thread of its own at once, reusing threads that finished an earlier task. A task never waits
// behind another: when no thread is idle a new one is made. Idle threads leave after a while.
//
// Reuse matters for latency: on a busy machine a brand-new thread can wait milliseconds before it first runs,
// while a sleeping thread that is woken runs promptly.
#include <chrono>
#include <functional>
#include <memory>

namespace gridloom {

class WorkerPool {
 public:
  explicit WorkerPool(std::chrono::milliseconds idleLinger = std::chrono::seconds(30));
  // Idle threads leave; busy ones finish their task first and then leave. Does not wait for them.
  ~WorkerPool();

  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Starts the task on an idle thread or a new one. Throws std::system_error when no thread can be made; the task
  // then does not run.
  void run(std::function<void()> task);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace gridloom
