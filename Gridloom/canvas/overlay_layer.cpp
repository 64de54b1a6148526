#include "Gridloom/canvas/overlay_layer.h"

namespace gridloom {

OverlayLayer::OverlayLayer(CanvasView& canvas) : QObject(&canvas), canvas_(canvas) {
  // A widget reports its destruction before it deletes its children.
  connect(&canvas, &QObject::destroyed, this, [this] { canvasGone_ = true; });
  canvas.addLayer(this);
}

OverlayLayer::~OverlayLayer() {
  if (!canvasGone_) canvas_.removeLayer(this);
}

}  // namespace gridloom
