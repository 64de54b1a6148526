#include "Gridloom/style/focus_succession.h"

#include <QAccessible>
#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <limits>

#include "Gridloom/style/focus_ring.h"

namespace gridloom {

namespace {

bool inside(const QWidget* widget, const QWidget* container) {
  return widget && container && (widget == container || container->isAncestorOf(widget));
}

bool canTakeFocus(const QWidget* w) {
  // A widget with a focus proxy is left out, since its proxy is counted separately when it is a
  // child.
  return w && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy();
}

QString nameOf(QWidget* w) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
  // The name comes from the accessibility interface when there is one, so it matches what
  // assistive tools read; otherwise from accessibleName.
  return iface ? iface->text(QAccessible::Name) : w->accessibleName();
}

// TabFocusReason makes keyboardFocusAfter report true for the new widget, and OtherFocusReason
// makes it report false.
Qt::FocusReason reasonFor(bool keyboard) { return keyboard ? Qt::TabFocusReason : Qt::OtherFocusReason; }

}  // namespace

bool passFocusOn(const QWidget* leaving, std::initializer_list<QWidget*> successors) {
  // This does nothing unless the focus is currently in `leaving` or one of its children.
  if (!inside(QApplication::focusWidget(), leaving)) return false;
  for (QWidget* next : successors)
    if (canTakeFocus(next) && !inside(next, leaving)) {
      next->setFocus(reasonFor(focusCameFromKeyboard()));
      return true;
    }
  return false;
}

FocusPlace FocusPlace::in(const QWidget* content) {
  FocusPlace place;
  QWidget* focused = QApplication::focusWidget();
  if (!inside(focused, content)) return place;
  place.held_ = true;
  place.name_ = nameOf(focused);
  place.centre_ = QPointF(focused->mapToGlobal(focused->rect().center()));
  place.keyboard_ = focusCameFromKeyboard();
  return place;
}

bool FocusPlace::restore(const QWidget* content, const std::vector<QPointer<QWidget>>& gone) const {
  if (!held_ || !content) return false;
  QWidget* best = nullptr;
  bool bestNamed = false;
  double bestDistance = std::numeric_limits<double>::max();
  for (QWidget* w : content->findChildren<QWidget*>()) {
    if (!canTakeFocus(w)) continue;
    if (std::any_of(gone.begin(), gone.end(), [&](const QPointer<QWidget>& old) { return inside(w, old); }))
      continue;
    // An empty recorded name never counts as a match, so controls without a name are chosen by
    // distance alone.
    const bool named = !name_.isEmpty() && nameOf(w) == name_;
    const QPointF d = QPointF(w->mapToGlobal(w->rect().center())) - centre_;
    // The squared distance orders the candidates just as the true distance would, without a square
    // root.
    const double distance = d.x() * d.x() + d.y() * d.y();
    // The control of the same name wins over any other; among equals the nearer one.
    if ((named && !bestNamed) || (named == bestNamed && distance < bestDistance)) {
      best = w;
      bestNamed = named;
      bestDistance = distance;
    }
  }
  if (!best) return false;
  best->setFocus(reasonFor(keyboard_));
  return true;
}

}  // namespace gridloom
