/*
 * Draws the label's text itself, as the lines elidedToLines returns for the current text, font,
 * width and line cap. heightForWidth, minimumSizeHint and sizeHint ask for the same lines, so the
 * size the layout gives matches what paintEvent draws.
 */
#include "Gridloom/style/elided_label.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "Gridloom/style/plain_text.h"

namespace gridloom {

ElidedLabel::ElidedLabel(const QString& text, int maxLines, QWidget* parent)
    : QLabel(parent), maxLines_(std::max(1, maxLines)) {
  setTextFormat(Qt::PlainText);
  // Word wrap goes on only when several lines are allowed, in step with hasHeightForWidth.
  setWordWrap(maxLines_ > 1);
  setText(text);
}

QStringList ElidedLabel::shownLines() const { return elidedToLines(text(), font(), width(), maxLines_, this); }

int ElidedLabel::heightForWidth(int width) const {
  const auto lines = elidedToLines(text(), font(), width, maxLines_, this).size();
  // Line spacing times the line count, counting at least one line even for empty text: a spacing
  // of 16.4 over 3 lines gives ceil(49.2) = 50.
  return int(std::ceil(QFontMetricsF(font(), this).lineSpacing() * double(std::max<qsizetype>(lines, 1))));
}

QSize ElidedLabel::minimumSizeHint() const {
  if (maxLines_ > 1) return {0, heightForWidth(width())};
  return {0, int(std::ceil(QFontMetricsF(font(), this).height()))};
}

QSize ElidedLabel::sizeHint() const {
  const QFontMetricsF metrics(font(), this);
  // The width hint is the advance of the whole text on one line, before any cut.
  return {int(std::ceil(metrics.horizontalAdvance(text()))), minimumSizeHint().height()};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setFont(font());
  p.setPen(palette().color(QPalette::WindowText));
  const QFontMetricsF fm(font(), this);
  const QStringList lines = shownLines();
  // The baseline of the first line centres the block: a height of 60 with 2 lines of spacing 16
  // starts at (60 − 32) / 2 + ascent.
  double y = (height() - fm.lineSpacing() * double(lines.size())) / 2 + fm.ascent();
  for (const QString& line : lines) {
    p.drawText(QPointF(0, y), line);
    y += fm.lineSpacing();
  }
}

}  // namespace gridloom
