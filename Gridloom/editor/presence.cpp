#include "Gridloom/editor/presence.h"

#include <QGraphicsOpacityEffect>
#include <algorithm>

namespace gridloom {

Presence::Presence(AnimationDriver& driver, bool shown, std::function<void()> onChange)
    : value_(driver, shown ? 1 : 0), shown_(shown) {
  value_.setOnChange(std::move(onChange));
}

void Presence::setShown(bool shown) {
  if (shown == shown_) return;
  shown_ = shown;
  value_.animateTo(shown ? 1 : 0, Theme::stateChange(reduceMotionEnabled()));
}

void Presence::settle(bool shown) {
  shown_ = shown;
  value_.jumpTo(shown ? 1 : 0);
}

void setWidgetOpacity(QWidget* widget, double opacity) {
  opacity = std::clamp(opacity, 0.0, 1.0);
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
  if (opacity >= 1) {
    if (effect) widget->setGraphicsEffect(nullptr);
    return;
  }
  if (!effect) {
    effect = new QGraphicsOpacityEffect(widget);
    widget->setGraphicsEffect(effect);
  }
  effect->setOpacity(opacity);
}

}  // namespace gridloom
