#pragma once
// The device pixels per logical unit a painter paints at. A widget rendered into an image of another pixel ratio (the
// offscreen renders of tests and benchmarks, exports) reports its screen's ratio through its paint device, while the
// painter's device transform carries the image's: pictures kept for blitting are made at the latter, so that they
// land one to one on the pixels instead of being scaled at every blit.
#include <QPainter>
#include <cmath>

namespace gridloom {

inline double paintPixelRatio(const QPainter& painter) {
  const double world = std::sqrt(std::abs(painter.worldTransform().determinant()));
  const double device = std::sqrt(std::abs(painter.deviceTransform().determinant()));
  // To a thousandth: the ratio of two square roots of whole ratios lands a rounding error off.
  return world > 0 && device > 0 ? std::round(device / world * 1000) / 1000 : 1;
}

}  // namespace gridloom
