// Frames of a drag across a full 15-page phone in the row arrangement at 2x, offscreen: each frame moves the pointer
// 6 points (hit test, hover, live reflow scheduling), advances 16 ms of timers and animations, and repaints the
// dirty region (the carried icon's old and new place, and the phone under the pointer while its tiles reflow).
// Reports the frame time percentiles p50, p95 and p99 (milliseconds) as counters, wall clock and, as cpu_…, the
// thread's CPU time (what a loaded machine does not inflate), and the p95 CPU time of the frame's three parts.
#include <chrono>

#include "Gridloom/canvas/drag_engine.h"
#include "Gridloom/canvas/drag_layer.h"
#include "bench/bench_support.h"

using namespace gridloom;

namespace {

struct DragStage : bench::CanvasBench {
  DragStage() : CanvasBench(Phone::fifteenPages, false) {
    engine = std::make_unique<DragEngine>(model, registry);
    engine->attach(*view);
    layer = new DragLayer(*engine, driver, view.get());
    layer->show();
    QCoreApplication::processEvents();
  }
  ~DragStage() {
    delete layer;
    engine.reset();
  }

  QRectF iconRect() const {
    const QPointF c = layer->pictureCentre();
    return QRectF(c - QPointF(60, 60), QSizeF(120, 120));
  }

  std::unique_ptr<DragEngine> engine;
  DragLayer* layer = nullptr;
};

void dragFrames(benchmark::State& state) {
  DragStage stage;
  stage.paint();
  const StageLayout& layout = stage.view->stageLayout();
  const TileLayout first = layout.tiles.front();
  const QRectF from = stage.view->stageToWindow(first.art);
  stage.model.liftItem(first.id);
  stage.engine->beginDrag(DragVisual{first.item, from.size(), 1}, from.center(), from.center(), from);
  std::vector<double> frames, cpuFrames, engineFrames, tickFrames, paintFrames;
  int step = 0;
  QRectF lastIcon = stage.iconRect();
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const double cpu0 = bench::threadCpuMs();
    // Back and forth over the first two phones, row by row of tiles.
    const double x = 40 + (step * 6) % 700;
    const double y = from.center().y() + ((step * 6) / 700 % 5) * 90;
    stage.engine->dragMoved(QPointF(x, y));
    stage.bench.scheduler->advance(std::chrono::milliseconds{16});
    const double cpuEngine = bench::threadCpuMs();
    stage.clock += 1.0 / 60;
    stage.driver.tick();
    const double cpuTick = bench::threadCpuMs();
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
    const double cpu1 = bench::threadCpuMs();
    cpuFrames.push_back(cpu1 - cpu0);
    engineFrames.push_back(cpuEngine - cpu0);
    tickFrames.push_back(cpuTick - cpuEngine);
    paintFrames.push_back(cpu1 - cpuTick);
    ++step;
  }
  bench::reportFramePercentiles(state, frames);
  bench::reportFramePercentiles(state, cpuFrames, "cpu_");
  // Where the CPU time goes: the engine and its timers, the animation tick (registry sync), the repaint.
  for (const auto& [name, part] : {std::pair{"engine_", &engineFrames}, {"tick_", &tickFrames}, {"paint_", &paintFrames}})
    state.counters[std::string(name) + "p95_ms"] = bench::percentile(*part, 0.95);
}

}  // namespace

BENCHMARK(dragFrames)->Unit(benchmark::kMillisecond)->Iterations(600);

int main(int argc, char** argv) { return bench::runDrawingBenchmarks(argc, argv); }
