#include "Gridloom/style/drawing_cache.h"

#include <QBackingStore>
#include <QCoreApplication>
#include <QHash>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPointer>
#include <QThreadPool>
#include <QWidget>
#include <atomic>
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

std::optional<PixelLayer> PixelLayer::under(const QPainter& painter, const QRectF& area, double fractionStep) {
  PixelLayer layer;
  layer.area_ = area;
  layer.dpr_ = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  const QTransform toPixels = painter.worldTransform() * QTransform::fromScale(layer.dpr_, layer.dpr_);
  layer.unit_ = toPixels.m11();
  if (toPixels.type() > QTransform::TxScale || layer.unit_ <= 0 || std::abs(toPixels.m22() - layer.unit_) > 1e-9 ||
      area.isEmpty())
    return std::nullopt;
  const QPointF corner = toPixels.map(area.topLeft());
  layer.whole_ = QPoint(static_cast<int>(std::floor(corner.x())), static_cast<int>(std::floor(corner.y())));
  layer.fraction_ = corner - QPointF(layer.whole_);
  if (fractionStep > 0)
    layer.fraction_ = QPointF(std::round(layer.fraction_.x() / fractionStep) * fractionStep,
                              std::round(layer.fraction_.y() / fractionStep) * fractionStep);
  layer.size_ = QSize(static_cast<int>(std::ceil(area.width() * layer.unit_ + layer.fraction_.x())) + 1,
                      static_cast<int>(std::ceil(area.height() * layer.unit_ + layer.fraction_.y())) + 1);
  if (layer.size_.width() > 4096 || layer.size_.height() > 4096) return std::nullopt;
  return layer;
}

QImage PixelLayer::paint(const std::function<void(QPainter&)>& draw) const {
  QImage image(size_, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter lp(&image);
  lp.setRenderHint(QPainter::Antialiasing);
  lp.setRenderHint(QPainter::SmoothPixmapTransform);
  lp.translate(fraction_);
  lp.scale(unit_, unit_);
  lp.translate(-area_.topLeft());
  draw(lp);
  return image;
}

void PixelLayer::blit(QPainter& painter, QImage image) const {
  // Drawn in device pixels rather than tagged with the device's ratio: tagging a kept (shared) image copies it whole
  // at every blit.
  if (image.devicePixelRatio() != 1) image.setDevicePixelRatio(1);
  painter.save();
  painter.setWorldTransform(QTransform::fromScale(1 / dpr_, 1 / dpr_));
  // Pixels land one to one: smooth resampling would only cost (about ten times the plain blit, on worker threads).
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(QPointF(whole_), image);
  painter.restore();
}

namespace {

QImage cachedImage(const QByteArray& key) {
  Cache& c = cache();
  std::lock_guard lock(c.mutex);
  return c.images.value(key);
}

void keepImage(const QByteArray& key, const QImage& image) {
  Cache& c = cache();
  const auto size = static_cast<std::size_t>(image.sizeInBytes());
  std::lock_guard lock(c.mutex);
  if (c.bytes + size > budgetBytes) {
    c.images.clear();
    c.bytes = 0;
  }
  if (!c.images.contains(key)) {
    c.images.insert(key, image);
    c.bytes += size;
  }
}

// Under a turning or shearing transform (a tilted or wobbling icon) the picture is kept upright at the transform's
// scale and resampled through it: drawing it afresh would blur its shadows again on every frame.
void drawCachedTurned(QPainter& painter, const QRectF& bounds, const QByteArray& key,
                      const std::function<void(QPainter&)>& draw) {
  const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  const double unit = std::sqrt(std::abs(painter.worldTransform().determinant())) * dpr;
  const QSize size(static_cast<int>(std::ceil(bounds.width() * unit)) + 1,
                   static_cast<int>(std::ceil(bounds.height() * unit)) + 1);
  if (!(unit > 0) || bounds.isEmpty() || size.width() > 4096 || size.height() > 4096) {
    draw(painter);
    return;
  }
  QByteArray full = key;
  full += "|upright";
  appendKey(full, unit);
  appendKey(full, bounds.width());
  appendKey(full, bounds.height());
  QImage image = cachedImage(full);
  if (image.isNull()) {
    image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.scale(unit, unit);
    p.translate(-bounds.topLeft());
    draw(p);
    p.end();
    keepImage(full, image);
  }
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRectF(bounds.topLeft(), QSizeF(size) / unit), image);
  painter.restore();
}

}  // namespace

namespace {

// drawCached's body; `later`, when given, is drawCachedLater's stand-in: the picture is then left to a worker while
// decorations are deferred.
void drawThroughCache(QPainter& painter, const QRectF& bounds, const QByteArray& key,
                      const std::function<void(QPainter&)>& draw, const std::function<void(QPainter&)>* later) {
  // Placement within the pixel to a quarter pixel: drawings moving by fractions stay sharp.
  const std::optional<PixelLayer> layer = PixelLayer::under(painter, bounds, 0.25);
  if (!layer) {
    drawCachedTurned(painter, bounds, key, draw);
    return;
  }
  QByteArray full = key;
  appendKey(full, layer->unit());
  appendKey(full, layer->fraction().x());
  appendKey(full, layer->fraction().y());
  appendKey(full, bounds.width());
  appendKey(full, bounds.height());

  QImage image = cachedImage(full);
  if (image.isNull() && later &&
      deferDecoration(painter, full, [layer = *layer, full, draw] { keepImage(full, layer.paint(draw)); })) {
    (*later)(painter);
    return;
  }
  if (image.isNull()) {
    image = layer->paint(draw);
    keepImage(full, image);
  }
  layer->blit(painter, image);
}

}  // namespace

void drawCached(QPainter& painter, const QRectF& bounds, const QByteArray& key,
                const std::function<void(QPainter&)>& draw) {
  drawThroughCache(painter, bounds, key, draw, nullptr);
}

void drawCachedLater(QPainter& painter, const QRectF& bounds, const QByteArray& key,
                     const std::function<void(QPainter&)>& draw, const std::function<void(QPainter&)>& standIn) {
  drawThroughCache(painter, bounds, key, draw, &standIn);
}

namespace {

std::atomic<bool> decorationsDeferred{false};

// The widget `painter` paints on screen (into its window's backing store), or none for an image, a grab or a print.
QWidget* paintingOnScreen(const QPainter& painter) {
  QPaintDevice* device = painter.device();
  if (!device || device->devType() != QInternal::Widget) return nullptr;
  auto* widget = static_cast<QWidget*>(device);
  QBackingStore* store = widget->backingStore();
  const QPaintEngine* engine = painter.paintEngine();
  if (!store || !engine || engine->paintDevice() != store->paintDevice()) return nullptr;
  return widget;
}

// Decorations asked for while deferral is on, made once it ends: workers drawing (and faulting in fresh memory)
// beside the first frame slow it down more than they win.
std::mutex heldMutex;
std::vector<std::function<void()>>* heldJobs = new std::vector<std::function<void()>>();

}  // namespace

void setDecorationsDeferred(bool on) {
  decorationsDeferred = on;
  if (on) return;
  std::vector<std::function<void()>> jobs;
  {
    std::lock_guard lock(heldMutex);
    jobs.swap(*heldJobs);
  }
  for (auto& job : jobs) QThreadPool::globalInstance()->start(std::move(job));
}

bool deferDecoration(const QPainter& painter, const QByteArray& key, std::function<void()> make) {
  if (!decorationsDeferred) return false;
  QWidget* widget = paintingOnScreen(painter);
  if (!widget) return false;
  // The widgets waiting for each decoration being made.
  static std::mutex mutex;
  static auto* waiting = new QHash<QByteArray, QList<QPointer<QWidget>>>();
  {
    std::lock_guard lock(mutex);
    auto it = waiting->find(key);
    if (it != waiting->end()) {
      it->append(widget);
      return true;
    }
    waiting->insert(key, {widget});
  }
  std::function<void()> job = [key, make = std::move(make)] {
    make();
    QList<QPointer<QWidget>> widgets;
    {
      std::lock_guard lock(mutex);
      widgets = waiting->take(key);
    }
    // None while the application ends (it waits for its workers after letting go of itself).
    if (QCoreApplication* app = QCoreApplication::instance())
      QMetaObject::invokeMethod(app, [widgets] {
        for (const QPointer<QWidget>& w : widgets)
          if (w) w->update();
      }, Qt::QueuedConnection);
  };
  std::lock_guard lock(heldMutex);
  if (decorationsDeferred)
    heldJobs->push_back(std::move(job));
  else
    QThreadPool::globalInstance()->start(std::move(job));
  return true;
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
