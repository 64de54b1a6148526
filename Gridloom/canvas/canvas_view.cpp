/*
 * Keeps the stage in step with the model. Model signals lead to relayout, which runs layoutStage
 * and reuses tile nodes by key, so each node's springs carry its tile to its new place. It then
 * repaints only what changed. After each layout, and after each driver tick in which something
 * moved, syncRegistry writes the stage region, the drop zones and the item frames into the
 * DropRegistry and the tile frames into the model, then notifies the layers. relayingOut_ holds
 * back the tick handler's sync and flush while a layout is under way.
 */
#include "Gridloom/canvas/canvas_view.h"

#include <QApplication>
#include <QTimer>
#include <algorithm>

#include "Gridloom/canvas/canvas_accessibility.h"
#include "Gridloom/canvas/canvas_view_internal.h"
#include "Gridloom/model/thumb_reach.h"

namespace gridloom {

namespace {

// The animation that tile state changes (the selection ring and the state scales) use in
// refreshStates.
Animation snap(bool reduceMotion) { return Theme::press(reduceMotion); }

}  // namespace

CanvasView::CanvasView(AppModel& model, DropRegistry& registry, AnimationDriver& driver, QWidget* parent)
    : QWidget(parent),
      model_(model),
      registry_(registry),
      driver_(driver),
      icons_(model),
      scrollX_(driver),
      scrollY_(driver),
      stageOpacity_(driver, 1),
      columnEnter_(driver, 1),
      flashProgress_(driver, 3),
      jiggleClock_(driver),
      reduceMotion_(reduceMotionEnabled()) {
  installCanvasAccessibility();
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  setMouseTracking(false);
  grabGesture(Qt::PinchGesture);
  // A scroll shifts every tile in window space, so it only marks the registry for the next tick.
  // Opacity and column entry affect the whole picture, so they repaint everything.
  for (AnimatedValue* v : {&scrollX_, &scrollY_}) v->setOnChange([this] { markFramesDirty(); });
  for (AnimatedValue* v : {&stageOpacity_, &columnEnter_}) v->setOnChange([this] { update(); });
  // The flash and jiggle clocks repaint only the tiles that use them, not the whole stage.
  flashProgress_.setOnChange([this] {
    for (TileNode* node : order_)
      if (node->state.flashing) updateNode(*node);
  });
  jiggleClock_.setOnChange([this] {
    for (TileNode* node : order_)
      if (node->style.jiggles) updateNode(*node);
  });
  // Like the tiles' 0.05 below, the scroll springs come to rest within a quarter point.
  scrollX_.setPrecision(0.25);
  scrollY_.setPrecision(0.25);
  // Runs once per driver tick. If a spring moved a tile or the scroll, the registry is synced
  // first, then the gathered repaint rectangle is requested. During a relayout this is skipped,
  // because relayout syncs and flushes at its own end.
  connect(&driver_, &AnimationDriver::ticked, this, [this] {
    if (relayingOut_) return;
    if (framesDirty_) syncRegistry();
    flushUpdates();
  });
  connectModel();
  // This first layout uses the widget's size at construction. showEvent and resizeEvent lay out
  // again once the real size is known.
  relayout();
}

CanvasView::~CanvasView() {
  // The animated members are destroyed after this body and the driver reports each removal; it must not reach a
  // half-destroyed view.
  QObject::disconnect(&driver_, nullptr, this, nullptr);
  // The application-wide filter is installed only while the widget is shown. It is removed here in
  // case the view is destroyed while still visible.
  if (monitorInstalled_) qApp->removeEventFilter(this);
  // Withdraws every zone and item frame this view registered, so the shared registry keeps no
  // entries that point into it.
  for (const auto& key : zoneKeys_) registry_.removeZone(key);
  for (const auto& [id, key] : frameKeys_) registry_.removeItemFrame(id, key);
}

void CanvasView::connectModel() {
  AppModel* m = &model_;
  // Each of these may move tiles; relayout repaints what moved.
  for (auto signal : {&AppModel::derivedChanged, &AppModel::zoomChanged, &AppModel::focusedPageChanged,
                      &AppModel::dragPageChanged,
                      &AppModel::dragIDsChanged, &AppModel::dragLibraryChanged, &AppModel::sampleDeviceChanged})
    connect(m, signal, this, [this] { relayout(); });
  // A new preview moves the model's derived generation in the same call, and derivedChanged lays out: a reflow's
  // preview is laid out once rather than twice. Should a preview ever come without it, the next turn catches up.
  connect(m, &AppModel::dragPreviewChanged, this, [this] {
    // Runs on the next event-loop turn with the derived generation captured when the signal
    // arrived. It lays out only if that generation has not moved in the meantime.
    QTimer::singleShot(0, this, [this, generation = model_.derivedGeneration()] {
      if (model_.derivedGeneration() == generation) relayout();
    });
  });
  connect(m, &AppModel::hoverTargetChanged, this, [this] { onHoverTarget(); });
  connect(m, &AppModel::stageModeChanged, this, [this] { onStageMode(); });
  // Tile states: each tile whose look changes repaints itself.
  for (auto signal : {&AppModel::selectionChanged, &AppModel::armedFolderTargetChanged, &AppModel::landingIDsChanged})
    connect(m, signal, this, [this] { refreshStates(); });
  // What every column draws.
  for (auto signal : {&AppModel::openFolderChanged, &AppModel::iconsChanged, &AppModel::iconAppearanceChanged,
                      &AppModel::sampleColorsChanged})
    connect(m, signal, this, [this] {
      refreshStates();
      redrawAll();
    });
  connect(m, &AppModel::flashChanged, this, [this] {
    // jumpTo(0) restarts a repeated flash from the beginning. With reduced motion the progress is
    // left untouched and only the tile states change.
    if (model_.flash() && !reduceMotion_) {
      flashProgress_.jumpTo(0);
      flashProgress_.animateTo(3, EaseCurve{EaseCurve::Kind::easeInOut, 0.66});
    }
    refreshStates();
  });
  connect(m, &AppModel::heatOverlayChanged, this, [this] {
    if (model_.heatOverlay()) model_.setInspectorTab(InspectorTab::swipes);
    refreshHeat();
    refreshStates();
    redrawAll();
  });
  connect(m, &AppModel::usageChanged, this, [this] {
    refreshHeat();
    refreshStates();
  });
  connect(m, &AppModel::scrollTargetChanged, this, [this] { onScrollTarget(); });
  // Opening the palette ends any comparison. Closing it gives the canvas keyboard focus back, so
  // the key table applies again.
  connect(m, &AppModel::showPaletteChanged, this, [this] {
    if (model_.showPalette()) {
      stopComparingIfOn();
    } else {
      setFocus(Qt::OtherFocusReason);
    }
  });
}

DrawContext CanvasView::drawContext() const {
  DrawContext ctx;
  ctx.scheme = systemColorScheme();
  ctx.iconAppearance = model_.iconAppearance();
  ctx.heat = heat_;
  ctx.reduceMotion = reduceMotion_;
  return ctx;
}

// The art rectangle takes its size from the layout and its top-left corner from the springs'
// current values. Mid-animation, that is where the tile is drawn, not where it is laid out.
QRectF CanvasView::currentArt(const TileNode& node) const {
  return QRectF(node.x.value(), node.y.value(), node.layout.art.width(), node.layout.art.height());
}

// The whole stack is shifted by the springs' offset from the laid-out art corner. For example, art
// laid out at (100, 50) with springs at (90, 50) moves the bounds 10 to the left.
QRectF CanvasView::currentBounds(const TileNode& node) const {
  const QPointF delta = QPointF(node.x.value(), node.y.value()) - node.layout.art.topLeft();
  return node.layout.bounds().translated(delta);
}

// Returns none for a key that is not in the present layout.
std::optional<QRectF> CanvasView::tileArt(const std::string& key) const {
  const auto it = nodes_.find(key);
  if (it == nodes_.end()) return std::nullopt;
  return currentArt(*it->second);
}

std::optional<QRectF> CanvasView::tileBounds(const std::string& key) const {
  const auto it = nodes_.find(key);
  if (it == nodes_.end()) return std::nullopt;
  return currentBounds(*it->second);
}

// Returns none when no folder is open, when there is no draft, when the folder has no slot, or
// when its container is not a page.
std::optional<int> CanvasView::folderPage() const {
  const std::optional<ItemID>& openFolder = model_.openFolder();
  if (openFolder && model_.draft())
    if (const auto slot = model_.draft()->slot(*openFolder))
      if (const auto* page = std::get_if<container::PageAt>(&slot->container)) return page->index;
  return std::nullopt;
}

// True only during a drag whose hover target is a dock container.
bool CanvasView::dockHighlighted() const {
  const auto& hover = model_.hoverTarget();
  if (hover && model_.isDragging())
    if (const auto* in = std::get_if<drop_target::InContainer>(&*hover))
      return std::holds_alternative<container::Dock>(in->container);
  return false;
}

// Returns none during a page drag or while a preview is shown. Otherwise it returns the index of
// the hovered page container.
std::optional<int> CanvasView::markerPage() const {
  const auto& hover = model_.hoverTarget();
  if (hover && model_.isDragging() && !model_.dragPage() && !model_.dragPreview()) {
    if (const auto* in = std::get_if<drop_target::InContainer>(&*hover))
      if (const auto* page = std::get_if<container::PageAt>(&in->container)) return page->index;
  }
  return std::nullopt;
}

void CanvasView::onHoverTarget() {
  // The hovered target shows in the tiles' states and the dock's ring; it moves nothing unless it moves the next-slot
  // marker, so only then is the stage laid out again (a drag changes its target many times a second).
  if (markerPage() != laidMarkerPage_) {
    relayout();
    return;
  }
  refreshStates();
  if (std::exchange(dockHighlightShown_, dockHighlighted()) != dockHighlightShown_)
    for (const ColumnLayout& column : layout_.columns) updateStage(column.dock.box.adjusted(-4, -4, 4, 4));
  flushUpdates();
}

void CanvasView::relayout() {
  // Stays set for the whole pass. The tick handler and refreshStates hold back their sync and
  // flush until it clears.
  relayingOut_ = true;
  geometry_ = PhoneGeometry(model_.deviceProfile());
  const Layout* shown = model_.displayedLayoutRef();
  StageInput in;
  in.mode = model_.stageMode();
  in.layout = shown;
  in.geometry = geometry_;
  in.viewport = QSizeF(width(), height());
  in.zoom = model_.zoom();
  in.focusedPage = model_.focusedPage();
  // The add-page card is left out while comparing or while another layout is previewed.
  in.showAddPage = !model_.comparing() && !model_.previewLayout();
  if (const auto& draft = model_.draft()) {
    // One overflow flag per draft page, indexed the same way as draft->pages.
    in.overflows.resize(draft->pages.size());
    for (std::size_t i = 0; i < draft->pages.size(); ++i) in.overflows[i] = model_.pageOverflows(static_cast<int>(i));
  }
  in.markerPage = markerPage();
  // Remembered so onHoverTarget can tell when a hover change would move the marker and therefore
  // needs a new layout.
  laidMarkerPage_ = in.markerPage;

  // The previous layout decides whether tiles spring and which columns must repaint.
  const StageLayout previous = std::move(layout_);
  layout_ = layoutStage(in);
  // Tiles move with the reflow spring only when the stage itself stayed put (same scale, size and arrangement).
  const bool sameStage = previous.mode == layout_.mode && previous.scale == layout_.scale &&
                         previous.viewport == layout_.viewport && previous.currentSpread == layout_.currentSpread;
  // After a change of mode, scale, viewport or spread, tiles take their new places without the
  // reflow spring.
  const auto moveAnimation = sameStage ? motion(Theme::reflow, reduceMotion_) : std::nullopt;
  // Stepping to another spread in focus mode replays the column entry from 0 to 1. lastSpread_ is
  // -1 outside focus mode, so the first focus layout does not replay it.
  if (layout_.mode == StageMode::focus && layout_.currentSpread != lastSpread_ && lastSpread_ >= 0) {
    columnEnter_.jumpTo(0);
    columnEnter_.animateTo(1, motion(glide(reduceMotion_), reduceMotion_));
  }
  lastSpread_ = layout_.mode == StageMode::focus ? layout_.currentSpread : -1;

  // Matched nodes move from nodes_ into next. Whatever remains in nodes_ afterwards has left the
  // stage.
  std::unordered_map<std::string, std::unique_ptr<TileNode>> next;
  std::vector<TileNode*> changed;  // new tiles and tiles whose look changed
  order_.clear();
  columnNodes_.clear();
  for (const TileLayout& tile : layout_.tiles) {
    std::string key = tile.key();
    auto it = nodes_.find(key);
    std::unique_ptr<TileNode> node;
    if (it != nodes_.end()) {
      node = std::move(it->second);
      nodes_.erase(it);
      // A tile landing from a drop goes straight to its slot instead of springing there.
      const bool landing = model_.landingIDs().contains(tile.id);
      const auto animation = landing ? std::nullopt : moveAnimation;
      // A tile already bound there is left alone: retargeting to the same place would run its spring a tick, and a
      // running spring takes the tile out of its column's picture.
      if (node->x.target() != tile.art.x()) node->x.animateTo(tile.art.x(), animation);
      if (node->y.target() != tile.art.y()) node->y.animateTo(tile.art.y(), animation);
      const TileLayout& was = node->layout;
      // A difference in any of these changes the tile's picture, so the node gets a new revision
      // and repaints. A pure move does not count.
      if (!(was.item == tile.item) || was.art.size() != tile.art.size() || was.label.size() != tile.label.size() ||
          was.showName != tile.showName || was.labelSize != tile.labelSize || was.page != tile.page ||
          was.column != tile.column) {
        node->revision = nextRevision_++;
        changed.push_back(node.get());
      }
    } else {
      // New nodes start at their slot with no animation and get a fresh revision.
      node = std::make_unique<TileNode>(driver_);
      node->key = key;
      node->zoneKey = "zone/" + key;
      node->revision = nextRevision_++;
      node->x.jumpTo(tile.art.x());
      node->y.jumpTo(tile.art.y());
      TileNode* n = node.get();
      // A moving tile repaints its old and new place only; the registry catches up at the tick's end.
      for (AnimatedValue* v : {&n->x, &n->y})
        v->setOnChange([this, n] {
          framesDirty_ = true;
          updateNode(*n);
        });
      // Ring and scale changes repaint only the tile. They do not dirty the registry, because they
      // leave the registered bounds unchanged.
      for (AnimatedValue* v : {&n->ring, &n->scale, &n->target}) v->setOnChange([this, n] { updateNode(*n); });
      // Below a twentieth of a point a move is not seen; resting there spares the spring's long tail of frames.
      n->x.setPrecision(0.05);
      n->y.setPrecision(0.05);
      changed.push_back(n);
    }
    node->layout = tile;
    order_.push_back(node.get());
    columnNodes_[tile.column].push_back(node.get());
    next.emplace(std::move(key), std::move(node));
  }
  // Tiles that left: their place is repainted, then they are dropped with their springs.
  for (const auto& [key, node] : nodes_) updateStage(node->reach);
  // The registry is written whole when tiles came or went or the stage's own zones moved; else only moved tiles.
  const bool sameZones = sameStage && nodes_.empty() && changed.empty() && previous.addPageCard == layout_.addPageCard &&
                         std::equal(previous.columns.begin(), previous.columns.end(), layout_.columns.begin(),
                                    layout_.columns.end(), [](const ColumnLayout& a, const ColumnLayout& b) {
                                      return a.dock.box == b.dock.box &&
                                             std::equal(a.pageLayouts.begin(), a.pageLayouts.end(),
                                                        b.pageLayouts.begin(), b.pageLayouts.end(),
                                                        [](const PageLayout& x, const PageLayout& y) {
                                                          return x.index == y.index && x.zoneRect == y.zoneRect;
                                                        });
                                    });
  // structureDirty_ is cleared only by syncRegistry, after it has written every entry.
  if (!sameZones) structureDirty_ = true;
  // Replacing the map destroys the departed nodes together with their springs.
  nodes_ = std::move(next);
  refreshHeat();
  refreshStates();
  // Runs after refreshStates, so changed tiles repaint with their final state and style.
  for (TileNode* node : changed) updateNode(*node);
  if (!sameStage) {
    update();
  } else {
    // Columns whose own drawing changed repaint: a moved marker only where it was and is, else whole (hints, dock,
    // overfull ring).
    for (const ColumnLayout& column : layout_.columns) {
      const auto was = std::find_if(previous.columns.begin(), previous.columns.end(),
                                    [&](const ColumnLayout& c) { return c.spreadIndex == column.spreadIndex; });
      // Columns are matched by spread index, and an unchanged column is skipped. When columnChange
      // isolates the marker areas, only those repaint. Otherwise the column bounds repaint,
      // widened by 60 on the left, right and bottom and by 40 on top, to cover what the column
      // draws outside the phone.
      if (was != previous.columns.end() && *was == column) continue;
      if (const auto changed = was != previous.columns.end() ? columnChange(*was, column) : std::nullopt) {
        for (const QRect& r : *changed) updateStage(QRectF(r));
      } else {
        updateStage(column.bounds().adjusted(-60, -40, 60, 60));
      }
    }
    const auto hadDockHighlight = std::exchange(dockHighlightShown_, dockHighlighted());
    // A dock ring that came or went repaints the dock boxes of every column, widened by 4 on each
    // side.
    if (hadDockHighlight != dockHighlightShown_)
      for (const ColumnLayout& column : layout_.columns) updateStage(column.dock.box.adjusted(-4, -4, 4, 4));
    if (previous.addPageCard != layout_.addPageCard) {
      if (previous.addPageCard) updateStage(previous.addPageCard->adjusted(-2, -2, 2, 2));
      if (layout_.addPageCard) updateStage(layout_.addPageCard->adjusted(-2, -2, 2, 2));
    }
    // The filmstrip's thumbnails show the pages' contents, the step buttons which way is open.
    if (layout_.mode == StageMode::focus) {
      updateStage(layout_.filmstrip.adjusted(-8, -8, 8, 8));
      for (const auto* button : {&layout_.previous, &layout_.next})
        if (*button) updateStage((*button)->rect.adjusted(-8, -8, 8, 8));
    }
  }
  const QPointF max = maxScroll(layout_);
  // If the new stage is smaller than the current scroll target, both axes jump without animation
  // to within the new maximum. For example, a maximum of (0, 300) with a target of (0, 500) gives
  // (0, 300).
  if (scrollX_.target() > max.x() || scrollY_.target() > max.y()) {
    scrollX_.jumpTo(std::min(scrollX_.target(), max.x()));
    scrollY_.jumpTo(std::min(scrollY_.target(), max.y()));
  }
  // Cleared before the sync and the flush, so neither runs while the layout still counts as in
  // progress.
  relayingOut_ = false;
  syncRegistry();
  flushUpdates();
}

void CanvasView::refreshHeat() {
  std::optional<HeatContext> heat;
  const Layout* shown = model_.displayedLayoutRef();
  // Heat exists only while the overlay is on and a layout is displayed. Otherwise heat_ becomes
  // none, and tile styles read that in refreshStates.
  if (model_.heatOverlay() && shown) heat = HeatContext::of(itemUsageShares(shown->dock, shown->pages, model_.usage()));
  heat_ = std::move(heat);
}

void CanvasView::refreshStates() {
  const auto animation = motion(snap(reduceMotion_), reduceMotion_);
  for (TileNode* node : order_) {
    const TileState state = tileState(model_, node->layout.item, carried_, dragShown_);
    const TileStyle style = tileStyle(node->layout.item, node->layout.art.size(), state, heat_, reduceMotion_);
    // A node is skipped when its state and style are unchanged and it has already been painted. An
    // invalid reach forces the first pass.
    if (state == node->state && style == node->style && node->reach.isValid()) continue;
    // A node still at the default state and style is new. Its ring and scales take their values
    // without animating, and so do those of landing tiles.
    const bool first = node->style == TileStyle{} && node->state == TileState{};
    const bool landing = state.landing;
    const auto a = first || landing ? std::nullopt : animation;
    if (node->ring.target() != style.selectionRingWidth) node->ring.animateTo(style.selectionRingWidth, a);
    if (node->scale.target() != style.stateScale) node->scale.animateTo(style.stateScale, a);
    if (node->target.target() != style.targetScale) node->target.animateTo(style.targetScale, a);
    node->state = state;
    node->style = style;
    node->revision = nextRevision_++;
    updateNode(*node);
  }
  updateJiggle();
  // During relayout the flush is left to relayout's own end.
  if (!relayingOut_) flushUpdates();
}

void CanvasView::updateJiggle() {
  const bool any = std::any_of(order_.begin(), order_.end(), [](const TileNode* n) { return n->style.jiggles; });
  // The wobble is a function of the driver's clock; this value only keeps the driver ticking while a tile wobbles.
  keepTicking(jiggleClock_, any);
}

void CanvasView::syncRegistry() {
  framesDirty_ = false;
  // The stage origin in window coordinates. A scroll or a window move changes it, and that forces
  // the full write.
  const QPointF origin = stageToWindow(QRectF(0, 0, 1, 1)).topLeft();
  bool tilesMoved = false;
  if (structureDirty_ || origin != registeredOrigin_) {
    structureDirty_ = false;
    registeredOrigin_ = origin;
    tilesMoved = true;
    // The stage region is the visible widget area, expressed in stage space and converted to
    // window coordinates.
    registry_.setRegion(kStageRegion, stageToWindow(QRectF(scrollOffset(), QSizeF(size()))));
    std::unordered_set<FrameKey> zones;
    const auto zone = [&](const FrameKey& key, DropTarget target, const QRectF& stageRect) {
      registry_.setZone(key, DropZone{std::move(target), stageToWindow(stageRect), std::string(kStageRegion), 0});
      zones.insert(key);
    };
    // Zone keys are "page/<index>", "dock/<spreadIndex>", "add-page", and "zone/<tileKey>" for
    // each tile.
    for (const auto& column : layout_.columns) {
      for (const auto& page : column.pageLayouts)
        zone("page/" + std::to_string(page.index), drop_target::InContainer{container::PageAt{page.index}},
             page.zoneRect);
      zone("dock/" + std::to_string(column.spreadIndex), drop_target::InContainer{container::Dock{}},
           column.dock.box);
    }
    if (layout_.addPageCard && model_.displayedLayoutRef()) {
      const int n = static_cast<int>(model_.displayedLayoutRef()->pages.size());
      // The add-page card drops into the page one past the last. With 4 pages it targets
      // PageAt{4}.
      zone("add-page", drop_target::InContainer{container::PageAt{n}}, *layout_.addPageCard);
    }
    std::vector<std::pair<ItemID, FrameKey>> frames;
    frames.reserve(order_.size());
    for (TileNode* node : order_) {
      node->registeredBounds = stageToWindow(currentBounds(*node));
      node->registeredArt = stageToWindow(currentArt(*node));
      registry_.setZone(node->zoneKey,
                        DropZone{drop_target::Item{node->layout.id}, *node->registeredBounds, std::string(kStageRegion), 0});
      zones.insert(node->zoneKey);
      registry_.setItemFrame(node->layout.id, node->key, *node->registeredArt);
      frames.emplace_back(node->layout.id, node->key);
    }
    // Zones and item frames registered last time but absent now are removed. The stored key sets
    // are then replaced.
    for (const auto& key : zoneKeys_)
      if (!zones.contains(key)) registry_.removeZone(key);
    std::unordered_set<FrameKey> live;
    for (const auto& [id, key] : frames) live.insert(key);
    for (const auto& [id, key] : frameKeys_)
      if (!live.contains(key)) registry_.removeItemFrame(id, key);
    zoneKeys_ = std::move(zones);
    frameKeys_ = std::move(frames);
  } else {
    // A tick: only the tiles that moved are written again.
    for (TileNode* node : order_) {
      const QRectF bounds = stageToWindow(currentBounds(*node));
      if (node->registeredBounds != bounds) {
        node->registeredBounds = bounds;
        registry_.setZone(node->zoneKey,
                          DropZone{drop_target::Item{node->layout.id}, bounds, std::string(kStageRegion), 0});
        tilesMoved = true;
      }
      const QRectF art = stageToWindow(currentArt(*node));
      if (node->registeredArt != art) {
        node->registeredArt = art;
        registry_.setItemFrame(node->layout.id, node->key, art);
        tilesMoved = true;
      }
    }
  }
  // Whenever any tile was written, the model receives the stage-space bounds, not the window
  // bounds, of every tile that registers a stage frame.
  if (tilesMoved) {
    std::map<ItemID, QRectF> tileFrames;
    for (const TileNode* node : order_)
      if (node->layout.registersStageFrame) tileFrames[node->layout.id] = currentBounds(*node);
    model_.setTileFrames(std::move(tileFrames));
  }
  // Layers are told after every sync, full or partial, and then the signal fires.
  for (CanvasLayer* layer : layers_) layer->framesChanged(*this);
  emit framesChanged();
}

void CanvasView::onStageMode() {
  // The new arrangement is laid out first, then the stage fades in from 0, or stays at 1 with
  // reduced motion. The row arrangement also scrolls back to the start at once.
  relayout();
  stageOpacity_.jumpTo(reduceMotion_ ? 1 : 0);
  stageOpacity_.animateTo(1, motion(glide(reduceMotion_), reduceMotion_));
  if (layout_.mode == StageMode::row) scrollTo(QPointF(0, 0), false);
  update();
}

void CanvasView::addLayer(CanvasLayer* layer) {
  layers_.push_back(layer);
  update();
}

void CanvasView::removeLayer(CanvasLayer* layer) {
  std::erase(layers_, layer);
  update();
}

void CanvasView::setCarried(std::vector<ItemID> ids, bool dragShown) {
  carried_ = std::move(ids);
  dragShown_ = dragShown;
  // The carried tiles restyle through refreshStates, which also restarts or stops the jiggle as
  // needed.
  refreshStates();
}

void CanvasView::setDrawsHeatKey(bool draws) {
  drawsHeatKey_ = draws;
  update();
}

void CanvasView::setDrawsAddPageCard(bool draws) {
  drawsAddPageCard_ = draws;
  update();
}

void CanvasView::setReduceMotion(bool reduceMotion) {
  reduceMotion_ = reduceMotion;
  // Every tile restyles with the new setting, and every column redraws.
  refreshStates();
  redrawAll();
}

void CanvasView::stopComparingIfOn() {
  if (model_.comparing()) model_.stopComparing();
}

void CanvasView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The application-wide filter is added on each show and removed on hide. monitorInstalled_
  // prevents it from being installed twice.
  if (!monitorInstalled_) {
    qApp->installEventFilter(this);
    monitorInstalled_ = true;
  }
  // The first show lays out at the real size and scrolls to the start without animation. Every
  // show then takes focus, so the key table applies.
  if (!shownOnce_) {
    shownOnce_ = true;
    relayout();
    scrollTo(QPointF(0, 0), false);
  }
  setFocus(Qt::OtherFocusReason);
}

void CanvasView::hideEvent(QHideEvent* event) {
  if (monitorInstalled_) {
    qApp->removeEventFilter(this);
    monitorInstalled_ = false;
  }
  QWidget::hideEvent(event);
}

void CanvasView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A new size changes the viewport, the scale and the zones, so the stage is laid out again.
  relayout();
}

}  // namespace gridloom
