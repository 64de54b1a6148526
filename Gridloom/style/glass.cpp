/*
 * Paints the glass materials and the window backdrop with QPainter. drawLiquidGlass and
 * drawGlassSurface stack fills, gradients, shadows and inner strokes, and save and restore the
 * painter so callers keep their state. drawStageBackdrop renders a dithered image at device-pixel
 * size through renderBackdrop. It keeps the image in a mutex-guarded hash of at most four entries,
 * keyed by size, pixel size and scheme, and may hand the first render to deferDecoration while a
 * plain gradient shows.
 */
#include "Gridloom/style/glass.h"

#include <QCoreApplication>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "Gridloom/style/drawing_cache.h"
#include "Gridloom/style/shadow.h"
#include "Gridloom/style/theme.h"

namespace gridloom {

void drawLiquidGlass(QPainter& painter, const RoundedShape& shape, const LiquidGlass& glass, const DrawContext& ctx) {
  const QPainterPath path = shape.path();
  const QRectF r = shape.rect.normalized();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // Two looks: on the wallpaper, tinted glass with a sheen and rim that scale with the drawing;
  // elsewhere, a faint fill and a stroke of fixed width.
  if (ctx.onWallpaper) {
    if (glass.shadow)
      drawShadow(painter, path, {blackAt(0.16), 6 * glass.scale, QPointF(0, 3 * glass.scale)},
                 std::clamp(glass.density, 0.0, 1.0));
    painter.setPen(Qt::NoPen);
    // The tint's own alpha is multiplied by density: an opaque white at density 0.2 fills with 20%
    // white.
    painter.setBrush(withAlpha(glass.tint, glass.tint.alphaF() * glass.density));
    painter.drawPath(path);
    // The sheen runs from the top edge to 45% of the height; below that the gradient pads with its
    // clear end.
    QLinearGradient sheen(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.top() + r.height() * 0.45));
    sheen.setColorAt(0, whiteAt(0.16));
    sheen.setColorAt(1, whiteAt(0));
    painter.setBrush(sheen);
    painter.drawPath(path);
    if (glass.highlighted) {
      // The 0.5 floor keeps the stroke visible at small scales: at scale 0.1 it stays 0.5 wide,
      // not 0.2.
      strokeInside(painter, shape, std::max(2 * glass.scale, 0.5), QBrush(Qt::white));
    } else {
      QLinearGradient rim(r.topLeft(), r.bottomRight());
      rim.setColorAt(0, whiteAt(0.65));
      rim.setColorAt(0.4, whiteAt(0.12));
      rim.setColorAt(0.6, whiteAt(0.08));
      rim.setColorAt(1, whiteAt(0.35));
      strokeInside(painter, shape, std::max(1 * glass.scale, 0.5), rim);
    }
  } else {
    // The primary colour is white on dark and black on light, so the 8% fill lightens or darkens
    // whatever lies behind.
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
  // A wide, soft shadow (blur kGlassSurfaceReach − 8 = 20, offset 8, reaching 28 past the shape),
  // then a tight one for the contact edge; both are stronger in dark.
  drawShadow(painter, path, {QColor::fromRgbF(0.08f, 0.1f, 0.2f, dk ? 0.5f : 0.12f), kGlassSurfaceReach - 8, QPointF(0, 8)});
  drawShadow(painter, path, {blackAt(dk ? 0.35 : 0.05), 1.5, QPointF(0, 1)});
  painter.setPen(Qt::NoPen);
  painter.setBrush(Theme::surface.resolve(ctx.scheme));
  painter.drawPath(path);
  if (surface.tint) {
    // The optional tint lies over the opaque surface at a fifth of its alpha in dark and a tenth
    // in light.
    painter.setBrush(withAlpha(*surface.tint, surface.tint->alphaF() * (dk ? 0.2 : 0.1)));
    painter.drawPath(path);
  }
  painter.setBrush(Qt::NoBrush);
  // The highlight pen fades from the top edge to the centre, so only the upper outline gets a
  // bright edge; the hairline is stroked over it.
  QLinearGradient highlight(QPointF(r.center().x(), r.top()), r.center());
  highlight.setColorAt(0, whiteAt(dk ? 0.10 : 0.90));
  highlight.setColorAt(1, whiteAt(0));
  painter.setPen(QPen(QBrush(highlight), 1));
  strokeOutline(painter, path);
  painter.setPen(QPen(dk ? blackAt(0.55) : Theme::hairline.resolve(ctx.scheme), 0.5));
  strokeOutline(painter, path);
  painter.restore();
}

namespace {

// 8 x 8 ordered-dither thresholds.
constexpr int bayer8[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
                              {12, 44, 4, 36, 14, 46, 6, 38},  {60, 28, 52, 20, 62, 30, 54, 22},
                              {3, 35, 11, 43, 1, 33, 9, 41},   {51, 19, 59, 27, 49, 17, 57, 25},
                              {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21}};

struct Rgb {
  double r, g, b;
};

Rgb rgbOf(const QColor& c) { return {c.redF(), c.greenF(), c.blueF()}; }

// The backdrop's gradients are so gentle that 8-bit gradient fills show bands. The four layers
// (base gradient, elliptical glow, bottom shade, vignette) are computed in floating point and
// rounded with an ordered dither, which trades the bands for invisible noise. The layers change by
// far less than a level over a few pixels, so the exact colour is computed on a grid every
// kBackdropCell pixels and interpolated between (under a quarter of a level off): the window
// background costs a few milliseconds at any size rather than two square roots per pixel.
constexpr int kBackdropCell = 8;

// `pixels` is the image size and `size` the logical size it covers; sx and sy turn pixel positions
// into logical ones.
QImage renderBackdrop(const QSize& pixels, const QSizeF& size, ColorScheme scheme) {
  const bool dk = scheme == ColorScheme::dark;
  const double w = size.width();
  const double h = size.height();
  const Rgb top = rgbOf(Theme::stageTop.resolve(scheme));
  const Rgb bottom = rgbOf(Theme::stageBottom.resolve(scheme));
  const Rgb glow = dk ? Rgb{0.36, 0.45, 0.85} : Rgb{1, 1, 1};
  const double glowAlpha = dk ? 0.22 : 0.95;
  const double shadeMax = dk ? 0.35 : 0.05;
  const double vignetteMax = dk ? 0.30 : 0.035;
  const auto [inner, outer] = stageVignetteRadii(size);
  // innerStop is the clear radius as a fraction of the outer one; a size of 800 × 600 gives 270 /
  // 640 ≈ 0.42.
  const double innerStop = outer > 0 ? std::clamp(inner / outer, 0.0, 1.0) : 1;
  const double sx = w / pixels.width();
  const double sy = h / pixels.height();
  // The exact colour (0-255 per channel) at the centre of pixel (px, py).
  auto exact = [&](double px, double py, float* out) {
    const double y = (py + 0.5) * sy;
    const double ty = h > 0 ? std::clamp(y / h, 0.0, 1.0) : 0;
    const Rgb base{top.r + (bottom.r - top.r) * ty, top.g + (bottom.g - top.g) * ty, top.b + (bottom.b - top.b) * ty};
    // The shade starts 62% of the way down and is full at the bottom: at 0.81 h, shadeT is 0.5, so
    // dark keeps 1 − 0.5 × 0.35 = 0.825.
    const double shadeT = std::clamp((y - 0.62 * h) / (0.38 * h), 0.0, 1.0);
    const double keep = 1 - shadeT * shadeMax;
    // The glow is an ellipse centred at (0.5 w, 0.4 h) with radii 0.55 w and 0.55 h, fading
    // linearly to nothing at its edge.
    const double gy = (y - 0.4 * h) / (0.55 * h);
    const double vy = y - 0.45 * h;
    const double x = (px + 0.5) * sx;
    const double gx = (x - 0.5 * w) / (0.55 * w);
    const double ga = glowAlpha * (1 - std::min(1.0, std::sqrt(gx * gx + gy * gy)));
    const double vx = x - 0.5 * w;
    const double vt = outer > 0 ? std::min(1.0, std::sqrt(vx * vx + vy * vy) / outer) : 0;
    // The vignette is zero inside innerStop and rises linearly to vignetteMax at the outer radius:
    // with innerStop 0.4 and vt 0.7 in dark, 0.30 × 0.3 / 0.6 = 0.15.
    const double va = vt <= innerStop ? 0 : vignetteMax * (vt - innerStop) / (1 - innerStop);
    // Shade and vignette darken the glow-blended colour multiplicatively, and the result is scaled
    // to 0–255.
    const double k = 255 * keep * (1 - va);
    out[0] = static_cast<float>((glow.r * ga + base.r * (1 - ga)) * k);
    out[1] = static_cast<float>((glow.g * ga + base.g * (1 - ga)) * k);
    out[2] = static_cast<float>((glow.b * ga + base.b * (1 - ga)) * k);
  };
  const int width = pixels.width();
  const int height = pixels.height();
  // Two more columns than full cells, so every pixel has grid points on both sides: a width of 20
  // gives columns at 0, 8, 16 and 24, and pixel 19 blends columns 2 and 3.
  const int columns = width / kBackdropCell + 2;
  // Two grid rows (above and below the current pixel row), then the row interpolated between them.
  std::vector<float> above(static_cast<std::size_t>(columns) * 3), below(above.size()), row(above.size());
  auto gridRow = [&](int gy, std::vector<float>& out) {
    for (int c = 0; c < columns; ++c) exact(double(c) * kBackdropCell, double(gy) * kBackdropCell, &out[c * 3]);
  };
  QImage out(pixels, QImage::Format_ARGB32_Premultiplied);
  for (int cellY = 0; cellY * kBackdropCell < height; ++cellY) {
    gridRow(cellY, above);
    // Grid rows lie at multiples of 8, so the lower one may fall past the image; exact clamps the
    // base gradient there.
    gridRow(cellY + 1, below);
    for (int py = cellY * kBackdropCell; py < std::min(height, (cellY + 1) * kBackdropCell); ++py) {
      const float fy = float(py - cellY * kBackdropCell) / kBackdropCell;
      for (std::size_t i = 0; i < row.size(); ++i) row[i] = above[i] + (below[i] - above[i]) * fy;
      QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(py));
      // py & 7 picks the threshold row and px & 7 the column, tiling the 8 × 8 pattern over the
      // image.
      const int* thresholds = bayer8[py & 7];
      for (int px = 0; px < width; ++px) {
        const int c = px / kBackdropCell;
        const float fx = float(px - c * kBackdropCell) / kBackdropCell;
        const float* a = &row[c * 3];
        // t lies between 0.5/64 and 63.5/64; adding it before truncation rounds up where t ≥ 1 −
        // fraction, so 100.25 becomes 101 on about a quarter of the pixels and averages to the
        // exact value.
        const float t = (thresholds[px & 7] + 0.5f) / 64.0f;
        auto q = [&](int ch) { return std::clamp(static_cast<int>(a[ch] + (a[ch + 3] - a[ch]) * fx + t), 0, 255); };
        // qRgb is fully opaque, so the premultiplied format needs no alpha step.
        line[px] = qRgb(q(0), q(1), q(2));
      }
    }
  }
  return out;
}

}  // namespace

void drawStageBackdrop(QPainter& painter, const QRectF& rect, ColorScheme scheme) {
  if (rect.isEmpty()) return;
  // The device pixel ratio and world transform together give the image's resolution; unit is their
  // linear scale, so at ratio 2 with no transform a 400 × 300 rect renders 800 × 600 pixels,
  // clamped to 1–8192 per side.
  const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  const QTransform toPixels = painter.worldTransform() * QTransform::fromScale(dpr, dpr);
  const double unit = std::sqrt(std::abs(toPixels.determinant()));
  const QSize pixels(std::clamp(static_cast<int>(std::ceil(rect.width() * unit)), 1, 8192),
                     std::clamp(static_cast<int>(std::ceil(rect.height() * unit)), 1, 8192));
  // The window background is drawn on every repaint: kept per size and scheme, guarded because
  // drawing may run on several threads.
  static std::mutex mutex;
  static auto* cache = new QHash<QByteArray, QImage>();
  QByteArray key;
  // The key joins the logical size, the pixel size and the scheme, each followed by '|'.
  for (double v : {rect.width(), rect.height(), double(pixels.width()), double(pixels.height()), double(int(scheme))})
    key += QByteArray::number(v) + '|';
  QImage image;
  {
    std::lock_guard lock(mutex);
    // The image is copied out under the lock; a miss gives a null image.
    image = cache->value(key);
  }
  auto make = [pixels, size = rect.size(), scheme, key] {
    QImage made = renderBackdrop(pixels, size, scheme);
    std::lock_guard lock(mutex);
    // At four entries the whole cache is emptied rather than one entry evicted.
    if (cache->size() >= 4) cache->clear();
    cache->insert(key, made);
    return made;
  };
  // When nothing is cached and deferDecoration returns true for the render job, this frame paints
  // only the plain two-stop gradient.
  if (image.isNull() && deferDecoration(painter, key, [make] { make(); })) {
    // A window's first frames show the plain gradient; the dithered picture follows a moment later.
    QLinearGradient plain(rect.topLeft(), rect.bottomLeft());
    plain.setColorAt(0, Theme::stageTop.resolve(scheme));
    plain.setColorAt(1, Theme::stageBottom.resolve(scheme));
    painter.fillRect(rect, plain);
    return;
  }
  // Otherwise the image is rendered here, on the painting thread, and cached.
  if (image.isNull()) image = make();
  painter.save();
  // Smooth scaling covers rects whose pixel size is not a whole number.
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(rect, image);
  painter.restore();
}

VignetteRadii stageVignetteRadii(const QSizeF& size) {
  // For 800 × 600: inner 0.45 × 600 = 270 and outer 0.8 × 800 = 640.
  return {0.45 * std::min(size.width(), size.height()), 0.8 * std::max(size.width(), size.height())};
}

bool isRenderingScreenshots(const QStringList& arguments) {
  return arguments.contains(QStringLiteral("--render-screenshots"));
}

bool isRenderingScreenshots() {
  // Read on the first call only; later calls return that first answer.
  static const bool value = isRenderingScreenshots(QCoreApplication::arguments());
  return value;
}

}  // namespace gridloom
