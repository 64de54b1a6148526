#include "Gridloom/style/glass.h"

#include <QCoreApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <algorithm>

#include "Gridloom/style/shadow.h"
#include "Gridloom/style/theme.h"

namespace gridloom {

namespace {

QColor withAlpha(QColor c, double a) {
  c.setAlphaF(static_cast<float>(a));
  return c;
}

QColor white(double a) { return QColor::fromRgbF(1, 1, 1, static_cast<float>(a)); }
QColor black(double a) { return QColor::fromRgbF(0, 0, 0, static_cast<float>(a)); }

// Qt strokes are centred on the path: a border inside the edge is the inset shape stroked.
void strokeInside(QPainter& p, const RoundedShape& shape, double width, const QBrush& brush) {
  if (width <= 0) return;
  QPen pen(brush, width);
  pen.setJoinStyle(Qt::MiterJoin);
  pen.setCapStyle(Qt::FlatCap);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  p.drawPath(shape.inset(width / 2).path());
}

}  // namespace

void drawLiquidGlass(QPainter& painter, const RoundedShape& shape, const LiquidGlass& glass, const DrawContext& ctx) {
  const QPainterPath path = shape.path();
  const QRectF r = shape.rect.normalized();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  if (ctx.onWallpaper) {
    if (glass.shadow)
      drawShadow(painter, path, {black(0.16), 6 * glass.scale, QPointF(0, 3 * glass.scale)},
                 std::clamp(glass.density, 0.0, 1.0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(glass.tint, glass.tint.alphaF() * glass.density));
    painter.drawPath(path);
    QLinearGradient sheen(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.top() + r.height() * 0.45));
    sheen.setColorAt(0, white(0.16));
    sheen.setColorAt(1, white(0));
    painter.setBrush(sheen);
    painter.drawPath(path);
    if (glass.highlighted) {
      strokeInside(painter, shape, std::max(2 * glass.scale, 0.5), QBrush(Qt::white));
    } else {
      QLinearGradient rim(r.topLeft(), r.bottomRight());
      rim.setColorAt(0, white(0.65));
      rim.setColorAt(0.4, white(0.12));
      rim.setColorAt(0.6, white(0.08));
      rim.setColorAt(1, white(0.35));
      strokeInside(painter, shape, std::max(1 * glass.scale, 0.5), rim);
    }
  } else {
    const QColor primary = ctx.scheme == ColorScheme::dark ? Qt::white : Qt::black;
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(primary, 0.08));
    painter.drawPath(path);
    if (glass.highlighted) strokeInside(painter, shape, 2, Theme::accent.resolve(ctx.scheme));
    else strokeInside(painter, shape, 0.5, withAlpha(primary, 0.10));
  }
  painter.restore();
}

void drawGlassSurface(QPainter& painter, const RoundedShape& shape, const GlassSurface& surface,
                      const DrawContext& ctx) {
  const bool dk = ctx.scheme == ColorScheme::dark;
  const QPainterPath path = shape.path();
  const QRectF r = shape.rect.normalized();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  drawShadow(painter, path, {QColor::fromRgbF(0.08f, 0.1f, 0.2f, dk ? 0.5f : 0.12f), 20, QPointF(0, 8)});
  drawShadow(painter, path, {black(dk ? 0.35 : 0.05), 1.5, QPointF(0, 1)});
  painter.setPen(Qt::NoPen);
  painter.setBrush(Theme::surface.resolve(ctx.scheme));
  painter.drawPath(path);
  if (surface.tint) {
    painter.setBrush(withAlpha(*surface.tint, surface.tint->alphaF() * (dk ? 0.2 : 0.1)));
    painter.drawPath(path);
  }
  painter.setBrush(Qt::NoBrush);
  QLinearGradient highlight(QPointF(r.center().x(), r.top()), r.center());
  highlight.setColorAt(0, white(dk ? 0.10 : 0.90));
  highlight.setColorAt(1, white(0));
  painter.setPen(QPen(QBrush(highlight), 1));
  painter.drawPath(path);
  painter.setPen(QPen(dk ? black(0.55) : Theme::hairline.resolve(ctx.scheme), 0.5));
  painter.drawPath(path);
  painter.restore();
}

void drawStageBackdrop(QPainter& painter, const QRectF& rect, ColorScheme scheme) {
  const bool dk = scheme == ColorScheme::dark;
  const double w = rect.width();
  const double h = rect.height();
  painter.save();
  painter.setPen(Qt::NoPen);

  QLinearGradient base(rect.topLeft(), rect.bottomLeft());
  base.setColorAt(0, Theme::stageTop.resolve(scheme));
  base.setColorAt(1, Theme::stageBottom.resolve(scheme));
  painter.fillRect(rect, base);

  // The glow: an ellipse fitted to the window's proportions, reaching 0.55 of its size.
  const QColor glow = dk ? QColor::fromRgbF(0.36f, 0.45f, 0.85f, 0.22f) : white(0.95);
  QRadialGradient ellipse(QPointF(0, 0), 1);
  ellipse.setColorAt(0, glow);
  ellipse.setColorAt(1, withAlpha(glow, 0));
  QBrush glowBrush(ellipse);
  glowBrush.setTransform(QTransform::fromScale(0.55 * w, 0.55 * h) *
                         QTransform::fromTranslate(rect.left() + 0.5 * w, rect.top() + 0.4 * h));
  painter.fillRect(rect, glowBrush);

  QLinearGradient shade(QPointF(rect.left(), rect.top() + 0.62 * h), rect.bottomLeft());
  shade.setColorAt(0, black(0));
  shade.setColorAt(1, black(dk ? 0.35 : 0.05));
  painter.fillRect(rect, shade);

  const auto [inner, outer] = stageVignetteRadii(rect.size());
  if (outer > 0) {
    QRadialGradient vignette(QPointF(rect.left() + 0.5 * w, rect.top() + 0.45 * h), outer);
    vignette.setColorAt(0, black(0));
    vignette.setColorAt(std::clamp(inner / outer, 0.0, 1.0), black(0));
    vignette.setColorAt(1, black(dk ? 0.30 : 0.035));
    painter.fillRect(rect, vignette);
  }
  painter.restore();
}

VignetteRadii stageVignetteRadii(const QSizeF& size) {
  return {0.45 * std::min(size.width(), size.height()), 0.8 * std::max(size.width(), size.height())};
}

bool isRenderingScreenshots(const QStringList& arguments) {
  return arguments.contains(QStringLiteral("--render-screenshots"));
}

bool isRenderingScreenshots() {
  static const bool value = isRenderingScreenshots(QCoreApplication::arguments());
  return value;
}

}  // namespace gridloom
