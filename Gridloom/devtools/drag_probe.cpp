/*
 * Drives scripted drags through a real editor window built on a sample model and writes what it
 * sees into a folder. It keeps a text log, probe.txt, rewritten after each line, plus PNG
 * snapshots at each phase of a drag. runDragProbeIn builds the window and finds the editor's
 * DragEngine. Probe::run then logs the registry's zones and regions, posts one mouse drag through
 * the window's event queue, and runs five engine-driven drags: between tiles, forward, to the
 * second page, cancelled over the stage, and onto another app. ok() tells whether every write
 * succeeded.
 */
#include "Gridloom/devtools/drag_probe.h"

#include <qcoro/qcorotimer.h>

#include <QDir>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QSaveFile>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

#include "Gridloom/canvas/drag_engine.h"
#include "Gridloom/devtools/drag_probe_text.h"
#include "Gridloom/devtools/sample_models.h"
#include "Gridloom/editor/editor_view.h"
#include "Gridloom/window/central_view.h"

namespace gridloom {

namespace {

using std::chrono::milliseconds;

QCoro::Task<> wait(milliseconds duration) { co_await QCoro::sleepFor(duration); }

QPointF centre(const QRectF& r) { return r.center(); }
// Points 4 inside the left or right edge at mid-height drop on either side of a tile rather than
// onto it.
QPointF leftMid(const QRectF& r) { return {r.left() + 4, r.center().y()}; }
QPointF rightMid(const QRectF& r) { return {r.right() - 4, r.center().y()}; }

// One run's state: the model, the window, the registries it reads and the log it keeps.
class Probe {
 public:
  Probe(AppModel& model, QWidget& window, DragEngine& engine, QString directory)
      : model_(model), window_(&window), engine_(engine), directory_(std::move(directory)) {}

  QCoro::Task<> run();
  // Every line and snapshot reached its file, and the run got as far as its first line.
  bool ok() const { return wrote_ && !failedWrite_; }

 private:
  DropRegistry& registry() const { return engine_.registry(); }
  // Uses the frame nearest the origin; with no frame the rect is empty, so a drag would start at
  // (0, 0).
  QRectF frame(const ItemID& id) const { return registry().nearestFrame(id, QPointF(0, 0)).value_or(QRectF()); }

  // The whole log is rewritten each time and committed through QSaveFile; one failed write marks
  // the run failed for good.
  void line(const std::string& text) {
    log_ += text + "\n";
    wrote_ = true;
    QSaveFile file(QDir(directory_).filePath(QStringLiteral("probe.txt")));
    const bool written = file.open(QIODevice::WriteOnly) &&
                         file.write(log_.data(), qint64(log_.size())) == qint64(log_.size()) && file.commit();
    failedWrite_ = failedWrite_ || !written;
  }
  std::string state() const {
    return probeStateText(model_.hoverTarget(), model_.dragPreview().has_value(), model_.armedFolderTarget());
  }
  // Does nothing once the window is gone, since the QPointer is then null.
  void snapshot(const std::string& name) {
    if (!window_) return;
    const QPixmap pixmap = window_->grab();
    const bool written =
        !pixmap.isNull() &&
        pixmap.save(QDir(directory_).filePath(QString::fromStdString(name) + QStringLiteral(".png")), "PNG");
    failedWrite_ = failedWrite_ || !written;
  }
  void post(QEvent::Type type, const QPointF& point) const;
  // The name is a literal: a coroutine keeps no temporary of its caller's (GCC 12 destroys those twice).
  QCoro::Task<> drag(const ItemID& id, QPointF target, milliseconds hold, const char* stepName);

  AppModel& model_;
  QPointer<QWidget> window_;
  DragEngine& engine_;
  QString directory_;
  std::string log_;
  bool wrote_ = false;
  bool failedWrite_ = false;
};

// A left-button event through the window's own event queue, so it reaches the canvas (and the engine's
// application-wide filter) the way the person's mouse does.
void Probe::post(QEvent::Type type, const QPointF& point) const {
  // Nothing is posted without a live window that has a native handle.
  if (!window_ || !window_->windowHandle()) return;
  // Press and move report the left button held, while release reports none; a move carries no
  // button of its own.
  const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  // Qt takes ownership of a posted event and deletes it after delivery.
  auto* event = new QMouseEvent(type, point, point, window_->mapToGlobal(point), button, buttons, Qt::NoModifier);
  QCoreApplication::postEvent(window_->windowHandle(), event);
}

QCoro::Task<> Probe::drag(const ItemID& id, QPointF target, milliseconds hold, const char* stepName) {
  // The name is copied into the coroutine's frame before the first suspension.
  const std::string name = stepName;
  // Without a draft or the item the step ends silently and writes no line.
  if (!model_.draft()) co_return;
  const HomeItem* found = model_.draft()->item(id);
  if (!found) co_return;
  // The item is copied because the draft can change while the drag runs.
  const HomeItem item = *found;
  const QRectF r = frame(id);
  const QPointF start = r.center();
  model_.liftItem(id);
  engine_.beginDrag(DragVisual{item, r.size(), 1}, start, start, r);
  // Sixteen equal steps of 16 ms; at k = 8 the point is halfway between start and target.
  for (int k = 1; k <= 16; ++k) {
    engine_.dragMoved(start + (target - start) * (double(k) / 16));
    co_await wait(milliseconds{16});
  }
  snapshot(name + "-carry");
  co_await wait(hold);
  // A last move at the exact target after the hold, so the logged state reflects it.
  engine_.dragMoved(target);
  line("PROBE " + name + " " + state());
  snapshot(name + "-hover");
  engine_.endDrag();
  // The snapshot taken 110 ms after release catches the landing flight; the next one, 700 ms
  // later, shows the result.
  co_await wait(milliseconds{110});
  snapshot(name + "-flight");
  co_await wait(milliseconds{700});
  snapshot(name + "-after");
  // The end line reports whether the engine still shows a drag, how many items are landing, and
  // whether a preview remains.
  line("PROBE " + name + " end lifting=" + probeBool(engine_.dragVisual().has_value()) + " landing=" +
       std::to_string(model_.landingIDs().size()) + " preview=" + probeBool(model_.dragPreview().has_value()));
}

QCoro::Task<> Probe::run() {
  // The folder is created before any line or snapshot tries to write into it.
  QDir().mkpath(directory_);
  // After this wait the registry below is expected to hold registered zones and frames.
  co_await wait(milliseconds{2500});
  // Fewer than two pages ends the run before any line, so ok() reports false.
  if (!window_ || !model_.draft() || model_.draft()->pages.size() < 2) co_return;
  const std::vector<HomeItem> F = probeApps(model_.draft()->pages[0]);
  const std::vector<HomeItem> S = probeApps(model_.draft()->pages[1]);

  std::vector<std::string> regions;
  for (const auto& [name, rect] : registry().dropRegions) regions.push_back(name);
  // Names are sorted so the log line does not depend on the registry's iteration order.
  std::sort(regions.begin(), regions.end());
  line("PROBE zones=" + std::to_string(registry().dropZones.size()) + " regions=" + probeNameList(regions) +
       " p0=" + probePageNames(model_.draft(), 0));
  if (F.size() < 8 || S.size() < 3) {
    // The script names eight apps of the first page and three of the second.
    line("PROBE stopped first-page apps=" + std::to_string(F.size()) + " second-page apps=" + std::to_string(S.size()));
    co_return;
  }

  // The window is kept far off screen while still shown.
  window_->move(-40000, -40000);
  window_->show();
  window_->raise();
  co_await wait(milliseconds{500});

  if (window_ && window_->windowHandle()) {
    // Presses at the centre of the eighth app and moves to the left side of the fourth in 12 steps
    // of 20 ms.
    const QPointF eventStart = centre(frame(F[7].id));
    const QPointF eventTarget = leftMid(frame(F[3].id));
    post(QEvent::MouseButtonPress, eventStart);
    co_await wait(milliseconds{80});
    for (int k = 1; k <= 12; ++k) {
      post(QEvent::MouseMove, eventStart + (eventTarget - eventStart) * (double(k) / 12));
      co_await wait(milliseconds{20});
    }
    co_await wait(milliseconds{500});
    const bool key = window_ && window_->isActiveWindow();
    const bool active = QGuiApplication::applicationState() == Qt::ApplicationActive;
    line("PROBE 0-events key=" + probeBool(key) + " active=" + probeBool(active) +
         " lifting=" + probeBool(engine_.dragVisual().has_value()) + " point=" + probePoint(engine_.dragPoint()) +
         " want=" + probePoint(eventTarget) + " " + state());
    post(QEvent::MouseButtonRelease, eventTarget);
    co_await wait(milliseconds{800});
    co_await wait(milliseconds{1000});
    // Clears any folder draft and undoes one step if the stack holds one, so the later drags start
    // from the layout before this one.
    model_.setFolderDraft(std::nullopt);
    if (!model_.undoStack().empty()) model_.undo();
    co_await wait(milliseconds{400});
  }

  // The sixth app is dropped left of the second, then right of the seventh, with the page's order
  // logged after each.
  co_await drag(F[5].id, leftMid(frame(F[1].id)), milliseconds{500}, "1-between");
  line("PROBE 1 p0=" + probePageNames(model_.draft(), 0));
  co_await drag(F[5].id, rightMid(frame(F[6].id)), milliseconds{500}, "2-forward");
  line("PROBE 2 p0=" + probePageNames(model_.draft(), 0));

  {
    // The second page's drop zone is looked up; without it this step is skipped.
    const DropTarget secondPage = drop_target::InContainer{container::PageAt{1}};
    std::optional<QRectF> zone;
    for (const auto& [key, z] : registry().dropZones)
      if (z.target == secondPage) {
        zone = z.rect;
        break;
      }
    if (zone) {
      // The drop point is the zone's horizontal centre, 30 points above its bottom.
      co_await drag(F[0].id, QPointF(zone->center().x(), zone->bottom() - 30), milliseconds{500}, "3-page");
      const auto slot = model_.draft() ? model_.draft()->slot(F[0].id) : std::nullopt;
      const bool onPage2 = slot && slot->container == Container{container::PageAt{1}};
      line("PROBE 3 onPage2=" + probeBool(onPage2) + " p1=" + probePageNames(model_.draft(), 1));
    }
  }
  {
    // A copy of the draft to compare against after the cancelled drop.
    const std::optional<Layout> before = model_.draft();
    const auto stage = registry().dropRegions.find(kStageRegion);
    if (stage != registry().dropRegions.end()) {
      const QRectF r = stage->second;
      // Dropping 4 points below the stage's top edge should change nothing, which the next line
      // checks by comparing drafts.
      co_await drag(S[0].id, QPointF(r.center().x(), r.top() + 4), milliseconds{200}, "4-cancel");
      line("PROBE 4 unchanged=" + probeBool(model_.draft() == before));
    }
  }
  // The longest hold of the script, over the centre of another app, then logs whether a folder
  // draft appeared.
  co_await drag(S[1].id, centre(frame(S[2].id)), milliseconds{900}, "5-folder");
  line("PROBE 5 folderDraft=" + probeBool(model_.folderDraft().has_value()));
  // Clears the folder draft so no sheet is left pending.
  model_.setFolderDraft(std::nullopt);
  line("PROBE done undo=" + std::to_string(model_.undoLabels().size()));
}

}  // namespace

// The window is owned by this coroutine and destroyed when it returns; the Probe holds it through
// a QPointer.
QCoro::Task<bool> runDragProbeIn(QString directory) {
  std::shared_ptr<AppModel> model = co_await openSampleModel();
  auto window = std::make_unique<QWidget>();
  window->setWindowTitle(QStringLiteral("Gridloom"));
  auto* layout = new QVBoxLayout(window.get());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(makeCentralView(*model, window.get()));
  // The window is 1320×860, placed off screen.
  window->resize(1320, 860);
  window->move(-40000, -40000);
  window->show();
  auto* editor = window->findChild<EditorView*>();
  // Returns false before any probing when the window holds no editor view or the editor has no
  // engine.
  if (!editor) co_return false;
  // The editor's own engine, which the application's editor hooks made on its canvas.
  DragEngine* engine = editor->findChild<DragEngine*>();
  if (!engine) co_return false;
  Probe probe(*model, *window, *engine, directory);
  co_await probe.run();
  co_return probe.ok();
}

}  // namespace gridloom
