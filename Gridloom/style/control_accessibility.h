#pragma once
// What self-drawn controls tell assistive technology: their role, states, named actions and the parts they draw,
// and where their announcements go.
#include <QAccessible>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

class QAccessibleEvent;

namespace gridloom {

// Where the controls' accessibility announcements go: QAccessible::updateAccessibility (which drops them while no
// assistive technology listens), or, set by a test, a recorder. An empty function restores the default.
void setControlAnnouncer(std::function<void(QAccessibleEvent&)> announcer);
void announceControlEvent(QAccessibleEvent& event);

// A text or item that a self-drawn widget paints with no widget of its own: to assistive technology a child of the
// widget, after its child widgets. `rect` is in the widget's coordinates; a list item is selectable.
struct AccessiblePart {
  QString name;
  QRectF rect;
  QAccessible::Role role = QAccessible::StaticText;
  bool selected = false;
};

// A self-drawn widget that tells assistive technology what it is: its role, its states beyond the widget's own
// (selected, checked), its named actions, performed by name, and the parts it draws. Mix it into the widget's class.
class AccessibleElement {
 public:
  AccessibleElement();
  virtual ~AccessibleElement() = default;
  virtual QAccessible::Role accessibleRole() const { return QAccessible::Button; }
  virtual QAccessible::State accessibleState() const { return {}; }
  virtual QStringList accessibleActionNames() const { return {}; }
  virtual void doAccessibleAction(const QString&) {}
  // A drawn element's child widgets are part of its drawing; a group shows its children.
  virtual bool accessibleChildrenIgnored() const { return true; }
  virtual std::vector<AccessiblePart> accessibleParts() const { return {}; }
};

// A titled group of controls (the toolbar's view picker, its zoom pair): to assistive technology a grouping with the
// title as its name and the help as its description; the help is also the tooltip where no control covers it.
class ControlGroup : public QWidget, public AccessibleElement {
 public:
  ControlGroup(const QString& title, const QString& help, QWidget* parent = nullptr);
  QAccessible::Role accessibleRole() const override { return QAccessible::Grouping; }
  bool accessibleChildrenIgnored() const override { return false; }
};

}  // namespace gridloom
