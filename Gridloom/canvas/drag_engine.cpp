/*
 * DragEngine runs drag and drop of home-screen items, library apps and whole pages. Each source
 * lifts its state into the model and calls beginDrag, which installs an application-wide event
 * filter. That filter feeds pointer moves into dragMoved, which updates the hover target, a
 * delayed reflow preview, folder closing and edge paging, each driven by scheduler timers. A
 * release or Escape reaches endDrag, which chooses an outcome, commits or cancels it, and
 * schedules the landing flight. A serial counter, bumped on every start and reset, lets late timer
 * callbacks see that a newer drag owns the state and stop.
 */
#include "Gridloom/canvas/drag_engine.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <set>

#include "Gridloom/canvas/canvas_view.h"
#include "Gridloom/canvas/reflow.h"

namespace gridloom {

// Fires at most once per press: false with no start point, after firing, or while the
// straight-line distance from the start is below kDragStartDistance; e.g. a move of (3, 4) is a
// distance of 5.
bool DragStartTracker::move(const QPointF& point) {
  if (!start_ || fired_) return false;
  const QPointF d = point - *start_;
  if (std::hypot(d.x(), d.y()) < kDragStartDistance) return false;
  fired_ = true;
  return true;
}

DragEngine::DragEngine(AppModel& model, DropRegistry& registry, QObject* parent)
    : QObject(parent), model_(model), registry_(registry) {
  // Modifiers are read through this function when a drop commits, where Alt changes what the drop
  // does.
  modifiers_ = [] { return QGuiApplication::queryKeyboardModifiers(); };
}

// Removes the event filter and restores the cursor if a drag is still tracking.
DragEngine::~DragEngine() { stopDragTracking(); }

void DragEngine::setWindow(QWidget* window) { window_ = window; }

void DragEngine::attach(CanvasView& canvas) {
  canvas_ = &canvas;
  // The canvas's window is used only when setWindow has not already chosen one.
  if (!window_) window_ = canvas.window();
  connect(&canvas, &CanvasView::tileDragThresholdCrossed, this,
          [this](const TileLayout& tile, const QRectF& art, const QPointF& press, const QPointF& point) {
            beginItemDrag(tile.id, art, press, point);
          });
}

TimerHandle DragEngine::after(Scheduler::Duration delay, std::function<void()> callback) {
  return model_.scheduler().schedule(delay, this, std::move(callback));
}

void DragEngine::changed() {
  if (canvas_) {
    // Only a change of what is carried touches the canvas: a pointer move must not invalidate its cached phones.
    auto carried = std::make_pair(visual_ && !flight_ ? carriedIDs() : std::vector<ItemID>{}, visual_.has_value());
    if (carried != canvasCarried_) {
      canvasCarried_ = carried;
      canvas_->setCarried(std::move(carried.first), carried.second);
    }
  }
  if (onChange_) onChange_();
}

void DragEngine::setFlight(std::optional<DragFlight> flight) {
  // An equal value returns early, so observers are not notified of a no-op.
  if (flight_ == flight) return;
  flight_ = std::move(flight);
  changed();
}

void DragEngine::setVisual(std::optional<DragVisual> visual) {
  if (visual_ == visual) return;
  visual_ = std::move(visual);
  changed();
}

// ---- Sources -------------------------------------------------------------------------------------------------------

void DragEngine::beginItemDrag(const ItemID& id, const QRectF& origin, const QPointF& start, const QPointF& current) {
  if (blockedByPreview()) return;
  // The item is lifted before being looked up in the draft; with no draft or no such item, no drag
  // starts.
  model_.liftItem(id);
  const HomeItem* item = model_.draft() ? model_.draft()->item(id) : nullptr;
  if (!item) return;
  // The shown count is at least 1 even when the model reports no drag IDs.
  beginDrag(DragVisual{*item, origin.size(), static_cast<int>(std::max<std::size_t>(model_.dragIDs().size(), 1))},
            start, current, origin);
}

void DragEngine::beginLibraryDrag(const InstalledApp& app, const QRectF& origin, const QPointF& start,
                                  const QPointF& current) {
  if (blockedByPreview()) return;
  model_.liftLibraryApp(app.bundleID);
  beginDrag(DragVisual{app, origin.size(), 1}, start, current, origin);
}

void DragEngine::beginPageDrag(int page, const QRectF& origin, const QPointF& start, const QPointF& current) {
  if (blockedByPreview()) return;
  // A page drag clears the item and library drag sets, so carriedIDs comes out empty for it.
  model_.setDragIDs({});
  model_.setDragLibrary({});
  model_.setDragPage(page);
  beginDrag(DragVisual{DragVisual::Page{page, model_.deviceProfile()}, origin.size(), 1}, start, current, origin);
}

// ---- Lifecycle -----------------------------------------------------------------------------------------------------

std::vector<ItemID> DragEngine::carriedIDs() const {
  // Drag IDs come first, then each library bundle ID not already among them, as an ItemID.
  std::vector<ItemID> out = model_.dragIDs();
  for (const auto& bundleID : model_.dragLibrary()) {
    ItemID id(bundleID);
    if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(std::move(id));
  }
  return out;
}

std::vector<InstalledApp> DragEngine::libraryApps() const {
  std::vector<InstalledApp> out;
  // Without a baseline the list is empty; bundle IDs not found among the installed apps are
  // skipped, and the dragLibrary order is kept.
  if (!model_.baseline()) return out;
  const auto& installed = model_.baseline()->installed;
  for (const auto& bundleID : model_.dragLibrary()) {
    auto it = std::find_if(installed.begin(), installed.end(),
                           [&](const InstalledApp& a) { return a.bundleID == bundleID; });
    if (it != installed.end()) out.push_back(*it);
  }
  return out;
}

std::optional<DropTarget> DragEngine::hitTest(const QPointF& point) const {
  return bestDropZone(registry_.dropZones, registry_.dropRegions, model_.openFolder().has_value(),
                      model_.dragPage().has_value(), point);
}

void DragEngine::beginDrag(const DragVisual& visual, const QPointF& start, const QPointF& current,
                           const QRectF& origin) {
  // The reset clears any earlier drag's timers and preview; the drag then starts only if the
  // model's lift left it dragging.
  resetDrag();
  if (!model_.isDragging()) return;
  ++serial_;
  origin_ = origin;
  // grab_ runs from the press point to the origin's centre, so the pointer plus grab_ is where the
  // dragged visual's centre sits.
  grab_ = origin.center() - start;
  point_ = current;
  visual_ = visual;
  // The cursor is pushed only when a GUI application exists, and cursorPushed_ keeps the later
  // restore paired with it.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    QGuiApplication::setOverrideCursor(Qt::ClosedHandCursor);
    cursorPushed_ = true;
  }
  if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
  tracking_ = true;
  // Forgetting the last move keeps the first filtered move from being dropped as a duplicate.
  lastMove_.reset();
  changed();
  // The start point is hit-tested at once, without waiting for a move.
  dragMoved(current);
}

void DragEngine::resetDrag() {
  stopDragTracking();
  // Bumping the serial makes pending landing callbacks of the previous drag return without
  // touching state.
  ++serial_;
  visual_.reset();
  flight_.reset();
  model_.setLandingIDs({});
  model_.setDragPreview(std::nullopt);
  cancelReflow();
  changed();
}

void DragEngine::stopDragTracking() {
  // The filter is removed only when this engine installed it.
  if (tracking_ && QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
  tracking_ = false;
  if (cursorPushed_) {
    QGuiApplication::restoreOverrideCursor();
    cursorPushed_ = false;
  }
  edgeTask_.cancel();
  edgeTask_ = {};
  edge_ = 0;
  folderCloseTask_.cancel();
  folderCloseTask_ = {};
}

void DragEngine::cancelReflow() {
  reflowTask_.cancel();
  reflowTask_ = {};
  reflowKey_.reset();
}

bool DragEngine::eventFilter(QObject* watched, QEvent* event) {
  // Nothing is filtered unless a drag is tracking, shown and not yet flying.
  if (!tracking_ || !visual_ || flight_) return false;
  // The release is taken from the window, which sees it first: when the widget that was pressed has gone (a shelf
  // rebuilt under the drag), the window delivers it to no widget. Ending stops the tracking, so the widget's
  // delivery of the same release is not seen. Everything else is taken from the widget's delivery.
  if (event->type() == QEvent::MouseButtonRelease) {
    if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) endDrag();
    // Releases are never consumed, so widgets still receive them.
    return false;
  }
  // Moves likewise: once the pressed widget is gone, Qt hands the moves that follow to no widget at all, and a drag
  // that read only the widgets' deliveries would stay where that widget went. The window's delivery and a widget's
  // delivery of the same move are one move.
  if (event->type() == QEvent::MouseMove) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (!(mouse->buttons() & Qt::LeftButton)) {
      // The button went up where no release reached the application (outside the window, a lost grab).
      endDrag();
      return false;
    }
    // Positions are mapped into the top-level window of window_ when set, else of the widget being
    // watched.
    QWidget* anchor = window_ ? window_.data() : qobject_cast<QWidget*>(watched);
    QWidget* window = anchor ? anchor->window() : nullptr;
    const std::pair<QPointF, quint64> move{mouse->globalPosition(), mouse->timestamp()};
    // A move with the same global position and timestamp as the last one is the same move seen
    // again, and is skipped.
    if (!window || lastMove_ == move) return false;
    lastMove_ = move;
    dragMoved(window->mapFromGlobal(move.first));
    return false;
  }
  // Key handling is limited to widget receivers; other objects pass through.
  if (!watched->isWidgetType()) return false;
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    cancelDrag();
    // Escape is consumed so no widget also acts on it.
    return true;
  }
  return false;
}

void DragEngine::dragMoved(const QPointF& point) {
  // changed() is called only when the point really moves.
  if (point_ != point) {
    point_ = point;
    changed();
  }
  const bool nearFolder = nearOpenFolder(registry_.dropZones, point);
  const auto target = hitTest(point);
  // The old target is exited before the new one is entered, and nothing happens when the target is
  // unchanged.
  if (target != model_.hoverTarget()) {
    if (const auto old = model_.hoverTarget()) model_.hoverExit(*old);
    if (target) model_.hoverEnter(*target);
  }
  updateDragPreview(target, point);
  folderCloseRule(nearFolder);
  updateEdgePaging(point);
}

// Re-hits the last point after tiles have settled; landing on one of the carried tiles disarms the
// folder target, so a dragged tile does not fold into itself.
void DragEngine::rehitDrag() {
  const auto target = hitTest(point_);
  if (target == model_.hoverTarget()) return;
  if (const auto old = model_.hoverTarget()) model_.hoverExit(*old);
  if (!target) return;
  model_.hoverEnter(*target);
  const auto carried = carriedIDs();
  if (const auto* item = std::get_if<drop_target::Item>(&*target);
      item && std::find(carried.begin(), carried.end(), item->id) != carried.end())
    model_.disarmFolderTarget();
}

void DragEngine::endDrag() {
  if (!visual_ || flight_) return;
  stopDragTracking();
  // The serial is captured before committing, so later landing steps can tell whether a newer drag
  // has started.
  const int serial = serial_;
  cancelReflow();
  const std::vector<ItemID> carried = carriedIDs();
  // Library-only drags have no drag IDs, so the carried list stands in for them.
  const std::vector<ItemID> ids = model_.dragIDs().empty() ? carried : model_.dragIDs();
  // While blockedByPreview() holds, the drop is treated as having no target.
  const std::optional<DropTarget> target = blockedByPreview() ? std::nullopt : model_.hoverTarget();
  const std::optional<Layout> before = model_.draft();
  // The drop point is where the visual's centre was at release.
  const QPointF dropPoint = point_ + grab_;
  std::optional<QRectF> landingFrame;
  // A landing frame is looked up only when the drop lands into a tile.
  if (landsIntoTile(target, ids, model_.armedFolderTarget(), model_.draft()))
    landingFrame = registry_.nearestFrame(std::get<drop_target::Item>(*target).id, dropPoint);

  const bool noOp = target && isNoOpDrop(*target, carried, model_.draft(), model_.dragPage().has_value());
  const DropOutcome outcome =
      endDragOutcome(target, model_.dragPreview().has_value(), model_.armedFolderTarget(), noOp);
  bool committed = false;
  const std::set<ItemID> carriedSet(carried.begin(), carried.end());
  switch (outcome) {
    case DropOutcome::commitPreview: {
      model_.setLandingIDs(carriedSet);
      const Layout preview = *model_.dragPreview();
      commitDragPreview(preview);
      model_.clearDragState();
      committed = true;
      break;
    }
    case DropOutcome::drop:
      model_.setLandingIDs(carriedSet);
      // Recorded frames of each carried item are emptied, so a frame found afterwards is one
      // recorded after the drop.
      for (const auto& id : carried)
        if (auto it = registry_.itemFrames.find(id); it != registry_.itemFrames.end()) it->second.clear();
      commitDrop(*target);
      break;
    case DropOutcome::cancel:
      clearDragPreview();
      model_.clearDragState();
      break;
  }
  // The draft counts as changed when it differs from before the drop or a folder draft exists.
  const bool changedDraft = model_.draft() != before || model_.folderDraft().has_value();
  Landing landing{changedDraft, ids, landingFrame, dropPoint, committed, *visual_, serial};
  changed();
  const LandingPlan plan = landingPlan(landing.changed, landing.landingFrame.has_value(), landing.ids.empty());
  switch (plan) {
    case LandingPlan::toTile:
      // A committed preview gets one look; otherwise up to seven more looks follow, each
      // landingFrameWait apart, eight in all.
      after(model_.timing().landingFrameWait, [this, landing] { landingLook(landing, landing.committed ? 0 : 7); });
      return;
    case LandingPlan::flyBack:
      // Landing IDs are set again only if no newer drag has started since the release.
      if (serial_ == serial) model_.setLandingIDs(std::set<ItemID>(ids.begin(), ids.end()));
      [[fallthrough]];
    default:
      land(landing, landingFlight(plan, landing.landingFrame, dropPoint, origin_, landing.visual.size));
  }
}

void DragEngine::landingLook(Landing landing, int looksLeft) {
  if (landing.ids.empty()) return;
  if (const auto frame = registry_.nearestFrame(landing.ids.front(), landing.dropPoint)) {
    // The first frame found is flown to at once.
    land(landing, landingFlight(LandingPlan::toTile, frame, landing.dropPoint, origin_, landing.visual.size));
    return;
  }
  if (looksLeft <= 0) {
    // Once the looks run out, the visual flies with no frame.
    land(landing, landingFlight(LandingPlan::toTile, std::nullopt, landing.dropPoint, origin_, landing.visual.size));
    return;
  }
  after(model_.timing().landingFrameWait, [this, landing, looksLeft] { landingLook(landing, looksLeft - 1); });
}

void DragEngine::land(const Landing& landing, const DragFlight& flight) {
  // Also guards callbacks scheduled by landingLook after a later drag began.
  if (serial_ != landing.serial) return;  // a newer drag owns the state
  setFlight(flight);
  // A fading flight waits landingFade, any other waits landingFly, before the visual and landing
  // IDs are cleared.
  const auto wait = flightFades(flight) ? model_.timing().landingFade : model_.timing().landingFly;
  const int serial = landing.serial;
  after(wait, [this, serial] {
    if (serial_ != serial) return;
    model_.setLandingIDs({});
    visual_.reset();
    flight_.reset();
    changed();
  });
}

void DragEngine::commitDragPreview(const Layout& preview) {
  clearDragPreview();
  model_.replaceDraft(preview);
}

void DragEngine::commitDrop(const DropTarget& target) {
  clearDragPreview();
  // Holding Alt passes false to the model's drop.
  model_.drop(target, !(modifiers_() & Qt::AltModifier));
}

void DragEngine::cancelDrag() {
  // The preview and hover are cleared before endDrag, so it sees no hover target and no preview.
  if (!visual_ || flight_) return;
  cancelReflow();
  clearDragPreview();
  if (const auto hover = model_.hoverTarget()) model_.hoverExit(*hover);
  endDrag();
}

// ---- Live preview --------------------------------------------------------------------------------------------------

void DragEngine::updateDragPreview(const std::optional<DropTarget>& target, const QPointF& point) {
  // No preview is built for page drags, without a draft, or while blockedByPreview() holds.
  if (model_.dragPage() || !model_.draft() || blockedByPreview()) return;
  // A preview already shown is the base for later decisions, so hit positions refer to the tiles
  // on screen.
  const Layout& base = model_.dragPreview() ? *model_.dragPreview() : *model_.draft();
  const std::vector<ItemID> carried = carriedIDs();
  auto withdraw = [this] {
    cancelReflow();
    clearDragPreview();
  };
  // Losing the target withdraws both the pending reflow and any preview.
  if (!target) return withdraw();
  if (const auto* in = std::get_if<drop_target::InContainer>(&*target)) {
    // When the first carried item already sits in this container, appending is previewed only when
    // the pointer is past the container's last item, and never when that last item is the carried
    // one.
    const auto slot = carried.empty() ? std::nullopt : base.slot(carried.front());
    if (slot && slot->container == in->container) {
      const auto items = containerItems(base, in->container);
      if (items.empty() || items.back().id == carried.front()) return;
      const auto frame = registry_.nearestFrame(items.back().id, point);
      if (!frame || !pastLastItem(*frame, point)) return;
    }
    const Container c = in->container;
    // The key keeps repeated moves over the same target from restarting the reflowFirst wait.
    scheduleReflow(*previewKey(*target), model_.timing().reflowFirst, [this, c]() -> std::optional<Layout> {
      if (!model_.draft()) return std::nullopt;
      return previewAppending(*model_.draft(), model_.dragIDs(), libraryApps(), c);
    });
    return;
  }
  if (const auto* item = std::get_if<drop_target::Item>(&*target)) {
    // Over a carried tile the pending step is cancelled but the key and any preview are kept.
    if (std::find(carried.begin(), carried.end(), item->id) != carried.end()) {
      reflowTask_.cancel();
      reflowTask_ = {};
      return;
    }
    const auto frame = registry_.nearestFrame(item->id, point);
    const bool centre = frame && inTileCentre(*frame, point);
    const HomeItem* t = base.item(item->id);
    const auto& ids = model_.dragIDs();
    // Foldable means the hovered item can go in a folder or is one, and every dragged item can go
    // in a folder; with the pointer in the tile's centre no reflow runs, leaving the drop free to
    // make a folder.
    const bool foldable = t && (t->canBeInFolder() || t->isFolder()) && !ids.empty() &&
                          std::all_of(ids.begin(), ids.end(), [&](const ItemID& id) {
                            const HomeItem* i = model_.draft()->item(id);
                            return i && i->canBeInFolder();
                          });
    if (foldable && centre) {
      cancelReflow();
      return;
    }
    const ItemID id = item->id;
    scheduleReflow(*previewKey(*target), model_.timing().reflowOther, [this, id]() -> std::optional<Layout> {
      if (!model_.draft()) return std::nullopt;
      const Layout& shown = model_.dragPreview() ? *model_.dragPreview() : *model_.draft();
      // The preview is computed from the draft while the currently shown layout is passed as well.
      return previewInserting(*model_.draft(), shown, model_.dragIDs(), libraryApps(), id);
    });
    return;
  }
  withdraw();
}

void DragEngine::scheduleReflow(const std::string& key, Scheduler::Duration delay, Compute compute) {
  // A key already scheduled or still active is not rescheduled; stage 2 clears it later.
  if (reflowKey_ == key) return;
  reflowKey_ = key;
  reflowTask_.cancel();
  reflowTask_ = after(delay, [this, key, compute] { reflowStep(key, 0, compute); });
}

// Stage 0: the pause is over, compute and show; stage 1: the tiles settled, hit again; stage 2: forget the key.
void DragEngine::reflowStep(const std::string& key, int stage, const Compute& compute) {
  // Stages 0 and 1 stop once the drag ends or starts flying.
  const bool live = visual_ && !flight_;
  if (stage == 0) {
    if (!live) return;
    std::optional<Layout> candidate = compute();
    // A candidate equal to the draft is dropped, so no preview is shown for it.
    if (candidate && candidate == model_.draft()) candidate.reset();
    model_.setDragPreview(candidate);
    if (candidate) model_.disarmFolderTarget();
    reflowTask_ = after(model_.timing().reflowSettle, [this, key, compute] { reflowStep(key, 1, compute); });
  } else if (stage == 1) {
    if (!live) return;
    rehitDrag();
    reflowTask_ = after(model_.timing().reflowRehit, [this, key, compute] { reflowStep(key, 2, compute); });
  } else if (reflowKey_ == key) {
    reflowKey_.reset();
  }
}

// ---- Folder close and edge paging ----------------------------------------------------------------------------------

void DragEngine::folderCloseRule(bool nearFolder) {
  // With no open folder, or the pointer near it, any pending close is cancelled.
  if (!model_.openFolder() || nearFolder) {
    folderCloseTask_.cancel();
    folderCloseTask_ = {};
    return;
  }
  // A pending close is not restarted, so the folder closes folderClose after the pointer first
  // left it.
  if (folderCloseTask_.isPending()) return;
  folderCloseTask_ = after(model_.timing().folderClose, [this] {
    if (!visual_) return;
    model_.setOpenFolder(std::nullopt);
    folderCloseTask_ = {};
    // After closing, the last point is hit again once folderCloseRehit has passed, against the
    // layout without the folder.
    after(model_.timing().folderCloseRehit, [this] {
      if (visual_ && !flight_) dragMoved(point_);
    });
  });
}

void DragEngine::updateEdgePaging(const QPointF& point) {
  const int edge = edgeBandAt(registry_.dropRegions, model_.openFolder().has_value(), point);
  // Edge 0 means no band; any change of band cancels the running paging timer.
  if (edge == edge_) return;
  edge_ = edge;
  edgeTask_.cancel();
  edgeTask_ = {};
  if (edge != 0) edgeTask_ = after(model_.timing().edgeFirst, [this, edge] { edgeStep(edge, 0); });
}

// Stage 0: turn the page; stage 1: hit test on the page now shown, then wait for the next turn.
void DragEngine::edgeStep(int direction, int stage) {
  if (!visual_) return;
  if (stage == 0) {
    // A page turns first, then edgeRepeat passes before the hit test on the new page.
    flipPage(direction);
    edgeTask_ = after(model_.timing().edgeRepeat, [this, direction] { edgeStep(direction, 1); });
  } else {
    if (flight_) return;
    // If dragMoved puts the pointer in a different band, updateEdgePaging replaces edgeTask_, and
    // the differing handle stops this cycle.
    const TimerHandle running = edgeTask_;
    dragMoved(point_);
    if (!(edgeTask_ == running)) return;  // the hit test moved the pointer's band: a new timer runs
    edgeTask_ = after(model_.timing().edgeFirst, [this, direction] { edgeStep(direction, 0); });
  }
}

void DragEngine::flipPage(int direction) {
  // The page count is zero without a draft.
  const int n = model_.draft() ? static_cast<int>(model_.draft()->pages.size()) : 0;
  if (model_.stageMode() == StageMode::row) {
    const auto stage = registry_.dropRegions.find(kStageRegion);
    if (stage == registry_.dropRegions.end()) return;
    // In row mode the page turn becomes a scroll target named "page-" plus the page number, for
    // the canvas to scroll to.
    if (const auto t = rowFlipTarget(visiblePages(registry_.dropZones, stage->second, n), direction, n))
      model_.setScrollTarget("page-" + std::to_string(*t));
    return;
  }
  // The step is at least one page; e.g. with 2 pages shown together and direction -1, focus moves
  // 2 pages back.
  const int spread = static_cast<int>(std::max<std::int64_t>(model_.deviceProfile().pagesShownTogether, 1));
  model_.showPage(model_.focusedPage() + direction * spread);
}

}  // namespace gridloom
