#pragma once
// Presence: how far a panel, section, drawer or notice that comes and goes is in, 0 (gone) to 1 (fully in), moved
// by the panel animation on the shared driver (its short ease with reduce motion on, read at every change). Views
// lay their pieces out from value(): a slide offset, a grown height, a fade.
#include <QWidget>
#include <algorithm>
#include <functional>

#include "Gridloom/style/animation_driver.h"
#include "Gridloom/style/transition_picture.h"  // setWidgetOpacity, which views fade pieces with

namespace gridloom {

class Presence {
 public:
  Presence(AnimationDriver& driver, bool shown, std::function<void()> onChange);

  // Moves towards in (true) or out (false); a repeated call with the same value changes nothing.
  void setShown(bool shown);
  // Jumps to the end without an animation (first layout, or a view created in its final state).
  void settle(bool shown);
  bool shown() const { return shown_; }
  // Clamped: a spring's overshoot past either end is not a place to draw at.
  double value() const { return std::clamp(value_.value(), 0.0, 1.0); }
  // Drawn at all: in, or still on its way out.
  bool present() const { return shown_ || value_.isAnimating() || value_.value() > 0; }
  bool moving() const { return value_.isAnimating(); }

 private:
  AnimatedValue value_;
  bool shown_;
};

}  // namespace gridloom
