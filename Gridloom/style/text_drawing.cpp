/*
 * Measures and draws single-line text whose digits can optionally sit in equal cells as wide as
 * the widest digit, and lays out word-wrapped text with extra spacing between lines. textWidth and
 * drawTextRun split the string at each digit in the same way, so a width measured by one matches
 * what the other draws, and drawTextCentred relies on that to place a run. drawSpacedText both
 * measures and paints, and spacedTextHeight reuses it with no painter so a measured height always
 * matches the drawn one.
 */
#include "Gridloom/style/text_drawing.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>

namespace gridloom {

namespace {

// The cell is the largest advance among the ten digits '0' to '9', so any digit fits in it.
double digitCell(const QFontMetricsF& fm) {
  double w = 0;
  for (char16_t d = u'0'; d <= u'9'; ++d) w = std::max(w, fm.horizontalAdvance(QChar(d)));
  return w;
}

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

}  // namespace

// With monospaced digits, each stretch of non-digits is measured as one string and each digit adds
// one cell. For example, "1:05" with a cell of 7 and a colon advance of 3 gives 7 + 3 + 7 + 7 =
// 24.
double textWidth(const QPainter& painter, const QString& text, const QFont& font, bool monospacedDigits) {
  const QFontMetricsF fm(font, painter.device());
  if (!monospacedDigits) return fm.horizontalAdvance(text);
  const double cell = digitCell(fm);
  double w = 0;
  qsizetype start = 0;
  // The loop runs one past the end so that the last stretch of non-digits is measured too; at that
  // index no cell is added.
  for (qsizetype i = 0; i <= text.size(); ++i) {
    if (i == text.size() || isDigit(text[i])) {
      w += fm.horizontalAdvance(text.mid(start, i - start));
      if (i < text.size()) w += cell;
      start = i + 1;
    }
  }
  return w;
}

void drawTextRun(QPainter& painter, const QPointF& origin, const QString& text, const QFont& font,
                 bool monospacedDigits) {
  // The painter's font is restored on every path, including the early return for proportional
  // text.
  painter.save();
  painter.setFont(font);
  if (!monospacedDigits) {
    painter.drawText(origin, text);
    painter.restore();
    return;
  }
  const QFontMetricsF fm(font, painter.device());
  const double cell = digitCell(fm);
  double x = origin.x();
  qsizetype start = 0;
  for (qsizetype i = 0; i <= text.size(); ++i) {
    if (i == text.size() || isDigit(text[i])) {
      const QString run = text.mid(start, i - start);
      if (!run.isEmpty()) {
        painter.drawText(QPointF(x, origin.y()), run);
        x += fm.horizontalAdvance(run);
      }
      if (i < text.size()) {
        const double adv = fm.horizontalAdvance(text[i]);
        // A digit narrower than the cell is centred in it: it is shifted right by half the spare
        // width.
        painter.drawText(QPointF(x + (cell - adv) / 2, origin.y()), QString(text[i]));
        x += cell;
      }
      start = i + 1;
    }
  }
  painter.restore();
}

void drawTextCentred(QPainter& painter, const QPointF& centre, const QString& text, const QFont& font,
                     bool monospacedDigits) {
  const QFontMetricsF fm(font, painter.device());
  const double w = textWidth(painter, text, font, monospacedDigits);
  // Placing the baseline half of ascent minus descent below the centre puts the middle of the
  // glyph box on centre.y().
  const double baseline = centre.y() + (fm.ascent() - fm.descent()) / 2;
  drawTextRun(painter, QPointF(centre.x() - w / 2, baseline), text, font, monospacedDigits);
}

double drawSpacedText(QPainter* painter, const QPointF& topLeft, const QString& text, const QFont& font, double width,
                      double spacing, Qt::Alignment alignment) {
  // With no painter the layout measures against the default device, which lets spacedTextHeight
  // measure without drawing.
  QTextLayout layout(text, font, painter ? painter->device() : nullptr);
  QTextOption option(alignment);
  option.setWrapMode(QTextOption::WordWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  double y = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    // Spacing is added only between lines, never above the first one.
    if (y > 0) y += spacing;
    // The line width is kept at 1 or more, so a zero or negative width still wraps instead of
    // producing an unusable line.
    line.setLineWidth(std::max(1.0, width));
    line.setPosition(QPointF(0, y));
    y += line.height();
  }
  layout.endLayout();
  if (painter) layout.draw(painter, topLeft);
  return y;
}

double spacedTextHeight(const QString& text, const QFont& font, double width, double spacing) {
  // Alignment only moves lines sideways, so the default alignment gives the same height as any
  // other.
  return drawSpacedText(nullptr, {}, text, font, width, spacing);
}

}  // namespace gridloom
