#pragma once
// The rubber-band gesture over the empty stage and page areas, in stage coordinates. The host feeds it the press
// point, every move with the modifiers of the moment, and the release or a cancel; the selection rule itself is
// the model's (marqueeSelect). The base selection is taken once, on the first change, so releasing Shift or Ctrl
// during the band changes nothing.
#include <QPointF>
#include <optional>
#include <set>

#include "layout/model.h"

namespace gridloom {

class AppModel;

class MarqueeGesture {
 public:
  // The band starts after this much movement, in points.
  static constexpr double kMinimumDistance = 4.0;

  explicit MarqueeGesture(AppModel& model) : model_(model) {}

  void press(QPointF stagePoint);
  // True once the gesture runs (movement reached kMinimumDistance).
  bool move(QPointF stagePoint, Qt::KeyboardModifiers modifiers);
  // Ends the band (release or cancel). The selection it made stays.
  void end();
  bool active() const { return active_; }

 private:
  AppModel& model_;
  std::optional<QPointF> start_;
  std::optional<std::set<ItemID>> base_;
  bool active_ = false;
};

}  // namespace gridloom
