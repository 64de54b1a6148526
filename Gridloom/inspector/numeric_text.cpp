/*
 * Rolls the label between its old and new text. rollFrom records the old text and the direction,
 * then restarts progress from 0 and springs it to 1. Each step of progress reflows and repaints
 * the label. While it moves, sizeHint gives a width between the two texts and paintEvent keeps the
 * shared head and tail in place while the differing middle slides and cross-fades. Outside a roll
 * both fall back to plain QLabel behaviour.
 */
#include "Gridloom/inspector/numeric_text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace gridloom {

NumericText::NumericText(const QString& text, QWidget* parent, AnimationDriver& driver)
    : QLabel(parent), progress_(driver, 1) {
  setTextFormat(Qt::PlainText);
  setText(text);
  // The geometry is refreshed as well as the picture because sizeHint depends on progress, so the
  // layout has to ask again on every step.
  progress_.setOnChange([this] {
    updateGeometry();
    update();
  });
}

QSize NumericText::sizeHint() const {
  QSize hint = QLabel::sizeHint();
  if (!rolling()) return hint;
  const QFontMetricsF metrics(font());
  const double from = metrics.horizontalAdvance(previous_), to = metrics.horizontalAdvance(text());
  const double t = std::clamp(progress_.value(), 0.0, 1.0);
  // Worked example: the old text's advance is 40, the new one's is 30, and t is 0.25, so the plain
  // hint gains ceil(10 × 0.75) = 8. Clamping t keeps a spring overshoot from narrowing the label
  // past the new text.
  hint.setWidth(hint.width() + int(std::ceil((from - to) * (1 - t))));
  return hint;
}

void NumericText::rollFrom(const QString& previous, bool grew) {
  if (previous == text()) return;
  previous_ = previous;
  grew_ = grew;
  progress_.jumpTo(0);
  progress_.animateTo(1, motion(Spring{0.5, 0.74}, reduceMotionEnabled()));
}

void NumericText::paintEvent(QPaintEvent* event) {
  if (!rolling()) {
    QLabel::paintEvent(event);
    return;
  }
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setFont(font());
  p.setPen(palette().color(QPalette::WindowText));
  const QFontMetricsF metrics(font());
  const QRectF box = contentsRect();
  const double baseline = box.top() + (box.height() - metrics.height()) / 2 + metrics.ascent();
  const QString& now = text();
  // What both texts share at either end stays; only the middle rolls.
  qsizetype prefix = 0;
  while (prefix < now.size() && prefix < previous_.size() && now[prefix] == previous_[prefix]) ++prefix;
  // The suffix is capped by what the prefix left of each string, so no character is counted twice.
  // For "12" to "112", the prefix takes "1", the suffix takes "2", the old middle is empty and the
  // new middle is "1".
  qsizetype suffix = 0;
  while (suffix < now.size() - prefix && suffix < previous_.size() - prefix &&
         now[now.size() - 1 - suffix] == previous_[previous_.size() - 1 - suffix])
    ++suffix;
  const QString head = now.left(prefix), tail = now.right(suffix);
  const QString oldMiddle = previous_.mid(prefix, previous_.size() - prefix - suffix);
  const QString newMiddle = now.mid(prefix, now.size() - prefix - suffix);
  const double t = progress_.value();
  const double shown = std::clamp(t, 0.0, 1.0);
  const double travel = metrics.ascent() * 0.6;
  // When the figure grew, the old middle rises out and the new one rises in from below. When it
  // shrank, both move down.
  const double direction = grew_ ? 1 : -1;
  const double x0 = box.left() + metrics.horizontalAdvance(head);
  p.drawText(QPointF(box.left(), baseline), head);
  p.save();
  p.setOpacity(1 - shown);
  p.drawText(QPointF(x0, baseline - direction * shown * travel), oldMiddle);
  p.setOpacity(shown);
  p.drawText(QPointF(x0, baseline + direction * (1 - t) * travel), newMiddle);
  p.restore();
  const double tailFrom = x0 + metrics.horizontalAdvance(oldMiddle);
  const double tailTo = x0 + metrics.horizontalAdvance(newMiddle);
  p.drawText(QPointF(tailFrom + (tailTo - tailFrom) * shown, baseline), tail);
}

}  // namespace gridloom
