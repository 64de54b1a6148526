#pragma once
// What views read from their surroundings: colour scheme, icon appearance, whether they stand on
// the phone's wallpaper, the usage map, reduce motion. Passed down by value; drawing functions
// keep no state of their own.
#include <QColor>
#include <QLinearGradient>
#include <QRectF>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "Gridloom/model/icon_appearance.h"
#include "Gridloom/style/theme.h"
#include "layout/model.h"

namespace gridloom {

// The usage map handed to canvas tiles: each placed item's share of the total usage weight.
struct HeatContext {
  std::unordered_map<ItemID, double> shares;
  double peak = 0;  // the largest share; 0 when there are none

  // The context of these shares, its peak their maximum.
  static HeatContext of(std::unordered_map<ItemID, double> shares);
  bool operator==(const HeatContext&) const = default;
};

struct DrawContext {
  ColorScheme scheme = ColorScheme::light;
  IconAppearance iconAppearance = IconAppearance::standard;
  bool onWallpaper = false;
  std::optional<HeatContext> heat;
  bool registersFrames = false;
  bool reduceMotion = false;

  // The context content inside the drawn phone sees: always night, always on the wallpaper.
  DrawContext insidePhone() const {
    DrawContext c = *this;
    c.scheme = ColorScheme::dark;
    c.onWallpaper = true;
    return c;
  }
  bool operator==(const DrawContext&) const = default;
};

// The amber of the tinted appearance.
QColor tintAmber();

// The rim of icons and tiles, from the top-leading to the bottom-trailing corner of `rect`.
QLinearGradient glassRimGradient(const QRectF& rect);

// The colour with its OKLab lightness multiplied by k (capped at 1), hue and chroma kept, alpha
// kept. An invalid colour comes back unchanged.
QColor scaledLightness(const QColor& color, double k);

}  // namespace gridloom
