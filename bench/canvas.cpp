// Paint cost of the editor canvas in the row arrangement at 2x: a full repaint of the sample phone and of a full
// 15-page phone, and the repaint of only the region a moving tile dirties (its old and new place).
#include "bench/bench_support.h"

using namespace gridloom;

namespace {

using Phone = bench::CanvasBench::Phone;

void fullRepaint(benchmark::State& state, Phone phone) {
  bench::CanvasBench stage(phone, true);
  stage.paint();  // warm the icon and shadow caches: a live canvas repaints warm
  for (auto _ : state) {
    stage.paint();
    benchmark::DoNotOptimize(stage.image.constBits());
  }
}

void movingTile(benchmark::State& state) {
  bench::CanvasBench stage(Phone::sample, true);
  stage.paint();
  const TileLayout& tile = stage.view->stageLayout().tiles.front();
  const QRectF bounds = stage.view->stageToWidget(tile.bounds());
  int step = 0;
  for (auto _ : state) {
    // A tile moving 6 points a frame dirties its old and new place (rings and shadows included).
    const QRectF from = bounds.translated(step * 6 % 120, 0), to = from.translated(6, 0);
    const QRect dirty = from.united(to).adjusted(-12, -12, 12, 12).toAlignedRect();
    stage.paint(QRegion(dirty));
    benchmark::DoNotOptimize(stage.image.constBits());
    ++step;
  }
}

}  // namespace

BENCHMARK_CAPTURE(fullRepaint, sample, Phone::sample)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(fullRepaint, fifteen_pages, Phone::fifteenPages)->Unit(benchmark::kMillisecond);
BENCHMARK(movingTile)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return bench::runDrawingBenchmarks(argc, argv); }
