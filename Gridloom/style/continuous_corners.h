#pragma once
// The continuous-corner ("squircle") rounded rectangle: the curvature grows smoothly out of the
// straight edges instead of jumping as a circular arc does. Each corner begins 1.528 × radius
// from its vertex. Where a side is too short for that, the corner blends towards a circular arc,
// and a radius above half the shorter side becomes a capsule.
#include <QPainterPath>
#include <QBrush>
#include <QRectF>
#include <QVector>

class QPainter;

namespace gridloom {

struct CornerRadii {
  double topLeft = 0;
  double topRight = 0;
  double bottomRight = 0;
  double bottomLeft = 0;
  bool operator==(const CornerRadii&) const = default;
};

QPainterPath continuousRoundedRect(const QRectF& rect, double radius);
QPainterPath continuousRoundedRect(const QRectF& rect, const CornerRadii& radii);
// A capsule with continuous ends: the rounded rectangle of radius half the shorter side.
QPainterPath continuousCapsule(const QRectF& rect);

// A rectangle with equal continuous corners, as a value that can be inset: strokes "inside the
// edge" are the inset shape stroked, since Qt centres strokes on the path.
struct RoundedShape {
  QRectF rect;
  double radius = 0;  // a negative radius means a capsule

  static RoundedShape capsule(const QRectF& r) { return {r, -1}; }
  double effectiveRadius() const;
  RoundedShape inset(double d) const;
  QPainterPath path() const;
  bool operator==(const RoundedShape&) const = default;
};

// Strokes `path` with the painter's pen. An outline of a pixel or less is drawn under a rectangular clip of its
// bounds: Qt's raster engine then draws it straight away, where without one it hands every few hundred pixels of it
// to its thread pool, and the wake-ups cost twenty times the drawing (a panel's edge: 1 ms against 0.05 ms, and
// several milliseconds for the window's first frame, with the pool's threads asleep).
void strokeOutline(QPainter& painter, const QPainterPath& path);

// Strokes `width` wholly inside the shape's edge (the shape inset by half the width, stroked) with
// butt caps, miter joins and miter limit 10.
void strokeInside(QPainter& painter, const RoundedShape& shape, double width, const QBrush& brush,
                  const QVector<qreal>& dashes = {});

}  // namespace gridloom
