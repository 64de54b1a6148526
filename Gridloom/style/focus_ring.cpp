#include "Gridloom/style/focus_ring.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFocusFrame>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProxyStyle>
#include <algorithm>

#include "Gridloom/style/continuous_corners.h"

namespace gridloom {

bool keyboardFocusAfter(const QFocusEvent* event, bool before) {
  switch (event->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
      return true;
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
    case Qt::MenuBarFocusReason:
      return before;
    default:
      return false;
  }
}

bool isPlainReturn(const QKeyEvent* event) {
  return (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
         (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter);
}

void drawFocusRing(QPainter& painter, const QPainterPath& shape, ColorScheme scheme, double width) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Theme::accent.resolve(scheme), width));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(shape);
  painter.restore();
}

namespace {

constexpr const char* kOwnRingProperty = "gridloomOwnFocusRing";
constexpr const char* kRingRadiusProperty = "gridloomFocusRingRadius";

// Where the focus frame stands: above its widget, in the nearest window, tool bar or scroll area viewport (so that no
// intermediate parent cuts the ring off), a band of 3 around the widget.
class FocusRingFrameStyle : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    if (metric == PM_FocusFrameHMargin || metric == PM_FocusFrameVMargin) return 3;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* data) const override {
    if (hint == SH_FocusFrame_AboveWidget) return 1;
    return QProxyStyle::styleHint(hint, option, widget, data);
  }
};

// The ring around a widget that has none of its own. A focus frame stands beside the widget, outside its edges, and
// follows it; Qt keeps it out of the accessibility tree.
class FocusRingFrame : public QFocusFrame {
 public:
  explicit FocusRingFrame(QWidget* parent) : QFocusFrame(parent) {
    auto* style = new FocusRingFrameStyle;
    style->setParent(this);
    setStyle(style);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const QWidget* w = widget();
    if (!w) return;
    const double h = (width() - w->width()) / 2.0;
    const double v = (height() - w->height()) / 2.0;
    bool ok = false;
    double radius = w->property(kRingRadiusProperty).toDouble(&ok);
    if (!ok) radius = 6;
    // A 2-point ring with half a point of air between it and the widget.
    const double out = 1.5;
    const QRectF ring = QRectF(rect()).adjusted(h - out, v - out, -(h - out), -(v - out));
    QPainter p(this);
    drawFocusRing(p, RoundedShape{ring, std::min(radius + out, std::min(ring.width(), ring.height()) / 2)}.path(),
                  systemColorScheme(), 2);
  }
};

class FocusRings : public QObject {
 public:
  using QObject::QObject;
  bool keyboard(const QWidget* focused) const { return keyboard_ && focused && focused == last_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::FocusIn && event->type() != QEvent::FocusOut) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || w->isWindow()) return false;
    if (event->type() == QEvent::FocusOut) {
      if (w == last_ && frame_) frame_->setWidget(nullptr);
      return false;
    }
    keyboard_ = keyboardFocusAfter(static_cast<QFocusEvent*>(event), keyboard_ && w == last_);
    last_ = w;
    if (!keyboard_ || drawsOwnFocusRing(w)) {
      if (frame_) frame_->setWidget(nullptr);
      return false;
    }
    if (!frame_) frame_ = new FocusRingFrame(w);  // lives with the widget's parent, made again when that goes
    frame_->setWidget(w);
    frame_->raise();
    frame_->show();
    return false;
  }

 private:
  QPointer<FocusRingFrame> frame_;
  QPointer<QWidget> last_;
  bool keyboard_ = false;
};

}  // namespace

void markDrawsOwnFocusRing(QWidget* widget) { widget->setProperty(kOwnRingProperty, true); }
bool drawsOwnFocusRing(const QWidget* widget) { return widget->property(kOwnRingProperty).toBool(); }
void setFocusRingRadius(QWidget* widget, double radius) { widget->setProperty(kRingRadiusProperty, radius); }

static QPointer<FocusRings>& focusRings() {
  static QPointer<FocusRings> rings;
  return rings;
}

void installFocusRings() {
  QPointer<FocusRings>& rings = focusRings();
  if (rings || !qApp) return;
  rings = new FocusRings(qApp);
  qApp->installEventFilter(rings);
}

bool focusCameFromKeyboard() {
  const QPointer<FocusRings>& rings = focusRings();
  return rings && rings->keyboard(QApplication::focusWidget());
}

}  // namespace gridloom
