// Frames of a drag across a full 15-page phone in the row arrangement at 2x, offscreen: each frame moves the pointer
// 6 points (hit test, hover, live reflow scheduling), advances 16 ms of timers and animations, and repaints the
// dirty region (the carried icon's old and new place, and the phone under the pointer while its tiles reflow).
// Reports the frame time percentiles p50, p95 and p99 (milliseconds) as counters.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <memory>

#include "Gridloom/canvas/canvas_view.h"
#include "Gridloom/canvas/drag_engine.h"
#include "Gridloom/canvas/drag_layer.h"
#include "Gridloom/model/app_model.h"
#include "Gridloom/model/scheduler.h"
#include "Gridloom/style/theme.h"
#include "layout/icon_state_codec.h"

using namespace gridloom;

namespace {

struct DragStage {
  QTemporaryDir dir;
  std::shared_ptr<FakeScheduler> scheduler = std::make_shared<FakeScheduler>();
  std::unique_ptr<AppModel> model;
  DropRegistry registry;
  double clock = 0;
  AnimationDriver driver{[this] { return clock; }, nullptr};
  std::unique_ptr<CanvasView> view;
  std::unique_ptr<DragEngine> engine;
  DragLayer* layer = nullptr;
  QImage image{QSize(1400, 900) * 2, QImage::Format_ARGB32_Premultiplied};

  DragStage() {
    AppModelContext c;
    c.scheduler = scheduler;
    c.settings = std::make_shared<QSettings>(dir.filePath("bench.ini"), QSettings::IniFormat);
    c.appFolder = dir.path().toStdString();
    model = std::make_unique<AppModel>(c);
    Layout layout;
    std::vector<InstalledApp> installed;
    auto app = [&](const std::string& id) {
      installed.push_back(InstalledApp{id, id});
      HomeItem item = IconStateCodec::appItem(InstalledApp{id, id});
      item.name = "App " + id.substr(id.size() - 3);
      return item;
    };
    for (int d = 0; d < 4; ++d) layout.dock.push_back(app("bench.dock." + std::to_string(100 + d)));
    for (int p = 0; p < 15; ++p) {
      Page page;
      for (int i = 0; i < 24; ++i) page.push_back(app("bench.app." + std::to_string(100 + p * 24 + i)));
      layout.pages.push_back(std::move(page));
    }
    Snapshot snapshot{DeviceInfo{"BENCH", "Phone", "iPhone17,1", "27.2", "iPhone"}, {}, installed,
                      DeviceProfile::phone("iPhone17,1"), {}, "fp"};
    model->adoptRead(snapshot, layout);
    view = std::make_unique<CanvasView>(*model, registry, driver);
    view->setReduceMotion(false);
    view->resize(1400, 900);
    engine = std::make_unique<DragEngine>(*model, registry);
    engine->attach(*view);
    layer = new DragLayer(*engine, driver, view.get());
    view->show();
    QCoreApplication::processEvents();
    image.setDevicePixelRatio(2);
  }

  void paint(const QRegion& region = {}) { view->render(&image, QPoint(), region, QWidget::DrawChildren); }

  QRectF iconRect() const {
    const QPointF c = layer->pictureCentre();
    return QRectF(c - QPointF(60, 60), QSizeF(120, 120));
  }
};

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * (v.size() - 1) + 0.5))];
}

void dragFrames(benchmark::State& state) {
  DragStage stage;
  stage.paint();
  const StageLayout& layout = stage.view->stageLayout();
  const TileLayout first = layout.tiles.front();
  const QRectF from = stage.view->stageToWindow(first.art);
  stage.model->liftItem(first.id);
  stage.engine->beginDrag(DragVisual{first.item, from.size(), 1}, from.center(), from.center(), from);
  std::vector<double> frames;
  int step = 0;
  QRectF lastIcon = stage.iconRect();
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    // Back and forth over the first two phones, row by row of tiles.
    const double x = 40 + (step * 6) % 700;
    const double y = from.center().y() + ((step * 6) / 700 % 5) * 90;
    stage.engine->dragMoved(QPointF(x, y));
    stage.scheduler->advance(std::chrono::milliseconds{16});
    stage.clock += 1.0 / 60;
    stage.driver.tick();
    QRegion dirty(lastIcon.united(stage.iconRect()).toAlignedRect());
    if (stage.driver.isRunning())
      for (const auto& column : layout.columns) {
        const QRectF c = stage.view->stageToWidget(column.bounds());
        if (c.contains(QPointF(x, y))) dirty += c.toAlignedRect();
      }
    lastIcon = stage.iconRect();
    stage.paint(dirty);
    benchmark::DoNotOptimize(stage.image.constBits());
    frames.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    ++step;
  }
  state.counters["p50_ms"] = percentile(frames, 0.50);
  state.counters["p95_ms"] = percentile(frames, 0.95);
  state.counters["p99_ms"] = percentile(frames, 0.99);
}

}  // namespace

BENCHMARK(dragFrames)->Unit(benchmark::kMillisecond)->Iterations(600);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  registerFonts();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
