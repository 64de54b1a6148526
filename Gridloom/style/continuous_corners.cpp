#include "Gridloom/style/continuous_corners.h"

#include <QPainter>
#include <QPen>
#include <algorithm>
#include <array>
#include <cmath>

namespace gridloom {

namespace {

// One corner as ten points (start, then three cubic segments of three points each) in units of
// the radius, measured from the corner's vertex: (along the incoming edge, along the outgoing).
using Corner = std::array<QPointF, 10>;

constexpr double reach = 1.52866483;

constexpr Corner continuous{{
    {reach, 0},
    {1.08849299, 0}, {0.86840701, 0}, {0.63149399, 0.07491100},
    {0.37282401, 0.16905899}, {0.16906001, 0.37282401}, {0.07491100, 0.63149399},
    {0, 0.86840701}, {0, 1.08849299}, {0, reach},
}};

// A circular quarter arc of radius 1 in the same ten-point form, so the two can be blended.
Corner circular() {
  // The quarter circle as one cubic (k = 0.5523), split at t = 0.25 and t = 0.75.
  const double k = 0.55228475;
  const std::array<QPointF, 4> c{{{1, 0}, {1 - k, 0}, {0, 1 - k}, {0, 1}}};
  auto split = [](const std::array<QPointF, 4>& p, double t) {
    const QPointF a = p[0] + (p[1] - p[0]) * t, b = p[1] + (p[2] - p[1]) * t, cc = p[2] + (p[3] - p[2]) * t;
    const QPointF d = a + (b - a) * t, e = b + (cc - b) * t;
    const QPointF f = d + (e - d) * t;
    return std::pair{std::array<QPointF, 4>{p[0], a, d, f}, std::array<QPointF, 4>{f, e, cc, p[3]}};
  };
  const auto [first, rest] = split(c, 0.25);
  const auto [middle, last] = split(rest, (0.75 - 0.25) / 0.75);
  return {{first[0], first[1], first[2], first[3], middle[1], middle[2], middle[3], last[1], last[2], last[3]}};
}

// The corner for radius r when `room` (half the shorter side) limits how far it may reach.
Corner cornerShape(double r, double room) {
  if (r * reach <= room) return continuous;
  static const Corner circle = circular();
  // Blend from the continuous corner (room = 1.528 r) to the circular arc (room = r).
  const double t = std::clamp((room - r) / (r * (reach - 1)), 0.0, 1.0);
  Corner out;
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = circle[i] + (continuous[i] - circle[i]) * t;
  return out;
}

// Adds one corner. `vertex` is the rectangle's corner; `in` and `out` are unit vectors pointing
// from the vertex back along the incoming edge and forward along the outgoing edge.
void addCorner(QPainterPath& path, const QPointF& vertex, const QPointF& in, const QPointF& out, double r,
               double room, bool first) {
  if (r <= 0) {
    if (first) path.moveTo(vertex);
    else path.lineTo(vertex);
    return;
  }
  const Corner c = cornerShape(r, room);
  auto at = [&](const QPointF& p) { return vertex + in * (p.x() * r) + out * (p.y() * r); };
  if (first) path.moveTo(at(c[0]));
  else path.lineTo(at(c[0]));
  for (int i = 1; i < 10; i += 3) path.cubicTo(at(c[i]), at(c[i + 1]), at(c[i + 2]));
}

}  // namespace

QPainterPath continuousRoundedRect(const QRectF& rect, const CornerRadii& radii) {
  QPainterPath path;
  const QRectF r = rect.normalized();
  if (r.isEmpty()) return path;
  const double room = std::min(r.width(), r.height()) / 2;
  auto clampR = [&](double v) { return std::clamp(v, 0.0, room); };
  addCorner(path, r.topRight(), {-1, 0}, {0, 1}, clampR(radii.topRight), room, true);
  addCorner(path, r.bottomRight(), {0, -1}, {-1, 0}, clampR(radii.bottomRight), room, false);
  addCorner(path, r.bottomLeft(), {1, 0}, {0, -1}, clampR(radii.bottomLeft), room, false);
  addCorner(path, r.topLeft(), {0, 1}, {1, 0}, clampR(radii.topLeft), room, false);
  path.closeSubpath();
  return path;
}

QPainterPath continuousRoundedRect(const QRectF& rect, double radius) {
  return continuousRoundedRect(rect, CornerRadii{radius, radius, radius, radius});
}

QPainterPath continuousCapsule(const QRectF& rect) {
  const QRectF r = rect.normalized();
  return continuousRoundedRect(r, std::min(r.width(), r.height()) / 2);
}

double RoundedShape::effectiveRadius() const {
  const QRectF r = rect.normalized();
  return radius < 0 ? std::min(r.width(), r.height()) / 2 : radius;
}

RoundedShape RoundedShape::inset(double d) const {
  RoundedShape s{rect.normalized().adjusted(d, d, -d, -d), radius < 0 ? -1 : std::max(0.0, radius - d)};
  if (s.rect.width() < 0 || s.rect.height() < 0) s.rect = QRectF(s.rect.center(), QSizeF(0, 0));
  return s;
}

QPainterPath RoundedShape::path() const { return continuousRoundedRect(rect, effectiveRadius()); }

void strokeOutline(QPainter& painter, const QPainterPath& path) {
  const QPen pen = painter.pen();
  if (pen.style() == Qt::NoPen || pen.widthF() > 1 || pen.isCosmetic()) {
    painter.drawPath(path);
    return;
  }
  painter.save();
  const double reach = pen.widthF() + 1;
  painter.setClipRect(path.controlPointRect().adjusted(-reach, -reach, reach, reach), Qt::IntersectClip);
  painter.drawPath(path);
  painter.restore();
}

void strokeInside(QPainter& painter, const RoundedShape& shape, double width, const QBrush& brush,
                  const QVector<qreal>& dashes) {
  if (width <= 0) return;
  QPen pen(brush, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
  pen.setMiterLimit(10);
  if (!dashes.isEmpty()) pen.setDashPattern(dashes);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  strokeOutline(painter, shape.inset(width / 2).path());
}

}  // namespace gridloom
