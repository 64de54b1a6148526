#pragma once
// One timer ticks every running animation: springs follow their closed-form motion from the
// moment they were (re)targeted, ease curves run by time. The clock is injectable, so tests move
// time by hand and never sleep.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>
#include <optional>
#include <vector>

#include "Gridloom/style/theme.h"

namespace gridloom {

// Displacement from the target and velocity of a spring `t` seconds after it started at
// (displacement0, velocity0). Mass 1, stiffness (2π / response)², damping 4π·fraction / response.
struct SpringState {
  double displacement = 0;
  double velocity = 0;
};
SpringState springState(const Spring& spring, double displacement0, double velocity0, double t);

// Progress 0…1 of an ease curve at time fraction 0…1 (CSS-style cubic Bézier curves).
double easeProgress(EaseCurve::Kind kind, double fraction);

class AnimatedValue;

class AnimationDriver : public QObject {
  Q_OBJECT
 public:
  using Clock = std::function<double()>;  // seconds, monotonic

  // A real driver: monotonic clock, ticking at the display's pace while anything runs.
  explicit AnimationDriver(QObject* parent = nullptr);
  // A driver on an injected clock that never arms a timer: tests call tick() themselves.
  AnimationDriver(Clock clock, QObject* parent);

  // The one driver of the application's views.
  static AnimationDriver& shared();

  // Moves this driver onto `clock` and stops its timer: from now on it ticks only when tick() is called. A test
  // program puts the shared driver on its own clock so that no view moves by the wall clock.
  void useManualClock(Clock clock);

  double now() const { return clock_(); }
  // Advances every running value to now(); values that came to rest leave the running set.
  void tick();
  bool isRunning() const { return !running_.empty(); }

 signals:
  // After every tick, once all values have moved: views that register frames read them here.
  void ticked();

 private:
  friend class AnimatedValue;
  void add(AnimatedValue* value);
  void remove(AnimatedValue* value);

  Clock clock_;
  QElapsedTimer elapsed_;
  QTimer timer_;
  bool manual_ = false;
  bool ticking_ = false;
  std::vector<AnimatedValue*> running_;
};

// A number that moves to its target by an animation. Owned by a widget; the widget repaints from
// onChange.
class AnimatedValue {
 public:
  explicit AnimatedValue(AnimationDriver& driver, double value = 0);
  ~AnimatedValue();
  AnimatedValue(const AnimatedValue&) = delete;
  AnimatedValue& operator=(const AnimatedValue&) = delete;

  // Moves to `target` with `animation`, or at once without one (reduce motion: see motion()).
  // A spring retargeted mid-flight keeps its current velocity.
  void animateTo(double target, const std::optional<Animation>& animation);
  void jumpTo(double value);

  double value() const { return value_; }
  double target() const { return target_; }
  double velocity() const { return velocity_; }
  bool isAnimating() const { return animation_.has_value(); }

  void setOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }
  // A spring rests once it is this close to its target and nearly still.
  void setPrecision(double precision) { precision_ = precision; }

 private:
  friend class AnimationDriver;
  // Returns false once at rest.
  bool advance(double now);

  AnimationDriver& driver_;
  double value_ = 0;
  double target_ = 0;
  double velocity_ = 0;
  double precision_ = 0.001;
  std::optional<Animation> animation_;
  double startTime_ = 0;
  double startValue_ = 0;
  double startVelocity_ = 0;
  double lastTime_ = 0;
  std::function<void()> onChange_;
};

// Keeps the driver ticking while `on`, through a value that never settles: for drawings that move by the driver's
// clock rather than by a value (a wobble), whose repaints hang on the value's onChange.
void keepTicking(AnimatedValue& clock, bool on);

}  // namespace gridloom
