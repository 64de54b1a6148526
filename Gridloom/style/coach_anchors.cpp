/*
 * Keeps one process-wide list of tour-step anchors. add drops out-of-range steps and dead views,
 * and ties each view's destruction to removing its entries and emitting changed. find scans newest
 * first for a live anchor that is the given root or lies inside it.
 */
#include "Gridloom/style/coach_anchors.h"

#include <algorithm>

namespace gridloom {

std::optional<QRectF> CoachAnchor::markedArea() const {
  if (!view) return std::nullopt;
  if (!area) return QRectF(view->rect());
  return area();
}

CoachAnchors& CoachAnchors::shared() {
  static CoachAnchors* registry = new CoachAnchors;  // lives as long as the process; views may outlive statics
  return *registry;
}

void CoachAnchors::add(CoachAnchor anchor) {
  if (!anchor.view || anchor.step < 0 || anchor.step >= coach::stepCount) return;
  std::erase_if(anchors_, [](const CoachAnchor& a) { return !a.view; });
  QWidget* view = anchor.view.data();
  connect(view, &QObject::destroyed, this, [this, view] {
    // Matching on either a cleared pointer or the captured address removes every entry for this
    // view, including duplicates from repeated registration.
    std::erase_if(anchors_, [view](const CoachAnchor& a) { return !a.view || a.view.data() == view; });
    emit changed();
  });
  anchors_.push_back(std::move(anchor));
  emit changed();
}

std::optional<CoachAnchor> CoachAnchors::find(int step, const QWidget* root) const {
  for (auto it = anchors_.rbegin(); it != anchors_.rend(); ++it)
    if (it->view && it->step == step && root && (it->view == root || root->isAncestorOf(it->view))) return *it;
  return std::nullopt;
}

void registerCoachMark(QWidget* view, int step, CoachEdge edge, CoachAnchor::Area area) {
  CoachAnchors::shared().add(CoachAnchor{view, step, edge, std::move(area)});
}

}  // namespace gridloom
