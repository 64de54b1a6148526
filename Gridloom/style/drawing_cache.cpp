#include "Gridloom/style/drawing_cache.h"

#include <QHash>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <cmath>
#include <mutex>

namespace gridloom {

namespace {

// About 300 phone pages of icons at 2x; past it the cache starts over rather than tracking use.
constexpr std::size_t budgetBytes = 96u << 20;

struct Cache {
  std::mutex mutex;
  QHash<QByteArray, QImage> images;
  std::size_t bytes = 0;
};

Cache& cache() {
  static Cache* c = new Cache();  // never destroyed: drawing may still run while statics go away
  return *c;
}

}  // namespace

void appendKey(QByteArray& key, double value) {
  const qint64 q = std::llround(value * 64);
  key.append(reinterpret_cast<const char*>(&q), sizeof q);
}

void drawCached(QPainter& painter, const QRectF& bounds, const QByteArray& key,
                const std::function<void(QPainter&)>& draw) {
  const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  const QTransform toPixels = painter.worldTransform() * QTransform::fromScale(dpr, dpr);
  const double unit = toPixels.m11();
  if (toPixels.type() > QTransform::TxScale || unit <= 0 || std::abs(toPixels.m22() - unit) > 1e-9 ||
      bounds.isEmpty()) {
    draw(painter);
    return;
  }
  const QPointF corner = toPixels.map(bounds.topLeft());
  const QPoint whole(static_cast<int>(std::floor(corner.x())), static_cast<int>(std::floor(corner.y())));
  // Placement within the pixel, to a quarter pixel: drawings moving by fractions stay sharp.
  const QPointF frac(std::round((corner.x() - whole.x()) * 4) / 4, std::round((corner.y() - whole.y()) * 4) / 4);
  const QSize pixels(static_cast<int>(std::ceil(bounds.width() * unit + frac.x())) + 1,
                     static_cast<int>(std::ceil(bounds.height() * unit + frac.y())) + 1);
  if (pixels.width() > 4096 || pixels.height() > 4096) {
    draw(painter);
    return;
  }
  QByteArray full = key;
  appendKey(full, unit);
  appendKey(full, frac.x());
  appendKey(full, frac.y());
  appendKey(full, bounds.width());
  appendKey(full, bounds.height());

  Cache& c = cache();
  QImage image;
  {
    std::lock_guard lock(c.mutex);
    image = c.images.value(full);
  }
  if (image.isNull()) {
    image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter lp(&image);
    lp.setRenderHint(QPainter::Antialiasing);
    lp.setRenderHint(QPainter::SmoothPixmapTransform);
    lp.translate(frac);
    lp.scale(unit, unit);
    lp.translate(-bounds.topLeft());
    draw(lp);
    lp.end();
    const auto size = static_cast<std::size_t>(image.sizeInBytes());
    std::lock_guard lock(c.mutex);
    if (c.bytes + size > budgetBytes) {
      c.images.clear();
      c.bytes = 0;
    }
    if (!c.images.contains(full)) {
      c.images.insert(full, image);
      c.bytes += size;
    }
  }
  image.setDevicePixelRatio(dpr);
  painter.save();
  painter.setWorldTransform(QTransform());
  painter.drawImage(QPointF(whole.x() / dpr, whole.y() / dpr), image);
  painter.restore();
}

std::size_t drawingCacheBytes() {
  std::lock_guard lock(cache().mutex);
  return cache().bytes;
}

std::size_t drawingCacheEntries() {
  std::lock_guard lock(cache().mutex);
  return static_cast<std::size_t>(cache().images.size());
}

void clearDrawingCache() {
  std::lock_guard lock(cache().mutex);
  cache().images.clear();
  cache().bytes = 0;
}

}  // namespace gridloom
