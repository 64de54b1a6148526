#pragma once
// Finished drawings kept as images per device-pixel placement. Icons, symbols and the phone's
// body are drawn the same way on every frame; drawing them once and blitting the result is what
// keeps a page of icons cheap. The cache is process-wide and guarded: drawing may run on any
// thread.
#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <cstddef>
#include <functional>
#include <optional>

class QPainter;

namespace gridloom {

// A picture of `area` (painter coordinates) made on the device's own pixel grid: its pixels map
// one to one onto the device's, so it is blitted without resampling (a scaled image draw costs
// more than most drawings).
class PixelLayer {
 public:
  // None when the painter's transform rotates, shears or scales unevenly, or when the layer
  // would exceed 4096 pixels a side. `fractionStep` rounds the area's place within its first
  // pixel (0: exact), so that layers can be shared between nearby placements.
  static std::optional<PixelLayer> under(const QPainter& painter, const QRectF& area, double fractionStep = 0);

  double unit() const { return unit_; }         // device pixels per painter unit
  QPointF fraction() const { return fraction_; }  // the area's place within its first pixel
  QSize size() const { return size_; }

  // A transparent image of the layer with `draw` painted in painter coordinates.
  QImage paint(const std::function<void(QPainter&)>& draw) const;
  // Draws an image of the layer's size in place, unscaled.
  void blit(QPainter& painter, QImage image) const;

 private:
  QRectF area_;
  double dpr_ = 1;
  double unit_ = 1;
  QPoint whole_;
  QPointF fraction_;
  QSize size_;
};

// Draws what `draw` paints inside `bounds` (painter coordinates; nothing may fall outside) through
// the cache. `key` names the drawing; the scale and the sub-pixel position are added to it. Under
// a rotating or shearing transform the picture is kept upright at the transform's scale and
// resampled through it; for a drawing larger than 4096 pixels, `draw` paints directly.
void drawCached(QPainter& painter, const QRectF& bounds, const QByteArray& key,
                const std::function<void(QPainter&)>& draw);

// As drawCached, for a large picture a window's first frames can do without for a moment: while decorations are
// deferred (below) and the picture is not kept yet, `standIn` paints in its place and `draw` runs on a worker thread,
// so it must own what it reads.
void drawCachedLater(QPainter& painter, const QRectF& bounds, const QByteArray& key,
                     const std::function<void(QPainter&)>& draw, const std::function<void(QPainter&)>& standIn);

// Appends a number to a cache key (to 1/64).
void appendKey(QByteArray& key, double value);

// Decorations a person cannot yet tell apart in a window's first frames (a soft shadow, the dither of the window's
// background): while deferral is on (the application turns it on for its start-up), a widget that paints one on
// screen that is not kept yet leaves it out (or draws a plain stand-in); `make` runs on a worker thread once deferral
// is turned off (the first frame), and the widget is repainted once it has run. Painting into an image (tests,
// screenshots, grabs) never defers.
void setDecorationsDeferred(bool on);
// True when the caller should leave the decoration out this time: `make` (which keeps it where the next paint finds
// it) then runs, once per `key`, on a worker thread.
bool deferDecoration(const QPainter& painter, const QByteArray& key, std::function<void()> make);

// The cache's footprint, and emptying it (the benchmark's cold runs, tests).
std::size_t drawingCacheBytes();
std::size_t drawingCacheEntries();
void clearDrawingCache();

}  // namespace gridloom
