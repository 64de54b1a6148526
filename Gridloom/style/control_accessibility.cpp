/*
 * Gives widgets that implement AccessibleElement an accessibility interface of their own. A
 * factory is installed once, when the first element is constructed, and it wraps each such widget
 * in ElementAccessible. That interface takes its role, states and actions from the element and
 * lists the element's drawn parts after its child widgets. Each part has a PartAccessible,
 * registered lazily and kept by its index, which re-reads the element's part list on every query
 * and so turns invalid once that index no longer exists. Announcements go through a replaceable
 * announcer, or else through Qt's own update.
 */
#include "Gridloom/style/control_accessibility.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <optional>

namespace gridloom {

namespace {

// One drawn part of an element, read from the element at every question: parts come and go with what it draws.
class PartAccessible : public QAccessibleInterface {
 public:
  PartAccessible(QWidget* owner, int index) : owner_(owner), index_(index) {}

  // Returns none when the owner is gone, is not an AccessibleElement (as during its destruction),
  // or now has no part at this index: index 3 with two parts gives none.
  std::optional<AccessiblePart> part() const {
    const auto* element = owner_ ? dynamic_cast<const AccessibleElement*>(owner_.data()) : nullptr;
    if (!element) return std::nullopt;
    auto parts = element->accessibleParts();
    if (index_ >= static_cast<int>(parts.size())) return std::nullopt;
    return parts[static_cast<std::size_t>(index_)];
  }
  bool isValid() const override { return part().has_value(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return owner_ ? owner_->window()->windowHandle() : nullptr; }
  // The owner's interface is the parent, so the part hangs under the element's interface.
  QAccessibleInterface* parent() const override { return owner_ ? QAccessible::queryAccessibleInterface(owner_) : nullptr; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text t) const override {
    const auto p = part();
    return t == QAccessible::Name && p ? p->name : QString();
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    const auto p = part();
    if (!p) return {};
    // toAlignedRect rounds outward to whole pixels: local (10.4, 5.6, 20×10) becomes (10, 5,
    // 21×11). The result is then mapped to global coordinates, which is what accessibility clients
    // expect.
    const QRect local = p->rect.toAlignedRect();
    return QRect(owner_->mapToGlobal(local.topLeft()), local.size());
  }
  QAccessible::Role role() const override { return part() ? part()->role : QAccessible::StaticText; }
  QAccessible::State state() const override {
    QAccessible::State s;
    const auto p = part();
    if (!p) {
      s.invalid = true;
      return s;
    }
    // Static text is reported read-only and list items selectable, and visibility follows the
    // owner widget.
    s.readOnly = p->role == QAccessible::StaticText;
    s.selectable = p->role == QAccessible::ListItem;
    s.selected = p->selected;
    s.invisible = !owner_->isVisible();
    s.offscreen = !owner_->isVisible();
    return s;
  }

 private:
  QPointer<QWidget> owner_;
  int index_;
};

// A widget that is an AccessibleElement: its own role, states and named actions beside the widget's, and its drawn
// parts after its child widgets. The element is looked up at every question: while the widget is being destroyed it
// is none.
class ElementAccessible : public QAccessibleWidget {
 public:
  explicit ElementAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}
  // The part interfaces were registered by this object, so it deletes them by their IDs.
  ~ElementAccessible() override {
    for (QAccessible::Id id : partIDs_) QAccessible::deleteAccessibleInterface(id);
  }
  AccessibleElement* element() const { return dynamic_cast<AccessibleElement*>(widget()); }
  // When children are ignored, or the element is gone, no child widgets are exposed and only parts
  // are counted.
  int widgetCount() const { return ignoresChildren() ? 0 : QAccessibleWidget::childCount(); }
  int partCount() const {
    const AccessibleElement* e = element();
    return e ? static_cast<int>(e->accessibleParts().size()) : 0;
  }
  // Registers interfaces for every index up to the one asked, so asking for part 2 first creates
  // 0, 1 and 2. IDs then stay stable by index, and partIDs_ is mutable because this happens in
  // const queries.
  QAccessibleInterface* part(int index) const {
    if (index < 0 || index >= partCount()) return nullptr;
    while (static_cast<int>(partIDs_.size()) <= index)
      partIDs_.push_back(QAccessible::registerAccessibleInterface(
          new PartAccessible(widget(), static_cast<int>(partIDs_.size()))));
    return QAccessible::accessibleInterface(partIDs_[static_cast<std::size_t>(index)]);
  }
  bool ignoresChildren() const {
    const AccessibleElement* e = element();
    return !e || e->accessibleChildrenIgnored();
  }
  QAccessible::Role role() const override {
    const AccessibleElement* e = element();
    return e ? e->accessibleRole() : QAccessibleWidget::role();
  }
  QAccessible::State state() const override {
    // The element's flags are ORed onto the widget's, so they can add states but never clear the
    // widget's own.
    QAccessible::State s = QAccessibleWidget::state();
    if (const AccessibleElement* e = element()) {
      const QAccessible::State own = e->accessibleState();
      s.selectable |= own.selectable;
      s.selected |= own.selected;
      s.checkable |= own.checkable;
      s.checked |= own.checked;
      s.disabled |= own.disabled;
    }
    return s;
  }
  // Child widgets come first, then parts: with two widgets and three parts, index 3 is part 1.
  int childCount() const override { return widgetCount() + partCount(); }
  QAccessibleInterface* child(int index) const override {
    const int widgets = widgetCount();
    return index < widgets ? (ignoresChildren() ? nullptr : QAccessibleWidget::child(index)) : part(index - widgets);
  }
  // A child widget under the point wins; otherwise the first part whose global rectangle contains
  // it.
  QAccessibleInterface* childAt(int x, int y) const override {
    if (!ignoresChildren())
      if (QAccessibleInterface* hit = QAccessibleWidget::childAt(x, y)) return hit;
    for (int i = 0, n = partCount(); i < n; ++i)
      if (QAccessibleInterface* p = part(i); p && p->rect().contains(x, y)) return p;
    return nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    // An ID registered before the part list shrank yields -1 rather than an index past the end.
    for (std::size_t i = 0; i < partIDs_.size(); ++i)
      if (QAccessible::accessibleInterface(partIDs_[i]) == child)
        return static_cast<int>(i) < partCount() ? widgetCount() + static_cast<int>(i) : -1;
    return ignoresChildren() ? -1 : QAccessibleWidget::indexOfChild(child);
  }
  QStringList actionNames() const override {
    const AccessibleElement* e = element();
    if (!e) return {};
    QStringList names = e->accessibleActionNames();
    // A button always offers the press action, even when the element does not list it.
    if (!names.contains(pressAction()) && e->accessibleRole() == QAccessible::Button) names.prepend(pressAction());
    return names;
  }
  void doAction(const QString& name) override {
    AccessibleElement* e = element();
    // An action runs only if it is listed and the widget is enabled.
    if (e && actionNames().contains(name) && widget()->isEnabled()) e->doAccessibleAction(name);
  }

 private:
  mutable std::vector<QAccessible::Id> partIDs_;
};

// Returning null for other objects lets Qt fall back to its other factories.
QAccessibleInterface* controlAccessibleFactory(const QString&, QObject* object) {
  if (auto* widget = qobject_cast<QWidget*>(object))
    if (auto* element = dynamic_cast<AccessibleElement*>(widget))
      return new ElementAccessible(widget, element->accessibleRole());
  return nullptr;
}

void installControlAccessibility() {
  // The static initialiser runs the installation exactly once, even with concurrent first calls.
  static const bool installed = [] {
    QAccessible::installFactory(controlAccessibleFactory);
    return true;
  }();
  (void)installed;
}

// Empty until setControlAnnouncer fills it.
std::function<void(QAccessibleEvent&)>& controlAnnouncer() {
  static std::function<void(QAccessibleEvent&)> f;
  return f;
}

}  // namespace

// Constructing any element installs the factory before Qt can ask for its interface.
AccessibleElement::AccessibleElement() { installControlAccessibility(); }

// The title becomes the accessible name, and the help text becomes both the description and the
// tooltip.
ControlGroup::ControlGroup(const QString& title, const QString& help, QWidget* parent) : QWidget(parent) {
  setAccessibleName(title);
  setAccessibleDescription(help);
  setToolTip(help);
}

void setControlAnnouncer(std::function<void(QAccessibleEvent&)> announcer) {
  controlAnnouncer() = std::move(announcer);
}

// Events go to the installed announcer when there is one, otherwise straight to Qt.
void announceControlEvent(QAccessibleEvent& event) {
  if (controlAnnouncer())
    controlAnnouncer()(event);
  else
    QAccessible::updateAccessibility(&event);
}

}  // namespace gridloom
