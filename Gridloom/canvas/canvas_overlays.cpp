/*
 * Builds every overlay layer for one canvas in a single call and returns pointers to the layers it
 * keeps. They are created here in the order the header gives for event handling, and the tile menu
 * is installed last. The layers are allocated with new and handed to their constructors with the
 * canvas. The rubber band is wrapped in a holder layer that owns it, so the pointer handed out
 * refers to a member of that holder.
 */
#include "Gridloom/canvas/canvas_overlays.h"

#include "Gridloom/canvas/add_page_card.h"
#include "Gridloom/canvas/folder_overlay.h"
#include "Gridloom/canvas/marquee.h"
#include "Gridloom/canvas/stage_pill.h"
#include "Gridloom/canvas/tile_context_menu.h"

namespace gridloom {

namespace {

// The rubber band is a plain layer; this keeps it as long as the canvas.
class MarqueeHolder final : public OverlayLayer {
 public:
  explicit MarqueeHolder(CanvasView& canvas) : OverlayLayer(canvas), layer_(canvas.model()) {}
  MarqueeLayer* layer() { return &layer_; }
  void paint(QPainter& painter, const CanvasView& canvas) override { layer_.paint(painter, canvas); }
  bool mousePress(CanvasView& canvas, QMouseEvent* event) override { return layer_.mousePress(canvas, event); }
  bool mouseMove(CanvasView& canvas, QMouseEvent* event) override { return layer_.mouseMove(canvas, event); }
  bool mouseRelease(CanvasView& canvas, QMouseEvent* event) override { return layer_.mouseRelease(canvas, event); }

 private:
  MarqueeLayer layer_;
};

}  // namespace

CanvasOverlays installCanvasOverlays(CanvasView& canvas, std::function<void(const PageDragStart&)> beginPageDrag) {
  CanvasOverlays out;
  out.folder = new FolderOverlay(canvas);
  out.captions = new PageCaptions(canvas, std::move(beginPageDrag));
  out.addPageCard = new AddPageCard(canvas);
  // The holder pointer itself is not kept. The returned MarqueeLayer lives exactly as long as its
  // holder.
  out.marquee = (new MarqueeHolder(canvas))->layer();
  out.pill = new StagePill(canvas, canvas.animationDriver());
  installTileMenu(canvas, canvas.model());
  return out;
}

}  // namespace gridloom
