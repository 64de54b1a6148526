/*
 * Implements the function-painted widget and the free drawing helpers that the editor's panels
 * share. Each helper takes a painter and a target rect, resolves style tokens against a colour
 * scheme, and draws one piece: a plain text line, a centred symbol, a tinted badge, a count
 * capsule whose digits can roll, or a dashed empty-card border. PaintedWidget passes its whole
 * rect and the system colour scheme to its stored function on every paint. The badge and pill
 * helpers build on drawLine and drawSymbolAt.
 */
#include "Gridloom/editor/painted_widget.h"

#include <QLocale>
#include <QPainter>

#include "Gridloom/style/continuous_corners.h"
#include "Gridloom/style/plain_text.h"
#include "Gridloom/style/symbol_registry.h"
#include "Gridloom/style/text_drawing.h"

namespace gridloom {

void PaintedWidget::paintEvent(QPaintEvent*) {
  // Calling an empty std::function would throw bad_function_call, so a widget with no painter
  // draws nothing.
  if (!painter_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  painter_(p, QRectF(rect()), systemColorScheme());
}

void drawLine(QPainter& painter, const QRectF& rect, const QString& text, const FontToken& token, const QColor& color,
              Qt::Alignment align) {
  const QFont f = font(token, painter.device());
  // The text is elided before it is measured, so alignment uses the width of what is actually
  // drawn.
  const QString shown = elidedPlainText(text, f, rect.width(), painter.device());
  const QFontMetricsF m(f, painter.device());
  const double width = textWidth(painter, shown, f, token.monospacedDigits);
  double x = rect.left();
  if (align & Qt::AlignHCenter) x = rect.center().x() - width / 2;
  // This test comes after the centring one, so if both flags are set, right alignment wins.
  if (align & Qt::AlignRight) x = rect.right() - width;
  // Offsetting by half of ascent minus descent centres the glyph box on the rect: with ascent 12
  // and descent 4 the baseline sits 4 below centre, so the box spans centre−8 to centre+8.
  const double baseline = rect.center().y() + (m.ascent() - m.descent()) / 2;
  painter.setPen(color);
  drawTextRun(painter, QPointF(x, baseline), shown, f, token.monospacedDigits);
}

void drawSymbolAt(QPainter& painter, const QRectF& rect, std::string_view symbol, double size, FontWeight weight,
                  const QColor& color) {
  // The box comes from the symbol and its font size, not from the rect, and is centred on the
  // rect's centre.
  const QSizeF s = symbolSize(symbol, size);
  drawSymbol(painter, symbol, QRectF(rect.center() - QPointF(s.width() / 2, s.height() / 2), s), color, weight,
             SymbolRendering::hierarchical);
}

void drawSymbolBadge(QPainter& painter, const QRectF& rect, std::string_view symbol, const QColor& tint) {
  const RoundedShape shape{rect, 8};
  painter.fillPath(shape.path(), withAlpha(tint, 0.11));
  painter.setPen(QPen(withAlpha(tint, 0.18), 0.5));
  // Insetting by 0.25, half the 0.5 pen width, keeps the whole stroke inside the filled shape.
  strokeOutline(painter, shape.inset(0.25).path());
  drawSymbolAt(painter, rect, symbol, 13.5, FontWeight::medium, tint);
}

QSizeF countPillSize(std::int64_t count) {
  const QFont f = gridloom::font(Theme::captionMedium);
  // The extra 14 gives 7 points of padding on each side; the 22 minimum means a single digit
  // measuring 7 still gets a 22-wide capsule at height 19.
  const double w = QFontMetricsF(f).horizontalAdvance(QLocale().toString(qlonglong(count))) + 14;
  return {std::max(22.0, w), 19};
}

void drawCountPill(QPainter& painter, const QRectF& rect, std::int64_t count, bool highlighted, ColorScheme scheme,
                   const TextRoll& roll) {
  const RoundedShape shape = RoundedShape::capsule(rect);
  painter.fillPath(shape.path(), highlighted ? Theme::warning.resolve(scheme) : Theme::surfaceMuted.resolve(scheme));
  if (!highlighted) {
    painter.setPen(QPen(Theme::hairline.resolve(scheme), 0.5));
    strokeOutline(painter, shape.inset(0.25).path());
  }
  FontToken token = Theme::captionMedium;
  token.monospacedDigits = true;
  const QString text = QLocale().toString(qlonglong(count));
  const QColor colour = highlighted ? QColor(Qt::white) : Theme::inkSecondary.resolve(scheme);
  // With no active roll, the figure is drawn like any centred line.
  if (!roll.active()) {
    drawLine(painter, rect, text, token, colour, Qt::AlignHCenter);
    return;
  }
  const QFont f = font(token, painter.device());
  const QFontMetricsF m(f, painter.device());
  // The rolling width is measured so the moving figure is centred the same way drawLine centres a
  // static one.
  const double width = rollingTextWidth(painter, text, roll, f, true);
  painter.save();
  painter.setPen(colour);
  painter.setClipPath(shape.path(), Qt::IntersectClip);  // the leaving and arriving digits stay inside the capsule
  drawRollingText(painter, QPointF(rect.center().x() - width / 2, rect.center().y() + (m.ascent() - m.descent()) / 2),
                  text, roll, f, true);
  painter.restore();
}

void drawDashedCard(QPainter& painter, const QRectF& rect, bool hot, double mutedOpacity, ColorScheme scheme) {
  const RoundedShape shape{rect, 12};
  painter.fillPath(shape.path(), hot ? withAlpha(Theme::accent.resolve(scheme), 0.08)
                                     : withAlpha(Theme::surfaceMuted.resolve(scheme), mutedOpacity));
  const double width = hot ? 1.5 : 1;
  QPen pen(hot ? withAlpha(Theme::accent.resolve(scheme), 0.55) : Theme::hairline.resolve(scheme), width);
  // Qt reads dash patterns in units of the pen width, so dividing by the width keeps dashes at 5
  // and gaps at 4 at either width; at 1.5 the pattern is about {3.33, 2.67}.
  pen.setDashPattern({5 / width, 4 / width});
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  // Insetting by half the pen width keeps the dashed stroke inside the card's filled outline.
  painter.drawPath(shape.inset(width / 2).path());
}

}  // namespace gridloom
