#include "Gridloom/style/horizontal_scroll.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <cmath>

namespace gridloom {

namespace {

constexpr double kFadeWidth = 28;
// Points one notch of a wheel (120 eighths of a degree) moves a row: three lines of 20, as a list scrolls.
constexpr double kPointsPerNotch = 60;

class SidewaysWheel : public QObject {
 public:
  explicit SidewaysWheel(QAbstractScrollArea* area) : QObject(area), area_(area) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::Wheel) return false;
    auto* wheel = static_cast<QWheelEvent*>(event);
    const QPoint angle = wheel->angleDelta();
    const QPoint pixels = wheel->pixelDelta();
    if (std::abs(angle.y()) <= std::abs(angle.x())) return false;  // a sideways move scrolls as it is
    QScrollBar* bar = area_->horizontalScrollBar();
    const double step = !pixels.isNull() ? pixels.y() : angle.y() / 120.0 * kPointsPerNotch;
    bar->setValue(bar->value() - int(std::lround(step)));
    wheel->accept();
    return true;  // the row keeps the wheel: the page behind it does not scroll too
  }

 private:
  QAbstractScrollArea* area_;
};

class EdgeFades : public QWidget {
 public:
  EdgeFades(QAbstractScrollArea* area, std::function<QColor()> background)
      : QWidget(area), area_(area), background_(std::move(background)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    area->viewport()->installEventFilter(this);
    connect(area->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { update(); });
    connect(area->horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] { update(); });
    follow();
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move || event->type() == QEvent::Show) follow();
    return false;
  }
  void paintEvent(QPaintEvent*) override {
    const QScrollBar* bar = area_->horizontalScrollBar();
    const QColor solid = background_ ? background_() : palette().color(QPalette::Window);
    QColor clear = solid;
    clear.setAlpha(0);
    QPainter p(this);
    const double w = std::min(kFadeWidth, width() / 3.0);
    if (bar->value() > bar->minimum()) {
      QLinearGradient left(0, 0, w, 0);
      left.setColorAt(0, solid);
      left.setColorAt(1, clear);
      p.fillRect(QRectF(0, 0, w, height()), left);
    }
    if (bar->value() < bar->maximum()) {
      QLinearGradient right(width() - w, 0, width(), 0);
      right.setColorAt(0, clear);
      right.setColorAt(1, solid);
      p.fillRect(QRectF(width() - w, 0, w, height()), right);
    }
  }

 private:
  void follow() {
    setGeometry(area_->viewport()->geometry());
    raise();
    update();
  }
  QAbstractScrollArea* area_;
  std::function<QColor()> background_;
};

}  // namespace

void scrollSidewaysWithWheel(QAbstractScrollArea* area) {
  area->viewport()->installEventFilter(new SidewaysWheel(area));
}

void showEdgeFades(QAbstractScrollArea* area, std::function<QColor()> background) {
  new EdgeFades(area, std::move(background));
}

}  // namespace gridloom
