/*
 * Adds two behaviours to a horizontally scrolling area. SidewaysWheel, an event filter, turns
 * mostly vertical wheel motion into horizontal scrolling and keeps the event. EdgeFades is a child
 * widget laid over the viewport and masked to the edge fades that have content beyond them. It
 * follows the viewport on resize, move and show and on scroll bar value and range changes, and a
 * click on a fade pages the scroll bar. Both are parented to the area, so they go when it goes.
 */
#include "Gridloom/style/horizontal_scroll.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "Gridloom/style/symbol_registry.h"
#include "Gridloom/style/theme.h"

namespace gridloom {

namespace {

// The widest a fade gets; fadeWidth narrows it to a third of a narrow row.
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
    // Only motion that is mostly vertical is redirected; a tie, including no motion at all, passes
    // on unchanged.
    if (std::abs(angle.y()) <= std::abs(angle.x())) return false;  // a sideways move scrolls as it is
    QScrollBar* bar = area_->horizontalScrollBar();
    // The pixel delta, as touchpads give it, wins; otherwise notches are converted: 120 gives 60
    // points and −240 gives −120.
    const double step = !pixels.isNull() ? pixels.y() : angle.y() / 120.0 * kPointsPerNotch;
    // The step is subtracted, so turning the wheel down (negative y) moves the row to the right.
    bar->setValue(bar->value() - int(std::lround(step)));
    wheel->accept();
    return true;  // the row keeps the wheel: the page behind it does not scroll too
  }

 private:
  QAbstractScrollArea* area_;
};

// The fades, each with a chevron that scrolls the row by most of its width when clicked; elsewhere the row takes the
// pointer as it is (the widget's mask is the fades).
class EdgeFades : public QWidget {
 public:
  EdgeFades(QAbstractScrollArea* area, std::function<QColor()> background)
      : QWidget(area), area_(area), background_(std::move(background)) {
    setObjectName(QStringLiteral("edgeFades"));
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    area->viewport()->installEventFilter(this);
    // The fades cover the viewport's edges, so wheel events over them are turned sideways as well.
    installEventFilter(new SidewaysWheel(area));
    connect(area->horizontalScrollBar(), &QScrollBar::valueChanged, this, &EdgeFades::follow);
    connect(area->horizontalScrollBar(), &QScrollBar::rangeChanged, this, &EdgeFades::follow);
    follow();
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // Any change to the viewport's geometry or showing repositions and re-masks the fades.
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move || event->type() == QEvent::Show) follow();
    return false;
  }
  void paintEvent(QPaintEvent*) override {
    // The fades blend into the colour the caller supplies, or into the palette's window colour
    // when none is given.
    const QColor solid = background_ ? background_() : palette().color(QPalette::Window);
    QColor clear = solid;
    clear.setAlpha(0);
    const QColor ink = Theme::inkSecondary.resolve(systemColorScheme());
    QColor mostly = solid;
    mostly.setAlphaF(solid.alphaF() * 0.9);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto fade = [&](const QRectF& r, bool leftEdge) {
      QLinearGradient g(r.left(), 0, r.right(), 0);
      g.setColorAt(leftEdge ? 0.0 : 1.0, solid);
      // Solid at the outer edge, 90% opaque at 45% of the fade's width, clear at the inner edge.
      g.setColorAt(leftEdge ? 0.45 : 0.55, mostly);
      g.setColorAt(leftEdge ? 1.0 : 0.0, clear);
      p.fillRect(r, g);
      const QRectF mark(leftEdge ? r.left() + 2 : r.right() - 14, r.center().y() - 6, 12, 12);
      drawSymbol(p, leftEdge ? "chevron.left" : "chevron.right", mark, ink, FontWeight::semibold);
    };
    if (before()) fade(leftFade(), true);
    if (after()) fade(rightFade(), false);
  }
  void mousePressEvent(QMouseEvent* event) override {
    QScrollBar* bar = area_->horizontalScrollBar();
    // A click pages by 80% of the width, at least 1: a width of 300 moves 240.
    const int page = std::max(1, int(width() * 0.8));
    if (before() && leftFade().contains(event->position())) bar->setValue(bar->value() - page);
    else if (after() && rightFade().contains(event->position())) bar->setValue(bar->value() + page);
    // The press is accepted even when it misses both fades, so it never reaches the widgets
    // underneath.
    event->accept();
  }

 private:
  bool before() const { return area_->horizontalScrollBar()->value() > area_->horizontalScrollBar()->minimum(); }
  bool after() const { return area_->horizontalScrollBar()->value() < area_->horizontalScrollBar()->maximum(); }
  double fadeWidth() const { return std::min(kFadeWidth, width() / 3.0); }
  QRectF leftFade() const { return {0, 0, fadeWidth(), double(height())}; }
  QRectF rightFade() const { return {width() - fadeWidth(), 0, fadeWidth(), double(height())}; }
  void follow() {
    setGeometry(area_->viewport()->geometry());
    QRegion shown;
    if (before()) shown += leftFade().toAlignedRect();
    if (after()) shown += rightFade().toAlignedRect();
    // A 1 × 1 region is used rather than an empty one, as an empty mask in Qt removes the masking;
    // the widget is hidden in that case anyway.
    setMask(shown.isEmpty() ? QRegion(0, 0, 1, 1) : shown);
    setVisible(!shown.isEmpty());
    // Raising keeps the fades above the viewport and anything else in the area stacked after them.
    raise();
    update();
  }
  QAbstractScrollArea* area_;
  std::function<QColor()> background_;
};

}  // namespace

void scrollSidewaysWithWheel(QAbstractScrollArea* area) {
  // The filter sits on the viewport and scrolls the area's own horizontal bar; the area owns it.
  area->viewport()->installEventFilter(new SidewaysWheel(area));
}

void showEdgeFades(QAbstractScrollArea* area, std::function<QColor()> background) {
  // The area owns the fades as their parent; no handle is returned.
  new EdgeFades(area, std::move(background));
}

}  // namespace gridloom
