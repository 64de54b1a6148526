#pragma once
// One thread that runs submitted work one item at a time, in order. Callers block until their work ends; work
// already running cannot be cancelled.
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>

namespace gridloom {

class SerialQueue {
 public:
  explicit SerialQueue(std::string label);
  ~SerialQueue();
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  const std::string& label() const noexcept { return label_; }

  // Runs `work` on the queue's thread and returns its value or rethrows its exception.
  template <typename F>
  auto run(F&& work) -> std::invoke_result_t<F> {
    using R = std::invoke_result_t<F>;
    if (std::this_thread::get_id() == thread_.get_id()) return work();  // already on the queue
    std::packaged_task<R()> task(std::forward<F>(work));
    auto future = task.get_future();
    submit([&task] { task(); });
    return future.get();
  }

 private:
  void submit(std::function<void()> job);
  void loop();

  std::string label_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace gridloom
