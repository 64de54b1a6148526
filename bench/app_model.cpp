// The application model on a full 15-page phone of 300 apps: the derived values a view reads every frame, the first
// read after an edit, and the memory 200 undo steps hold.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "Gridloom/model/app_model.h"
#include "layout/icon_state_codec.h"
#include "layout/layout_diff.h"

using namespace gridloom;

namespace {

struct Phone {
  Layout layout;
  Snapshot snapshot;
};

// 4 dock apps and 15 pages of 20 apps, each with its icon-state entry as a phone sends it.
const Phone& phone() {
  static const Phone kPhone = [] {
    Phone p;
    int n = 0;
    auto next = [&] {
      InstalledApp installed{"com.example.app" + std::to_string(n++), "App " + std::to_string(n)};
      p.snapshot.installed.push_back(installed);
      return IconStateCodec::appItem(installed);
    };
    for (int i = 0; i < 4; ++i) p.layout.dock.push_back(next());
    for (int page = 0; page < 15; ++page) {
      Page items;
      for (int i = 0; i < 20; ++i) items.push_back(next());
      p.layout.pages.push_back(std::move(items));
    }
    p.snapshot.device = {"BENCH", "Bench", "iPhone17,1", "27.2", "iPhone"};
    p.snapshot.profile = DeviceProfile::phone("iPhone17,1");
    return p;
  }();
  return kPhone;
}

Usage usageOf(const Phone& p) {
  Usage usage{Usage::ManualRanking{}, {}};
  double w = 1000;
  for (const auto& app : p.snapshot.installed) usage.weight[app.bundleID] = w--;
  return usage;
}

std::unique_ptr<AppModel> makeModel(QTemporaryDir& dir) {
  AppModelContext c;
  c.settings = std::make_shared<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat);
  c.appFolder = dir.path().toStdString();
  c.scheduler = std::make_shared<FakeScheduler>();
  auto model = std::make_unique<AppModel>(c);
  model->adoptRead(phone().snapshot, phone().layout);
  model->setUsage(usageOf(phone()));
  return model;
}

// What the canvas, the inspector and the toolbar read on every frame.
void readFrame(const AppModel& m) {
  benchmark::DoNotOptimize(m.problems().size());
  benchmark::DoNotOptimize(m.diff().has_value());
  benchmark::DoNotOptimize(m.canApply());
  benchmark::DoNotOptimize(m.baselineEstimate()->swipes);
  benchmark::DoNotOptimize(m.draftEstimate()->swipes);
}

void BM_DerivedValuesPerFrame(benchmark::State& state) {
  QTemporaryDir dir;
  auto m = makeModel(dir);
  m->applyEdits({edit::MovePage{0, 14}});
  readFrame(*m);
  for (auto _ : state) readFrame(*m);
}
BENCHMARK(BM_DerivedValuesPerFrame)->Unit(benchmark::kMicrosecond);

// The first frame after an edit computes everything once (what every frame cost before memoising).
void BM_DerivedValuesAfterAnEdit(benchmark::State& state) {
  QTemporaryDir dir;
  auto m = makeModel(dir);
  bool flip = false;
  for (auto _ : state) {
    state.PauseTiming();
    m->applyEdits({edit::MovePage{flip ? 14 : 0, flip ? 0 : 14}});
    flip = !flip;
    state.ResumeTiming();
    readFrame(*m);
  }
}
BENCHMARK(BM_DerivedValuesAfterAnEdit)->Unit(benchmark::kMicrosecond);

// 200 recorded steps, each a swap of two apps on one page; the counter is the heap they hold beyond the draft.
void BM_UndoHistoryMemory(benchmark::State& state) {
  QTemporaryDir dir;
  double megabytes = 0;
  for (auto _ : state) {
    auto m = makeModel(dir);
    malloc_trim(0);
    const auto before = mallinfo2().uordblks;
    for (int step = 0; step < 200; ++step) {
      const Page& page = m->draft()->pages[step % 15];
      m->applyEdits({edit::Swap{page[step % 20].id, page[(step + 7) % 20].id}});
    }
    const auto after = mallinfo2().uordblks;
    megabytes = static_cast<double>(after - before) / (1024.0 * 1024.0);
    benchmark::DoNotOptimize(m->undoStack().size());
  }
  state.counters["MB"] = megabytes;
}
BENCHMARK(BM_UndoHistoryMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
