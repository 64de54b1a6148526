/*
 * Draws a rounded panel holding two half-scale sample phones joined by an arrow: a faded before
 * phone and a full-strength after phone. illustrationPlan supplies the icons for each phone and
 * the shared dock. Everything is laid out in a fixed natural size, then scaled down to fit the
 * given rectangle. drawWelcomeIllustrationKept wraps the drawing in a kept picture whose key comes
 * from the scheme, body size and app count. The same empty panel is shown until that picture is
 * ready.
 */
#include "Gridloom/flows/welcome_illustration.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

#include "Gridloom/style/continuous_corners.h"
#include "Gridloom/style/drawing_cache.h"
#include "Gridloom/style/iphone_view.h"
#include "Gridloom/style/panel_surface.h"
#include "Gridloom/style/shadow.h"
#include "Gridloom/style/symbol_registry.h"

namespace gridloom {

namespace {

// Gaps in natural units, before any fit scaling: kSpacing between a phone and the arrow, kPadding
// around the content, kArrow the arrow circle's side.
constexpr double kSpacing = 24;
constexpr double kPadding = 32;
constexpr double kArrow = 36;

// The phone's drawn size with its edge buttons.
QSizeF phoneBox(const PhoneGeometry& g) {
  const double s = kIllustrationPhoneScale;
  // With s = 0.5 the box is 2.5 wider and 1.25 taller than the scaled body. phoneAt shifts the
  // body by 2.5·s to sit inside it.
  return {g.bodySize().width() * s + 5 * s, g.bodySize().height() * s + 2.5 * s};
}

// Every sample icon is drawn for a dark wallpaper, whatever scheme the panel uses.
void drawIcon(QPainter& p, const QRectF& square, const SampleArt& app, const IconSource& icons) {
  DrawContext ctx;
  ctx.scheme = ColorScheme::dark;
  ctx.onWallpaper = true;
  ctx.iconAppearance = IconAppearance::standard;  // the user's chosen appearance never reaches the illustration
  drawAppIcon(p, square, app.id, false, icons, ctx);
}

void drawSamplePhone(QPainter& p, const PhoneGeometry& g, const std::vector<SampleArt>& dock,
                     const std::vector<PlacedSampleApp>& placed, const IconSource& icons) {
  const double s = kIllustrationPhoneScale;
  PhoneContent content;
  content.screen = [&](QPainter& q, const DrawContext&) {
    const QRectF page = g.pageRects.front();
    QFont label = systemFont(g.labelFont * s, FontWeight::medium, q.device());
    const QFontMetricsF fm(label);
    for (const PlacedSampleApp& entry : placed) {
      // Slots fill rows left to right. With 4 columns, slot 6 gives column 2, row 1. The max
      // guards a geometry with zero columns against division by zero.
      const int col = entry.slot % std::max(g.columns, 1);
      const int row = entry.slot / std::max(g.columns, 1);
      // The cell is in unscaled geometry units; only the icon rectangle below is multiplied by s.
      const QPointF cell(page.left() + g.colPitch * col, page.top() + g.rowPitch * row);
      const double cellWidth = g.colPitch * s;
      const double iconSide = g.icon * s;
      const QRectF icon(cell.x() * s + (cellWidth - iconSide) / 2, cell.y() * s, iconSide, iconSide);
      QPainterPath shape = iconShape(icon).path();
      drawShadow(q, shape, ShadowSpec{blackAt(0.18), s, QPointF(0, s)});
      drawIcon(q, icon, entry.app, icons);
      // The label gets the column pitch less 4 units, so neighbouring labels keep a gap. Longer
      // names are cut with a trailing ellipsis.
      const double labelWidth = (g.colPitch - 4) * s;
      const QString name = fm.elidedText(QString::fromStdString(entry.app.name), Qt::ElideRight, labelWidth);
      q.setFont(label);
      q.setPen(Qt::white);
      const QRectF labelRect(icon.center().x() - labelWidth / 2, icon.bottom() + g.labelGap * s, labelWidth,
                             fm.height());
      q.drawText(labelRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, name);
    }
  };
  content.dock = [&](QPainter& q, const QSizeF&, const DrawContext&) {
    const auto centres = g.dockCenters(static_cast<int>(dock.size()));
    for (std::size_t i = 0; i < dock.size(); ++i) {
      // Dock centres are in phone coordinates while the dock painter starts at the dock's
      // top-left. The dock origin is therefore subtracted before scaling by s.
      const QRectF icon(s * (centres[i].x() - g.dock.left() - g.icon / 2), s * (centres[i].y() - g.dock.top() - g.icon / 2),
                        s * g.icon, s * g.icon);
      drawIcon(q, icon, dock[i], icons);
    }
  };
  DrawContext ctx;
  ctx.scheme = ColorScheme::dark;
  drawPhone(p, g, s, ctx, content);
}

}  // namespace

// Width is phone, spacing, arrow, spacing, phone, plus padding on both sides. Height is the taller
// of phone and arrow, plus padding.
QSizeF welcomeIllustrationContentSize(const PhoneGeometry& geometry) {
  const QSizeF phone = phoneBox(geometry);
  return {2 * phone.width() + kArrow + 2 * kSpacing + 2 * kPadding, std::max(phone.height(), kArrow) + 2 * kPadding};
}

void drawWelcomeIllustrationPanel(QPainter& p, const QRectF& rect, ColorScheme scheme) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const RoundedShape panel{rect, 20};
  // The fill is nearly invisible on dark and half-white on light; the hairline is stroked inside
  // so it stays within rect.
  p.fillPath(panel.path(), whiteAt(scheme == ColorScheme::dark ? 0.03 : 0.5));
  strokeInside(p, panel, 0.75, Theme::hairline.resolve(scheme));
  p.restore();
}

void drawWelcomeIllustration(QPainter& p, const QRectF& rect, const PhoneGeometry& geometry,
                             const std::vector<SampleArt>& apps, ColorScheme scheme) {
  const bool dark = scheme == ColorScheme::dark;
  drawWelcomeIllustrationPanel(p, rect, scheme);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);

  const QSizeF natural = welcomeIllustrationContentSize(geometry);
  // Capped at 1, so the content is only ever shrunk, never enlarged.
  const double fit = std::min({1.0, rect.width() / natural.width(), rect.height() / natural.height()});
  p.translate(rect.center());
  p.scale(fit, fit);
  // After centring and scaling, this moves the origin to the content's top-left inside the
  // padding. All later coordinates are relative to that point.
  p.translate(-natural.width() / 2 + kPadding, -natural.height() / 2 + kPadding);

  const IllustrationPlan plan = illustrationPlan(apps);
  const IconSourceMaps icons = sampleArtIcons(apps);
  const QSizeF phone = phoneBox(geometry);
  const double inner = natural.height() - 2 * kPadding;
  // Vertically centres the phone in the padded height, which is taller than the phone only when
  // the arrow is taller.
  const double phoneTop = (inner - phone.height()) / 2;
  const double s = kIllustrationPhoneScale;
  const QPainterPath body = continuousRoundedRect(QRectF(QPointF(), geometry.bodySize() * s), phoneBodyRadius(geometry) * s);

  auto phoneAt = [&](double x, const std::vector<PlacedSampleApp>& placed, double opacity, ShadowSpec shadow) {
    p.save();
    p.translate(x + 2.5 * s, phoneTop + 2.5 * s);
    drawShadow(p, body, shadow);
    // Opacity is set after the shadow, so the shadow keeps its full strength while the phone
    // itself fades.
    p.setOpacity(opacity);
    drawSamplePhone(p, geometry, plan.dock, placed, icons);
    p.restore();
  };
  // The before phone sits at the left edge with a lighter, tighter shadow than the after phone.
  phoneAt(0, plan.before, 0.92, ShadowSpec{blackAt(dark ? 0.34 : 0.12), 14, QPointF(0, 8)});

  // The arrow circle sits one spacing past the first phone and is centred vertically in the padded
  // height.
  const QRectF arrow(phone.width() + kSpacing, (inner - kArrow) / 2, kArrow, kArrow);
  QPainterPath circle;
  circle.addEllipse(arrow);
  drawPanelSurface(p, PanelSurface{circle, Theme::surface.resolve(scheme), true}, scheme);
  const QSizeF glyph = symbolSize("arrow.right", 15);
  drawSymbol(p, "arrow.right", QRectF(arrow.center() - QPointF(glyph.width() / 2, glyph.height() / 2), glyph),
             Theme::accent.resolve(scheme), FontWeight::semibold, SymbolRendering::hierarchical);

  phoneAt(arrow.right() + kSpacing, plan.after, 1.0, ShadowSpec{blackAt(dark ? 0.44 : 0.18), 20, QPointF(0, 12)});
  p.restore();
}

void drawWelcomeIllustrationKept(QPainter& p, const QRectF& rect, const PhoneGeometry& geometry,
                                 const std::vector<SampleArt>& apps, ColorScheme scheme) {
  QByteArray key = QByteArrayLiteral("welcome-illustration");
  appendKey(key, static_cast<double>(scheme));
  appendKey(key, geometry.bodySize().width());
  appendKey(key, geometry.bodySize().height());
  // The key holds the scheme, body size and app count only. Any other change to the inputs reuses
  // the same kept picture.
  appendKey(key, static_cast<double>(apps.size()));
  // The drawing lambda copies its inputs so it stays usable after this call returns. The second
  // lambda draws the empty panel while the picture is not yet available.
  drawCachedLater(
      p, rect, key, [rect, geometry, apps, scheme](QPainter& q) { drawWelcomeIllustration(q, rect, geometry, apps, scheme); },
      [&](QPainter& q) { drawWelcomeIllustrationPanel(q, rect, scheme); });
}

}  // namespace gridloom
