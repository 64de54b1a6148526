#pragma once
// What the canvas view's own files share: the retained tile node and the stage's glide. Only they include it.
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <cstdint>
#include <optional>
#include <string>

#include "Gridloom/canvas/canvas_view.h"
#include "Gridloom/style/animation_driver.h"
#include "Gridloom/style/theme.h"

namespace gridloom {

// How the stage glides when its arrangement or scroll target changes.
inline Animation glide(bool reduceMotion) { return Theme::stateChange(reduceMotion); }

struct CanvasView::TileNode {
  explicit TileNode(AnimationDriver& d) : x(d), y(d), ring(d), scale(d, 1), target(d, 1) {}
  TileLayout layout;
  std::string key;
  std::string zoneKey;
  AnimatedValue x, y;  // the artwork's top-left corner, stage space
  AnimatedValue ring;  // selection ring width
  AnimatedValue scale;
  AnimatedValue target;
  TileState state;
  TileStyle style;
  std::uint64_t revision = 0;  // new whenever the tile's look at rest changes
  QRectF reach;                // stage space: what it covered when last repainted
  std::optional<QRectF> registeredArt, registeredBounds;  // window space, as last written to the registry
  mutable bool live = false;  // drawn over its column's picture instead of in it
  // A moving tile's finished drawing, blitted on whole device pixels while it moves.
  struct Sprite {
    QImage image;
    QPoint offset;  // of the kept pixels within the tile's reach, device pixels
    std::uint64_t revision = 0;
    double ring = -1;
    QPointF fraction;
    double unit = 0;
    std::uint64_t generation = 0;
    DrawContext ctx;
  };
  mutable Sprite sprite;
};

}  // namespace gridloom
