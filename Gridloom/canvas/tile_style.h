#pragma once
// How a canvas tile looks in each state, as plain values from the item, its size and the drag, selection, flash and
// usage-map state; and the drawing of one tile from those values. The canvas widget keeps the animated parts
// (scales, ring width, wobble) and hands their current values to drawTile.
//
// API:
//   TileState          what the model says about one item (selected, armed, targeted, flashing, carried, landing…)
//   tileState(...)     that state from the model's values
//   TileStyle          the resolved look: opacities, rings, badge, scales, shadows
//   tileStyle(...)     the look of a state at an artwork size
//   drawTile(...)      paints a tile (artwork, heat ring, badge, selection ring, label) at its animated values
//   jiggleAngle(t)     the wobble of a targeted tile, in degrees, t in seconds
#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <optional>

#include "Gridloom/model/app_model.h"
#include "Gridloom/style/animation_driver.h"
#include "Gridloom/style/draw_context.h"
#include "layout/model.h"

class QPainter;

namespace gridloom {

class IconSource;

struct TileState {
  bool selected = false;
  bool armed = false;
  bool targeted = false;
  bool flashing = false;
  bool carried = false;  // drawn at 0.25 where it stood while a drag carries it
  bool landing = false;  // hidden while its landing flight draws it
  bool locked = false;
  bool operator==(const TileState&) const = default;
};

// The model's view of one item. `carriedIDs` is what a running drag carries (the drag engine's); `dragShown` is true
// while a carried picture is drawn and no landing flight runs.
TileState tileState(const AppModel& model, const HomeItem& item, const std::vector<ItemID>& carriedIDs,
                    bool dragShown);

struct TileStyle {
  double unit = 1;           // u: 1 for a 64-point icon
  double ringWidth = 2.5;    // w: the selection ring's width
  double cornerRadius = 0;   // r: the artwork's corner radius
  double tileOpacity = 1;    // the whole tile
  double artOpacity = 1;
  double intensity = 0;      // a: heat intensity
  bool heatRing = false;
  double heatRingWidth = 0;
  double heatRingOpacity = 0;
  double heatGlowOpacity = 0;
  double heatGlowRadius = 0;
  std::optional<double> badgeShare;  // the share shown on the badge
  double selectionRingWidth = 0;     // w when selected or armed, else 0
  double targetScale = 1;            // 0.92 when targeted
  double stateScale = 1;             // armed 1.1, selected 1.04, flashing 1.12 (not with reduce motion)
  bool liftShadow = false;
  bool flashGlow = false;
  bool jiggles = false;
  bool operator==(const TileStyle&) const = default;
};

// Nominal widget size (158 × 158 small, 338 × 158 medium, 338 × 354 large and extra large) decides a widget's radius.
TileStyle tileStyle(const HomeItem& item, const QSizeF& size, const TileState& state,
                    const std::optional<HeatContext>& heat, bool reduceMotion);

// The share badge's text: a whole percentage in the current locale.
QString shareBadgeText(double share);

// The animated values of one tile at this frame.
struct TileFrame {
  QRectF art;    // the artwork's rect before the state scales
  QRectF label;  // empty: no name
  double labelSize = 12;
  double ringWidth = 0;  // the selection ring's animated width
  double scale = 1;      // both state scales multiplied
  double angle = 0;      // the wobble, degrees
  double opacity = 1;    // the whole tile
  double glow = 0;       // 0…1 of the flash glow
  // False while the scale animates: the artwork is then drawn once upright and scaled as an image, instead of being
  // drawn afresh at every frame's new scale.
  bool scaleSettled = true;
};

// A tile's animated values, kept alike by the canvas and the open folder.
struct TileMotion {
  const AnimatedValue& ring;    // selection ring width
  const AnimatedValue& scale;   // the state scale
  const AnimatedValue& target;  // the targeted scale
  const AnimatedValue& flash;   // the found-item pop's progress, 0…3
};

// The frame of a tile whose artwork and name stand at `art` and `label` now (label empty: no name).
TileFrame animatedTileFrame(const QRectF& art, const QRectF& label, double labelSize, const TileState& state,
                            const TileStyle& style, const TileMotion& motion, bool reduceMotion, double now);

void drawTile(QPainter& painter, const HomeItem& item, const TileStyle& style, const TileFrame& frame,
              const IconSource& source, const DrawContext& ctx);

double jiggleAngle(double seconds);

// The flash pulse: three eased swings 0 → 1 → 0 → 1 over progress 0…3 (the pop of a found item is 1 + 0.12 × it).
double flashPulse(double progress);

// How far past its bounds a tile may paint: lift shadow, heat ring and glow, badge, selection ring, all under the
// largest state scale, and the flash glow.
double tileReachMargin(const TileStyle& style);

}  // namespace gridloom
