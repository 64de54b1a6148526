#pragma once
// Helpers shared by AppModel's source files (not part of its interface): the device workers and their way back to
// the GUI thread, and two small rules on items and names.
#include <QCoreApplication>
#include <QFuture>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>

#include "Gridloom/model/app_model.h"
#include "layout/model.h"

namespace gridloom::app_model_detail {

// Device calls block; they run here, never on the GUI thread. Shared by every model so that a model going away never
// waits for a phone.
inline QThreadPool& deviceWorkers() {
  static QThreadPool* pool = [] {
    auto* p = new QThreadPool;
    p->setMaxThreadCount(4);
    return p;
  }();
  return *pool;
}

template <class R>
struct Outcome {
  std::optional<R> value;
  std::exception_ptr error;
};

// Runs `work` on a device worker; the caller co_awaits the future (resuming on its own thread) and takes the
// outcome, which rethrows an exception of the work there. The future is made in a statement of its own: GCC 12
// destroys temporaries of a co_await expression twice.
template <class F>
auto onWorker(F work) -> QFuture<Outcome<std::invoke_result_t<F&>>> {
  using R = std::invoke_result_t<F&>;
  return QtConcurrent::run(&deviceWorkers(), [work = std::move(work)]() mutable {
    Outcome<R> o;
    try {
      o.value.emplace(work());
    } catch (...) {
      o.error = std::current_exception();
    }
    return o;
  });
}

template <class R>
R take(Outcome<R> outcome) {
  if (outcome.error) std::rethrow_exception(outcome.error);
  return std::move(*outcome.value);
}

// Runs `f` on the GUI thread later, once per call, in call order; nothing when the model is gone by then.
inline void onGuiThread(QPointer<AppModel> model, std::function<void(AppModel&)> f) {
  QObject* target = QCoreApplication::instance();
  if (!target) return;
  QMetaObject::invokeMethod(
      target, [model, f = std::move(f)] {
        if (model) f(*model);
      },
      Qt::QueuedConnection);
}

inline int widgetCells(const HomeItem& item) {
  if (const auto* w = std::get_if<kind::Widget>(&item.kind)) return cells(w->size);
  return 1;
}

// Spaces and tabs only, not line breaks.
inline std::string trimHorizontal(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

}  // namespace gridloom::app_model_detail
