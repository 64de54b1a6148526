#pragma once
// Changed figures roll: the changed characters slide out and fade while the new ones slide in, upwards when the
// figure grew and downwards when it shrank; what both texts share at either end stays put. A spring of response
// 0.5 s and damping 0.74, at once with reduce motion.
#include <QLabel>
#include <functional>
#include <optional>
#include <utility>

#include "Gridloom/style/animation_driver.h"

namespace gridloom {

// One moment of a roll: the text it left and how far it has come (0 just changed, 1 settled).
struct TextRoll {
  QString from;
  double progress = 1;
  bool grew = true;
  bool active() const { return progress != 1; }
  bool operator==(const TextRoll&) const = default;
};

// The advance width drawn for `to` at this moment of `roll`: it moves from the old text's to the new one's.
double rollingTextWidth(const QPainter& painter, const QString& to, const TextRoll& roll, const QFont& font,
                        bool monospacedDigits);
// Draws `to` with its baseline starting at `origin`, rolling from `roll.from` while the roll is active.
void drawRollingText(QPainter& painter, const QPointF& origin, const QString& to, const TextRoll& roll,
                     const QFont& font, bool monospacedDigits);

// The animated state of a rolling figure, for views that draw it themselves.
class RollingFigure {
 public:
  explicit RollingFigure(AnimationDriver& driver = AnimationDriver::shared());
  void setOnChange(std::function<void()> onChange) { progress_.setOnChange(std::move(onChange)); }
  // Rolls from `from` (what was shown) to whatever is drawn next; nothing when the texts match.
  void roll(const QString& from, const QString& to, bool grew);
  // Shows `text` for the figure `key`, rolling from the previous one when the text changed (none on the first).
  void show(const QString& text, double key);
  TextRoll state() const { return {from_, progress_.value(), grew_}; }
  bool rolling() const { return progress_.isAnimating(); }

 private:
  AnimatedValue progress_;
  QString from_;
  bool grew_ = true;
  std::optional<std::pair<double, QString>> shown_;
};

// A one-line label whose figure rolls when it changes.
class NumericText : public QLabel {
  Q_OBJECT
 public:
  NumericText(const QString& text, QWidget* parent = nullptr, AnimationDriver& driver = AnimationDriver::shared());
  // Rolls from `previous` (what was shown) to the current text.
  void rollFrom(const QString& previous, bool grew);
  // 0 just changed, 1 settled.
  double progress() const { return roll_.state().progress; }
  bool rolling() const { return roll_.rolling(); }
  // While rolling, the width moves from the old text's to the new one's, so what follows glides along.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  RollingFigure roll_;
};

}  // namespace gridloom
