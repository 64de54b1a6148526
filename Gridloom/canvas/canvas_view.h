#pragma once
// CanvasView: the editor's stage. One widget draws every phone of the row or focus arrangement from a retained tree
// of light tile nodes keyed by where each item is shown ("tile/page-2/<id>", "tile/dock-0/<id>"); each node carries
// the springs that move its tile (reflow), its selection ring and its state scales. The layout itself is the pure
// layoutStage() pass; drawing goes through the style's drawing functions.
//
// What the canvas does itself: the scale formulas, the snapping row scroller with its faded edges, the focus stage
// with step buttons and filmstrip, scroll targets, pinch and Ctrl + wheel zoom, the key table and Escape order,
// tile clicks (Ctrl- and Shift-click through the model's select, double-click opens a folder), the usage map's
// heat context, reach shading and heat key, and the registries: after every layout and every animation tick it
// writes the "stage" region, the drop zones of pages, docks, the add-page card and tiles, the item frames of every
// tile and the model's tile frames (stage space) of the tiles that register them.
//
// Where others plug in:
//   - The drag engine: tileDragThresholdCrossed() fires once a press on a movable tile has moved 3 points; from then
//     on the gesture is the engine's (it reads DropRegistry, calls the model's drag operations and setCarried()).
//   - Overlays (folder overlay, page captions, add-page card label, marquee, stage pill, menus): CanvasLayer objects
//     added with addLayer(); each paints over the stage in widget coordinates, sees mouse and context-menu events
//     first, and is told after every registry sync so it can register zones of its own.
//   - Menus: contextMenuRequested() for right clicks no layer took, with what lies under the pointer.
//   - The editor: stacks the top band (gallery, suggestions tray) above this widget and draws the backdrop behind.
//
// The class is one; its definitions stand in four files: canvas_view.cpp (the model, the layout and the registries),
// canvas_view_paint.cpp (painting and the columns' pictures), canvas_view_input.cpp (hit testing, pointer, keys,
// help tags, gestures) and canvas_view_scroll.cpp (the scroller, the wheel and the pinch).
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Gridloom/canvas/drop_registry.h"
#include "Gridloom/canvas/stage_layout.h"
#include "Gridloom/canvas/tile_style.h"
#include "Gridloom/model/app_model.h"
#include "Gridloom/style/animation_driver.h"
#include "Gridloom/style/draw_context.h"
#include "Gridloom/style/model_icon_source.h"

namespace gridloom {

class CanvasView;

// What lies under a point of the canvas.
struct CanvasHit {
  enum class Kind { none, tile, pageArea, dock, addPageCard, stepPrevious, stepNext, thumbnail };
  Kind kind = Kind::none;  // none: the empty stage
  std::optional<ItemID> item;
  std::string tileKey;
  std::optional<int> page;  // the page of a tile or page area; the first page of a thumbnail's spread
  int column = 0;
};

class CanvasLayer {
 public:
  virtual ~CanvasLayer() = default;
  virtual void paint(QPainter& painter, const CanvasView& canvas) {
    (void)painter;
    (void)canvas;
  }
  // Stage coordinates, over the phones and under the focus chrome; scrolls and fades with the stage.
  virtual void paintStage(QPainter& painter, const CanvasView& canvas, const QRectF& stageRect) {
    (void)painter;
    (void)canvas;
    (void)stageRect;
  }
  // Widget coordinates. True takes the event: the canvas then does nothing with it.
  virtual bool mousePress(CanvasView&, QMouseEvent*) { return false; }
  virtual bool mouseMove(CanvasView&, QMouseEvent*) { return false; }
  virtual bool mouseRelease(CanvasView&, QMouseEvent*) { return false; }
  virtual bool mouseDoubleClick(CanvasView&, QMouseEvent*) { return false; }
  virtual bool contextMenu(CanvasView&, QContextMenuEvent*) { return false; }
  // After every registry sync (layout, scroll, animation tick).
  virtual void framesChanged(CanvasView&) {}
};

// How often the columns' pictures of what stands still were drawn: whole, or again only where tiles came or went.
struct StillPictureCounts {
  int remade = 0;
  int redrawnInPart = 0;
};

class CanvasView : public QWidget {
  Q_OBJECT

 public:
  CanvasView(AppModel& model, DropRegistry& registry, AnimationDriver& driver, QWidget* parent = nullptr);
  ~CanvasView() override;

  AppModel& model() const { return model_; }
  DropRegistry& registry() const { return registry_; }
  // The driver of the canvas's animations; layers that animate run on it too.
  AnimationDriver& animationDriver() const { return driver_; }
  const StageLayout& stageLayout() const { return layout_; }
  const PhoneGeometry& geometry() const { return geometry_; }
  const std::optional<HeatContext>& heatContext() const { return heat_; }
  DrawContext drawContext() const;

  // Stage space (the arrangement's content) to widget and window coordinates.
  QPointF scrollOffset() const;
  QPointF stageToWidget(const QPointF& p) const { return p - scrollOffset(); }
  QRectF stageToWidget(const QRectF& r) const { return r.translated(-scrollOffset()); }
  QPointF widgetToStage(const QPointF& p) const { return p + scrollOffset(); }
  QRectF stageToWindow(const QRectF& r) const;
  void scrollTo(const QPointF& offset, bool animated);

  // A tile's artwork and whole stack where they are drawn now (mid-animation included), stage space.
  std::optional<QRectF> tileArt(const std::string& key) const;
  std::optional<QRectF> tileBounds(const std::string& key) const;
  CanvasHit hitTest(const QPointF& widgetPoint) const;
  // The help tag at a point: the item's name (the locked text for locked items), a step button's or thumbnail's
  // label, the widget column's preview note.
  QString toolTipAt(const QPointF& widgetPoint) const;

  void addLayer(CanvasLayer* layer);
  void removeLayer(CanvasLayer* layer);
  // From the drag engine: what a drag carries, and whether its picture is shown (the carried tiles fade to 0.25).
  void setCarried(std::vector<ItemID> ids, bool dragShown);
  // Off when a stage pill (which carries the heat key) is laid over the canvas.
  void setDrawsHeatKey(bool draws);
  // Off when a layer draws the add-page card (its label and drop highlight) itself.
  void setDrawsAddPageCard(bool draws);
  void setReduceMotion(bool reduceMotion);
  bool reduceMotion() const { return reduceMotion_; }
  // Repaints only this part of the stage (stage space), gathered with the canvas's own repaints of the tick. Layers
  // use it instead of update(): a whole-canvas repaint at every hover change costs a drag its frame rate.
  void updateStageArea(const QRectF& stageRect) { updateStage(stageRect); }

  // Pinch: each change multiplies the zoom the pinch started from; the end forgets that base.
  void pinchChanged(double magnification);
  void pinchEnded();

  // Recomputes the layout from the model and the widget's size, moves the nodes and registers frames.
  void relayout();
  void syncRegistry();

  // For tests: how the still pictures were drawn so far.
  StillPictureCounts stillPictureCounts() const { return stillCounts_; }

 signals:
  void tileDragThresholdCrossed(const gridloom::TileLayout& tile, const QRectF& artWindowFrame,
                                const QPointF& pressWindowPoint, const QPointF& windowPoint);
  void contextMenuRequested(const gridloom::CanvasHit& hit, const QPoint& globalPos);
  void framesChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct TileNode;
  struct Press {
    CanvasHit hit;
    QPointF widget;
    bool doubleClick = false;
    bool dragging = false;
  };

  void connectModel();
  void refreshStates();
  void refreshHeat();
  void onScrollTarget();
  void onHoverTarget();
  // The page whose next free slot is marked: the page container under a drag that shows no preview.
  std::optional<int> markerPage() const;
  void onStageMode();
  void scheduleSnap();
  void markFramesDirty();
  QRectF currentArt(const TileNode& node) const;
  QRectF currentBounds(const TileNode& node) const;
  // Everything a tile may paint (rings, shadows, badge, the state scales) where it stands now, stage space.
  QRectF nodeReach(const TileNode& node) const;
  // Repaints what a tile covered when last asked and what it covers now: nothing else of the stage.
  void updateNode(TileNode& node);
  // Repaints are gathered into one rectangle and asked for once per tick (or model change): a region of many small
  // rectangles would make every blit take the raster engine's slow clipped path.
  void updateStage(const QRectF& stageRect);
  void flushUpdates();
  // A column whose tiles have all come to rest takes the tiles drawn over it back into its picture at its next
  // paint, at their exact places instead of as sprites on whole pixels: those places are repainted, including the
  // places of tiles that stopped before the last one and asked for no repaint since.
  void repaintRestingColumns();
  void paintArea(QPainter& painter, const QRect& area, const QRegion& region);
  void stopComparingIfOn();
  void updateJiggle();
  void redrawAll();  // something every column shows changed (icons, appearance, heat, open folder)
  std::optional<int> folderPage() const;
  bool dockHighlighted() const;

  void drawStage(QPainter& painter, const QRectF& stageRect, const QRegion& stageRegion) const;
  // A column is drawn as a picture of what stands still in it, made once and blitted until something in it changes,
  // with the tiles in motion drawn over it. A tile that starts to move stays out of the picture until the whole
  // column rests. When only tiles came into or left the picture, a next-slot marker moved or the dock's ring came or
  // went, just those places are drawn again in it (everything of the column, clipped to them); anything else of the
  // column that changed remakes it whole.
  void drawColumnCached(QPainter& painter, const ColumnLayout& column, const DrawContext& ctx) const;
  void redrawInPart(QImage& picture, const QRect& area, const QRegion& changed, const ColumnLayout& column,
                    const DrawContext& ctx, QPainter::RenderHints hints) const;
  void markLiveNodes(const ColumnLayout& column) const;
  bool nodeMoving(const TileNode& node) const;
  // Whether a tile is drawn in the present drawing: all are, except outside the part of a picture drawn again.
  bool redrawn(const TileNode& node) const {
    return !redrawnArea_ || redrawnArea_->intersects(nodeReach(node).toAlignedRect());
  }
  void drawColumn(QPainter& painter, const ColumnLayout& column, const DrawContext& ctx, bool allNodes) const;
  void drawScreen(QPainter& painter, const ColumnLayout& column, const DrawContext& ctx, bool allNodes) const;
  void drawPageContent(QPainter& painter, const ColumnLayout& column, const PageLayout& page, const DrawContext& ctx,
                       bool allNodes) const;
  void drawDock(QPainter& painter, const ColumnLayout& column, const DrawContext& ctx, bool allNodes) const;
  void drawNode(QPainter& painter, const TileNode& node, const QPointF& origin, const DrawContext& ctx) const;
  void drawLiveNode(QPainter& painter, const TileNode& node, const DrawContext& ctx) const;
  TileFrame tileFrame(const TileNode& node, const QPointF& delta) const;
  void drawFocusChrome(QPainter& painter, const DrawContext& ctx, const QRegion& region) const;
  void drawThumbnail(QPainter& painter, const ThumbnailLayout& thumb, const DrawContext& ctx) const;
  void drawFadedStrip(QPainter& painter, const QRectF& strip, bool leading, const QRegion& region) const;

  AppModel& model_;
  DropRegistry& registry_;
  AnimationDriver& driver_;
  ModelIconSource icons_;
  PhoneGeometry geometry_;
  StageLayout layout_;
  std::optional<HeatContext> heat_;
  std::unordered_map<std::string, std::unique_ptr<TileNode>> nodes_;
  std::vector<TileNode*> order_;  // layout order
  std::unordered_map<int, std::vector<TileNode*>> columnNodes_;  // by spread index, layout order
  std::unordered_set<FrameKey> zoneKeys_;
  std::vector<std::pair<ItemID, FrameKey>> frameKeys_;
  AnimatedValue scrollX_;
  AnimatedValue scrollY_;
  AnimatedValue stageOpacity_;
  AnimatedValue columnEnter_;
  AnimatedValue flashProgress_;
  AnimatedValue jiggleClock_;  // runs on the driver while a tile wobbles; its ticks repaint the wobbling tiles
  std::vector<CanvasLayer*> layers_;
  std::vector<ItemID> carried_;
  bool dragShown_ = false;
  bool drawsHeatKey_ = true;
  bool drawsAddPageCard_ = true;
  bool reduceMotion_ = false;
  bool framesDirty_ = false;
  bool structureDirty_ = true;  // the next registry sync writes every entry
  bool relayingOut_ = false;
  bool dockHighlightShown_ = false;
  std::optional<int> laidMarkerPage_;  // as the present layout was made with
  QRect pendingUpdate_;
  bool flushPosted_ = false;
  QPointF registeredOrigin_;    // stage-to-window offset of the last sync
  bool monitorInstalled_ = false;
  bool shownOnce_ = false;
  std::optional<double> zoomBase_;
  double nativeMagnification_ = 1;
  std::optional<Press> press_;
  TimerHandle snapTimer_;
  int lastSpread_ = -1;
  std::uint64_t nextRevision_ = 1;
  struct NodeMark {
    const TileNode* node = nullptr;
    std::uint64_t revision = 0;
    double x = 0, y = 0, ring = 0, scale = 0, target = 0;
    QRectF reach;  // stage space, as drawn
    bool operator==(const NodeMark&) const = default;
  };
  // The stage area (whole points) whose pixels differ between pictures of these two sets of tiles.
  static QRegion changedReach(const std::vector<NodeMark>& was, const std::vector<NodeMark>& now);
  // The stage area where the pictures of two layouts of one column differ in what the column itself draws (next-slot
  // markers); none when more than that changed.
  static std::optional<QRegion> columnChange(const ColumnLayout& was, const ColumnLayout& now);
  struct ColumnImage {
    QImage image;
    QRect area;  // stage points
    std::uint64_t generation = 0;
    DrawContext ctx;
    ColumnLayout column;
    std::optional<int> folderPage;
    bool dockHighlighted = false;
    std::vector<NodeMark> nodes;  // the tiles in the picture, as drawn
    std::uint64_t lastUse = 0;
  };
  mutable std::unordered_map<int, ColumnImage> columnImages_;
  // While a picture is drawn again in part: the stage area drawn; tiles wholly outside it are skipped.
  mutable std::optional<QRegion> redrawnArea_;
  mutable StillPictureCounts stillCounts_;
  mutable std::uint64_t paintSerial_ = 0;
  std::uint64_t contentGeneration_ = 1;
};

}  // namespace gridloom
