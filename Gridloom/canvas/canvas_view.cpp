#include "Gridloom/canvas/canvas_view.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QGraphicsBlurEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGesture>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "Gridloom/canvas/canvas_accessibility.h"
#include "Gridloom/canvas/canvas_keys.h"
#include "Gridloom/canvas/heat_key.h"
#include "Gridloom/canvas/pixel_ratio.h"
#include "Gridloom/model/text_catalogue.h"
#include "Gridloom/model/thumb_reach.h"
#include "Gridloom/style/continuous_corners.h"
#include "Gridloom/style/drawing_cache.h"
#include "Gridloom/style/glass.h"
#include "Gridloom/style/icon_views.h"
#include "Gridloom/style/iphone_view.h"
#include "Gridloom/style/mini_phone.h"
#include "Gridloom/style/shadow.h"
#include "Gridloom/style/symbol_registry.h"

namespace gridloom {

namespace {

constexpr double kDragStart = 3;  // points a press moves before it becomes a drag
constexpr std::chrono::milliseconds kSnapDelay{150};

Animation glide(bool reduceMotion) { return Theme::stateChange(reduceMotion); }
Animation snap(bool reduceMotion) { return Theme::press(reduceMotion); }

QColor systemRed(ColorScheme scheme) { return scheme == ColorScheme::dark ? QColor(255, 69, 58) : QColor(255, 59, 48); }

// `source` blurred with a Gaussian-like kernel of `radius` pixels, through the graphics view's blur effect.
QImage blurredImage(const QImage& source, double radius) {
  QGraphicsScene scene;
  auto* item = new QGraphicsPixmapItem(QPixmap::fromImage(source));
  auto* effect = new QGraphicsBlurEffect;
  effect->setBlurRadius(radius);
  effect->setBlurHints(QGraphicsBlurEffect::QualityHint);
  item->setGraphicsEffect(effect);
  scene.addItem(item);
  QImage out(source.size(), QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  QPainter p(&out);
  scene.render(&p, QRectF(out.rect()), QRectF(source.rect()));
  return out;
}

}  // namespace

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

namespace {

double reachMargin(const TileStyle& style) { return tileReachMargin(style); }

// The smallest rectangle holding every pixel of an ARGB32 premultiplied image that is not fully transparent.
QRect paintedBounds(const QImage& image) {
  int top = image.height(), bottom = -1, left = image.width(), right = -1;
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    int x = 0;
    while (x < image.width() && qAlpha(line[x]) == 0) ++x;
    if (x == image.width()) continue;
    int last = image.width() - 1;
    while (qAlpha(line[last]) == 0) --last;
    top = std::min(top, y);
    bottom = y;
    left = std::min(left, x);
    right = std::max(right, last);
  }
  return bottom < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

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
  for (AnimatedValue* v : {&scrollX_, &scrollY_}) v->setOnChange([this] { markFramesDirty(); });
  for (AnimatedValue* v : {&stageOpacity_, &columnEnter_}) v->setOnChange([this] { update(); });
  flashProgress_.setOnChange([this] {
    for (TileNode* node : order_)
      if (node->state.flashing) updateNode(*node);
  });
  jiggleClock_.setOnChange([this] {
    for (TileNode* node : order_)
      if (node->style.jiggles) updateNode(*node);
  });
  scrollX_.setPrecision(0.25);
  scrollY_.setPrecision(0.25);
  connect(&driver_, &AnimationDriver::ticked, this, [this] {
    if (relayingOut_) return;
    if (framesDirty_) syncRegistry();
    flushUpdates();
  });
  connectModel();
  relayout();
}

CanvasView::~CanvasView() {
  // The animated members are destroyed after this body and the driver reports each removal; it must not reach a
  // half-destroyed view.
  QObject::disconnect(&driver_, nullptr, this, nullptr);
  if (monitorInstalled_) qApp->removeEventFilter(this);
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

QPointF CanvasView::scrollOffset() const {
  if (layout_.mode != StageMode::row) return {};
  return {scrollX_.value(), scrollY_.value()};
}

QRectF CanvasView::stageToWindow(const QRectF& r) const {
  const QWidget* w = window();
  const QPointF origin = w == this ? QPointF() : QPointF(mapTo(w, QPoint(0, 0)));
  return stageToWidget(r).translated(origin);
}

void CanvasView::scrollTo(const QPointF& offset, bool animated) {
  const QPointF max = maxScroll(layout_);
  const double x = std::clamp(std::round(offset.x()), 0.0, max.x());
  const double y = std::clamp(std::round(offset.y()), 0.0, max.y());
  const auto animation = animated ? motion(glide(reduceMotion_), reduceMotion_) : std::nullopt;
  scrollX_.animateTo(x, animation);
  scrollY_.animateTo(y, animation);
  markFramesDirty();
  if (!animation) syncRegistry();
}

void CanvasView::markFramesDirty() {
  framesDirty_ = true;
  update();
}

void CanvasView::redrawAll() {
  ++contentGeneration_;
  update();
}

void CanvasView::updateStage(const QRectF& stageRect) {
  if (stageRect.isEmpty()) return;
  const QRect r = stageToWidget(stageRect).toAlignedRect().intersected(rect());
  if (r.isEmpty()) return;
  pendingUpdate_ = pendingUpdate_.united(r);
  if (!flushPosted_) {
    // Whatever no tick or model change flushes goes out before the next paint.
    flushPosted_ = true;
    QMetaObject::invokeMethod(this, [this] { flushUpdates(); }, Qt::QueuedConnection);
  }
}

void CanvasView::flushUpdates() {
  flushPosted_ = false;
  repaintRestingColumns();
  if (pendingUpdate_.isEmpty()) return;
  update(std::exchange(pendingUpdate_, QRect()));
}

void CanvasView::repaintRestingColumns() {
  for (const auto& [spread, nodes] : columnNodes_) {
    const auto live = [](const TileNode* n) { return n->live; };
    if (std::none_of(nodes.begin(), nodes.end(), live) ||
        std::any_of(nodes.begin(), nodes.end(), [this](const TileNode* n) { return nodeMoving(*n); }))
      continue;
    for (const TileNode* node : nodes)
      if (node->live) updateStage(nodeReach(*node));
  }
}

void CanvasView::updateNode(TileNode& node) {
  const QRectF now = nodeReach(node);
  updateStage(node.reach.isEmpty() ? now : node.reach.united(now));
  node.reach = now;
}

QRectF CanvasView::currentArt(const TileNode& node) const {
  return QRectF(node.x.value(), node.y.value(), node.layout.art.width(), node.layout.art.height());
}

QRectF CanvasView::currentBounds(const TileNode& node) const {
  const QPointF delta = QPointF(node.x.value(), node.y.value()) - node.layout.art.topLeft();
  return node.layout.bounds().translated(delta);
}

QRectF CanvasView::nodeReach(const TileNode& node) const {
  const double m = reachMargin(node.style);
  return currentBounds(node).adjusted(-m, -m, m, m);
}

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

std::optional<int> CanvasView::folderPage() const {
  const std::optional<ItemID>& openFolder = model_.openFolder();
  if (openFolder && model_.draft())
    if (const auto slot = model_.draft()->slot(*openFolder))
      if (const auto* page = std::get_if<container::PageAt>(&slot->container)) return page->index;
  return std::nullopt;
}

bool CanvasView::dockHighlighted() const {
  const auto& hover = model_.hoverTarget();
  if (hover && model_.isDragging())
    if (const auto* in = std::get_if<drop_target::InContainer>(&*hover))
      return std::holds_alternative<container::Dock>(in->container);
  return false;
}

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
  in.showAddPage = !model_.comparing() && !model_.previewLayout();
  if (const auto& draft = model_.draft()) {
    in.overflows.resize(draft->pages.size());
    for (std::size_t i = 0; i < draft->pages.size(); ++i) in.overflows[i] = model_.pageOverflows(static_cast<int>(i));
  }
  in.markerPage = markerPage();
  laidMarkerPage_ = in.markerPage;

  const StageLayout previous = std::move(layout_);
  layout_ = layoutStage(in);
  // Tiles move with the reflow spring only when the stage itself stayed put (same scale, size and arrangement).
  const bool sameStage = previous.mode == layout_.mode && previous.scale == layout_.scale &&
                         previous.viewport == layout_.viewport && previous.currentSpread == layout_.currentSpread;
  const auto moveAnimation = sameStage ? motion(Theme::reflow, reduceMotion_) : std::nullopt;
  if (layout_.mode == StageMode::focus && layout_.currentSpread != lastSpread_ && lastSpread_ >= 0) {
    columnEnter_.jumpTo(0);
    columnEnter_.animateTo(1, motion(glide(reduceMotion_), reduceMotion_));
  }
  lastSpread_ = layout_.mode == StageMode::focus ? layout_.currentSpread : -1;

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
      const bool landing = model_.landingIDs().contains(tile.id);
      const auto animation = landing ? std::nullopt : moveAnimation;
      // A tile already bound there is left alone: retargeting to the same place would run its spring a tick, and a
      // running spring takes the tile out of its column's picture.
      if (node->x.target() != tile.art.x()) node->x.animateTo(tile.art.x(), animation);
      if (node->y.target() != tile.art.y()) node->y.animateTo(tile.art.y(), animation);
      const TileLayout& was = node->layout;
      if (!(was.item == tile.item) || was.art.size() != tile.art.size() || was.label.size() != tile.label.size() ||
          was.showName != tile.showName || was.labelSize != tile.labelSize || was.page != tile.page ||
          was.column != tile.column) {
        node->revision = nextRevision_++;
        changed.push_back(node.get());
      }
    } else {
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
  if (!sameZones) structureDirty_ = true;
  nodes_ = std::move(next);
  refreshHeat();
  refreshStates();
  for (TileNode* node : changed) updateNode(*node);
  if (!sameStage) {
    update();
  } else {
    // Columns whose own drawing changed repaint: a moved marker only where it was and is, else whole (hints, dock,
    // overfull ring).
    for (const ColumnLayout& column : layout_.columns) {
      const auto was = std::find_if(previous.columns.begin(), previous.columns.end(),
                                    [&](const ColumnLayout& c) { return c.spreadIndex == column.spreadIndex; });
      if (was != previous.columns.end() && *was == column) continue;
      if (const auto changed = was != previous.columns.end() ? columnChange(*was, column) : std::nullopt) {
        for (const QRect& r : *changed) updateStage(QRectF(r));
      } else {
        updateStage(column.bounds().adjusted(-60, -40, 60, 60));
      }
    }
    const auto hadDockHighlight = std::exchange(dockHighlightShown_, dockHighlighted());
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
  if (scrollX_.target() > max.x() || scrollY_.target() > max.y()) {
    scrollX_.jumpTo(std::min(scrollX_.target(), max.x()));
    scrollY_.jumpTo(std::min(scrollY_.target(), max.y()));
  }
  relayingOut_ = false;
  syncRegistry();
  flushUpdates();
}

void CanvasView::refreshHeat() {
  std::optional<HeatContext> heat;
  const Layout* shown = model_.displayedLayoutRef();
  if (model_.heatOverlay() && shown) heat = HeatContext::of(itemUsageShares(shown->dock, shown->pages, model_.usage()));
  heat_ = std::move(heat);
}

void CanvasView::refreshStates() {
  const auto animation = motion(snap(reduceMotion_), reduceMotion_);
  for (TileNode* node : order_) {
    const TileState state = tileState(model_, node->layout.item, carried_, dragShown_);
    const TileStyle style = tileStyle(node->layout.item, node->layout.art.size(), state, heat_, reduceMotion_);
    if (state == node->state && style == node->style && node->reach.isValid()) continue;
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
  if (!relayingOut_) flushUpdates();
}

void CanvasView::updateJiggle() {
  const bool any = std::any_of(order_.begin(), order_.end(), [](const TileNode* n) { return n->style.jiggles; });
  // The wobble is a function of the driver's clock; this value only keeps the driver ticking while a tile wobbles.
  keepTicking(jiggleClock_, any);
}

void CanvasView::syncRegistry() {
  framesDirty_ = false;
  const QPointF origin = stageToWindow(QRectF(0, 0, 1, 1)).topLeft();
  bool tilesMoved = false;
  if (structureDirty_ || origin != registeredOrigin_) {
    structureDirty_ = false;
    registeredOrigin_ = origin;
    tilesMoved = true;
    registry_.setRegion(kStageRegion, stageToWindow(QRectF(scrollOffset(), QSizeF(size()))));
    std::unordered_set<FrameKey> zones;
    const auto zone = [&](const FrameKey& key, DropTarget target, const QRectF& stageRect) {
      registry_.setZone(key, DropZone{std::move(target), stageToWindow(stageRect), std::string(kStageRegion), 0});
      zones.insert(key);
    };
    for (const auto& column : layout_.columns) {
      for (const auto& page : column.pageLayouts)
        zone("page/" + std::to_string(page.index), drop_target::InContainer{container::PageAt{page.index}},
             page.zoneRect);
      zone("dock/" + std::to_string(column.spreadIndex), drop_target::InContainer{container::Dock{}},
           column.dock.box);
    }
    if (layout_.addPageCard && model_.displayedLayoutRef()) {
      const int n = static_cast<int>(model_.displayedLayoutRef()->pages.size());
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
  if (tilesMoved) {
    std::map<ItemID, QRectF> tileFrames;
    for (const TileNode* node : order_)
      if (node->layout.registersStageFrame) tileFrames[node->layout.id] = currentBounds(*node);
    model_.setTileFrames(std::move(tileFrames));
  }
  for (CanvasLayer* layer : layers_) layer->framesChanged(*this);
  emit framesChanged();
}

void CanvasView::onScrollTarget() {
  const auto target = model_.scrollTarget();
  if (!target || layout_.mode != StageMode::row) return;
  if (const auto offset = scrollOffsetFor(layout_, *target)) scrollTo(*offset, true);
  model_.setScrollTarget(std::nullopt);
}

void CanvasView::onStageMode() {
  relayout();
  stageOpacity_.jumpTo(reduceMotion_ ? 1 : 0);
  stageOpacity_.animateTo(1, motion(glide(reduceMotion_), reduceMotion_));
  if (layout_.mode == StageMode::row) scrollTo(QPointF(0, 0), false);
  update();
}

void CanvasView::scheduleSnap() {
  snapTimer_.cancel();
  snapTimer_ = model_.scheduler().schedule(kSnapDelay, this, [this] {
    if (layout_.mode != StageMode::row) return;
    scrollTo(QPointF(snappedScroll(layout_, scrollX_.target()), scrollY_.target()), true);
  });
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
  refreshStates();
  redrawAll();
}

void CanvasView::pinchChanged(double magnification) {
  const double base = zoomBase_.value_or(model_.zoom());
  zoomBase_ = base;
  model_.setZoom(pinchZoom(base, magnification));
}

void CanvasView::pinchEnded() {
  zoomBase_.reset();
  nativeMagnification_ = 1;
}

void CanvasView::stopComparingIfOn() {
  if (model_.comparing()) model_.stopComparing();
}

// ---- Hit testing and input ------------------------------------------------------------------------------------

CanvasHit CanvasView::hitTest(const QPointF& widgetPoint) const {
  CanvasHit hit;
  const QPointF p = widgetToStage(widgetPoint);
  if (layout_.mode == StageMode::focus) {
    if (layout_.previous && containsHalfOpen(layout_.previous->rect, p)) {
      hit.kind = CanvasHit::Kind::stepPrevious;
      hit.page = layout_.previous->targetPage;
      return hit;
    }
    if (layout_.next && containsHalfOpen(layout_.next->rect, p)) {
      hit.kind = CanvasHit::Kind::stepNext;
      hit.page = layout_.next->targetPage;
      return hit;
    }
    for (std::size_t i = 0; i < layout_.thumbnails.size(); ++i) {
      if (containsHalfOpen(layout_.thumbnails[i].rect, p)) {
        hit.kind = CanvasHit::Kind::thumbnail;
        hit.page = layout_.thumbnails[i].pages.front();
        hit.column = static_cast<int>(i);
        return hit;
      }
    }
  }
  for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
    if (containsHalfOpen(currentBounds(**it), p)) {
      hit.kind = CanvasHit::Kind::tile;
      hit.item = (*it)->layout.id;
      hit.tileKey = (*it)->layout.key();
      hit.page = (*it)->layout.page;
      hit.column = (*it)->layout.column;
      return hit;
    }
  }
  for (const auto& column : layout_.columns) {
    if (containsHalfOpen(column.dock.box, p)) {
      hit.kind = CanvasHit::Kind::dock;
      hit.column = column.spreadIndex;
      return hit;
    }
    for (const auto& page : column.pageLayouts) {
      if (containsHalfOpen(page.area, p)) {
        hit.kind = CanvasHit::Kind::pageArea;
        hit.page = page.index;
        hit.column = column.spreadIndex;
        return hit;
      }
    }
  }
  if (layout_.addPageCard && containsHalfOpen(*layout_.addPageCard, p)) hit.kind = CanvasHit::Kind::addPageCard;
  return hit;
}

void CanvasView::mousePressEvent(QMouseEvent* event) {
  if (!model_.showPalette()) setFocus(Qt::MouseFocusReason);
  for (CanvasLayer* layer : layers_)
    if (layer->mousePress(*this, event)) return;
  if (event->button() != Qt::LeftButton) return;
  press_ = Press{hitTest(event->position()), event->position()};
}

void CanvasView::mouseDoubleClickEvent(QMouseEvent* event) {
  for (CanvasLayer* layer : layers_)
    if (layer->mouseDoubleClick(*this, event)) return;
  if (event->button() != Qt::LeftButton) return;
  press_ = Press{hitTest(event->position()), event->position(), true};
}

void CanvasView::mouseMoveEvent(QMouseEvent* event) {
  for (CanvasLayer* layer : layers_)
    if (layer->mouseMove(*this, event)) return;
  if (!press_ || press_->dragging || press_->hit.kind != CanvasHit::Kind::tile) return;
  const QPointF d = event->position() - press_->widget;
  if (std::hypot(d.x(), d.y()) < kDragStart) return;
  const auto it = nodes_.find(press_->hit.tileKey);
  if (it == nodes_.end() || it->second->state.locked) return;
  press_->dragging = true;
  const QRectF origin = stageToWidget(QRectF(press_->widget, QSizeF()));
  (void)origin;
  const QPointF toWindow = stageToWindow(QRectF(widgetToStage(QPointF()), QSizeF())).topLeft();
  emit tileDragThresholdCrossed(it->second->layout, stageToWindow(currentArt(*it->second)), press_->widget + toWindow,
                                event->position() + toWindow);
}

void CanvasView::mouseReleaseEvent(QMouseEvent* event) {
  for (CanvasLayer* layer : layers_)
    if (layer->mouseRelease(*this, event)) {
      press_.reset();
      return;
    }
  if (event->button() != Qt::LeftButton || !press_) return;
  const Press press = *press_;
  press_.reset();
  if (press.dragging) return;
  const CanvasHit& hit = press.hit;
  switch (hit.kind) {
    case CanvasHit::Kind::tile: {
      model_.select(*hit.item, event->modifiers());
      const auto it = nodes_.find(hit.tileKey);
      if (press.doubleClick && it != nodes_.end() && it->second->layout.item.isFolder()) model_.setOpenFolder(hit.item);
      break;
    }
    case CanvasHit::Kind::pageArea:
    case CanvasHit::Kind::none:
      model_.setSelection({});
      model_.setAnchor(std::nullopt);
      if (model_.isDragging()) model_.clearDragState();
      model_.setOpenFolder(std::nullopt);
      break;
    case CanvasHit::Kind::stepPrevious:
      if (layout_.previous && layout_.previous->enabled) model_.showPage(layout_.previous->targetPage);
      break;
    case CanvasHit::Kind::stepNext:
      if (layout_.next && layout_.next->enabled) model_.showPage(layout_.next->targetPage);
      break;
    case CanvasHit::Kind::thumbnail:
      if (hit.page) model_.showPage(*hit.page);
      break;
    case CanvasHit::Kind::dock:
    case CanvasHit::Kind::addPageCard:
      break;
  }
}

void CanvasView::contextMenuEvent(QContextMenuEvent* event) {
  for (CanvasLayer* layer : layers_)
    if (layer->contextMenu(*this, event)) return;
  emit contextMenuRequested(hitTest(event->pos()), event->globalPos());
}

void CanvasView::keyPressEvent(QKeyEvent* event) {
  const CanvasKey key = canvasKeyFor(event->key());
  if (handleCanvasKey(model_, key, event->isAutoRepeat() ? KeyPhase::repeat : KeyPhase::press)) {
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void CanvasView::keyReleaseEvent(QKeyEvent* event) {
  const CanvasKey key = canvasKeyFor(event->key());
  // X11 sends a release before every auto-repeated press: only the real release ends the comparison.
  if (event->isAutoRepeat()) {
    if (key == CanvasKey::space && !model_.showPalette() && !model_.showReview()) {
      event->accept();
      return;
    }
    QWidget::keyReleaseEvent(event);
    return;
  }
  if (handleCanvasKey(model_, key, KeyPhase::release)) {
    event->accept();
    return;
  }
  QWidget::keyReleaseEvent(event);
}

void CanvasView::focusOutEvent(QFocusEvent* event) {
  stopComparingIfOn();
  QWidget::focusOutEvent(event);
}

void CanvasView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange && !isActiveWindow()) stopComparingIfOn();
  QWidget::changeEvent(event);
}

void CanvasView::wheelEvent(QWheelEvent* event) {
  if (event->modifiers() & Qt::ControlModifier) return;  // the monitor zooms; nothing scrolls
  if (layout_.mode != StageMode::row) {
    event->ignore();
    return;
  }
  QPointF delta = !event->pixelDelta().isNull() ? QPointF(event->pixelDelta())
                                                 : QPointF(event->angleDelta()) / 120.0 * 40.0;
  // A plain wheel scrolls the row sideways unless the stage also scrolls vertically.
  if (delta.x() == 0 && !layout_.scrollsVertically) delta = QPointF(delta.y(), 0);
  if (event->modifiers() & Qt::ShiftModifier) delta = QPointF(delta.y(), delta.x());
  scrollTo(QPointF(scrollX_.target() - delta.x(), scrollY_.target() - delta.y()), false);
  scheduleSnap();
  event->accept();
}

QString CanvasView::toolTipAt(const QPointF& widgetPoint) const {
  const CanvasHit hit = hitTest(widgetPoint);
  switch (hit.kind) {
    case CanvasHit::Kind::tile: {
      const auto it = nodes_.find(hit.tileKey);
      if (it == nodes_.end()) return {};
      if (it->second->layout.item.isUnknown()) return catalogue::text("tile.unknown");
      return QString::fromStdString(it->second->layout.item.name);
    }
    case CanvasHit::Kind::stepPrevious:
      return catalogue::text("stage.previousPage");
    case CanvasHit::Kind::stepNext:
      return catalogue::text("stage.nextPage");
    case CanvasHit::Kind::thumbnail: {
      const auto& pages = layout_.thumbnails[static_cast<std::size_t>(hit.column)].pages;
      return pages.size() == 1 ? catalogue::pageTitle(pages.front() + 1)
                               : catalogue::pageSpreadTitle(pages.front() + 1, pages.back() + 1);
    }
    default:
      break;
  }
  const QPointF p = widgetToStage(widgetPoint);
  for (const auto& column : layout_.columns)
    if (column.widgetColumn && containsHalfOpen(*column.widgetColumn, p))
      return catalogue::text("sample.device.previewGrid");
  return {};
}

bool CanvasView::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QString text = toolTipAt(help->pos());
    // Item names are outside text: escaped, so a name that looks like markup shows as typed.
    if (text.isEmpty()) {
      QToolTip::hideText();
    } else {
      QToolTip::showText(help->globalPos(), QStringLiteral("<p style='white-space:pre'>%1</p>").arg(text.toHtmlEscaped()),
                         this);
    }
    return true;
  }
  if (event->type() == QEvent::Gesture) {
    // Touch screens pinch through the gesture framework, trackpads through native gestures below.
    if (auto* pinch = static_cast<QPinchGesture*>(static_cast<QGestureEvent*>(event)->gesture(Qt::PinchGesture))) {
      if (pinch->state() == Qt::GestureFinished || pinch->state() == Qt::GestureCanceled) {
        pinchEnded();
      } else if (std::abs(pinch->totalScaleFactor() - 1) >= 0.01 || zoomBase_) {
        pinchChanged(pinch->totalScaleFactor());
      }
      return true;
    }
  }
  if (event->type() == QEvent::NativeGesture) {
    auto* gesture = static_cast<QNativeGestureEvent*>(event);
    switch (gesture->gestureType()) {
      case Qt::ZoomNativeGesture:
        nativeMagnification_ *= 1 + gesture->value();
        if (std::abs(nativeMagnification_ - 1) >= 0.01 || zoomBase_) pinchChanged(nativeMagnification_);
        return true;
      case Qt::EndNativeGesture:
        pinchEnded();
        return true;
      default:
        break;
    }
  }
  return QWidget::event(event);
}

bool CanvasView::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    if (model_.marquee()) model_.setMarquee(std::nullopt);
  } else if (event->type() == QEvent::Wheel) {
    auto* wheel = static_cast<QWheelEvent*>(event);
    if (wheel->modifiers() & Qt::ControlModifier) {
      const bool precise = !wheel->pixelDelta().isNull();
      const double delta = precise ? wheel->pixelDelta().y() : wheel->angleDelta().y() / 120.0 * 3;
      model_.setZoom(wheelZoom(model_.zoom(), delta, precise));
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void CanvasView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!monitorInstalled_) {
    qApp->installEventFilter(this);
    monitorInstalled_ = true;
  }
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
  relayout();
}

// ---- Drawing ----------------------------------------------------------------------------------------------------

void CanvasView::paintEvent(QPaintEvent* event) {
  ++paintSerial_;
  // Keep the pictures of the columns in or near view; a long row does not hold every phone.
  if (columnImages_.size() > 8) {
    const QRectF near = QRectF(scrollOffset(), QSizeF(size())).adjusted(-width(), -height(), width(), height());
    std::erase_if(columnImages_, [&](const auto& e) { return !QRectF(e.second.area).intersects(near); });
  }
  QPainter painter(this);
  painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
  const QRegion& region = event->region();
  // Under a clip of several rectangles every blit takes the raster engine's slow path (many times the cost of a
  // blit clipped to one rectangle): each rectangle is painted under its own clip. Past a few dozen the stage is
  // drawn into an image once and that is blitted through the region.
  if (region.rectCount() <= 24) {
    for (const QRect& r : region) paintArea(painter, r, QRegion(r));
  } else {
    const QRect bounds = region.boundingRect();
    const double dpr = paintPixelRatio(painter);
    QImage image(bounds.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    {
      QPainter p(&image);
      p.setRenderHints(painter.renderHints());
      p.translate(-bounds.topLeft());
      paintArea(p, bounds, QRegion(bounds));
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(bounds.topLeft(), image);
    painter.restore();
  }
  if (drawsHeatKey_ && model_.heatOverlay() && model_.displayedLayoutRef()) {
    const QSizeF size = heatKeySize(geometry_.form, this);
    const QRectF key(QPointF((width() - size.width()) / 2, height() - 12 - size.height()), size);
    if (region.intersects(key.toAlignedRect())) drawHeatKey(painter, key, geometry_.form, systemColorScheme());
  }
  for (CanvasLayer* layer : layers_) layer->paint(painter, *this);
}

void CanvasView::paintArea(QPainter& painter, const QRect& area, const QRegion& region) {
  painter.save();
  painter.setOpacity(stageOpacity_.value());
  const QRectF dirty(area);
  const QPointF scroll = scrollOffset();
  if (layout_.mode == StageMode::row) {
    const double fade = StageMetrics::fadeWidth;
    const QRectF middle = QRectF(rect()).adjusted(fade, 0, -fade, 0).intersected(dirty);
    if (!middle.isEmpty()) {
      painter.save();
      painter.setClipRect(middle);
      painter.translate(-scroll);
      drawStage(painter, middle.translated(scroll), region);
      painter.restore();
    }
    const QRectF leading(0, 0, fade, height());
    const QRectF trailing(width() - fade, 0, fade, height());
    painter.setClipRect(dirty);
    if (leading.intersects(dirty)) drawFadedStrip(painter, leading, true, region);
    if (trailing.intersects(dirty)) drawFadedStrip(painter, trailing, false, region);
  } else {
    painter.setClipRect(dirty);
    drawStage(painter, dirty, region);
  }
  painter.restore();
}

// The row's edges: the content drawn into a small layer and faded out towards the widget's edge.
void CanvasView::drawFadedStrip(QPainter& painter, const QRectF& strip, bool leading, const QRegion& region) const {
  const double dpr = paintPixelRatio(painter);
  QImage layer(QSize(static_cast<int>(std::ceil(strip.width() * dpr)), static_cast<int>(std::ceil(strip.height() * dpr))),
               QImage::Format_ARGB32_Premultiplied);
  layer.setDevicePixelRatio(dpr);
  layer.fill(Qt::transparent);
  {
    QPainter p(&layer);
    p.setRenderHints(painter.renderHints());
    const QPointF scroll = scrollOffset();
    p.translate(-strip.topLeft() - scroll);
    drawStage(p, strip.translated(scroll), region);
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.resetTransform();
    QLinearGradient mask(QPointF(0, 0), QPointF(strip.width(), 0));
    mask.setColorAt(leading ? 0 : 1, Qt::transparent);
    mask.setColorAt(leading ? 1 : 0, Qt::black);
    p.fillRect(QRectF(QPointF(0, 0), strip.size()), mask);
  }
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(strip.topLeft(), layer);
  painter.restore();
}

void CanvasView::drawStage(QPainter& painter, const QRectF& stageRect, const QRegion& region) const {
  const DrawContext ctx = drawContext();
  // Only what the repaint asked for is drawn: the region is in widget coordinates.
  const auto shows = [&](const QRectF& stage) {
    return stage.intersects(stageRect) && region.intersects(stageToWidget(stage).toAlignedRect());
  };
  for (const auto& column : layout_.columns) {
    const QRectF reach = column.bounds().adjusted(-60, -40, 60, 60);  // the phone's shadow and ring
    if (!shows(reach)) continue;
    if (layout_.mode == StageMode::focus && columnEnter_.value() < 1) {
      painter.save();
      const double v = columnEnter_.value();
      const QPointF c = column.phone.center();
      painter.translate(c);
      painter.scale(0.98 + 0.02 * v, 0.98 + 0.02 * v);
      painter.translate(-c);
      painter.setOpacity(painter.opacity() * v);
      drawColumn(painter, column, ctx, true);
      painter.restore();
      continue;
    }
    drawColumnCached(painter, column, ctx);
    // Tiles in motion are drawn over the picture as the phone draws its content: on the wallpaper, in its scheme.
    if (const auto it = columnNodes_.find(column.spreadIndex); it != columnNodes_.end())
      for (const TileNode* node : it->second)
        if (node->live && shows(nodeReach(*node))) drawLiveNode(painter, *node, ctx.insidePhone());
  }
  if (drawsAddPageCard_ && layout_.addPageCard && shows(layout_.addPageCard->adjusted(-2, -2, 2, 2))) {
    strokeInside(painter, RoundedShape{*layout_.addPageCard, layout_.addPageRadius}, 1,
                 withAlpha(Theme::inkSecondary.resolve(ctx.scheme), 0.5), {6, 5});
  }
  for (CanvasLayer* layer : layers_) layer->paintStage(painter, *this, stageRect);
  if (layout_.mode == StageMode::focus) drawFocusChrome(painter, ctx, region);
}

bool CanvasView::nodeMoving(const TileNode& node) const {
  return node.x.isAnimating() || node.y.isAnimating() || node.ring.isAnimating() || node.scale.isAnimating() ||
         node.target.isAnimating() || node.style.jiggles || (node.state.flashing && flashProgress_.isAnimating());
}

void CanvasView::markLiveNodes(const ColumnLayout& column) const {
  const auto it = columnNodes_.find(column.spreadIndex);
  if (it == columnNodes_.end()) return;
  bool any = false;
  for (const TileNode* node : it->second) {
    if (nodeMoving(*node)) {
      node->live = true;
      any = true;
    }
  }
  if (any) return;
  for (const TileNode* node : it->second) {
    node->live = false;
    node->sprite = {};
  }
}

std::optional<QRegion> CanvasView::columnChange(const ColumnLayout& was, const ColumnLayout& now) {
  // Of a page, the column's picture shows its hint and its next-slot marker; the rest places tiles or zones.
  const auto drawn = [](ColumnLayout c) {
    for (PageLayout& page : c.pageLayouts) {
      page.nextSlot.reset();
      page.fit = 1;
      page.usedRows = 0;
      page.zoneRect = QRectF();
      page.area = QRectF();  // drawn only under an open folder, which remakes the picture
    }
    return c;
  };
  if (was.pageLayouts.size() != now.pageLayouts.size() || !(drawn(was) == drawn(now))) return std::nullopt;
  QRegion changed;
  for (std::size_t i = 0; i < now.pageLayouts.size(); ++i) {
    const auto& a = was.pageLayouts[i].nextSlot;
    const auto& b = now.pageLayouts[i].nextSlot;
    if (a == b) continue;
    for (const auto& marker : {a, b})
      if (marker) changed += marker->adjusted(-2, -2, 2, 2).toAlignedRect();
  }
  return changed;
}

QRegion CanvasView::changedReach(const std::vector<NodeMark>& was, const std::vector<NodeMark>& now) {
  QRegion changed;
  std::unordered_map<const TileNode*, const NodeMark*> before;
  before.reserve(was.size());
  for (const NodeMark& mark : was) before.emplace(mark.node, &mark);
  for (const NodeMark& mark : now) {
    const auto it = before.find(mark.node);
    if (it != before.end() && *it->second == mark) {
      before.erase(it);
      continue;
    }
    changed += mark.reach.toAlignedRect();
    if (it != before.end()) {
      changed += it->second->reach.toAlignedRect();
      before.erase(it);
    }
  }
  for (const auto& [node, mark] : before) changed += mark->reach.toAlignedRect();
  return changed;
}

void CanvasView::redrawInPart(QImage& picture, const QRect& area, const QRegion& changed, const ColumnLayout& column,
                              const DrawContext& ctx, QPainter::RenderHints hints) const {
  // Drawn on a piece the size of the changed area, so the phone's large fills cost only that much, then copied in.
  const QRect bounds = changed.boundingRect();
  const double dpr = picture.devicePixelRatio();
  QImage piece(bounds.size() * static_cast<int>(dpr), QImage::Format_ARGB32_Premultiplied);
  piece.setDevicePixelRatio(dpr);
  piece.fill(Qt::transparent);
  {
    QPainter p(&piece);
    p.setRenderHints(hints);
    p.translate(-bounds.topLeft());
    if (changed.rectCount() > 1) p.setClipRegion(changed);
    redrawnArea_ = changed;
    drawColumn(p, column, ctx, false);
    redrawnArea_.reset();
  }
  QPainter p(&picture);
  p.translate(-area.topLeft());
  p.setClipRegion(changed);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(bounds.topLeft(), piece);
}

void CanvasView::drawColumnCached(QPainter& painter, const ColumnLayout& column, const DrawContext& ctx) const {
  markLiveNodes(column);
  const double dpr = paintPixelRatio(painter);
  const double s = layout_.scale;
  // The phone's shadow (28 × scale, 22 × scale down) and the overfull ring reach past the column.
  const QRect area = column.phone.adjusted(-30 * s - 8, -30 * s - 8, 30 * s + 8, 52 * s + 8).toAlignedRect();
  std::vector<NodeMark> marks;
  if (const auto it = columnNodes_.find(column.spreadIndex); it != columnNodes_.end()) {
    marks.reserve(it->second.size());
    for (const TileNode* node : it->second)
      if (!node->live)
        marks.push_back(NodeMark{node, node->revision, node->x.value(), node->y.value(), node->ring.value(),
                                 node->scale.value(), node->target.value(), nodeReach(*node)});
  }
  const std::optional<int> folder = folderPage();
  const bool dock = dockHighlighted();
  ColumnImage& entry = columnImages_[column.spreadIndex];
  const QSize pixels(static_cast<int>(std::ceil(area.width() * dpr)), static_cast<int>(std::ceil(area.height() * dpr)));
  const bool sameGround = entry.generation == contentGeneration_ && entry.area == area &&
                          entry.image.size() == pixels && entry.image.devicePixelRatio() == dpr && entry.ctx == ctx &&
                          entry.folderPage == folder;
  if (!sameGround || !(entry.column == column) || entry.dockHighlighted != dock || entry.nodes != marks) {
    // When only tiles came or went, or a marker or the dock's ring changed, just the area they cover is drawn again,
    // on whole device pixels (whole points at a whole pixel ratio). A page blurred under an open folder mixes its
    // tiles' pixels: with a folder open the picture is remade.
    std::optional<QRegion> changed;
    if (sameGround && !folder && dpr == std::round(dpr)) changed = columnChange(entry.column, column);
    if (changed) {
      if (entry.dockHighlighted != dock) *changed += column.dock.box.adjusted(-2, -2, 2, 2).toAlignedRect();
      *changed += changedReach(entry.nodes, marks);
      *changed &= QRegion(area);
    }
    const QRect bounds = changed ? changed->boundingRect() : QRect();
    if (changed && 2.0 * bounds.width() * bounds.height() < 1.0 * area.width() * area.height()) {
      ++stillCounts_.redrawnInPart;
      if (!changed->isEmpty()) redrawInPart(entry.image, area, *changed, column, ctx, painter.renderHints());
    } else {
      ++stillCounts_.remade;
      if (entry.image.size() != pixels || entry.image.devicePixelRatio() != dpr) {
        entry.image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        entry.image.setDevicePixelRatio(dpr);
      }
      entry.image.fill(Qt::transparent);
      QPainter p(&entry.image);
      p.setRenderHints(painter.renderHints());
      p.translate(-area.topLeft());
      drawColumn(p, column, ctx, false);
    }
    entry.area = area;
    entry.generation = contentGeneration_;
    entry.ctx = ctx;
    entry.column = column;
    entry.folderPage = folder;
    entry.dockHighlighted = dock;
    entry.nodes = std::move(marks);
  }
  entry.lastUse = paintSerial_;
  // Blitted on whole device pixels: a scroll spring in flight moves it by less than half a pixel.
  const QPointF device = (painter.worldTransform() * QTransform::fromScale(dpr, dpr)).map(QPointF(area.topLeft()));
  painter.save();
  painter.setWorldTransform(QTransform());
  // One to one onto device pixels: smooth resampling would cost about ten times the plain blit.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(QPointF(std::round(device.x()) / dpr, std::round(device.y()) / dpr), entry.image);
  painter.restore();
}

void CanvasView::drawColumn(QPainter& painter, const ColumnLayout& column, const DrawContext& ctx, bool allNodes) const {
  const PhoneGeometry& g = geometry_;
  const double s = layout_.scale;
  // Kept with the drawings: the shadow cache is small and a drag's tilted icon can empty it at every frame.
  const double reach = 28 * s * 1.5 + 4;
  const QRectF shadowBounds = column.phone.adjusted(-reach, -reach, reach, reach + 22 * s);
  QByteArray shadowKey("canvas-phone-shadow|");
  appendKey(shadowKey, column.phone.width());
  appendKey(shadowKey, column.phone.height());
  appendKey(shadowKey, s);
  shadowKey += QByteArray::number(static_cast<int>(g.form));
  // Under the body's opaque middle (clear of its rounded corners) the shadow never shows: a picture drawn again only
  // there skips blitting the whole phone's shadow.
  const double corner = 1.6 * phoneBodyRadius(g) * s + 1;
  const QRectF body = column.phone.adjusted(1, 1, -1, -1);
  const QRegion opaque =
      QRegion(body.adjusted(corner, 0, -corner, 0).toRect()) + QRegion(body.adjusted(0, corner, 0, -corner).toRect());
  if (!redrawnArea_ || !(*redrawnArea_ - opaque).isEmpty()) {
    drawCached(painter, shadowBounds, shadowKey, [&](QPainter& p) {
      drawShadow(p, continuousRoundedRect(column.phone, phoneBodyRadius(g) * s),
                 ShadowSpec{blackAt(0.28), 28 * s, QPointF(0, 22 * s)});
    });
  }
  PhoneContent content;
  if (g.form != PhoneGeometry::Form::phone) content.spread = PhoneSpread{column.spreadIndex, column.spreadCount};
  if (const Layout* shown = model_.displayedLayoutRef()) content.dockItems = static_cast<int>(shown->dock.size());
  content.screen = [&](QPainter& p, const DrawContext& inner) { drawScreen(p, column, inner, allNodes); };
  content.dock = [&](QPainter& p, const QSizeF&, const DrawContext& inner) { drawDock(p, column, inner, allNodes); };
  painter.save();
  painter.translate(column.phone.topLeft());
  drawPhone(painter, g, s, ctx, content);
  painter.restore();
  if (column.overfull)
    strokeInside(painter, RoundedShape{column.overfullRing, column.overfullRadius}, 2, systemRed(ctx.scheme));
}

void CanvasView::drawScreen(QPainter& painter, const ColumnLayout& column, const DrawContext& ctx, bool allNodes) const {
  const PhoneGeometry& g = geometry_;
  const double s = layout_.scale;
  const QPointF origin = column.screen.topLeft();
  if (model_.heatOverlay() && g.form == PhoneGeometry::Form::phone) drawReachZones(painter, g.screen, s);
  if (column.widgetColumn) {
    const QRectF rect = column.widgetColumn->translated(-origin);
    const double side = rect.width();
    for (int i = 0; i < 2; ++i) {
      const QRectF square(rect.left(), rect.top() + i * (side + 14 * s), side, side);
      if (model_.isSample()) {
        const HomeItem item{ItemID(i == 0 ? "widget.weather" : "widget.calendar"), kind::Widget{WidgetSize::small}, {}, {}};
        drawItemArtwork(painter, item, square, icons_, ctx);
      } else {
        drawLiquidGlass(painter, RoundedShape{square, 22 * side / 158}, LiquidGlass{s, 0.12, Qt::white, false, false},
                        ctx);
      }
    }
  }
  const std::optional<int> folder = folderPage();
  for (const auto& page : column.pageLayouts) {
    if (folder != page.index) {
      drawPageContent(painter, column, page, ctx, allNodes);
      continue;
    }
    // An open folder blurs (24 × scale) and dims the page under it; the folder overlay draws over it.
    painter.save();
    painter.setOpacity(painter.opacity() * 0.2);
    const double radius = 24 * s;
    const QRectF area = page.area.translated(-origin).adjusted(-2 * radius, -2 * radius, 2 * radius, 2 * radius);
    if (const std::optional<PixelLayer> layer = PixelLayer::under(painter, area)) {
      const QImage sharp = layer->paint([&](QPainter& p) {
        p.setRenderHints(painter.renderHints());
        drawPageContent(p, column, page, ctx, allNodes);
      });
      layer->blit(painter, blurredImage(sharp, radius * layer->unit()));
    } else {
      drawPageContent(painter, column, page, ctx, allNodes);
    }
    painter.restore();
  }
}

void CanvasView::drawPageContent(QPainter& painter, const ColumnLayout& column, const PageLayout& page,
                                 const DrawContext& ctx, bool allNodes) const {
  const double s = layout_.scale;
  const QPointF origin = column.screen.topLeft();
  if (page.empty) {
    const QFont f = systemFont(13 * 1.4 * s, FontWeight::medium, painter.device());
    painter.setFont(f);
    painter.setPen(whiteAt(0.7));
    const QString hint = catalogue::text("canvas.emptyPage");
    const QRectF box(0, 0, page.hintWidth, 1000);
    const QRectF needed = painter.boundingRect(box, Qt::AlignHCenter | Qt::TextWordWrap, hint);
    const QPointF c = page.hintCentre - origin;
    painter.drawText(QRectF(c.x() - page.hintWidth / 2, c.y() - needed.height() / 2, page.hintWidth, needed.height()),
                     Qt::AlignHCenter | Qt::TextWordWrap, hint);
  }
  if (page.nextSlot) {
    const double w = std::max(1.5 * s, 1.0);
    const QRectF marker = page.nextSlot->translated(-origin);
    strokeInside(painter, RoundedShape{marker, iconCornerRatio * marker.width()}, w, whiteAt(0.75),
                 {5 * s / w, 4 * s / w});
  }
  if (const auto it = columnNodes_.find(column.spreadIndex); it != columnNodes_.end())
    for (const TileNode* node : it->second)
      if (node->layout.page == page.index && (allNodes || !node->live) && redrawn(*node))
        drawNode(painter, *node, origin, ctx);
}

void CanvasView::drawDock(QPainter& painter, const ColumnLayout& column, const DrawContext& ctx, bool allNodes) const {
  const QPointF origin = column.dock.box.topLeft();
  if (dockHighlighted()) {
    strokeInside(painter, RoundedShape{QRectF(QPointF(0, 0), column.dock.box.size()), column.dock.radius},
                 std::max(2 * layout_.scale, 1.0), whiteAt(0.9));
  }
  if (const auto it = columnNodes_.find(column.spreadIndex); it != columnNodes_.end())
    for (const TileNode* node : it->second)
      if (!node->layout.page && (allNodes || !node->live) && redrawn(*node)) drawNode(painter, *node, origin, ctx);
}

TileFrame CanvasView::tileFrame(const TileNode& node, const QPointF& delta) const {
  return animatedTileFrame(node.layout.art.translated(delta),
                           node.layout.showName ? node.layout.label.translated(delta) : QRectF(),
                           node.layout.labelSize, node.state, node.style,
                           {node.ring, node.scale, node.target, flashProgress_}, reduceMotion_, driver_.now());
}

void CanvasView::drawNode(QPainter& painter, const TileNode& node, const QPointF& origin,
                          const DrawContext& ctx) const {
  const QPointF delta = QPointF(node.x.value(), node.y.value()) - node.layout.art.topLeft() - origin;
  drawTile(painter, node.layout.item, node.style, tileFrame(node, delta), icons_, ctx);
}

void CanvasView::drawLiveNode(QPainter& painter, const TileNode& node, const DrawContext& ctx) const {
  painter.save();
  if (node.layout.page && folderPage() == node.layout.page) painter.setOpacity(painter.opacity() * 0.2);
  // A tile that only slides is its finished picture moved by whole device pixels; one that turns, scales or changes
  // its ring is drawn afresh.
  const bool slides = !node.ring.isAnimating() && !node.scale.isAnimating() && !node.target.isAnimating() &&
                      !node.style.jiggles && !(node.state.flashing && flashProgress_.isAnimating());
  const double unit = paintPixelRatio(painter);  // device pixels per point: the transform only moves
  if (!slides || painter.worldTransform().type() > QTransform::TxTranslate) {
    drawNode(painter, node, QPointF(), ctx);
    painter.restore();
    return;
  }
  QPointF delta = QPointF(node.x.value(), node.y.value()) - node.layout.art.topLeft();
  delta = QPointF(std::round(delta.x() * unit) / unit, std::round(delta.y() * unit) / unit);
  const double m = reachMargin(node.style);
  const QRectF area = node.layout.bounds().adjusted(-m, -m, m, m).translated(delta);
  const QPointF corner = (painter.worldTransform() * QTransform::fromScale(unit, unit)).map(area.topLeft());
  // On whole pixels, like its slide: the picture is then the same wherever the tile goes, and so are the places of
  // its icon within it, which the icon drawings' cache keeps one picture for.
  const QPoint whole(static_cast<int>(std::lround(corner.x())), static_cast<int>(std::lround(corner.y())));
  const QPointF fraction;
  TileNode::Sprite& sprite = node.sprite;
  if (sprite.image.isNull() || sprite.revision != node.revision || sprite.ring != node.ring.value() ||
      sprite.fraction != fraction || sprite.unit != unit || sprite.generation != contentGeneration_ ||
      !(sprite.ctx == ctx)) {
    const TileFrame frame = tileFrame(node, delta);
    QImage image(QSize(static_cast<int>(std::ceil(area.width() * unit + fraction.x())) + 1,
                       static_cast<int>(std::ceil(area.height() * unit + fraction.y())) + 1),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(unit);
    image.fill(Qt::transparent);
    {
      QPainter p(&image);
      p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
      p.translate(fraction / unit - area.topLeft());
      drawTile(p, node.layout.item, node.style, frame, icons_, ctx);
    }
    // Kept is only what the tile painted: its reach allows for rings, shadows and badges most tiles do not have, and
    // every pixel kept is blended at every frame.
    const QRect used = paintedBounds(image);
    sprite.image = image.copy(used);
    sprite.offset = used.topLeft();
    sprite.revision = node.revision;
    sprite.ring = node.ring.value();
    sprite.fraction = fraction;
    sprite.unit = unit;
    sprite.generation = contentGeneration_;
    sprite.ctx = ctx;
  }
  if (!sprite.image.isNull()) {
    painter.setWorldTransform(QTransform());
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QPointF(whole + sprite.offset) / unit, sprite.image);
  }
  painter.restore();
}

void CanvasView::drawFocusChrome(QPainter& painter, const DrawContext& ctx, const QRegion& region) const {
  const auto shows = [&](const QRectF& r) { return region.intersects(r.adjusted(-8, -8, 8, 8).toAlignedRect()); };
  for (const auto* button : {&layout_.previous, &layout_.next}) {
    if (!*button || !shows((*button)->rect)) continue;
    const StepButtonLayout& b = **button;
    drawGlassSurface(painter, RoundedShape::capsule(b.rect), GlassSurface{std::nullopt, true, 0.8}, ctx);
    const std::string_view symbol = button == &layout_.previous ? "chevron.left" : "chevron.right";
    const QSizeF size = symbolSize(symbol, 14);
    const QColor color = (b.enabled ? Theme::ink : Theme::inkTertiary).resolve(ctx.scheme);
    drawSymbol(painter, symbol, QRectF(b.rect.center() - QPointF(size.width() / 2, size.height() / 2), size), color,
               FontWeight::semibold);
  }
  if (!shows(layout_.filmstrip)) return;
  drawGlassSurface(painter, RoundedShape{layout_.filmstrip, StageMetrics::filmRadius},
                   GlassSurface{std::nullopt, false, 0.6}, ctx);
  for (const auto& thumb : layout_.thumbnails)
    if (shows(thumb.rect)) drawThumbnail(painter, thumb, ctx);
}

// The spread's mini phone, faded unless current, with the accent ring around the current one.
void CanvasView::drawThumbnail(QPainter& painter, const ThumbnailLayout& thumb, const DrawContext& ctx) const {
  const Layout* shown = model_.displayedLayoutRef();
  if (!shown) return;
  painter.save();
  painter.setOpacity(painter.opacity() * (thumb.current ? 1 : 0.75));
  painter.translate(thumb.rect.topLeft());
  drawMiniPhone(painter, *shown, thumb.pages, model_.deviceProfile(), layout_.thumbnailScale, icons_, ctx);
  painter.restore();
  if (thumb.current)
    strokeInside(painter, RoundedShape{thumb.rect.adjusted(-4, -4, 4, 4), thumb.ringRadius}, 2.5,
                 Theme::accent.resolve(ctx.scheme));
}

}  // namespace gridloom
