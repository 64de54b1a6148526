#pragma once
// Text runs with optional monospaced digits. Qt 6.4 cannot switch on a font's tabular-figures
// feature, so digits are set in cells as wide as the widest digit instead.
#include <QFont>
#include <QPointF>
#include <QString>
#include <Qt>

class QPainter;

namespace gridloom {

// Advance width of `text` in `font` for `painter`'s device.
double textWidth(const QPainter& painter, const QString& text, const QFont& font, bool monospacedDigits);

// Draws `text` with its baseline starting at `origin`.
void drawTextRun(QPainter& painter, const QPointF& origin, const QString& text, const QFont& font,
                 bool monospacedDigits);

// Draws `text` centred on `centre` (horizontally by advance, vertically by ascent and descent).
void drawTextCentred(QPainter& painter, const QPointF& centre, const QString& text, const QFont& font,
                     bool monospacedDigits);

// Wraps `text` at `width` (words first) with `spacing` points added between its lines, each line aligned by
// `alignment` within `width`. Given a painter, draws it from `topLeft`. Returns the height it takes.
double drawSpacedText(QPainter* painter, const QPointF& topLeft, const QString& text, const QFont& font, double width,
                      double spacing, Qt::Alignment alignment = Qt::AlignLeft);

// Height of `text` wrapped at `width` with `spacing` points between its lines.
double spacedTextHeight(const QString& text, const QFont& font, double width, double spacing);

}  // namespace gridloom
