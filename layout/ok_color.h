#pragma once
// OKLab colour maths and the "#RRGGBB" colour text that carries icon colours.
// Used to sort icons by hue and to average icon pixels in a perceptual space.
#include <optional>
#include <string>
#include <string_view>

namespace gridloom {

struct OKColor {
  OKColor() = delete;

  struct Lab {
    double l = 0;  // lightness: 0 black, 1 white
    double a = 0;
    double b = 0;
    bool operator==(const Lab&) const = default;
  };

  struct LCh {
    double l = 0;
    double c = 0;  // chroma
    double h = 0;  // hue in degrees, [0, 360)
    bool operator==(const LCh&) const = default;
  };

  // Gamma-encoded sRGB components on the scale 0 to 1.
  struct RGB {
    double r = 0;
    double g = 0;
    double b = 0;
    bool operator==(const RGB&) const = default;
  };

  // Below this chroma a colour counts as grey.
  static constexpr double neutralChroma = 0.04;

  // Gamma-encoded sRGB (0…1, not clamped) to OKLab.
  static Lab lab(double r, double g, double b) noexcept;

  // OKLab to "#RRGGBB"; out-of-gamut channels are clamped one by one. A non-finite component
  // counts as 0 (callers pass finite values; this only keeps the result a valid colour text).
  static std::string hex(double l, double a, double b);
  static std::string hex(const Lab& c) { return hex(c.l, c.a, c.b); }

  // Reads "#RRGGBB": number sign optional, digits in either case, surrounding spaces and tabs
  // ignored. No value when the text is not a colour.
  static std::optional<RGB> rgb(std::string_view text) noexcept;

  // Colour text to OKLab; no value when `rgb` gives none.
  static std::optional<Lab> lab(std::string_view text) noexcept;

  // The cylindrical form: chroma and hue (degrees).
  static LCh lch(const Lab& c) noexcept;
};

}  // namespace gridloom
