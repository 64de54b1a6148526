/*
 * Lays out, paints and drives a segmented tab strip. Free functions work out the tab rectangles
 * from the strip's rectangle, hit-test points, size the strip from its titles and paint the track,
 * a sliding pill and the titles. The TabStrip widget keeps the titles, selection, hover, press and
 * an animated pill position, and each event handler recomputes the same layout the painting uses.
 * Two private accessibility classes expose the strip as a page-tab list with one page-tab child
 * per title; their factory is installed once, when the first strip is built. Every user action
 * goes through activateTab, which selects through setSelectedIndex (animation and announcements)
 * and then emits selectedIndexChanged.
 */
#include "Gridloom/style/tab_strip.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <algorithm>
#include <cmath>

#include "Gridloom/style/chrome_buttons.h"
#include "Gridloom/style/continuous_corners.h"
#include "Gridloom/style/control_accessibility.h"
#include "Gridloom/style/focus_ring.h"
#include "Gridloom/style/plain_text.h"
#include "Gridloom/style/shadow.h"

namespace gridloom {

using std::lerp;

// The tabs share the rectangle inset by 3 on every side, with 2 between neighbours. For a width of
// 200 and 3 tabs, the inner width is 194 and each tab is (194 - 4) / 3 ≈ 63.3 wide, starting at
// left + 3, + 68.3 and + 133.7. A count of zero or less gives no tabs, and a strip narrower than
// its gaps gives zero-width tabs.
TabStripLayout tabStripLayout(const QRectF& rect, int count) {
  TabStripLayout layout{rect, {}};
  if (count <= 0) return layout;
  const QRectF inner = rect.adjusted(3, 3, -3, -3);
  const double w = std::max(0.0, (inner.width() - 2.0 * (count - 1)) / count);
  layout.tabs.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) layout.tabs.emplace_back(inner.left() + i * (w + 2), inner.top(), w, inner.height());
  return layout;
}

// Each tab is half-open (right and bottom edges excluded), so a point on an edge belongs to at
// most one tab. Points in the 2-wide gaps or in the inset give nullopt.
std::optional<int> tabAt(const TabStripLayout& layout, const QPointF& point) {
  for (std::size_t i = 0; i < layout.tabs.size(); ++i) {
    const QRectF& r = layout.tabs[i];
    if (point.x() >= r.left() && point.x() < r.right() && point.y() >= r.top() && point.y() < r.bottom())
      return static_cast<int>(i);
  }
  return std::nullopt;
}

// Every tab is as wide as the widest title plus 20, rounded up, so all tabs are equal. For 3
// titles with a widest advance of 41.2, that is 3 × 62 + 4 of gaps + 6 of inset = 196. No titles
// gives 6 × 30; the height is always 30.
QSizeF tabStripSize(const QStringList& titles, const QPaintDevice* device) {
  const QFontMetricsF fm(font(Theme::captionMedium, device), device);
  double widest = 0;
  for (const QString& t : titles) widest = std::max(widest, fm.horizontalAdvance(t));
  const auto n = static_cast<double>(titles.size());
  const double tabs = n > 0 ? n * std::ceil(widest + 20) + 2 * (n - 1) : 0;
  return {tabs + 6, 30};
}

// Entering a tab makes it the hovered one, whatever was hovered before.
std::optional<int> tabHoverAfterEnter(std::optional<int>, int tab) noexcept { return tab; }

// A leave only clears hover when it is for the hovered tab, so a late leave for some other tab
// keeps the current hover.
std::optional<int> tabHoverAfterLeave(std::optional<int> hovered, int tab) noexcept {
  if (hovered == tab) return std::nullopt;
  return hovered;
}

// Paint order: the track, then the pill with its shadow, then the titles, and last the hairline
// round the whole strip. The outer save/restore leaves the caller's painter state untouched.
void drawTabStrip(QPainter& painter, const QRectF& rect, const QStringList& titles, std::optional<int> selected,
                  std::optional<double> pillPosition, std::optional<int> hovered, ColorScheme scheme,
                  std::optional<int> pressed) {
  const TabStripLayout layout = tabStripLayout(rect, static_cast<int>(titles.size()));
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Theme::surfaceMuted.resolve(scheme));
  painter.drawPath(continuousCapsule(rect));
  if (pillPosition && !layout.tabs.empty()) {
    // The pill position may lie between tabs while it animates. For p = 1.25 the pill lies a
    // quarter of the way from tab 1 towards tab 2. Clamping keeps lo and hi in range, and at the
    // last tab hi equals lo.
    const double p = std::clamp(*pillPosition, 0.0, static_cast<double>(layout.tabs.size() - 1));
    const auto lo = static_cast<std::size_t>(std::floor(p));
    const auto hi = std::min(lo + 1, layout.tabs.size() - 1);
    const double t = p - std::floor(p);
    const QRectF a = layout.tabs[lo];
    const QRectF b = layout.tabs[hi];
    const QRectF pill(lerp(a.left(), b.left(), t), a.top(), lerp(a.width(), b.width(), t), a.height());
    const QPainterPath capsule = continuousCapsule(pill);
    drawShadow(painter, capsule, {blackAt(0.1), 2, QPointF(0, 1)});
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::surface.resolve(scheme));
    painter.drawPath(capsule);
    strokeInside(painter, RoundedShape::capsule(pill), 0.5, Theme::hairline.resolve(scheme));
  }
  for (std::size_t i = 0; i < layout.tabs.size(); ++i) {
    // An empty selection or hover never equals an index, so then no tab is drawn as selected or
    // hovered.
    const bool isSelected = selected == static_cast<int>(i);
    const bool isHovered = hovered == static_cast<int>(i);
    const FontToken token = isSelected ? Theme::captionMedium : Theme::caption;
    const QColor colour = (isSelected || isHovered) ? Theme::ink.resolve(scheme) : Theme::inkSecondary.resolve(scheme);
    const QFont f = font(token, painter.device());
    const QRectF r = layout.tabs[i];
    // Titles are elided to the tab's width less 8, leaving 4 on each side.
    const QString title = elidedPlainText(titles[static_cast<qsizetype>(i)], f, std::max(0.0, r.width() - 8),
                                          painter.device());
    const QFontMetricsF fm(f, painter.device());
    painter.save();
    // The inner save/restore confines the pressed styling and pen to this one tab.
    if (pressed == static_cast<int>(i)) applyPressableStyle(painter, r, 1);
    painter.setPen(colour);
    // The baseline sits (ascent - descent) / 2 below the tab's centre, which centres the glyphs
    // vertically.
    drawPlainText(painter,
                  QPointF(r.center().x() - fm.horizontalAdvance(title) / 2,
                          r.center().y() + (fm.ascent() - fm.descent()) / 2),
                  title, f);
    painter.restore();
  }
  strokeInside(painter, RoundedShape::capsule(rect), 0.5, Theme::hairline.resolve(scheme));
  painter.restore();
}

namespace {

// One tab of a strip, to assistive technology: a page tab of the strip's page-tab list, selected when its tab is, so
// that a screen reader names the tab and its place among the others.
class TabAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  // The strip is held through a QPointer, so a deleted strip makes this interface invalid instead
  // of dangling. The index is fixed at creation, and isValid checks it against the current items
  // because the list can shrink.
  TabAccessible(TabStrip* strip, int index) : strip_(strip), index_(index) {}

  bool isValid() const override { return strip_ && index_ < strip_->items().size(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return strip_ ? strip_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override { return strip_ ? QAccessible::queryAccessibleInterface(strip_) : nullptr; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text t) const override {
    return t == QAccessible::Name && isValid() ? strip_->items()[index_] : QString();
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!isValid()) return {};
    const QRect local = strip_->tabRect(index_).toAlignedRect();
    // Assistive technology expects screen coordinates, so the tab's local rectangle is mapped to
    // global.
    return QRect(strip_->mapToGlobal(local.topLeft()), local.size());
  }
  QAccessible::Role role() const override { return QAccessible::PageTab; }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) {
      s.invalid = true;
      return s;
    }
    const bool selected = strip_->selectedIndex() == index_;
    s.focusable = true;
    s.selectable = true;
    s.selected = selected;
    // Only the selected tab reports focus, and only while the strip has focus. This matches where
    // the arrow keys act.
    s.focused = selected && strip_->hasFocus();
    s.disabled = !strip_->isEnabled();
    s.invisible = !strip_->isVisible();
    s.offscreen = !strip_->isVisible();
    return s;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& name) override {
    // Pressing goes through activateTab, so it emits selectedIndexChanged just as a click does; a
    // disabled strip ignores it.
    if (name == pressAction() && isValid() && strip_->isEnabled()) strip_->activateTab(index_);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  QPointer<TabStrip> strip_;
  int index_;
};

// Child interfaces are made on first request and their ids cached in ids_. The destructor
// unregisters them all. Ids beyond a shrunk item list stay cached, and indexOfChild ignores them.
class TabStripAccessible : public QAccessibleWidget {
 public:
  explicit TabStripAccessible(TabStrip* strip) : QAccessibleWidget(strip, QAccessible::PageTabList) {}
  ~TabStripAccessible() override {
    for (QAccessible::Id id : ids_) QAccessible::deleteAccessibleInterface(id);
  }

  TabStrip* strip() const { return static_cast<TabStrip*>(widget()); }

  int childCount() const override { return static_cast<int>(strip()->items().size()); }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= childCount()) return nullptr;
    // Interfaces are created in order up to the requested index, so ids_[i] is always the
    // interface for tab i.
    while (static_cast<int>(ids_.size()) <= index)
      ids_.push_back(QAccessible::registerAccessibleInterface(new TabAccessible(strip(), static_cast<int>(ids_.size()))));
    return QAccessible::accessibleInterface(ids_[static_cast<std::size_t>(index)]);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (std::size_t i = 0; i < ids_.size(); ++i)
      if (QAccessible::accessibleInterface(ids_[i]) == child && static_cast<int>(i) < childCount())
        return static_cast<int>(i);
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    const QPoint local = strip()->mapFromGlobal(QPoint(x, y));
    // Hit-testing uses the same layout as painting, after mapping the screen point into the strip.
    const auto tab = tabAt(tabStripLayout(QRectF(strip()->rect()), childCount()), QPointF(local));
    return tab ? child(*tab) : nullptr;
  }
  QAccessibleInterface* focusChild() const override {
    const auto selected = strip()->selectedIndex();
    // Only the selected tab can hold focus, and only while the strip itself has focus.
    return strip()->hasFocus() && selected ? child(*selected) : nullptr;
  }

 private:
  mutable std::vector<QAccessible::Id> ids_;
};

QAccessibleInterface* tabStripAccessibleFactory(const QString& className, QObject* object) {
  // The factory answers only for this class name, and only when the object really is a TabStrip.
  if (className == QLatin1String("gridloom::TabStrip"))
    if (auto* strip = qobject_cast<TabStrip*>(object)) return new TabStripAccessible(strip);
  return nullptr;
}

void installTabStripAccessibility() {
  // A function-local static runs its initialiser once, so the factory is installed only once
  // however many strips are built.
  static const bool installed = [] {
    QAccessible::installFactory(tabStripAccessibleFactory);
    return true;
  }();
  (void)installed;
}

}  // namespace

// The pill's value comes from the shared animation driver, and every change of it repaints the
// strip. Mouse tracking delivers moves without a pressed button, which the hover needs.
TabStrip::TabStrip(QWidget* parent) : QWidget(parent), pill_(AnimationDriver::shared()) {
  installTabStripAccessibility();
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  markDrawsOwnFocusRing(this);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  pill_.setOnChange([this] { update(); });
}

void TabStrip::setItems(const QStringList& titles) {
  titles_ = titles;
  // A selection past the new end is cleared through setSelectedIndex, so the pill hides too. Hover
  // is reset because old indices may now name other tabs.
  if (selected_ && *selected_ >= titles_.size()) setSelectedIndex(std::nullopt);
  hovered_.reset();
  updateGeometry();
  update();
}

void TabStrip::setSelectedIndex(std::optional<int> index) {
  // An out-of-range index counts as no selection. An unchanged selection returns early, so nothing
  // is re-announced.
  if (index && (*index < 0 || *index >= titles_.size())) index.reset();
  if (selected_ == index) return;
  selected_ = index;
  if (index) {
    // The pill slides only if it was already shown. The first selection after none jumps, so the
    // pill never slides in from a stale position. pillShown_ is set after this check so that the
    // check sees the old state.
    if (pillShown_) pill_.animateTo(*index, Theme::stateChange());
    else pill_.jumpTo(*index);
  }
  pillShown_ = index.has_value();
  update();
  // The new tab is selected and, with the strip focused, where the keyboard is.
  if (index) {
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent state(this, changed);
    state.setChild(*index);
    announceControlEvent(state);
    if (hasFocus()) {
      QAccessibleEvent focus(this, QAccessible::Focus);
      focus.setChild(*index);
      announceControlEvent(focus);
    }
  }
}

// No position while nothing is selected, so drawTabStrip draws no pill.
std::optional<double> TabStrip::pillPosition() const {
  if (!pillShown_) return std::nullopt;
  return pill_.value();
}

void TabStrip::setColorScheme(std::optional<ColorScheme> scheme) {
  scheme_ = scheme;
  update();
}

// With no scheme set, the strip follows the system's.
ColorScheme TabStrip::scheme() const { return scheme_ ? *scheme_ : systemColorScheme(); }

void TabStrip::tabEntered(int tab) {
  hovered_ = tabHoverAfterEnter(hovered_, tab);
  update();
}

void TabStrip::tabLeft(int tab) {
  hovered_ = tabHoverAfterLeave(hovered_, tab);
  update();
}

// Rounds up so the fractional size is never clipped.
QSize TabStrip::sizeHint() const {
  const QSizeF s = tabStripSize(titles_, this);
  return QSize(static_cast<int>(std::ceil(s.width())), static_cast<int>(std::ceil(s.height())));
}

void TabStrip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  drawTabStrip(p, QRectF(rect()), titles_, selected_, pillPosition(), hovered_, scheme(), pressedTab_);
  // The ring goes round the pill, which is where the arrow keys act; without a selection round the track.
  if (hasFocus() && keyboardFocus_) {
    const std::optional<double> pill = pillPosition();
    // Mid-animation the ring goes round the tab nearest the pill (for example 1.6 rounds to tab
    // 2). The chosen rectangle is then grown by 1 so the ring sits just outside it.
    const QRectF around = pill && !titles_.isEmpty() ? tabRect(static_cast<int>(std::lround(*pill)))
                                                     : QRectF(rect()).adjusted(1, 1, -1, -1);
    drawFocusRing(p, continuousCapsule(around.adjusted(-1, -1, 1, 1)), scheme());
  }
}

QRectF TabStrip::tabRect(int tab) const {
  const TabStripLayout layout = tabStripLayout(QRectF(rect()), static_cast<int>(titles_.size()));
  if (tab < 0 || tab >= static_cast<int>(layout.tabs.size())) return {};
  return layout.tabs[static_cast<std::size_t>(tab)];
}

void TabStrip::activateTab(int tab) {
  // Out-of-range or already-selected tabs are ignored, so repeats emit no signal. The signal comes
  // after the state changes, so handlers read the new index.
  if (tab < 0 || tab >= titles_.size() || selected_ == tab) return;
  setSelectedIndex(tab);
  emit selectedIndexChanged(tab);
}

void TabStrip::keyPressEvent(QKeyEvent* event) {
  const int count = static_cast<int>(titles_.size());
  if (count == 0) return QWidget::keyPressEvent(event);
  // -1 stands for no selection.
  const int current = selected_.value_or(-1);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  std::optional<int> next;
  switch (event->key()) {
    // In right-to-left layouts the arrow meanings swap, so each arrow moves the way it points on
    // screen.
    case Qt::Key_Left: next = rtl ? current + 1 : current - 1; break;
    case Qt::Key_Right: next = rtl ? current - 1 : current + 1; break;
    case Qt::Key_Home: next = 0; break;
    case Qt::Key_End: next = count - 1; break;
    default: return QWidget::keyPressEvent(event);
  }
  // With nothing selected, either arrow selects the first tab.
  if (current < 0 && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) next = 0;
  // Clamping stops movement at the ends with no wrap-around. At an end activateTab sees the same
  // tab and does nothing.
  activateTab(std::clamp(*next, 0, count - 1));
  event->accept();
}

void TabStrip::focusInEvent(QFocusEvent* event) {
  // keyboardFocus_ gates the focus ring in paintEvent. Losing focus keeps the flag, but the ring
  // also needs hasFocus.
  keyboardFocus_ = keyboardFocusAfter(event, keyboardFocus_);
  update();
  QWidget::focusInEvent(event);
}

void TabStrip::focusOutEvent(QFocusEvent* event) {
  update();
  QWidget::focusOutEvent(event);
}

void TabStrip::mouseMoveEvent(QMouseEvent* event) {
  // Hover changes only when the tab under the pointer changes: the old tab is left first, then the
  // new one entered. A gap clears hover.
  const std::optional<int> tab = tabAt(tabStripLayout(QRectF(rect()), static_cast<int>(titles_.size())),
                                       event->position());
  if (tab != hovered_) {
    if (hovered_) tabLeft(*hovered_);
    if (tab) tabEntered(*tab);
  }
  QWidget::mouseMoveEvent(event);
}

void TabStrip::mousePressEvent(QMouseEvent* event) {
  // Only the left button records the tab under the pointer.
  if (event->button() == Qt::LeftButton)
    pressedTab_ = tabAt(tabStripLayout(QRectF(rect()), static_cast<int>(titles_.size())), event->position());
  update();
}

void TabStrip::mouseReleaseEvent(QMouseEvent* event) {
  const std::optional<int> tab = tabAt(tabStripLayout(QRectF(rect()), static_cast<int>(titles_.size())),
                                       event->position());
  // The press is cleared before activating, so the repaint shows no pressed tab. A tab activates
  // only when the release lands on the tab that was pressed, so dragging off cancels.
  const std::optional<int> pressed = pressedTab_;
  pressedTab_.reset();
  update();
  if (event->button() == Qt::LeftButton && tab && tab == pressed) activateTab(*tab);
}

void TabStrip::leaveEvent(QEvent* event) {
  // Leaving the widget ends any hover, since no move event will follow.
  if (hovered_) tabLeft(*hovered_);
  QWidget::leaveEvent(event);
}

}  // namespace gridloom
