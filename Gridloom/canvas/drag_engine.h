#pragma once
// DragEngine: one drag from the moment a source is pulled 3 points until the carried icon has landed.
//
// It holds the model and the registries. What is carried and what a drop does belong to the model (liftItem,
// hoverEnter/Exit, drop, clearDragState, replaceDraft); the engine keeps the per-event scratch state (pointer,
// grab offset, carried visual, flight, origin, serial, the timers' handles) as plain members and tells its one
// listener (the drag layer) through onChange. Every wait goes through the model's scheduler, so tests advance a
// fake clock. A pending timer is cancelled through its handle; the landing is guarded by the drag serial instead,
// so a new drag during a landing ends the old flight without touching the new drag's state.
//
// Sources:
//   - canvas tiles: attach(canvas) connects the canvas's 3-point threshold signal
//   - anything else (sidebar thumbnails, page captions, App Bank and App Library shelves): a DragStartTracker for
//     the 3 points, then beginItemDrag / beginLibraryDrag / beginPageDrag with the source's window frame
//   - the developer tools' drag probe: beginDrag, dragMoved, endDrag directly
// While dragging, an application event filter follows the mouse (move, release) and Escape.
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>
#include <vector>

#include "Gridloom/canvas/drag_rules.h"
#include "Gridloom/canvas/drop_registry.h"
#include "Gridloom/model/app_model.h"

class QWidget;

namespace gridloom {

class CanvasView;

// The 3-point start distance of a drag source: press, then moves until one has gone far enough (once per press).
class DragStartTracker {
 public:
  void press(const QPointF& point) { start_ = point, fired_ = false; }
  // True exactly once per press, on the first move at least 3 points from the press.
  bool move(const QPointF& point);
  void release() { start_.reset(); }
  const std::optional<QPointF>& start() const { return start_; }

 private:
  std::optional<QPointF> start_;
  bool fired_ = false;
};

class DragEngine : public QObject {
  Q_OBJECT

 public:
  DragEngine(AppModel& model, DropRegistry& registry, QObject* parent = nullptr);
  ~DragEngine() override;

  AppModel& model() const { return model_; }
  DropRegistry& registry() const { return registry_; }

  // Window coordinates are those of the content of the top-level window holding `window` (mouse events are mapped
  // into it), so the editor can be given before it is placed in its window.
  void setWindow(QWidget* window);
  // Follows the canvas's tile drags and keeps its carried tiles faded.
  void attach(CanvasView& canvas);
  // What "Option held" reads at a drop; the keyboard's state by default.
  void setModifiersSource(std::function<Qt::KeyboardModifiers()> source) { modifiers_ = std::move(source); }
  // Called after every change of what the drag layer draws.
  void setOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }

  // ---- Sources ---------------------------------------------------------------------------------------------------
  // Each marks what is carried and starts the drag, unless the canvas compares with the phone or shows a proposal.
  void beginItemDrag(const ItemID& id, const QRectF& origin, const QPointF& start, const QPointF& current);
  void beginLibraryDrag(const InstalledApp& app, const QRectF& origin, const QPointF& start, const QPointF& current);
  void beginPageDrag(int page, const QRectF& origin, const QPointF& start, const QPointF& current);

  // ---- The lifecycle -------------------------------------------------------------------------------------------
  void beginDrag(const DragVisual& visual, const QPointF& start, const QPointF& current, const QRectF& origin);
  void dragMoved(const QPointF& point);
  void endDrag();
  void cancelDrag();
  void rehitDrag();
  void resetDrag();
  void stopDragTracking();
  // Carried items, then one id per App Library app.
  std::vector<ItemID> carriedIDs() const;

  // ---- Scratch state (read by the drag layer, the probe and tests) ---------------------------------------------
  const std::optional<DragVisual>& dragVisual() const { return visual_; }
  const std::optional<DragFlight>& dragFlight() const { return flight_; }
  QPointF dragPoint() const { return point_; }
  QPointF dragGrab() const { return grab_; }
  QRectF dragOrigin() const { return origin_; }
  int dragSerial() const { return serial_; }
  int dragEdge() const { return edge_; }
  bool tracking() const { return tracking_; }
  bool folderCloseRunning() const { return folderCloseTask_.isPending(); }
  bool edgeRunning() const { return edgeTask_.isPending(); }
  const std::optional<std::string>& reflowKey() const { return reflowKey_; }

  // ---- Live preview, folder close and edge paging ---------------------------------------------------------------
  void updateDragPreview(const std::optional<DropTarget>& target, const QPointF& point);
  void clearDragPreview() { model_.setDragPreview(std::nullopt); }
  void updateEdgePaging(const QPointF& point);
  void flipPage(int direction);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  using Compute = std::function<std::optional<Layout>()>;
  void scheduleReflow(const std::string& key, Scheduler::Duration delay, Compute compute);
  void reflowStep(const std::string& key, int stage, const Compute& compute);
  void cancelReflow();
  void folderCloseRule(bool nearFolder);
  void edgeStep(int direction, int stage);
  std::optional<DropTarget> hitTest(const QPointF& point) const;
  // The App Library apps carried, from the phone's installed list.
  std::vector<InstalledApp> libraryApps() const;
  void commitDragPreview(const Layout& preview);
  void commitDrop(const DropTarget& target);
  struct Landing {
    bool changed = false;
    std::vector<ItemID> ids;
    std::optional<QRectF> landingFrame;
    QPointF dropPoint;
    bool committed = false;
    DragVisual visual;
    int serial = 0;
  };
  void landingLook(Landing landing, int looksLeft);
  void land(const Landing& landing, const DragFlight& flight);
  void setFlight(std::optional<DragFlight> flight);
  void setVisual(std::optional<DragVisual> visual);
  void changed();
  TimerHandle after(Scheduler::Duration delay, std::function<void()> callback);
  bool blockedByPreview() const { return model_.comparing() || model_.previewLayout().has_value(); }

  AppModel& model_;
  DropRegistry& registry_;
  QPointer<QWidget> window_;
  QPointer<CanvasView> canvas_;
  std::pair<std::vector<ItemID>, bool> canvasCarried_;  // what the canvas was last told
  std::function<Qt::KeyboardModifiers()> modifiers_;
  std::function<void()> onChange_;

  std::optional<DragVisual> visual_;
  std::optional<DragFlight> flight_;
  QPointF point_;
  QPointF grab_;
  QRectF origin_;
  int serial_ = 0;
  bool tracking_ = false;  // the event filter is installed
  std::optional<std::pair<QPointF, quint64>> lastMove_;  // global point and time of the last move followed
  bool cursorPushed_ = false;
  int edge_ = 0;
  TimerHandle edgeTask_;
  TimerHandle folderCloseTask_;
  TimerHandle reflowTask_;
  std::optional<std::string> reflowKey_;
};

}  // namespace gridloom
