#pragma once
// Timers on the GUI thread behind one interface, so that tests advance time instead of sleeping.
//
// A callback runs on the GUI thread at or after its due time unless its handle was cancelled first, or the context
// object it was scheduled with has been destroyed. The model, the canvas and the other views share one scheduler.
#include <QObject>
#include <QPointer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace gridloom {

// Identity of one scheduled callback. Copies refer to the same timer; two handles are equal when they are the same
// timer. A default-made handle refers to none.
class TimerHandle {
 public:
  TimerHandle() = default;

  // Stops the callback from running; harmless when it ran already or the handle is empty.
  void cancel() const;
  bool isCancelled() const;
  // Scheduled, not yet run and not cancelled.
  bool isPending() const;
  bool isEmpty() const { return !state_; }

  friend bool operator==(const TimerHandle& a, const TimerHandle& b) { return a.state_ == b.state_; }

  struct State {
    bool cancelled = false;
    bool fired = false;
  };
  explicit TimerHandle(std::shared_ptr<State> state) : state_(std::move(state)) {}
  const std::shared_ptr<State>& state() const { return state_; }

 private:
  std::shared_ptr<State> state_;
};

class Scheduler {
 public:
  using Duration = std::chrono::milliseconds;

  virtual ~Scheduler() = default;

  // Runs `callback` on the GUI thread after `delay` (a zero or negative delay still runs later, never inside this
  // call). Nothing runs once `context` is destroyed.
  virtual TimerHandle schedule(Duration delay, QObject* context, std::function<void()> callback) = 0;
  // The monotonic time the scheduler measures delays on.
  virtual Duration now() const = 0;
};

// The real timers: QTimer on the context's thread.
class QtScheduler final : public Scheduler {
 public:
  TimerHandle schedule(Duration delay, QObject* context, std::function<void()> callback) override;
  Duration now() const override;

  static std::shared_ptr<QtScheduler> shared();
};

// Time that moves only when the test says so. Callbacks due at the same time run in the order they were scheduled.
class FakeScheduler final : public Scheduler {
 public:
  TimerHandle schedule(Duration delay, QObject* context, std::function<void()> callback) override;
  Duration now() const override { return now_; }

  // Moves time forward by `delta`, running every callback that falls due on the way (also those scheduled by the
  // callbacks themselves), each at its own due time.
  void advance(Duration delta);
  // Runs what is due now without moving time (zero-delay callbacks).
  void runDue() { advance(Duration{0}); }
  // Timers scheduled and neither run nor cancelled.
  int pendingCount() const;

 private:
  struct Entry {
    Duration due;
    std::uint64_t seq;
    std::shared_ptr<TimerHandle::State> state;
    QPointer<QObject> context;
    bool hadContext;
    std::function<void()> callback;
  };
  Duration now_{0};
  std::uint64_t nextSeq_ = 0;
  std::vector<Entry> entries_;
};

}  // namespace gridloom
