#pragma once
// What a widget repaints: the union of the regions of the paint events it gets while an action runs and the events
// it posted are handled. Shows that a change repaints only what it touches.
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QRegion>
#include <QWidget>
#include <functional>

namespace gridloom::testing {

class PaintSpy final : public QObject {
 public:
  explicit PaintSpy(QWidget& widget) : widget_(widget) { widget.installEventFilter(this); }
  ~PaintSpy() override { widget_.removeEventFilter(this); }

  QRegion during(const std::function<void()>& action) {
    QCoreApplication::processEvents();  // what was pending before the action is not its doing
    painted_ = QRegion();
    action();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return painted_;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &widget_ && event->type() == QEvent::Paint) painted_ += static_cast<QPaintEvent*>(event)->region();
    return false;
  }

 private:
  QWidget& widget_;
  QRegion painted_;
};

}  // namespace gridloom::testing
