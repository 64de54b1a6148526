#pragma once
// Finished drawings kept as images per device-pixel placement. Icons, symbols and the phone's
// body are drawn the same way on every frame; drawing them once and blitting the result is what
// keeps a page of icons cheap. The cache is process-wide and guarded: drawing may run on any
// thread.
#include <QByteArray>
#include <QRectF>
#include <cstddef>
#include <functional>

class QPainter;

namespace gridloom {

// Draws what `draw` paints inside `bounds` (painter coordinates; nothing may fall outside) through
// the cache. `key` names the drawing; the scale and the sub-pixel position are added to it. Under
// a rotating or shearing transform, or for a drawing larger than 4096 pixels, `draw` paints
// directly.
void drawCached(QPainter& painter, const QRectF& bounds, const QByteArray& key,
                const std::function<void(QPainter&)>& draw);

// Appends a number to a cache key (to 1/64).
void appendKey(QByteArray& key, double value);

// The cache's footprint, and emptying it (the benchmark's cold runs, tests).
std::size_t drawingCacheBytes();
std::size_t drawingCacheEntries();
void clearDrawingCache();

}  // namespace gridloom
