#pragma once
// The two material looks and the window background: liquid glass on or near the drawn phone, the
// frosted glass surface behind chrome panels, and the stage backdrop.
#include <QColor>
#include <QRectF>
#include <QStringList>
#include <optional>

#include "Gridloom/style/continuous_corners.h"
#include "Gridloom/style/draw_context.h"

class QPainter;

namespace gridloom {

struct LiquidGlass {
  double scale = 1;         // of the drawing it belongs to: border widths and shadow follow it
  double density = 0.2;     // opacity of the tint on a wallpaper
  QColor tint = Qt::white;  // colour of the glass on a wallpaper
  bool highlighted = false;  // selection or drop target
  bool shadow = false;       // a soft drop shadow, on a wallpaper only
};

// Drawing may run on any thread: the shadow and symbol caches are guarded.

// Draws the glass in `shape` (painter units = drawn points). On the wallpaper (ctx.onWallpaper):
// tint, sheen, rim and shadow; elsewhere a faint fill and a hairline that ignore the scale.
void drawLiquidGlass(QPainter& painter, const RoundedShape& shape, const LiquidGlass& glass, const DrawContext& ctx);

struct GlassSurface {
  std::optional<QColor> tint;
  bool interactive = false;  // carried for callers; the look does not change with it
  double density = 0;        // likewise
};

// How far past its shape a glass surface paints (its soft shadow: radius 20, 8 down), for repainting what it left.
inline constexpr double kGlassSurfaceReach = 28;

// Draws the frosted card behind chrome content, following ctx.scheme.
void drawGlassSurface(QPainter& painter, const RoundedShape& shape, const GlassSurface& surface,
                      const DrawContext& ctx);

// Fills `rect` with the stage background: gradient, glow, bottom shade and vignette, computed in
// floating point and dithered to 8 bits (no banding), kept per size and scheme.
void drawStageBackdrop(QPainter& painter, const QRectF& rect, ColorScheme scheme);

// The vignette's clear inner radius (0.45 x the shorter side) and full outer radius (0.8 x the
// longer side).
struct VignetteRadii {
  double inner = 0;
  double outer = 0;
};
VignetteRadii stageVignetteRadii(const QSizeF& size);

// True when a launch argument equals "--render-screenshots" exactly. The overload without
// arguments reads the process's own, once.
bool isRenderingScreenshots(const QStringList& arguments);
bool isRenderingScreenshots();

}  // namespace gridloom
