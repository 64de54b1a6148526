/*
 * Converts between gamma-encoded sRGB, OKLab and its cylindrical LCh form, and reads and writes
 * "#RRGGBB" text. Decoding runs linearise, then the OKLab matrices and cube roots. hex runs the
 * same steps backwards and ends in encodeByte, which clamps each channel on its own.
 */
#include "layout/ok_color.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>

namespace gridloom {

namespace {

// Undoes the sRGB transfer curve: a linear segment at or below 0.04045, the 2.4 power above.
double linearise(double c) noexcept { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

// Linear channel to a byte: clamp, encode with the sRGB transfer function, round halves away from zero.
int encodeByte(double x) noexcept {
  if (!(x > 0)) x = 0;  // also catches NaN
  if (x > 1) x = 1;
  const double v = x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1.0 / 2.4) - 0.055;
  if (v <= 0) return 0;
  // E.g. linear 0.5 encodes to about 0.7354, and times 255 that is about 187.5, which rounds to
  // 188.
  return static_cast<int>(std::round(std::min(v, 1.0) * 255.0));
}

int hexDigit(char ch) noexcept {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

}  // namespace

OKColor::Lab OKColor::lab(double r, double g, double b) noexcept {
  const double lr = linearise(r), lg = linearise(g), lb = linearise(b);
  const double l = std::cbrt(0.4122214708 * lr + 0.5363325363 * lg + 0.0514459929 * lb);
  const double m = std::cbrt(0.2119034982 * lr + 0.6806995451 * lg + 0.1073969566 * lb);
  const double s = std::cbrt(0.0883024619 * lr + 0.2817188376 * lg + 0.6299787005 * lb);
  return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
          1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
          0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

std::string OKColor::hex(double L, double a, double b) {
  if (!std::isfinite(L)) L = 0;
  if (!std::isfinite(a)) a = 0;
  if (!std::isfinite(b)) b = 0;
  const double l_ = L + 0.3963377774 * a + 0.2158037573 * b;
  const double m_ = L - 0.1055613458 * a - 0.0638541728 * b;
  const double s_ = L - 0.0894841775 * a - 1.2914855480 * b;
  // Cubing undoes the cube roots taken in lab().
  const double l = l_ * l_ * l_, m = m_ * m_ * m_, s = s_ * s_ * s_;
  const double r = 4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s;
  const double g = -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s;
  const double bl = -0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s;
  char out[8];
  // Each byte is clamped to 0..255, so the text is always seven characters and fits out with its
  // terminating zero.
  std::snprintf(out, sizeof out, "#%02X%02X%02X", encodeByte(r), encodeByte(g), encodeByte(bl));
  return out;
}

std::optional<OKColor::RGB> OKColor::rgb(std::string_view text) noexcept {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  if (text.size() != 6) return std::nullopt;
  // An unsigned hexadecimal number may carry one leading plus sign.
  std::string_view digits = text.front() == '+' ? text.substr(1) : text;
  std::uint32_t v = 0;
  for (char ch : digits) {
    const int d = hexDigit(ch);
    if (d < 0) return std::nullopt;
    // Each digit shifts in four bits, so "1A2B3C" gives 0x1A2B3C and red becomes 0x1A / 255.
    v = v << 4 | static_cast<std::uint32_t>(d);
  }
  return RGB{((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0};
}

std::optional<OKColor::Lab> OKColor::lab(std::string_view text) noexcept {
  const auto c = rgb(text);
  if (!c) return std::nullopt;
  return lab(c->r, c->g, c->b);
}

OKColor::LCh OKColor::lch(const Lab& c) noexcept {
  double h = std::atan2(c.b, c.a) * 180.0 / std::numbers::pi;
  // atan2 gives (-180, 180]; a negative hue moves into [0, 360), e.g. a = 0, b = -0.1 gives -90
  // and then 270.
  if (h < 0) h += 360.0;
  return {c.l, std::sqrt(c.a * c.a + c.b * c.b), h};
}

}  // namespace gridloom
