/*
 * Turns model state into a tile's look and paints the tile. tileState reads selection, the armed
 * folder, flash, landing, hover and drag from the AppModel into a TileState. tileStyle turns that
 * state, the artwork size and an optional heat context into a TileStyle of plain numbers.
 * animatedTileFrame mixes the style with the canvas's animated values into a TileFrame for this
 * moment, and drawTile paints the label, shadows, artwork, heat ring, badge and selection ring
 * from the style and the frame. flashPulse, jiggleAngle and tileReachMargin supply the timed
 * curves and the repaint margin.
 */
#include "Gridloom/canvas/tile_style.h"

#include <QLocale>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "Gridloom/model/text_catalogue.h"
#include "Gridloom/style/continuous_corners.h"
#include "Gridloom/style/icon_views.h"
#include "Gridloom/style/shadow.h"
#include "Gridloom/style/theme.h"
#include "Gridloom/style/widget_views.h"

namespace gridloom {

TileState tileState(const AppModel& model, const HomeItem& item, const std::vector<ItemID>& carriedIDs,
                    bool dragShown) {
  TileState s;
  const ItemID& id = item.id;
  s.selected = model.selection().contains(id);
  s.armed = model.armedFolderTarget() == id;
  s.flashing = model.flash() == id;
  s.locked = item.isUnknown();
  s.landing = model.landingIDs().contains(id);
  // A carried id only counts while dragShown is true; otherwise the carried tile draws as usual.
  s.carried = dragShown && std::find(carriedIDs.begin(), carriedIDs.end(), id) != carriedIDs.end();
  const auto& hover = model.hoverTarget();
  const auto* hoveredItem = hover ? std::get_if<drop_target::Item>(&*hover) : nullptr;
  // Hover counts only while a drag runs and the hover target is this very item.
  const bool hovered = hoveredItem && hoveredItem->id == id && model.isDragging();
  const auto& dragIDs = model.dragIDs();
  // An armed tile, a page drag, or the tile being one of the dragged items all rule out targeting,
  // so a tile never targets itself.
  s.targeted = hovered && !s.armed && !model.dragPage() &&
               std::find(dragIDs.begin(), dragIDs.end(), id) == dragIDs.end();
  return s;
}

TileStyle tileStyle(const HomeItem& item, const QSizeF& size, const TileState& state,
                    const std::optional<HeatContext>& heat, bool reduceMotion) {
  TileStyle t;
  // The unit is 1 at 64 points; a 128×96 artwork gives min(128, 96) / 64 = 1.5.
  t.unit = std::min(size.width(), size.height()) / 64;
  const double u = t.unit;
  // The ring width has a floor: at unit 0.3 it is 2.5 × 0.6 = 1.5 rather than 0.75.
  t.ringWidth = 2.5 * std::max(u, 0.6);
  if (const auto* widget = std::get_if<kind::Widget>(&item.kind)) {
    const QSizeF nominal = naturalWidgetSize(widget->size);
    // A widget's 22-point radius is scaled by the tighter of the two size ratios; a 158×158
    // nominal size drawn at 79×79 gives a ratio of 0.5 and a radius of 11.
    t.cornerRadius = 22 * std::min(size.width() / nominal.width(), size.height() / nominal.height());
  } else {
    t.cornerRadius = iconCornerRatio * size.width();
  }
  std::optional<double> share;
  if (heat) {
    const auto it = heat->shares.find(item.id);
    if (it != heat->shares.end()) share = it->second;
    // The intensity is sqrt(share / peak) capped at 1, so share 0.04 with peak 0.16 gives 0.5; a
    // zero share or peak leaves it at 0 and avoids dividing by zero.
    if (share && *share > 0 && heat->peak > 0) t.intensity = std::min(std::sqrt(*share / heat->peak), 1.0);
  }
  const double a = t.intensity;
  // Targeting wins over heat dimming. With heat, a = 0 gives 0.42, a = 0.5 gives 0.42 + 0.58 × 0.9
  // = 0.942, and a ≥ 0.556 gives 1; without heat the default 1 stays.
  if (state.targeted) {
    t.artOpacity = 0.6;
  } else if (heat) {
    t.artOpacity = 0.42 + 0.58 * std::min(1.8 * a, 1.0);
  }
  // Above a = 0.18 the ring appears; at a = 0.5 and u = 1 it is 1.8 wide, 0.675 opaque, and its
  // glow is 0.35 opaque with radius 3.5.
  if (heat && a > 0.18) {
    t.heatRing = true;
    t.heatRingWidth = std::max((1 + 1.6 * a) * u, 1.0);
    t.heatRingOpacity = 0.35 + 0.65 * a;
    t.heatGlowOpacity = 0.7 * a;
    t.heatGlowRadius = 7 * a * u;
  }
  // The badge depends only on the share reaching 3%, not on the intensity threshold of the ring.
  if (heat && share && *share >= 0.03) t.badgeShare = *share;
  t.selectionRingWidth = state.selected || state.armed ? t.ringWidth : 0;
  t.targetScale = state.targeted ? 0.92 : 1;
  // Precedence is armed, then selected, then flashing; reduceMotion only takes away the flash
  // scale.
  if (state.armed) {
    t.stateScale = 1.1;
  } else if (state.selected) {
    t.stateScale = 1.04;
  } else if (state.flashing && !reduceMotion) {
    t.stateScale = 1.12;
  }
  t.liftShadow = state.selected;
  t.flashGlow = state.flashing;
  t.jiggles = state.targeted && !reduceMotion;
  // Landing hides the tile completely even when it is also carried.
  t.tileOpacity = state.landing ? 0 : state.carried ? 0.25 : 1;
  return t;
}

QString shareBadgeText(double share) {
  // A share of 0.456 rounds to 46 and is written as a percentage in the current locale.
  return catalogue::percentText(std::llround(share * 100), QLocale());
}

// ±1.5° with a full swing every 0.24 s; at t = 0.06 s the angle is 1.5°.
double jiggleAngle(double seconds) { return 1.5 * std::sin(std::numbers::pi * seconds / 0.12); }

namespace {

void drawLabel(QPainter& painter, const QString& text, const QRectF& rect, double size, const DrawContext& ctx) {
  // An empty rect means the tile shows no name.
  if (rect.isEmpty() || text.isEmpty()) return;
  const QFont f = systemFont(size, ctx.onWallpaper ? FontWeight::medium : FontWeight::regular, painter.device());
  const QFontMetricsF metrics(f, painter.device());
  // The name is cut with an ellipsis to the rect's width and centred on it.
  const QString shown = metrics.elidedText(text, Qt::ElideRight, rect.width());
  painter.setFont(f);
  const double baseline = rect.top() + metrics.ascent();
  const double x = rect.center().x() - metrics.horizontalAdvance(shown) / 2;
  if (ctx.onWallpaper) {
    // The shadow's blur is below a point at canvas sizes: an offset copy reads the same and costs nothing.
    painter.setPen(blackAt(0.35));
    // The shadow copy sits size / 12 lower, so a 12-point label gets a 1-point offset.
    painter.drawText(QPointF(x, baseline + size / 12), shown);
    painter.setPen(Qt::white);
  } else {
    painter.setPen(Theme::ink.resolve(ctx.scheme));
  }
  painter.drawText(QPointF(x, baseline), shown);
}

void drawBadge(QPainter& painter, const QRectF& art, double share, double u) {
  const QString text = shareBadgeText(share);
  QFont f = systemFont(std::max(10 * u, 8.0), FontWeight::bold, painter.device());
  const QFontMetricsF metrics(f, painter.device());
  // The padding is 4.5u on each side across and 1.5u above and below.
  const double w = metrics.horizontalAdvance(text) + 2 * 4.5 * u;
  const double h = metrics.height() + 2 * 1.5 * u;
  // The badge overhangs the artwork's top-right corner: its right edge is 9u past the art and its
  // top is 7u above it.
  const QRectF badge(art.right() - w + 9 * u, art.top() - 7 * u, w, h);
  const QPainterPath path = continuousCapsule(badge);
  drawShadow(painter, path, ShadowSpec{blackAt(0.35), 2 * u, QPointF(0, u)});
  painter.fillPath(path, Qt::white);
  painter.setFont(f);
  painter.setPen(colorFromHex(u"#1B1D22"));
  painter.drawText(badge, Qt::AlignCenter, text);
}

// The artwork under the tile's state scale and wobble. The icon caches hold pictures on the device's pixel grid at
// one scale only, so a scaling or turning icon would be drawn afresh (its shadow blurred again) on every frame: it is
// drawn upright at the unscaled size (`unit`: device pixels per point there) from the cache, and that image is scaled
// and turned.
void drawArtworkTransformed(QPainter& painter, const HomeItem& item, const QRectF& art, double unit,
                            const IconSource& source, const DrawContext& ctx) {
  // A 64-wide artwork gets 4 + 2 = 6 points of margin on each side.
  const double margin = 4 * art.width() / 64 + 2;  // the icon's own shadow
  const QRectF area = art.adjusted(-margin, -margin, margin, margin);
  // The image is sized in device pixels, area × unit rounded up, so the cache's pixel-grid drawing
  // fits it exactly.
  QImage upright(QSize(static_cast<int>(std::ceil(area.width() * unit)), static_cast<int>(std::ceil(area.height() * unit))),
                 QImage::Format_ARGB32_Premultiplied);
  // A null image, such as one of zero size, draws nothing.
  if (upright.isNull()) return;
  upright.fill(Qt::transparent);
  {
    // The inner painter must end before the image is used below.
    QPainter p(&upright);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    p.scale(unit, unit);
    p.translate(-area.topLeft());
    drawItemArtwork(p, item, art, source, ctx);
  }
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // The image goes back over the area in the outer painter's coordinates, where its current scale
  // and rotation turn it.
  painter.drawImage(QRectF(area.topLeft(), QSizeF(upright.width() / unit, upright.height() / unit)), upright);
}

}  // namespace

void drawTile(QPainter& painter, const HomeItem& item, const TileStyle& style, const TileFrame& frame,
              const IconSource& source, const DrawContext& ctx) {
  // A fully transparent tile draws nothing, not even its label.
  if (frame.opacity <= 0) return;
  const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  // Device pixels per point under the current transform: the square root of |det| is its linear
  // scale, so a world scale of 2 with a ratio of 1.5 gives 3. It is taken before the state scale
  // is applied, which makes it the unscaled size that drawArtworkTransformed expects.
  const double unit = std::sqrt(std::abs(painter.worldTransform().determinant())) * dpr;
  painter.save();
  painter.setOpacity(painter.opacity() * frame.opacity);
  // The label is drawn before the scale below, so the name never grows with the state scale.
  drawLabel(painter, QString::fromStdString(item.name), frame.label, frame.labelSize, ctx);

  const QRectF art = frame.art;
  const double u = style.unit;
  painter.save();
  const QPointF c = art.center();
  // Scaling about the artwork's centre keeps the tile in place as it grows.
  painter.translate(c);
  painter.scale(frame.scale, frame.scale);
  painter.translate(-c);
  const RoundedShape shape{art, style.cornerRadius};
  if (style.liftShadow) drawShadow(painter, shape.path(), ShadowSpec{blackAt(0.28), 6 * u, QPointF(0, 3 * u)});
  if (frame.glow > 0) {
    drawShadow(painter, shape.path(), ShadowSpec{withAlpha(Theme::accent.resolve(ctx.scheme), 0.7), 10, {}},
               frame.glow);
  }
  painter.save();
  // The rotation lives in its own save, so only the artwork wobbles; the shadows, heat ring, badge
  // and selection ring stay upright.
  if (frame.angle != 0) {
    painter.translate(c);
    painter.rotate(frame.angle);
    painter.translate(-c);
  }
  painter.setOpacity(painter.opacity() * style.artOpacity);
  // Any turning, or a scale that is still moving, goes through the upright image; a still tile
  // draws straight from the cache.
  if (frame.angle != 0 || (frame.scale != 1 && !frame.scaleSettled)) {
    drawArtworkTransformed(painter, item, art, unit, source, ctx);
  } else {
    drawItemArtwork(painter, item, art, source, ctx);
  }
  painter.restore();
  if (style.heatRing) {
    const QColor ring = Theme::heatRing.resolve(ctx.scheme);
    // The heat ring sits 2.5u outside the art, with its radius grown by the same amount so the
    // curves stay parallel.
    const RoundedShape outer{art.adjusted(-2.5 * u, -2.5 * u, 2.5 * u, 2.5 * u), style.cornerRadius + 2.5 * u};
    drawShadow(painter, outer.path(), ShadowSpec{withAlpha(ring, style.heatGlowOpacity), style.heatGlowRadius, {}});
    strokeInside(painter, outer, style.heatRingWidth, withAlpha(ring, style.heatRingOpacity));
  }
  if (style.badgeShare) drawBadge(painter, art, *style.badgeShare, u);
  // Widths at or below 0.01 are skipped, so an animated ring shrinking toward 0 leaves no
  // hairline.
  if (frame.ringWidth > 0.01) {
    const double w = style.ringWidth;
    // The selection ring sits 1.6w outside the art.
    const RoundedShape ring{art.adjusted(-1.6 * w, -1.6 * w, 1.6 * w, 1.6 * w), style.cornerRadius + 1.6 * w};
    strokeInside(painter, ring, frame.ringWidth, Theme::accent.resolve(ctx.scheme));
  }
  painter.restore();
  painter.restore();
}

double flashPulse(double progress) {
  // From 3 on the pulse stays at 1. Progress 0.25 gives 0.25² × 2.5 = 0.156, and progress 1.5 (an
  // odd segment, f = 0.5) gives 1 − 0.5 = 0.5.
  if (progress >= 3) return 1;
  const double segment = std::floor(progress);
  const double f = progress - segment;
  const double eased = f * f * (3 - 2 * f);
  return static_cast<int>(segment) % 2 == 0 ? eased : 1 - eased;
}

// At u = 1 the margin is 22 points, or 36 when the flash glow is on.
double tileReachMargin(const TileStyle& style) { return 20 * style.unit + (style.flashGlow ? 16 : 2); }

TileFrame animatedTileFrame(const QRectF& art, const QRectF& label, double labelSize, const TileState& state,
                            const TileStyle& style, const TileMotion& motion, bool reduceMotion, double now) {
  TileFrame frame;
  frame.art = art;
  frame.label = label;
  frame.labelSize = labelSize;
  frame.ringWidth = motion.ring.value();
  double stateScale = motion.scale.value();
  // Selected and armed scales take precedence over the pop, and reduceMotion leaves the animated
  // state scale as it is.
  if (state.flashing && !state.selected && !state.armed && !reduceMotion)
    stateScale = 1 + 0.12 * flashPulse(motion.flash.value());
  // An armed tile under targeting scales by 1.1 × 0.92 = 1.012.
  frame.scale = stateScale * motion.target.value();
  frame.angle = style.jiggles ? jiggleAngle(now) : 0;
  frame.opacity = style.tileOpacity;
  frame.glow = style.flashGlow ? 1 : 0;
  // Settled means the scale and target animations are idle and, while flashing, the flash
  // animation is idle too.
  frame.scaleSettled = !motion.scale.isAnimating() && !motion.target.isAnimating() &&
                       !(state.flashing && motion.flash.isAnimating());
  return frame;
}

}  // namespace gridloom
