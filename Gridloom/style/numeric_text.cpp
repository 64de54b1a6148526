/*
 * Draws and animates text whose changed middle rolls. rollParts splits old and new text into a
 * shared head, the two differing middles and a shared tail. drawRollingText draws the head in
 * place, fades and slides the old middle out and the new one in, and glides the tail between the
 * two middles' ends. RollingFigure holds the animated progress, the text rolled from and its
 * direction. NumericText is a label built on it: only while the progress animates does it widen
 * its size hint and paint the roll itself.
 */
#include "Gridloom/style/numeric_text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "Gridloom/style/text_drawing.h"

namespace gridloom {

namespace {

struct RollParts {
  QString head, oldMiddle, newMiddle, tail;
};

// What both texts share at either end stays; only the middle rolls.
RollParts rollParts(const QString& from, const QString& to) {
  qsizetype prefix = 0;
  while (prefix < to.size() && prefix < from.size() && to[prefix] == from[prefix]) ++prefix;
  qsizetype suffix = 0;
  // The tail is bounded by what the head left, so head and tail never overlap. "129" to "139"
  // gives head "1", tail "9", middles "2" and "3". "11" to "111" gives head "11" and no tail, so
  // the old middle is empty and the new one is "1".
  while (suffix < to.size() - prefix && suffix < from.size() - prefix &&
         to[to.size() - 1 - suffix] == from[from.size() - 1 - suffix])
    ++suffix;
  return {to.left(prefix), from.mid(prefix, from.size() - prefix - suffix), to.mid(prefix, to.size() - prefix - suffix),
          to.right(suffix)};
}

}  // namespace

double rollingTextWidth(const QPainter& painter, const QString& to, const TextRoll& roll, const QFont& font,
                        bool monospacedDigits) {
  const double now = textWidth(painter, to, font, monospacedDigits);
  if (!roll.active()) return now;
  // Clamped because the spring may overshoot. The width blends linearly: from 30 to 20 at t 0.25
  // gives 27.5.
  const double t = std::clamp(roll.progress, 0.0, 1.0);
  return textWidth(painter, roll.from, font, monospacedDigits) * (1 - t) + now * t;
}

void drawRollingText(QPainter& painter, const QPointF& origin, const QString& to, const TextRoll& roll,
                     const QFont& font, bool monospacedDigits) {
  // Settled or unchanged text needs no split.
  if (!roll.active() || roll.from == to) {
    drawTextRun(painter, origin, to, font, monospacedDigits);
    return;
  }
  const RollParts parts = rollParts(roll.from, to);
  // The unclamped t lets the new middle's slide overshoot with the spring, while the clamped value
  // drives both opacities and the old middle's slide.
  const double t = roll.progress;
  const double shown = std::clamp(t, 0.0, 1.0);
  const double travel = QFontMetricsF(font, painter.device()).ascent() * 0.6;
  // When the figure grew, the old middle rises by `travel` while the new one rises from `travel`
  // below; a shrink mirrors both.
  const double direction = roll.grew ? 1 : -1;
  const double x0 = origin.x() + textWidth(painter, parts.head, font, monospacedDigits);
  drawTextRun(painter, origin, parts.head, font, monospacedDigits);
  painter.save();
  // Multiplies the current opacity, so a fading parent still fades the roll.
  painter.setOpacity(painter.opacity() * (1 - shown));
  drawTextRun(painter, QPointF(x0, origin.y() - direction * shown * travel), parts.oldMiddle, font, monospacedDigits);
  painter.restore();
  painter.save();
  painter.setOpacity(painter.opacity() * shown);
  drawTextRun(painter, QPointF(x0, origin.y() + direction * (1 - t) * travel), parts.newMiddle, font,
              monospacedDigits);
  painter.restore();
  // The tail follows the changing middle, sliding from the old middle's end to the new one's.
  const double tailFrom = x0 + textWidth(painter, parts.oldMiddle, font, monospacedDigits);
  const double tailTo = x0 + textWidth(painter, parts.newMiddle, font, monospacedDigits);
  drawTextRun(painter, QPointF(tailFrom + (tailTo - tailFrom) * shown, origin.y()), parts.tail, font,
              monospacedDigits);
}

// Progress starts at 1, settled, so nothing rolls until roll is called.
RollingFigure::RollingFigure(AnimationDriver& driver) : progress_(driver, 1) {}

void RollingFigure::roll(const QString& from, const QString& to, bool grew) {
  if (from == to) return;
  from_ = from;
  grew_ = grew;
  // Restarts from 0 even mid-roll, so a new change replaces the roll in progress.
  progress_.jumpTo(0);
  progress_.animateTo(1, motion(Spring{0.5, 0.74}, reduceMotionEnabled()));
}

void RollingFigure::show(const QString& text, double key) {
  // A larger key counts as growth. The first call only records the figure, and an unchanged text
  // does not roll.
  if (shown_ && shown_->second != text) roll(shown_->second, text, key > shown_->first);
  shown_ = std::pair{key, text};
}

NumericText::NumericText(const QString& text, QWidget* parent, AnimationDriver& driver)
    : QLabel(parent), roll_(driver) {
  setTextFormat(Qt::PlainText);
  setText(text);
  // Each progress step changes the width, so layout and paint are both redone.
  roll_.setOnChange([this] {
    updateGeometry();
    update();
  });
}

QSize NumericText::sizeHint() const {
  QSize hint = QLabel::sizeHint();
  if (!rolling()) return hint;
  const QFontMetricsF metrics(font());
  const TextRoll roll = roll_.state();
  const double t = std::clamp(roll.progress, 0.0, 1.0);
  // Adds the old text's extra advance scaled by 1 − t, rounded up. At t 0 the hint fits the old
  // text, at 1 the label's own; the added amount is negative when the old text was narrower.
  hint.setWidth(hint.width() +
                int(std::ceil((metrics.horizontalAdvance(roll.from) - metrics.horizontalAdvance(text())) * (1 - t))));
  return hint;
}

void NumericText::rollFrom(const QString& previous, bool grew) { roll_.roll(previous, text(), grew); }

void NumericText::paintEvent(QPaintEvent* event) {
  // Settled text is painted by QLabel with its usual alignment.
  if (!rolling()) {
    QLabel::paintEvent(event);
    return;
  }
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setPen(palette().color(QPalette::WindowText));
  const QFontMetricsF metrics(font());
  const QRectF box = contentsRect();
  // While rolling, the line is centred vertically and drawn from the contents rect's left edge.
  const double baseline = box.top() + (box.height() - metrics.height()) / 2 + metrics.ascent();
  drawRollingText(p, QPointF(box.left(), baseline), text(), roll_.state(), font(), false);
}

}  // namespace gridloom
