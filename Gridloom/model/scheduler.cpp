/*
 * Implements timer handles, the Qt-backed scheduler and the manual fake. Each schedule call makes
 * a state shared by the handle and the callback: cancel sets a flag the callback checks first, and
 * running sets fired, which ends isPending.
 */
#include "Gridloom/model/scheduler.h"

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>

namespace gridloom {

void TimerHandle::cancel() const {
  if (state_) state_->cancelled = true;
}
bool TimerHandle::isCancelled() const { return state_ && state_->cancelled; }
bool TimerHandle::isPending() const { return state_ && !state_->cancelled && !state_->fired; }

TimerHandle QtScheduler::schedule(Duration delay, QObject* context, std::function<void()> callback) {
  auto state = std::make_shared<TimerHandle::State>();
  // Negative delays clamp to zero; the context ties the single shot to that object's lifetime.
  QTimer::singleShot(std::max(delay, Duration{0}), context, [state, callback = std::move(callback)] {
    if (state->cancelled) return;
    state->fired = true;
    callback();
  });
  return TimerHandle(state);
}

Scheduler::Duration QtScheduler::now() const {
  // Started once on the first now() call and shared by all instances.
  static QElapsedTimer clock = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return Duration{clock.elapsed()};
}

std::shared_ptr<QtScheduler> QtScheduler::shared() {
  static const auto instance = std::make_shared<QtScheduler>();
  return instance;
}

TimerHandle FakeScheduler::schedule(Duration delay, QObject* context, std::function<void()> callback) {
  auto state = std::make_shared<TimerHandle::State>();
  // seq keeps schedule order among equal due times; hadContext tells a null context from one since
  // destroyed.
  entries_.push_back(Entry{now_ + std::max(delay, Duration{0}), nextSeq_++, state, context, context != nullptr,
                           std::move(callback)});
  return TimerHandle(state);
}

void FakeScheduler::advance(Duration delta) {
  const Duration end = now_ + delta;
  for (;;) {
    // Searched again on each pass because callbacks may add entries due before end.
    auto next = std::min_element(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
      return a.due != b.due ? a.due < b.due : a.seq < b.seq;
    });
    if (next == entries_.end() || next->due > end) break;
    Entry entry = std::move(*next);
    entries_.erase(next);
    // Time stands at the entry's due time while its callback runs.
    now_ = std::max(now_, entry.due);
    if (entry.state->cancelled || (entry.hadContext && !entry.context)) continue;
    entry.state->fired = true;
    entry.callback();
  }
  now_ = end;
}

int FakeScheduler::pendingCount() const {
  return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) {
    return !e.state->cancelled && (!e.hadContext || e.context);
  }));
}

}  // namespace gridloom
