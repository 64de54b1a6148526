#pragma once
// What the benchmarks share: a model on a fake scheduler in a private folder, the full 15-page phone, the editor
// canvas offscreen at 2x, frame-time percentiles, and the main of the benchmarks that draw.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QRegion>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "Gridloom/canvas/canvas_view.h"
#include "Gridloom/model/app_model.h"
#include "Gridloom/model/scheduler.h"
#include "Gridloom/style/animation_driver.h"

namespace gridloom::bench {

// An application model in a private folder; its timers wait on `scheduler` until advanced.
struct BenchModel {
  BenchModel();
  QTemporaryDir dir;
  std::shared_ptr<FakeScheduler> scheduler = std::make_shared<FakeScheduler>();
  std::unique_ptr<AppModel> model;
};

// The full phone: 4 dock apps and 15 pages of 24, adopted as if read from an iPhone.
void adoptFifteenPagePhone(AppModel& model);

// The editor canvas, 1400 x 900 points, shown offscreen and rendered into a 2x image; its animations run on a
// clock the benchmark advances.
struct CanvasBench {
  enum class Phone { sample, fifteenPages };
  CanvasBench(Phone phone, bool reduceMotion);
  ~CanvasBench();
  // Renders the region (everything when empty) as a repaint of the window would.
  void paint(const QRegion& region = {});

  BenchModel bench;
  AppModel& model;
  DropRegistry registry;
  double clock = 0;
  AnimationDriver driver{[this] { return clock; }, nullptr};
  std::unique_ptr<CanvasView> view;
  QImage image;
};

// CPU time of the calling thread, milliseconds: frame costs that a loaded machine's waits do not inflate.
double threadCpuMs();

// Nearest-rank percentile (q in 0…1) of the samples.
double percentile(std::vector<double> samples, double q);
// Reports p50, p95 and p99 of frame times in milliseconds as the counters <prefix>p50_ms, …p95_ms and …p99_ms.
void reportFramePercentiles(benchmark::State& state, const std::vector<double>& frameMs, const std::string& prefix = {});

// main() of a benchmark that draws: an offscreen application with the bundled fonts.
int runDrawingBenchmarks(int argc, char** argv);

}  // namespace gridloom::bench
