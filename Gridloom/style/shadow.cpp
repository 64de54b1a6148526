#include "Gridloom/style/shadow.h"

#include <QHash>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <vector>

#include "Gridloom/style/drawing_cache.h"

namespace gridloom {

namespace {

// Box sizes whose three passes approximate a Gaussian of deviation sigma.
std::array<int, 3> boxesForGauss(double sigma) {
  const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
  int wl = static_cast<int>(std::floor(ideal));
  if (wl % 2 == 0) --wl;
  const int wu = wl + 2;
  const double mIdeal = (12 * sigma * sigma - 3 * wl * wl - 12 * wl - 9) / (-4.0 * wl - 4);
  const int m = static_cast<int>(std::round(mIdeal));
  std::array<int, 3> sizes{};
  for (int i = 0; i < 3; ++i) sizes[i] = i < m ? wl : wu;
  return sizes;
}

// One box pass along the rows, then one down the columns. The column pass keeps a running sum per column and walks
// the rows in order, so both read memory in order and their inner loops vectorise: a blur of a large shadow is
// what the first frame of a window waits on.
void boxRows(const std::vector<float>& src, std::vector<float>& dst, int w, int h, int r) {
  const double inv = 1.0 / (2 * r + 1);
  for (int y = 0; y < h; ++y) {
    const float* in = &src[static_cast<std::size_t>(y) * w];
    float* out = &dst[static_cast<std::size_t>(y) * w];
    double acc = 0;
    for (int i = 0; i <= std::min(r, w - 1); ++i) acc += in[i];
    for (int x = 0; x < w; ++x) {
      out[x] = static_cast<float>(acc * inv);
      if (x + r + 1 < w) acc += in[x + r + 1];
      if (x - r >= 0) acc -= in[x - r];
    }
  }
}

void boxColumns(const std::vector<float>& src, std::vector<float>& dst, int w, int h, int r) {
  const double inv = 1.0 / (2 * r + 1);
  std::vector<double> acc(static_cast<std::size_t>(w), 0.0);
  auto addRow = [&](int y, double sign) {
    const float* in = &src[static_cast<std::size_t>(y) * w];
    for (int x = 0; x < w; ++x) acc[x] += sign * in[x];
  };
  for (int i = 0; i <= std::min(r, h - 1); ++i) addRow(i, 1);
  for (int y = 0; y < h; ++y) {
    float* out = &dst[static_cast<std::size_t>(y) * w];
    for (int x = 0; x < w; ++x) out[x] = static_cast<float>(acc[x] * inv);
    if (y + r + 1 < h) addRow(y + r + 1, 1);
    if (y - r >= 0) addRow(y - r, -1);
  }
}

}  // namespace

void blurAlpha(QImage& image, double sigma) {
  if (sigma <= 0.1 || image.isNull()) return;
  image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const int w = image.width();
  const int h = image.height();
  std::vector<float> a(static_cast<std::size_t>(w) * h);
  std::vector<float> b(a.size());
  for (int y = 0; y < h; ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < w; ++x) a[y * w + x] = qAlpha(line[x]);
  }
  for (int size : boxesForGauss(sigma)) {
    const int r = (size - 1) / 2;
    boxRows(a, b, w, h, r);
    boxColumns(b, a, w, h, r);
  }
  for (int y = 0; y < h; ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const int v = std::clamp(static_cast<int>(std::lround(a[y * w + x])), 0, 255);
      line[x] = qRgba(0, 0, 0, v);
    }
  }
}

namespace {

// Turns a blurred silhouette (alpha only) into the shadow's colour at that alpha, in place.
void colourise(QImage& image, const QColor& color) {
  const QRgb premultiplied = qPremultiply(color.rgba());
  const int channels[4] = {qAlpha(premultiplied), qRed(premultiplied), qGreen(premultiplied), qBlue(premultiplied)};
  for (int y = 0; y < image.height(); ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const int a = qAlpha(line[x]);
      auto times = [a](int c) { return (c * a + 127) / 255; };
      line[x] = qRgba(times(channels[1]), times(channels[2]), times(channels[3]), times(channels[0]));
    }
  }
}

}  // namespace

void drawWithLayerShadow(QPainter& painter, const QRectF& bounds, const ShadowSpec& spec,
                         const std::function<void(QPainter&)>& draw) {
  const double reach = spec.radius * 1.5 + std::max(std::abs(spec.offset.x()), std::abs(spec.offset.y()));
  const std::optional<PixelLayer> grid =
      PixelLayer::under(painter, bounds.adjusted(-reach, -reach, reach, reach));
  if (!grid) {
    draw(painter);
    return;
  }
  const QImage layer = grid->paint(draw);
  QImage shadow = layer;
  blurAlpha(shadow, spec.radius * grid->unit() / 2);
  colourise(shadow, spec.color);
  // The offset in whole pixels moves the blurred silhouette; the rest of a pixel is below what a
  // blur of this size shows.
  const QPoint shift(static_cast<int>(std::lround(spec.offset.x() * grid->unit())),
                     static_cast<int>(std::lround(spec.offset.y() * grid->unit())));
  QImage composed(grid->size(), QImage::Format_ARGB32_Premultiplied);
  composed.fill(Qt::transparent);
  {
    QPainter cp(&composed);
    cp.drawImage(shift, shadow);
    cp.drawImage(0, 0, layer);
  }
  grid->blit(painter, composed);
}

void drawShadow(QPainter& painter, const QPainterPath& shape, const ShadowSpec& spec, double coverage) {
  if (spec.color.alpha() == 0 || coverage <= 0 || shape.isEmpty()) return;
  const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  const QTransform toPixels = painter.worldTransform() * QTransform::fromScale(dpr, dpr);
  const double unit = std::sqrt(std::abs(toPixels.determinant()));
  const QPainterPath pixelPath = toPixels.map(shape);
  const double sigma = spec.radius * unit / 2;
  const int margin = static_cast<int>(std::ceil(sigma * 3)) + 2;
  const QRectF bounds = pixelPath.boundingRect();
  const QPoint origin(static_cast<int>(std::floor(bounds.left())) - margin,
                      static_cast<int>(std::floor(bounds.top())) - margin);
  const QSize size(static_cast<int>(std::ceil(bounds.right())) - origin.x() + margin + 1,
                   static_cast<int>(std::ceil(bounds.bottom())) - origin.y() + margin + 1);
  if (size.width() <= 0 || size.height() <= 0 || size.width() > 8192 || size.height() > 8192) return;
  const QPainterPath local = pixelPath.translated(-origin);

  // The key: the silhouette in pixels (to 1/16 px), blur, colour and coverage.
  QByteArray key;
  key.reserve(local.elementCount() * 8 + 32);
  auto put = [&key](double v) {
    const qint32 q = static_cast<qint32>(std::lround(v * 16));
    key.append(reinterpret_cast<const char*>(&q), sizeof q);
  };
  for (int i = 0; i < local.elementCount(); ++i) {
    const QPainterPath::Element e = local.elementAt(i);
    put(e.x);
    put(e.y);
    put(static_cast<int>(e.type));
  }
  put(sigma);
  put(coverage * 1024);
  put(size.width());
  put(size.height());
  const QRgb rgba = spec.color.rgba();
  key.append(reinterpret_cast<const char*>(&rgba), sizeof rgba);

  // Guarded: drawing may run on several threads.
  static std::mutex mutex;
  static auto* cache = new QHash<QByteArray, QImage>();
  QImage shadow;
  {
    std::lock_guard lock(mutex);
    shadow = cache->value(key);
  }
  if (shadow.isNull()) {
    // A wide blur leaves nothing finer than its deviation, so it is computed on a grid up to four times coarser and
    // scaled up once: a panel's shadow then costs a sixteenth of the memory and the passes.
    auto make = [local, size, sigma, coverage, color = spec.color, key] {
      const int factor = std::clamp(static_cast<int>(sigma / 2.5), 1, 4);
      const QSize reduced((size.width() + factor - 1) / factor, (size.height() + factor - 1) / factor);
      QImage mask(reduced, QImage::Format_ARGB32_Premultiplied);
      mask.fill(Qt::transparent);
      {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, std::clamp(static_cast<int>(std::lround(coverage * 255)), 0, 255)));
        p.scale(1.0 / factor, 1.0 / factor);
        p.drawPath(local);
      }
      blurAlpha(mask, sigma / factor);
      colourise(mask, color);
      QImage made = factor == 1 ? mask
                                : mask.scaled(reduced * factor, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                      .convertToFormat(QImage::Format_ARGB32_Premultiplied);
      std::lock_guard lock(mutex);
      if (cache->size() > 256) cache->clear();
      cache->insert(key, made);
      return made;
    };
    // A window's first frames show without the shadows still being blurred; they follow a moment later.
    if (deferDecoration(painter, key, [make] { make(); })) return;
    shadow = make();
  }
  shadow.setDevicePixelRatio(dpr);
  const QPointF pixelOffset = toPixels.map(spec.offset) - toPixels.map(QPointF(0, 0));
  painter.save();
  painter.setWorldTransform(QTransform());
  painter.drawImage(QPointF((origin.x() + pixelOffset.x()) / dpr, (origin.y() + pixelOffset.y()) / dpr), shadow);
  painter.restore();
}

}  // namespace gridloom
