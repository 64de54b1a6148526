#pragma once
// A canvas layer that lives as long as its canvas: it adds itself on construction and is deleted with the canvas
// (a QObject child); deleted earlier, it takes itself off the canvas first.
#include <QObject>

#include "Gridloom/canvas/canvas_view.h"

namespace gridloom {

class OverlayLayer : public QObject, public CanvasLayer {
 public:
  explicit OverlayLayer(CanvasView& canvas);
  ~OverlayLayer() override;

 protected:
  CanvasView& canvas_;

 private:
  bool canvasGone_ = false;
};

}  // namespace gridloom
