/*
 * Colour helpers for drawing: the peak of a usage map, the tint's amber, the glass rim gradient
 * and an OKLab lightness scale. scaledLightness converts through OKColor::lab, scales L, then
 * converts back to gamma-encoded sRGB by hand.
 */
#include "Gridloom/style/draw_context.h"

#include <algorithm>
#include <cmath>

#include "layout/ok_color.h"

namespace gridloom {

HeatContext HeatContext::of(std::unordered_map<ItemID, double> shares) {
  HeatContext heat;
  // Peak starts at 0, so an empty map gives 0 and negative shares never lower it.
  for (const auto& [id, share] : shares) heat.peak = std::max(heat.peak, share);
  heat.shares = std::move(shares);
  return heat;
}

QColor tintAmber() { return QColor::fromRgbF(0.98f, 0.74f, 0.40f, 1.0f); }

QLinearGradient glassRimGradient(const QRectF& rect) {
  QLinearGradient g(rect.topLeft(), rect.bottomRight());
  // Brightest at the top-leading corner, fading through the middle and brightening toward the
  // bottom-trailing one: alpha 0.85, 0.22, 0.10, then 0.50.
  auto white = [](double a) { return QColor::fromRgbF(1, 1, 1, static_cast<float>(a)); };
  g.setColorAt(0, white(0.85));
  g.setColorAt(0.3, white(0.22));
  g.setColorAt(0.65, white(0.10));
  g.setColorAt(1, white(0.50));
  return g;
}

QColor scaledLightness(const QColor& color, double k) {
  if (!color.isValid()) return color;
  const QColor c = color.toRgb();
  const OKColor::Lab lab = OKColor::lab(c.redF(), c.greenF(), c.blueF());
  // k = 1.5 on L = 0.8 gives 1.2, capped to 1.0; a and b pass unchanged.
  const double L = std::min(k * lab.l, 1.0);
  // OKLab back to linear sRGB.
  const double l_ = L + 0.3963377774 * lab.a + 0.2158037573 * lab.b;
  const double m_ = L - 0.1055613458 * lab.a - 0.0638541728 * lab.b;
  const double s_ = L - 0.0894841775 * lab.a - 1.2914855480 * lab.b;
  const double l = l_ * l_ * l_, m = m_ * m_ * m_, s = s_ * s_ * s_;
  const double lin[3] = {
      4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s,
      -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s,
      -0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s,
  };
  float out[3];
  for (int i = 0; i < 3; ++i) {
    // Out-of-gamut channels are clamped before the sRGB transfer: up to 0.0031308 they scale by
    // 12.92, above it they follow the 1/2.4 power curve.
    const double v = std::clamp(lin[i], 0.0, 1.0);
    out[i] = static_cast<float>(v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055);
  }
  return QColor::fromRgbF(out[0], out[1], out[2], c.alphaF());
}

}  // namespace gridloom
