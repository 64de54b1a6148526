#pragma once
// Outside text drawn as it stands: no markup, no mnemonics, one line unless asked to wrap.
#include <QFont>
#include <QPointF>
#include <QString>
#include <QStringList>

class QPainter;
class QPaintDevice;

namespace gridloom {

// The tracked (letter-spaced) plain-text run the section label and the controls use: drawn
// left-aligned with its baseline at `baseline`. Returns its advance width.
double drawPlainText(QPainter& painter, const QPointF& baseline, const QString& text, const QFont& font,
                     double tracking = 0);
// Elides to `width` when the text is longer (one line, never wrapped).
QString elidedPlainText(const QString& text, const QFont& font, double width, const QPaintDevice* device = nullptr);
// The text wrapped at `width` into at most `maxLines` lines, the last one elided when text is left over.
QStringList elidedToLines(const QString& text, const QFont& font, double width, int maxLines,
                          const QPaintDevice* device = nullptr);

}  // namespace gridloom
