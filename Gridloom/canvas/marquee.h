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

#include "Gridloom/canvas/canvas_view.h"

namespace gridloom {

// The gesture on the canvas: starts on the empty stage or a page's empty area, draws the band from the model's
// marquee (accent at 0.12 with a 0.8 border, 4-point corners) and takes the moves once the band runs.
class MarqueeLayer final : public CanvasLayer {
 public:
  explicit MarqueeLayer(AppModel& model) : gesture_(model), model_(model) {}
  void paint(QPainter& painter, const CanvasView& canvas) override;
  bool mousePress(CanvasView& canvas, QMouseEvent* event) override;
  bool mouseMove(CanvasView& canvas, QMouseEvent* event) override;
  bool mouseRelease(CanvasView& canvas, QMouseEvent* event) override;

 private:
  MarqueeGesture gesture_;
  AppModel& model_;
};

}  // namespace gridloom
