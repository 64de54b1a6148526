#pragma once
// Everything the editor lays over its canvas, installed at once: the open folder, the page captions, the add-page
// card, the rubber band, the stage pill, and the tile and page context menus. The layers belong to the canvas and
// go with it.
#include <functional>

#include "Gridloom/canvas/page_caption.h"

namespace gridloom {

class AddPageCard;
class FolderOverlay;
class MarqueeLayer;
class StagePill;

struct CanvasOverlays {
  FolderOverlay* folder = nullptr;
  PageCaptions* captions = nullptr;
  AddPageCard* addPageCard = nullptr;
  MarqueeLayer* marquee = nullptr;
  StagePill* pill = nullptr;
};

// Layers see events in this order: folder overlay (its veil takes every press on its screen), captions, add-page
// card, rubber band; the pill takes none. `beginPageDrag` takes over a caption's page drag. The layers animate on
// the canvas's own driver.
CanvasOverlays installCanvasOverlays(CanvasView& canvas, std::function<void(const PageDragStart&)> beginPageDrag);

}  // namespace gridloom
