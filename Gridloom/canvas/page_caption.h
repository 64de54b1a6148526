#pragma once
// The caption under each drawn phone: the page title ("Page 3", "Pages 3–4") with the page menu's button, and a
// status line (too full, not written, or how many swipes away with the page's share of use). The caption is the
// handle by which a page is dragged to a new place and the drop zone of such a drag (the page header of its first
// page); it is highlighted while a page drag hovers any of its pages.
//
// API:
//   pageCaptionTitle(pages)                     the title
//   pageCaptionStatus(model, pages, overfull)   the status line and whether it warns
//   pageCaptionHighlighted(model, pages)        a page drag hovers one of the pages
//   layoutPageCaption(room, title, status, …)   where the capsule, title, menu button and status line lie
//   PageCaptions                                the canvas layer: one caption per column
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "Gridloom/canvas/canvas_accessibility.h"
#include "Gridloom/canvas/overlay_layer.h"

class QPaintDevice;

namespace gridloom {

class AppModel;

QString pageCaptionTitle(const std::vector<int>& pages);

struct PageCaptionStatus {
  QString text;
  bool warning = false;  // drawn in the danger colour
  bool operator==(const PageCaptionStatus&) const = default;
};
PageCaptionStatus pageCaptionStatus(const AppModel& model, const std::vector<int>& pages, bool overfull);

bool pageCaptionHighlighted(const AppModel& model, const std::vector<int>& pages);

struct PageCaptionLayout {
  QRectF frame;  // the padded capsule: takes clicks and drags
  QRectF title;
  QRectF menuButton;
  QRectF status;
};
// Centred at the top of `room` (the column's caption room), in the same coordinates.
PageCaptionLayout layoutPageCaption(const QRectF& room, const QString& title, const QString& status,
                                    const QPaintDevice* device);

// What a caption hands over once a press on it has moved 3 points (window coordinates).
struct PageDragStart {
  int page = 0;
  QSizeF size;  // the carried picture: 60 × 120
  QRectF origin;
  QPointF press;
  QPointF current;
};

class PageCaptions final : public OverlayLayer, public CanvasAccessSource {
  Q_OBJECT

 public:
  // `beginPageDrag` takes over a caption's drag; none: captions are not dragged.
  PageCaptions(CanvasView& canvas, std::function<void(const PageDragStart&)> beginPageDrag);
  ~PageCaptions() override;

  // Stage space, one per column in column order.
  std::vector<PageCaptionLayout> captionLayouts() const;

  void paintStage(QPainter& painter, const CanvasView& canvas, const QRectF& stageRect) override;
  bool mousePress(CanvasView& canvas, QMouseEvent* event) override;
  bool mouseMove(CanvasView& canvas, QMouseEvent* event) override;
  bool mouseRelease(CanvasView& canvas, QMouseEvent* event) override;
  bool mouseDoubleClick(CanvasView& canvas, QMouseEvent* event) override;
  bool contextMenu(CanvasView& canvas, QContextMenuEvent* event) override;
  void framesChanged(CanvasView& canvas) override;
  // One group per caption, named by its title and described by its status line, holding the menu button.
  std::vector<CanvasAccessNode> accessNodes() const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The column whose caption is under a widget point, and whether the point is on its menu button.
  std::optional<std::pair<std::size_t, bool>> captionAt(const QPointF& widgetPoint) const;
  PageCaptionLayout captionLayout(const ColumnLayout& column) const;
  void showMenu(std::size_t column);
  // Repaints the captions whose place, text or highlight changed since they were last drawn, and nothing else.
  void refresh();

  // A caption as last drawn.
  struct Shown {
    int column = 0;
    QRectF frame;
    QString title;
    PageCaptionStatus status;
    bool highlighted = false;
    bool operator==(const Shown&) const = default;
  };

  AppModel& model_;
  DropRegistry& registry_;
  std::function<void(const PageDragStart&)> beginPageDrag_;
  std::vector<FrameKey> zoneKeys_;
  struct Press {
    std::size_t column = 0;
    QPointF widget;
    bool dragging = false;
  };
  std::optional<Press> press_;
  std::vector<Shown> shown_;
};

}  // namespace gridloom
