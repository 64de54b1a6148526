#pragma once
// Drop shadows as blurred silhouettes. Blurring is the expensive part of glass and icon drawing,
// so each shadow is rendered once per device-space shape and kept in a small cache.
#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <functional>

class QPainter;

namespace gridloom {

struct ShadowSpec {
  QColor color;
  double radius = 0;  // blur radius in painter units; the Gaussian's deviation is half of it
  QPointF offset;     // in painter units
  bool operator==(const ShadowSpec&) const = default;
};

// Draws the shadow `shape` (painter coordinates) casts. `coverage` scales the silhouette's
// opacity: a translucent shape casts a fainter shadow.
void drawShadow(QPainter& painter, const QPainterPath& shape, const ShadowSpec& spec, double coverage = 1);

// Draws what `draw` paints (inside `bounds`) with the shadow its own pixels cast, as a
// composited group does: a translucent drawing casts a faint shadow, and the shadow never shows
// through more than the drawing lets it.
void drawWithLayerShadow(QPainter& painter, const QRectF& bounds, const ShadowSpec& spec,
                         const std::function<void(QPainter&)>& draw);

// Blurs the alpha channel of an ARGB32 premultiplied image in place (three box passes
// approximating a Gaussian of deviation `sigma` pixels).
void blurAlpha(QImage& image, double sigma);

}  // namespace gridloom
