#include "Gridloom/canvas/marquee.h"

#include <QLineF>
#include <QRectF>
#include <cmath>

#include "Gridloom/model/app_model.h"

namespace gridloom {

void MarqueeGesture::press(QPointF stagePoint) {
  start_ = stagePoint;
  base_.reset();
  active_ = false;
}

bool MarqueeGesture::move(QPointF p, Qt::KeyboardModifiers modifiers) {
  if (!start_) return false;
  if (!active_ && QLineF(*start_, p).length() < kMinimumDistance) return false;
  active_ = true;
  // Comparing or previewing: no band and no change; the base stays unset so a later gesture starts afresh.
  if (model_.comparing() || model_.previewLayout()) return true;
  if (!base_) {
    base_ = (modifiers & (Qt::ControlModifier | Qt::ShiftModifier)) ? model_.selection() : std::set<ItemID>{};
    model_.setOpenFolder(std::nullopt);
  }
  const QRectF rect(std::min(start_->x(), p.x()), std::min(start_->y(), p.y()), std::abs(start_->x() - p.x()),
                    std::abs(start_->y() - p.y()));
  model_.marqueeSelect(*base_, rect);
  return true;
}

void MarqueeGesture::end() {
  start_.reset();
  base_.reset();
  active_ = false;
  if (model_.marquee()) model_.setMarquee(std::nullopt);
}

}  // namespace gridloom
