#pragma once
// The dashed, phone-sized card after the last spread of the row stage: a click adds an empty page at the end, and
// items dropped on it land on a new last page. The canvas lays it out (and leaves it out while comparing or
// previewing) and registers its drop zone; this layer draws it, highlighted while an item drag hovers it, and takes
// its clicks.
#include "Gridloom/canvas/canvas_accessibility.h"
#include "Gridloom/canvas/overlay_layer.h"

namespace gridloom {

class AppModel;

// An item drag hovers the card: its target is the page one past the draft's last page.
bool addPageCardHighlighted(const AppModel& model);
// The one edit of a click: an empty page at the end ("Add page").
void addPageAtEnd(AppModel& model);

class AddPageCard final : public OverlayLayer, public CanvasAccessSource {
  Q_OBJECT

 public:
  // Adds itself and turns the canvas's own outline off.
  explicit AddPageCard(CanvasView& canvas);

  void paintStage(QPainter& painter, const CanvasView& canvas, const QRectF& stageRect) override;
  bool mousePress(CanvasView& canvas, QMouseEvent* event) override;
  bool mouseRelease(CanvasView& canvas, QMouseEvent* event) override;
  // A button "Add Page" while the card is shown.
  std::vector<CanvasAccessNode> accessNodes() const override;

 private:
  bool onCard(const QPointF& widgetPoint) const;
  // Repaints the card alone when its highlight turns.
  void refresh();
  bool pressed_ = false;
  bool lit_ = false;
};

}  // namespace gridloom
