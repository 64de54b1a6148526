/*
 * Draws and measures single-line plain text, and breaks text into a bounded number of lines.
 * Measures go through QFontMetricsF and QTextLayout on the given paint device, so they follow that
 * device's resolution.
 */
#include "Gridloom/style/plain_text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>

namespace gridloom {

double drawPlainText(QPainter& painter, const QPointF& baseline, const QString& text, const QFont& font,
                     double tracking) {
  QFont f = font;
  // Tracking is set only when non-zero, and the returned advance is measured with the same tracked
  // font.
  if (tracking != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
  painter.save();
  painter.setFont(f);
  // drawText(QPointF, QString) lays the string out as it is: no markup, no mnemonics, one line.
  painter.drawText(baseline, text);
  painter.restore();
  return QFontMetricsF(f, painter.device()).horizontalAdvance(text);
}

QString elidedPlainText(const QString& text, const QFont& font, double width, const QPaintDevice* device) {
  const QFontMetricsF fm(font, device);
  // Text that fits is returned untouched.
  if (fm.horizontalAdvance(text) <= width) return text;
  return fm.elidedText(text, Qt::ElideRight, width);
}

QStringList elidedToLines(const QString& text, const QFont& font, double width, int maxLines,
                          const QPaintDevice* device) {
  QStringList lines;
  if (maxLines <= 0 || text.isEmpty()) return lines;
  QTextLayout layout(text, font, const_cast<QPaintDevice*>(device));
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    // Every line gets a width of at least 1, even when width is zero or negative.
    line.setLineWidth(std::max(1.0, width));
    // With maxLines 2, the first line is kept as wrapped. The second takes the whole remainder,
    // whitespace collapsed by simplified(), and elides it to one line.
    if (lines.size() + 1 == maxLines) {
      // The last line allowed takes the rest, elided.
      lines << elidedPlainText(text.mid(line.textStart()).simplified(), font, width, device);
      break;
    }
    lines << text.mid(line.textStart(), line.textLength()).trimmed();
  }
  layout.endLayout();
  return lines;
}

}  // namespace gridloom
