#pragma once
// Where the guided tour points: a view registers itself as the mark of one tour step, with the edge of the view at
// which the popover's arrow points. One registry for the process; an entry goes when its view is destroyed, and the
// tour looks a step up among the views of its own window only, so several windows (developer runs) never mix.
//
// A view whose marked area moves without the widget moving (the canvas's first drawn phone, which scrolls) passes
// a function giving that area in its own coordinates and the signal it emits when the area may have moved.
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

namespace gridloom {

// The tour's steps, by the names of their texts ("coach.drag…", "coach.reach…", "coach.review…").
namespace coach {
inline constexpr int drag = 0;    // the first column's drawn phone
inline constexpr int reach = 1;   // the page caption under it
inline constexpr int review = 2;  // the toolbar's Review button
inline constexpr int stepCount = 3;
}  // namespace coach

// The side of the marked view the arrow points at; leading and trailing follow the layout direction.
enum class CoachEdge { top, leading, bottom, trailing };

struct CoachAnchor {
  using Area = std::function<std::optional<QRectF>()>;
  QPointer<QWidget> view;
  int step = -1;
  CoachEdge edge = CoachEdge::top;
  Area area;  // the marked area in the view's coordinates, none while it is not laid out; empty: the whole view

  // The marked area now, in the view's coordinates.
  std::optional<QRectF> markedArea() const;
};

class CoachAnchors : public QObject {
  Q_OBJECT
 public:
  static CoachAnchors& shared();

  // A step outside 0 to 2 is never shown, so it is not kept.
  void add(CoachAnchor anchor);
  // The newest live anchor of `step` that is `root` or lies inside it.
  std::optional<CoachAnchor> find(int step, const QWidget* root) const;
  // An anchored view says its marked area may have moved.
  void notifyMoved() { emit changed(); }

 signals:
  // An anchor came or went, or a marked area may have moved.
  void changed();

 private:
  std::vector<CoachAnchor> anchors_;
};

// Marks `view` for `step`: its whole rectangle, or `area` when given.
void registerCoachMark(QWidget* view, int step, CoachEdge edge, CoachAnchor::Area area = {});

// The same for an area that moves inside the view; `moved` is the view's signal that says so.
template <typename View, typename... Args>
void registerCoachMark(View* view, int step, CoachEdge edge, CoachAnchor::Area area, void (View::*moved)(Args...)) {
  registerCoachMark(static_cast<QWidget*>(view), step, edge, std::move(area));
  QObject::connect(view, moved, &CoachAnchors::shared(), &CoachAnchors::notifyMoved);
}

}  // namespace gridloom
