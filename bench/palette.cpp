// One keystroke in the command palette: the search over the whole catalogue plus every app, folder and page of a
// full 15-page phone (24 apps a page, a folder of 12 on each page, usage data so the top-N rule runs). The palette
// builds its index once per opening and per change of the model; a keystroke only searches it. Opening (the
// build) is measured beside it.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <memory>
#include <string>

#include "Gridloom/model/app_model.h"
#include "bench/bench_support.h"
#include "Gridloom/organise_views/palette_command.h"
#include "layout/icon_state_codec.h"

using namespace gridloom;

namespace {

struct Phone {
  Layout layout;
  Snapshot snapshot;
  Usage usage{Usage::ManualRanking{}, {}};
};

const Phone& phone() {
  static const Phone kPhone = [] {
    Phone p;
    int n = 0;
    const char* categories[] = {"Games", "Social", "News", "Travel", "Utilities", "Music"};
    auto next = [&] {
      InstalledApp installed{"com.example.app" + std::to_string(n), "Café Äpp " + std::to_string(n)};
      installed.category = categories[n % 6];
      ++n;
      p.snapshot.installed.push_back(installed);
      p.usage.weight[installed.bundleID] = 1000.0 / n;
      return IconStateCodec::appItem(installed);
    };
    for (int i = 0; i < 4; ++i) p.layout.dock.push_back(next());
    for (int page = 0; page < 15; ++page) {
      Page items;
      for (int i = 0; i < 23; ++i) items.push_back(next());
      Page inFolder;
      for (int i = 0; i < 12; ++i) inFolder.push_back(next());
      items.push_back({ItemID("folder" + std::to_string(page)), kind::Folder{"Folder", {inFolder}}, "Folder", {}});
      std::reverse(items.begin(), items.end());  // out of name order: every page has a sort command
      p.layout.pages.push_back(std::move(items));
    }
    p.snapshot.device = {"BENCH", "Bench", "iPhone17,1", "27.2", "iPhone"};
    p.snapshot.profile = DeviceProfile::phone("iPhone17,1");
    return p;
  }();
  return kPhone;
}

// The shared bench model holding this file's phone (folders, categories and usage, which the palette's rules read).
struct PaletteBench {
  PaletteBench() {
    bench.model->adoptRead(phone().snapshot, phone().layout);
    bench.model->setUsage(phone().usage);
  }
  bench::BenchModel bench;
  AppModel& model() { return *bench.model; }
};

void BM_PaletteKeystroke(benchmark::State& state) {
  PaletteBench bench;
  const PaletteIndex index(bench.model());
  const std::string queries[] = {"c", "ca", "caf", "cafe", "cafe a", "8", "sort", "page 1"};
  std::size_t i = 0;
  for (auto _ : state) {
    auto rows = index.results(queries[i++ % std::size(queries)], kPaletteRowLimit);
    benchmark::DoNotOptimize(rows);
  }
}
BENCHMARK(BM_PaletteKeystroke)->Unit(benchmark::kMicrosecond);

// The first keystroke of a number after opening also works out whether its top-N plan changes anything.
void BM_PaletteFirstNumber(benchmark::State& state) {
  PaletteBench bench;
  for (auto _ : state) {
    state.PauseTiming();
    const PaletteIndex index(bench.model());
    state.ResumeTiming();
    auto rows = index.results("5", kPaletteRowLimit);
    benchmark::DoNotOptimize(rows);
  }
}
BENCHMARK(BM_PaletteFirstNumber)->Unit(benchmark::kMicrosecond);

void BM_PaletteOpen(benchmark::State& state) {
  PaletteBench bench;
  for (auto _ : state) {
    PaletteIndex index(bench.model());
    benchmark::DoNotOptimize(index);
  }
}
BENCHMARK(BM_PaletteOpen)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
