/*
 * Moves values over time by spring physics or cubic Bézier easing. springState solves the damped
 * spring in closed form and easeProgress maps elapsed fractions through a Bézier curve.
 * AnimatedValue keeps value, target, velocity and one optional Spring or EaseCurve; it joins the
 * driver's running list while animating and leaves it when it settles, jumps or is destroyed.
 * AnimationDriver steps every running value from one clock reading per tick, on a 16 ms timer or a
 * manual clock, and emits ticked once a tick is done.
 */
#include "Gridloom/style/animation_driver.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace gridloom {

// Displacement and velocity, at time t, of a damped oscillator released at displacement x0 with
// velocity v0.
SpringState springState(const Spring& spring, double x0, double v0, double t) {
  // A floor on the response avoids dividing by zero, and negative damping is treated as none.
  const double response = std::max(spring.response, 1e-3);
  const double zeta = std::max(spring.dampingFraction, 0.0);
  // Example: response 0.5 gives w0 = 4π ≈ 12.57 rad/s; with damping 0.8 the underdamped branch
  // uses wd ≈ 12.57 × 0.6 ≈ 7.54.
  const double w0 = 2 * std::numbers::pi / response;
  if (zeta < 1) {
    const double wd = w0 * std::sqrt(1 - zeta * zeta);
    const double decay = std::exp(-zeta * w0 * t);
    const double b = (v0 + zeta * w0 * x0) / wd;
    const double c = std::cos(wd * t);
    const double s = std::sin(wd * t);
    const double x = decay * (x0 * c + b * s);
    // The time derivative of x above, product rule applied to decay and the oscillating part.
    const double v = decay * ((-x0 * wd + b * -zeta * w0) * s + (b * wd - zeta * w0 * x0) * c);
    return {x, v};
  }
  if (zeta == 1) {
    const double decay = std::exp(-w0 * t);
    const double b = v0 + w0 * x0;
    return {decay * (x0 + b * t), decay * (b - w0 * (x0 + b * t))};
  }
  // Overdamped: two real negative roots, with a and b chosen so a + b = x0 and a·r1 + b·r2 = v0.
  const double root = std::sqrt(zeta * zeta - 1);
  const double r1 = -w0 * (zeta - root);
  const double r2 = -w0 * (zeta + root);
  const double a = (v0 - r2 * x0) / (r1 - r2);
  const double b = x0 - a;
  return {a * std::exp(r1 * t) + b * std::exp(r2 * t), a * r1 * std::exp(r1 * t) + b * r2 * std::exp(r2 * t)};
}

double easeProgress(EaseCurve::Kind kind, double fraction) {
  const double u = std::clamp(fraction, 0.0, 1.0);
  // Control points are (x1, 0) and (0.58, 1); every kind other than easeOut uses x1 = 0.42.
  const double x1 = kind == EaseCurve::Kind::easeOut ? 0.0 : 0.42;
  const double x2 = 0.58;
  const double y1 = 0.0;
  const double y2 = 1.0;
  auto bez = [](double p1, double p2, double t) {
    const double m = 1 - t;
    return 3 * m * m * t * p1 + 3 * m * t * t * p2 + t * t * t;
  };
  // x(t) is monotonic on [0, 1]: bisection is exact enough and never diverges.
  double lo = 0;
  double hi = 1;
  // Forty halvings shrink the interval to 2^-40 of the unit range before y is evaluated at its
  // midpoint.
  for (int i = 0; i < 40; ++i) {
    const double mid = (lo + hi) / 2;
    (bez(x1, x2, mid) < u ? lo : hi) = mid;
  }
  return bez(y1, y2, (lo + hi) / 2);
}

AnimationDriver::AnimationDriver(QObject* parent) : QObject(parent) {
  elapsed_.start();
  // Seconds since construction, from nanoseconds.
  clock_ = [this] { return elapsed_.nsecsElapsed() / 1e9; };
  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setInterval(16);
  connect(&timer_, &QTimer::timeout, this, &AnimationDriver::tick);
}

// With a manual clock, add never starts the timer.
AnimationDriver::AnimationDriver(Clock clock, QObject* parent)
    : QObject(parent), clock_(std::move(clock)), manual_(true) {}

AnimationDriver& AnimationDriver::shared() {
  static AnimationDriver* driver = new AnimationDriver();
  return *driver;
}

void AnimationDriver::useManualClock(Clock clock) {
  clock_ = std::move(clock);
  manual_ = true;
  timer_.stop();
}

void AnimationDriver::add(AnimatedValue* value) {
  // Adding a value already running keeps a single entry.
  if (std::find(running_.begin(), running_.end(), value) == running_.end()) running_.push_back(value);
  if (!manual_ && !timer_.isActive()) timer_.start();
}

void AnimationDriver::remove(AnimatedValue* value) {
  running_.erase(std::remove(running_.begin(), running_.end(), value), running_.end());
  if (running_.empty()) timer_.stop();
  // Inside a tick the one signal comes at its end: hundreds of springs resting together must not each resync.
  if (!ticking_) emit ticked();
}

void AnimationDriver::tick() {
  const double t = now();
  // Callbacks may start or stop other values: work on a copy.
  const std::vector<AnimatedValue*> values = running_;
  ticking_ = true;
  for (AnimatedValue* v : values) {
    // Skips values that an earlier callback in this tick stopped or removed.
    if (std::find(running_.begin(), running_.end(), v) == running_.end()) continue;
    if (!v->advance(t)) remove(v);
    // Runs even for a value that just settled, so listeners see its final value.
    if (v->onChange_) v->onChange_();
  }
  ticking_ = false;
  if (running_.empty()) timer_.stop();
  emit ticked();
}

AnimatedValue::AnimatedValue(AnimationDriver& driver, double value)
    : driver_(driver), value_(value), target_(value) {}

// Removal on destruction means a later tick skips the value.
AnimatedValue::~AnimatedValue() { driver_.remove(this); }

void AnimatedValue::animateTo(double target, const std::optional<Animation>& animation) {
  if (!animation) {
    jumpTo(target);
    return;
  }
  const double t = driver_.now();
  // Catching up first lets a spring keep its current velocity when the target moves.
  if (animation_) advance(t);  // bring value and velocity up to date before retargeting
  target_ = target;
  animation_ = animation;
  startTime_ = t;
  lastTime_ = t;
  startValue_ = value_;
  startVelocity_ = velocity_;
  driver_.add(this);
}

void AnimatedValue::jumpTo(double value) {
  // Counts as a change when the value moves or a running animation is cancelled.
  const bool changed = value != value_ || animation_;
  value_ = target_ = value;
  velocity_ = 0;
  animation_.reset();
  driver_.remove(this);
  if (changed && onChange_) onChange_();
}

bool AnimatedValue::advance(double now) {
  if (!animation_) return false;
  // Clamped so a clock reading before the start never runs the solution backward.
  const double t = std::max(0.0, now - startTime_);
  if (const auto* spring = std::get_if<Spring>(&*animation_)) {
    // The spring runs on the offset from the target, so retargeting only changes that offset.
    const SpringState s = springState(*spring, startValue_ - target_, startVelocity_, t);
    value_ = target_ + s.displacement;
    velocity_ = s.velocity;
    const double scale = std::max(precision_, 1e-9);
    // Settles once displacement is under the precision and velocity under ten times it, then snaps
    // exactly to the target.
    if (std::abs(s.displacement) < scale && std::abs(s.velocity) < scale * 10) {
      value_ = target_;
      velocity_ = 0;
      animation_.reset();
      return false;
    }
    return true;
  }
  const auto& ease = std::get<EaseCurve>(*animation_);
  const double previous = value_;
  // A zero or negative duration finishes on the first step.
  if (ease.duration <= 0 || t >= ease.duration) {
    value_ = target_;
    velocity_ = 0;
    animation_.reset();
    return false;
  }
  value_ = startValue_ + (target_ - startValue_) * easeProgress(ease.kind, t / ease.duration);
  const double dt = now - lastTime_;
  // Velocity is a finite difference between steps; an unchanged time keeps the previous value.
  velocity_ = dt > 0 ? (value_ - previous) / dt : velocity_;
  lastTime_ = now;
  return true;
}

void keepTicking(AnimatedValue& clock, bool on) {
  if (on && !clock.isAnimating()) {
    clock.jumpTo(0);
    // A one-day ease (24 × 3600 = 86,400 s) keeps the value animating so the driver keeps ticking;
    // the jump to 0 restarts it from the beginning.
    clock.animateTo(1, EaseCurve{EaseCurve::Kind::easeInOut, 24 * 3600});
  }
  if (!on && clock.isAnimating()) clock.jumpTo(0);
}

}  // namespace gridloom
