/*
 * Draws the heat legend: a glass capsule holding a ring swatch with its label, and on the phone
 * form a hairline, then an easy label, a gradient bar and a hard label. heatKeySize and
 * drawHeatKey measure through the same keyContentWidth, so the drawn content fits and is centred
 * in the size reported. The reach shading is a clipped elliptical radial gradient whose centre and
 * radii are given for a 402 by 874 screen and scaled to the actual screen and the scale.
 */
#include "Gridloom/canvas/heat_key.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include "Gridloom/model/text_catalogue.h"
#include "Gridloom/style/continuous_corners.h"
#include "Gridloom/style/glass.h"
#include "Gridloom/style/shadow.h"

namespace gridloom {

namespace {

constexpr double kKeyHeight = 34, kPad = 16, kGap = 12, kInner = 6, kSwatch = 12, kBarWidth = 56, kBarHeight = 6;

struct KeyTexts {
  QString more = catalogue::text("heat.more");
  QString easy = catalogue::text("heat.easy");
  QString hard = catalogue::text("heat.hard");
};

// Must follow the same sequence of advances as drawHeatKey, or the centred content will overflow
// or sit off centre in the capsule.
double keyContentWidth(PhoneGeometry::Form form, const QFontMetricsF& m, const KeyTexts& t) {
  double w = kSwatch + kInner + m.horizontalAdvance(t.more);
  if (form == PhoneGeometry::Form::phone)
    w += kGap + 1 + kGap + m.horizontalAdvance(t.easy) + kInner + kBarWidth + kInner + m.horizontalAdvance(t.hard);
  return w;
}

}  // namespace

// QFontMetricsF takes a non-const paint device, hence the const_cast; the height is fixed and only
// the width follows the texts.
QSizeF heatKeySize(PhoneGeometry::Form form, const QPaintDevice* device) {
  const QFontMetricsF m(font(Theme::captionMedium, device), const_cast<QPaintDevice*>(device));
  return {keyContentWidth(form, m, KeyTexts{}) + 2 * kPad, kKeyHeight};
}

void drawHeatKey(QPainter& painter, const QRectF& rect, PhoneGeometry::Form form, ColorScheme scheme) {
  const KeyTexts texts;
  DrawContext ctx;
  ctx.scheme = scheme;
  drawGlassSurface(painter, RoundedShape::capsule(rect), GlassSurface{std::nullopt, false, 0.8}, ctx);
  const QFont f = font(Theme::captionMedium, painter.device());
  const QFontMetricsF m(f, painter.device());
  painter.save();
  painter.setFont(f);
  const QColor ink = Theme::ink.resolve(scheme);
  const double cy = rect.center().y();
  // Starts the content so that its measured width sits centred in the rect; drawText then advances
  // x past each text.
  double x = rect.center().x() - keyContentWidth(form, m, texts) / 2;
  auto drawText = [&](const QString& text) {
    painter.setPen(ink);
    // Puts the baseline so the text's ascent and descent are centred on cy.
    painter.drawText(QPointF(x, cy + (m.ascent() - m.descent()) / 2), text);
    x += m.horizontalAdvance(text);
  };

  // Ring swatch with its glow.
  const QRectF swatch(x, cy - kSwatch / 2, kSwatch, kSwatch);
  const QColor ring = Theme::heatRing.resolve(scheme);
  // The ring is 2 wider on each side than the filled swatch; its glow and its stroke both follow
  // this outer shape.
  const RoundedShape outer{swatch.adjusted(-2, -2, 2, 2), 5};
  drawShadow(painter, outer.path(), ShadowSpec{withAlpha(ring, 0.6), 3, {}});
  painter.fillPath(continuousRoundedRect(swatch, 4), Theme::surfaceMuted.resolve(scheme));
  strokeInside(painter, outer, 1.5, ring);
  x += kSwatch + kInner;
  drawText(texts.more);

  if (form == PhoneGeometry::Form::phone) {
    x += kGap;
    painter.fillRect(QRectF(x, cy - 7, 1, 14), Theme::hairline.resolve(scheme));
    x += 1 + kGap;
    drawText(texts.easy);
    x += kInner;
    const QRectF bar(x, cy - kBarHeight / 2, kBarWidth, kBarHeight);
    QLinearGradient gradient(bar.topLeft(), bar.topRight());
    gradient.setColorAt(0, colorFromHex(u"#3B6FD9"));
    gradient.setColorAt(1, colorFromHex(u"#0E1838"));
    painter.fillPath(continuousCapsule(bar), gradient);
    strokeInside(painter, RoundedShape::capsule(bar), 0.5, Theme::hairline.resolve(scheme));
    x += kBarWidth + kInner;
    drawText(texts.hard);
  }
  painter.restore();
}

QPointF reachShadingCentre(const QSizeF& screen, double scale) {
  // For a 402 by 874 screen at scale 1 this gives (360, 900), below the bottom edge, towards the
  // right.
  return {360 * screen.width() / 402 * scale, 900 * screen.height() / 874 * scale};
}

QSizeF reachShadingRadii(const QSizeF& screen, double scale) {
  const double kx = screen.width() / 402, ky = screen.height() / 874;
  const double r = 820 * kx * scale;
  // The vertical radius is 1.35 times the horizontal one in reference units: 820 by 1107 on a 402
  // by 874 screen.
  return {r, r * ky * 1.35 / kx};
}

void drawReachZones(QPainter& painter, const QSizeF& screen, double scale) {
  const QPointF c = reachShadingCentre(screen, scale);
  const QSizeF radii = reachShadingRadii(screen, scale);
  // Nothing is drawn for a zero or negative scale or screen size, which would otherwise make the
  // scale below degenerate.
  if (radii.width() <= 0 || radii.height() <= 0) return;
  painter.save();
  painter.setClipRect(QRectF(QPointF(0, 0), screen * scale), Qt::IntersectClip);
  painter.translate(c);
  // Squashes the circle into the ellipse of the two radii; the gradient stops are fractions of the
  // 820 reference radius.
  painter.scale(1, radii.height() / radii.width());
  const double r = radii.width();
  QRadialGradient gradient(QPointF(0, 0), r);
  gradient.setColorAt(0, whiteAt(0.1));
  gradient.setColorAt(380.0 / 820, whiteAt(0.04));
  gradient.setColorAt(430.0 / 820, Qt::transparent);
  gradient.setColorAt(540.0 / 820, blackAt(0.26));
  gradient.setColorAt(650.0 / 820, blackAt(0.46));
  gradient.setColorAt(1, blackAt(0.58));
  painter.setPen(Qt::NoPen);
  painter.setBrush(gradient);
  painter.drawEllipse(QPointF(0, 0), r, r);
  painter.restore();
}

}  // namespace gridloom
