/*
 * Presence records its target in shown_ and drives one AnimatedValue towards 0 or 1. The move is
 * either animated with the state-change timing, which is read anew on each call, or jumped there
 * at once.
 */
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

}  // namespace gridloom
