#pragma once
// Where the keyboard goes when the control that holds it goes away (hidden, disabled, or made anew by a rebuild):
// to its nearest sensible neighbour, never to whatever control the window lists next in its Tab chain (the sidebar's
// toggle, at the far end of the window) nor to none. Focus that came from the keyboard stays keyboard focus, so its
// ring shows on the neighbour as it showed on the control.
#include <QPointF>
#include <QPointer>
#include <QString>
#include <initializer_list>
#include <vector>

class QWidget;

namespace gridloom {

// When the focus is in `leaving` (the control, or a panel holding it), hands it to the first of `successors` that
// can take it (showing, enabled, a Tab stop, not inside `leaving`). Call it before `leaving` is hidden or disabled.
// Returns whether the focus moved.
bool passFocusOn(const QWidget* leaving, std::initializer_list<QWidget*> successors);

// Where the focus stood in content about to be replaced: the focused control's name and its place on the screen.
// After the new content shows, `restore` gives the focus to the Tab stop of the new content that stands for it: the
// one of the same name nearest to that place, else the nearest one.
class FocusPlace {
 public:
  // The focus's place when it is in `content`; an empty place otherwise.
  static FocusPlace in(const QWidget* content);
  bool holdsFocus() const { return held_; }
  // Looks among the showing Tab stops in `content`, leaving out those in `gone` (old content not yet removed).
  // Does nothing for an empty place. Returns whether the focus moved.
  bool restore(const QWidget* content, const std::vector<QPointer<QWidget>>& gone = {}) const;

 private:
  bool held_ = false;
  QString name_;
  QPointF centre_;  // global
  bool keyboard_ = false;
};

}  // namespace gridloom
