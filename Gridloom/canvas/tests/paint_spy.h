#pragma once
// What a widget repaints: the union of the regions of the paint events it gets while an action runs and the events
// it posted are handled. Shows that a change repaints only what it touches.
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QImage>
#include <QScreen>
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

// How many pixels of what the widget shows on screen (painted bit by bit, as repaints came) differ from a fresh
// drawing of the whole widget: a repaint that missed something leaves a stale picture behind.
inline int stalePixels(QWidget& widget) {
  // Twice: the canvas gathers the areas asked for and hands them to Qt from the event loop, whose repaint comes after.
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  const QImage shown = widget.screen()->grabWindow(widget.winId()).toImage().convertToFormat(QImage::Format_RGB32);
  const QImage fresh = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
  if (shown.size() != fresh.size()) return -1;
  int stale = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) {
      const QColor a = shown.pixelColor(x, y), b = fresh.pixelColor(x, y);
      stale += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 24;
    }
  return stale;
}

}  // namespace gridloom::testing
