#include "Gridloom/canvas/canvas_view.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QGesture>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "Gridloom/canvas/canvas_keys.h"
#include "Gridloom/canvas/heat_key.h"
#include "Gridloom/model/page_packing.h"
#include "Gridloom/model/text_catalogue.h"
#include "Gridloom/model/thumb_reach.h"
#include "Gridloom/style/continuous_corners.h"
#include "Gridloom/style/glass.h"
#include "Gridloom/style/icon_views.h"
#include "Gridloom/style/iphone_view.h"
#include "Gridloom/style/shadow.h"
#include "Gridloom/style/symbol_registry.h"

namespace gridloom {

namespace {

constexpr double kDragStart = 3;  // points a press moves before it becomes a drag
constexpr std::chrono::milliseconds kSnapDelay{150};

Animation glide(bool reduceMotion) { return Theme::stateChange(reduceMotion); }
Animation snap(bool reduceMotion) { return Theme::press(reduceMotion); }

QColor systemRed(ColorScheme scheme) { return scheme == ColorScheme::dark ? QColor(255, 69, 58) : QColor(255, 59, 48); }

// The flash pulse: three eased swings 0 → 1 → 0 → 1 over progress 0…3.
double flashPulse(double progress) {
  if (progress >= 3) return 1;
  const double segment = std::floor(progress);
  const double f = progress - segment;
  const double eased = f * f * (3 - 2 * f);
  return static_cast<int>(segment) % 2 == 0 ? eased : 1 - eased;
}

}  // namespace

struct CanvasView::TileNode {
  explicit TileNode(AnimationDriver& d) : x(d), y(d), ring(d), scale(d, 1), target(d, 1) {}
  TileLayout layout;
  AnimatedValue x, y;  // the artwork's top-left corner, stage space
  AnimatedValue ring;  // selection ring width
  AnimatedValue scale;
  AnimatedValue target;
  TileState state;
  TileStyle style;
};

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
      reduceMotion_(reduceMotionEnabled()) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  setMouseTracking(false);
  grabGesture(Qt::PinchGesture);
  for (AnimatedValue* v : {&scrollX_, &scrollY_}) v->setOnChange([this] { markFramesDirty(); });
  for (AnimatedValue* v : {&stageOpacity_, &columnEnter_, &flashProgress_}) v->setOnChange([this] { update(); });
  scrollX_.setPrecision(0.25);
  scrollY_.setPrecision(0.25);
  connect(&driver_, &AnimationDriver::ticked, this, [this] {
    if (framesDirty_) syncRegistry();
  });
  jiggleTimer_.setInterval(16);
  connect(&jiggleTimer_, &QTimer::timeout, this, [this] { update(); });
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
  const auto relayoutNow = [this] {
    relayout();
    update();
  };
  for (auto signal : {&AppModel::derivedChanged, &AppModel::zoomChanged, &AppModel::focusedPageChanged,
                      &AppModel::hoverTargetChanged, &AppModel::dragPreviewChanged, &AppModel::dragPageChanged,
                      &AppModel::dragIDsChanged, &AppModel::dragLibraryChanged, &AppModel::sampleDeviceChanged})
    connect(m, signal, this, relayoutNow);
  connect(m, &AppModel::stageModeChanged, this, [this] { onStageMode(); });
  const auto restyle = [this] {
    refreshStates();
    update();
  };
  for (auto signal : {&AppModel::selectionChanged, &AppModel::armedFolderTargetChanged,
                      &AppModel::landingIDsChanged, &AppModel::openFolderChanged, &AppModel::iconsChanged,
                      &AppModel::iconAppearanceChanged, &AppModel::sampleColorsChanged})
    connect(m, signal, this, restyle);
  connect(m, &AppModel::flashChanged, this, [this] {
    if (model_.flash() && !reduceMotion_) {
      flashProgress_.jumpTo(0);
      flashProgress_.animateTo(3, EaseCurve{EaseCurve::Kind::easeInOut, 0.66});
    }
    refreshStates();
    update();
  });
  connect(m, &AppModel::heatOverlayChanged, this, [this] {
    if (model_.heatOverlay()) model_.setInspectorTab(InspectorTab::swipes);
    refreshHeat();
    refreshStates();
    update();
  });
  connect(m, &AppModel::usageChanged, this, [this] {
    refreshHeat();
    refreshStates();
    update();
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

QRectF CanvasView::currentArt(const TileNode& node) const {
  return QRectF(node.x.value(), node.y.value(), node.layout.art.width(), node.layout.art.height());
}

QRectF CanvasView::currentBounds(const TileNode& node) const {
  const QPointF delta = QPointF(node.x.value(), node.y.value()) - node.layout.art.topLeft();
  return node.layout.bounds().translated(delta);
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

void CanvasView::relayout() {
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
  const auto& hover = model_.hoverTarget();
  if (hover && model_.isDragging() && !model_.dragPage() && !model_.dragPreview()) {
    if (const auto* in_ = std::get_if<drop_target::InContainer>(&*hover))
      if (const auto* page = std::get_if<container::PageAt>(&in_->container)) in.markerPage = page->index;
  }

  invalidateColumns();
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
  order_.clear();
  for (const TileLayout& tile : layout_.tiles) {
    const std::string key = tile.key();
    auto it = nodes_.find(key);
    std::unique_ptr<TileNode> node;
    if (it != nodes_.end()) {
      node = std::move(it->second);
      nodes_.erase(it);
      const bool landing = model_.landingIDs().contains(tile.id);
      const auto animation = landing ? std::nullopt : moveAnimation;
      node->x.animateTo(tile.art.x(), animation);
      node->y.animateTo(tile.art.y(), animation);
    } else {
      node = std::make_unique<TileNode>(driver_);
      node->x.jumpTo(tile.art.x());
      node->y.jumpTo(tile.art.y());
      node->x.setOnChange([this] { markFramesDirty(); });
      node->y.setOnChange([this] { markFramesDirty(); });
      node->ring.setOnChange([this] { update(); });
      node->scale.setOnChange([this] { update(); });
      node->target.setOnChange([this] { update(); });
    }
    node->layout = tile;
    order_.push_back(node.get());
    next.emplace(key, std::move(node));
  }
  nodes_ = std::move(next);  // nodes that left are dropped here, with their springs
  refreshHeat();
  refreshStates();
  const QPointF max = maxScroll(layout_);
  if (scrollX_.target() > max.x() || scrollY_.target() > max.y()) {
    scrollX_.jumpTo(std::min(scrollX_.target(), max.x()));
    scrollY_.jumpTo(std::min(scrollY_.target(), max.y()));
  }
  syncRegistry();
}

void CanvasView::refreshHeat() {
  invalidateColumns();
  std::optional<HeatContext> heat;
  const Layout* shown = model_.displayedLayoutRef();
  if (model_.heatOverlay() && shown) heat = HeatContext::of(itemUsageShares(shown->dock, shown->pages, model_.usage()));
  heat_ = std::move(heat);
}

void CanvasView::refreshStates() {
  invalidateColumns();
  const auto animation = motion(snap(reduceMotion_), reduceMotion_);
  for (TileNode* node : order_) {
    const TileState state = tileState(model_, node->layout.item, carried_, dragShown_);
    const TileStyle style = tileStyle(node->layout.item, node->layout.art.size(), state, heat_, reduceMotion_);
    const bool first = node->style == TileStyle{} && node->state == TileState{};
    const bool landing = state.landing;
    const auto a = first || landing ? std::nullopt : animation;
    if (node->ring.target() != style.selectionRingWidth) node->ring.animateTo(style.selectionRingWidth, a);
    if (node->scale.target() != style.stateScale) node->scale.animateTo(style.stateScale, a);
    if (node->target.target() != style.targetScale) node->target.animateTo(style.targetScale, a);
    node->state = state;
    node->style = style;
  }
  updateJiggle();
}

void CanvasView::updateJiggle() {
  const bool any = std::any_of(order_.begin(), order_.end(), [](const TileNode* n) { return n->style.jiggles; });
  if (any && !jiggleTimer_.isActive()) jiggleTimer_.start();
  if (!any) jiggleTimer_.stop();
}

void CanvasView::syncRegistry() {
  framesDirty_ = false;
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
    zone("dock/" + std::to_string(column.spreadIndex), drop_target::InContainer{container::Dock{}}, column.dock.box);
  }
  if (layout_.addPageCard && model_.displayedLayoutRef()) {
    const int n = static_cast<int>(model_.displayedLayoutRef()->pages.size());
    zone("add-page", drop_target::InContainer{container::PageAt{n}}, *layout_.addPageCard);
  }
  std::vector<std::pair<ItemID, FrameKey>> frames;
  std::map<ItemID, QRectF> tileFrames;
  for (const TileNode* node : order_) {
    const std::string key = node->layout.key();
    const QRectF bounds = currentBounds(*node);
    zone("zone/" + key, drop_target::Item{node->layout.id}, bounds);
    registry_.setItemFrame(node->layout.id, key, stageToWindow(currentArt(*node)));
    frames.emplace_back(node->layout.id, key);
    if (node->layout.registersStageFrame) tileFrames[node->layout.id] = bounds;
  }
  for (const auto& key : zoneKeys_)
    if (!zones.contains(key)) registry_.removeZone(key);
  std::unordered_set<FrameKey> live;
  for (const auto& [id, key] : frames) live.insert(key);
  for (const auto& [id, key] : frameKeys_)
    if (!live.contains(key)) registry_.removeItemFrame(id, key);
  zoneKeys_ = std::move(zones);
  frameKeys_ = std::move(frames);
  model_.setTileFrames(std::move(tileFrames));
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
  update();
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
  invalidateColumns();
  refreshStates();
  update();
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
  // Keep the pictures of what was painted lately; a long row does not hold every phone.
  if (columnImages_.size() > 10)
    std::erase_if(columnImages_, [this](const auto& e) { return e.second.lastUse + 2 < paintSerial_; });
  QPainter painter(this);
  painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
  painter.setOpacity(stageOpacity_.value());
  const QRectF dirty = event->rect();
  const QPointF scroll = scrollOffset();
  if (layout_.mode == StageMode::row) {
    const double fade = StageMetrics::fadeWidth;
    const QRectF middle = QRectF(rect()).adjusted(fade, 0, -fade, 0).intersected(dirty);
    if (!middle.isEmpty()) {
      painter.save();
      painter.setClipRect(middle);
      painter.translate(-scroll);
      drawStage(painter, middle.translated(scroll));
      painter.restore();
    }
    const QRectF leading(0, 0, fade, height());
    const QRectF trailing(width() - fade, 0, fade, height());
    if (leading.intersects(dirty)) drawFadedStrip(painter, leading, true);
    if (trailing.intersects(dirty)) drawFadedStrip(painter, trailing, false);
  } else {
    painter.save();
    painter.setClipRect(dirty);
    drawStage(painter, dirty);
    painter.restore();
  }
  painter.setOpacity(1);
  if (drawsHeatKey_ && model_.heatOverlay() && model_.displayedLayoutRef()) {
    const QSizeF size = heatKeySize(geometry_.form, this);
    const QRectF key(QPointF((width() - size.width()) / 2, height() - 12 - size.height()), size);
    drawHeatKey(painter, key, geometry_.form, systemColorScheme());
  }
  for (CanvasLayer* layer : layers_) layer->paint(painter, *this);
}

// The row's edges: the content drawn into a small layer and faded out towards the widget's edge.
void CanvasView::drawFadedStrip(QPainter& painter, const QRectF& strip, bool leading) const {
  const double dpr = painter.device()->devicePixelRatioF();
  QImage layer(QSize(static_cast<int>(std::ceil(strip.width() * dpr)), static_cast<int>(std::ceil(strip.height() * dpr))),
               QImage::Format_ARGB32_Premultiplied);
  layer.setDevicePixelRatio(dpr);
  layer.fill(Qt::transparent);
  {
    QPainter p(&layer);
    p.setRenderHints(painter.renderHints());
    const QPointF scroll = scrollOffset();
    p.translate(-strip.topLeft() - scroll);
    drawStage(p, strip.translated(scroll));
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.resetTransform();
    QLinearGradient mask(QPointF(0, 0), QPointF(strip.width(), 0));
    mask.setColorAt(leading ? 0 : 1, Qt::transparent);
    mask.setColorAt(leading ? 1 : 0, Qt::black);
    p.fillRect(QRectF(QPointF(0, 0), strip.size()), mask);
  }
  painter.drawImage(strip.topLeft(), layer);
}

void CanvasView::drawStage(QPainter& painter, const QRectF& stageRect) const {
  const DrawContext ctx = drawContext();
  for (const auto& column : layout_.columns) {
    const QRectF reach = column.bounds().adjusted(-60, -40, 60, 60);  // the phone's shadow and ring
    if (!reach.intersects(stageRect)) continue;
    if (layout_.mode == StageMode::focus && columnEnter_.value() < 1) {
      painter.save();
      const double v = columnEnter_.value();
      const QPointF c = column.phone.center();
      painter.translate(c);
      painter.scale(0.98 + 0.02 * v, 0.98 + 0.02 * v);
      painter.translate(-c);
      painter.setOpacity(painter.opacity() * v);
      drawColumn(painter, column, ctx);
      painter.restore();
    } else if (columnAtRest(column)) {
      drawColumnCached(painter, column, ctx);
    } else {
      drawColumn(painter, column, ctx);
    }
  }
  if (drawsAddPageCard_ && layout_.addPageCard && layout_.addPageCard->intersects(stageRect)) {
    strokeInside(painter, RoundedShape{*layout_.addPageCard, layout_.addPageRadius}, 1,
                 withAlpha(Theme::inkSecondary.resolve(ctx.scheme), 0.5), {6, 5});
  }
  for (CanvasLayer* layer : layers_) layer->paintStage(painter, *this, stageRect);
  if (layout_.mode == StageMode::focus) drawFocusChrome(painter, ctx);
}

bool CanvasView::columnAtRest(const ColumnLayout& column) const {
  if (flashProgress_.isAnimating() && model_.flash()) return false;
  for (const TileNode* node : order_) {
    if (node->layout.column != column.spreadIndex) continue;
    if (node->x.isAnimating() || node->y.isAnimating() || node->ring.isAnimating() || node->scale.isAnimating() ||
        node->target.isAnimating() || node->style.jiggles)
      return false;
  }
  return true;
}

void CanvasView::drawColumnCached(QPainter& painter, const ColumnLayout& column, const DrawContext& ctx) const {
  const double dpr = painter.device()->devicePixelRatioF();
  const double s = layout_.scale;
  // The phone's shadow (28 × scale, 22 × scale down) and the overfull ring reach past the column.
  const QRect area = column.phone.adjusted(-30 * s - 8, -30 * s - 8, 30 * s + 8, 52 * s + 8).toAlignedRect();
  ColumnImage& entry = columnImages_[column.spreadIndex];
  const QSize pixels(static_cast<int>(std::ceil(area.width() * dpr)), static_cast<int>(std::ceil(area.height() * dpr)));
  if (entry.generation != contentGeneration_ || entry.area != area || entry.image.size() != pixels ||
      entry.image.devicePixelRatio() != dpr || !(entry.ctx == ctx)) {
    entry.image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    entry.image.setDevicePixelRatio(dpr);
    entry.image.fill(Qt::transparent);
    QPainter p(&entry.image);
    p.setRenderHints(painter.renderHints());
    p.translate(-area.topLeft());
    drawColumn(p, column, ctx);
    p.end();
    entry.area = area;
    entry.generation = contentGeneration_;
    entry.ctx = ctx;
  }
  entry.lastUse = paintSerial_;
  // Blitted on whole device pixels: a scroll spring in flight moves it by less than half a pixel.
  const QPointF device = (painter.worldTransform() * QTransform::fromScale(dpr, dpr)).map(QPointF(area.topLeft()));
  painter.save();
  painter.setWorldTransform(QTransform());
  painter.drawImage(QPointF(std::round(device.x()) / dpr, std::round(device.y()) / dpr), entry.image);
  painter.restore();
}

void CanvasView::drawColumn(QPainter& painter, const ColumnLayout& column, const DrawContext& ctx) const {
  const PhoneGeometry& g = geometry_;
  const double s = layout_.scale;
  drawShadow(painter, continuousRoundedRect(column.phone, phoneBodyRadius(g) * s),
             ShadowSpec{blackAt(0.28), 28 * s, QPointF(0, 22 * s)});
  PhoneContent content;
  if (g.form != PhoneGeometry::Form::phone) content.spread = PhoneSpread{column.spreadIndex, column.spreadCount};
  if (const Layout* shown = model_.displayedLayoutRef()) content.dockItems = static_cast<int>(shown->dock.size());
  content.screen = [&](QPainter& p, const DrawContext& inner) { drawScreen(p, column, inner); };
  content.dock = [&](QPainter& p, const QSizeF&, const DrawContext& inner) { drawDock(p, column, inner); };
  painter.save();
  painter.translate(column.phone.topLeft());
  drawPhone(painter, g, s, ctx, content);
  painter.restore();
  if (column.overfull)
    strokeInside(painter, RoundedShape{column.overfullRing, column.overfullRadius}, 2, systemRed(ctx.scheme));
}

void CanvasView::drawScreen(QPainter& painter, const ColumnLayout& column, const DrawContext& ctx) const {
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
  const std::optional<ItemID>& openFolder = model_.openFolder();
  std::optional<int> folderPage;
  if (openFolder && model_.draft())
    if (const auto slot = model_.draft()->slot(*openFolder))
      if (const auto* page = std::get_if<container::PageAt>(&slot->container)) folderPage = page->index;

  for (const auto& page : column.pageLayouts) {
    painter.save();
    // An open folder dims the page under it (the folder overlay draws over it).
    if (folderPage == page.index) painter.setOpacity(painter.opacity() * 0.2);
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
    for (const TileNode* node : order_)
      if (node->layout.page == page.index && node->layout.column == column.spreadIndex)
        drawNode(painter, *node, origin, ctx);
    painter.restore();
  }
}

void CanvasView::drawDock(QPainter& painter, const ColumnLayout& column, const DrawContext& ctx) const {
  const QPointF origin = column.dock.box.topLeft();
  const auto& hover = model_.hoverTarget();
  bool highlighted = false;
  if (hover && model_.isDragging())
    if (const auto* in = std::get_if<drop_target::InContainer>(&*hover))
      highlighted = std::holds_alternative<container::Dock>(in->container);
  if (highlighted) {
    strokeInside(painter, RoundedShape{QRectF(QPointF(0, 0), column.dock.box.size()), column.dock.radius},
                 std::max(2 * layout_.scale, 1.0), whiteAt(0.9));
  }
  for (const TileNode* node : order_)
    if (!node->layout.page && node->layout.column == column.spreadIndex) drawNode(painter, *node, origin, ctx);
}

void CanvasView::drawNode(QPainter& painter, const TileNode& node, const QPointF& origin,
                          const DrawContext& ctx) const {
  TileFrame frame;
  const QPointF delta = QPointF(node.x.value(), node.y.value()) - node.layout.art.topLeft() - origin;
  frame.art = node.layout.art.translated(delta);
  if (node.layout.showName) frame.label = node.layout.label.translated(delta);
  frame.labelSize = node.layout.labelSize;
  frame.ringWidth = node.ring.value();
  double stateScale = node.scale.value();
  if (node.state.flashing && !node.state.selected && !node.state.armed && !reduceMotion_)
    stateScale = 1 + 0.12 * flashPulse(flashProgress_.value());
  frame.scale = stateScale * node.target.value();
  frame.angle = node.style.jiggles ? jiggleAngle(driver_.now()) : 0;
  frame.opacity = node.style.tileOpacity;
  frame.glow = node.style.flashGlow ? 1 : 0;
  drawTile(painter, node.layout.item, node.style, frame, icons_, ctx);
}

void CanvasView::drawFocusChrome(QPainter& painter, const DrawContext& ctx) const {
  for (const auto* button : {&layout_.previous, &layout_.next}) {
    if (!*button) continue;
    const StepButtonLayout& b = **button;
    drawGlassSurface(painter, RoundedShape::capsule(b.rect), GlassSurface{std::nullopt, true, 0.8}, ctx);
    const std::string_view symbol = button == &layout_.previous ? "chevron.left" : "chevron.right";
    const QSizeF size = symbolSize(symbol, 14);
    const QColor color = (b.enabled ? Theme::ink : Theme::inkTertiary).resolve(ctx.scheme);
    drawSymbol(painter, symbol, QRectF(b.rect.center() - QPointF(size.width() / 2, size.height() / 2), size), color,
               FontWeight::semibold);
  }
  drawGlassSurface(painter, RoundedShape{layout_.filmstrip, StageMetrics::filmRadius},
                   GlassSurface{std::nullopt, false, 0.6}, ctx);
  for (const auto& thumb : layout_.thumbnails) drawThumbnail(painter, thumb, ctx);
}

// A schematic phone: the body and wallpaper with each item as a block of its colour.
void CanvasView::drawThumbnail(QPainter& painter, const ThumbnailLayout& thumb, const DrawContext& ctx) const {
  const Layout* shown = model_.displayedLayoutRef();
  if (!shown) return;
  const PhoneGeometry& g = geometry_;
  const double s = layout_.thumbnailScale;
  painter.save();
  painter.setOpacity(painter.opacity() * (thumb.current ? 1 : 0.75));
  PhoneContent content;
  content.timeText.clear();
  content.searchText.clear();
  content.screen = [&](QPainter& p, const DrawContext&) {
    for (std::size_t panel = 0; panel < thumb.pages.size(); ++panel) {
      const int index = thumb.pages[panel];
      if (index < 0 || index >= static_cast<int>(shown->pages.size())) continue;
      const QRectF page = g.pageRects.empty() ? QRectF(QPointF(), g.screen)
                                              : g.pageRects[std::min(panel, g.pageRects.size() - 1)];
      const PackedPage packed = packPage(shown->pages[static_cast<std::size_t>(index)], g.columns);
      const double fit = packed.rows > g.rows ? static_cast<double>(g.rows) / packed.rows : 1.0;
      for (const PackedItem& placed : packed.items) {
        const QSizeF size = g.itemSize(placed.w, placed.h) * s;
        const QRectF r(s * (page.left() + g.colPitch * placed.col) + (s * g.colPitch * placed.w - size.width()) / 2,
                       s * (page.top() + fit * g.rowPitch * placed.row), size.width(), size.height());
        QColor color = whiteAt(0.3);
        if (placed.item.isApp() || placed.item.isWebApp() || placed.item.isWebClip()) {
          const std::string* hex = icons_.sampleColor(placed.item.bundleID().value_or(placed.item.id.raw()));
          color = hex ? colorFromHex(QString::fromStdString(*hex)) : placeholderColor(placed.item.id.raw());
        }
        p.fillPath(continuousRoundedRect(r, iconCornerRatio * std::min(r.width(), r.height())), color);
      }
    }
  };
  painter.translate(thumb.rect.topLeft());
  drawPhone(painter, g, s, ctx, content);
  painter.restore();
  if (thumb.current)
    strokeInside(painter, RoundedShape{thumb.rect.adjusted(-4, -4, 4, 4), thumb.ringRadius}, 2.5,
                 Theme::accent.resolve(ctx.scheme));
}

}  // namespace gridloom
