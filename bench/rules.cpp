// Validation, difference and swipe estimate of a full 15-page phone against a reordered copy of itself.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "layout/layout_diff.h"
#include "layout/layout_validator.h"
#include "layout/usage.h"

using namespace gridloom;

namespace {

// The id string serves as the item id, the app's kind value and, after "App ", its name.
HomeItem app(const std::string& id) { return {ItemID(id), kind::App{id}, "App " + id, {}}; }

struct Phone {
  Layout layout;
  Layout reordered;
  std::vector<InstalledApp> installed;
  Usage usage;
  DeviceProfile profile;
};

// Every page full: a small widget (4 cells), 18 apps and two folders of two nine-app pages (24 cells).
const Phone& phone() {
  // Built once, on the first call to phone(); every benchmark calls phone() before its timed loop,
  // so building it is never timed.
  static const Phone kPhone = [] {
    Phone p;
    int n = 0;
    std::vector<std::string> ranking;
    // Ids are numbered in creation order (app0, app1, ...), and each new id is added to both the
    // installed list and the ranking. That makes 4 dock apps plus 54 per page (18 loose and 2 × 2
    // × 9 in folders), 814 in all.
    auto next = [&] {
      std::string id = "com.example.app" + std::to_string(n++);
      p.installed.push_back(InstalledApp{id, "App " + id});
      ranking.push_back(id);
      return app(id);
    };
    for (int i = 0; i < 4; ++i) p.layout.dock.push_back(next());
    for (int page = 0; page < 15; ++page) {
      Page items;
      items.push_back({ItemID("widget:" + std::to_string(page)), kind::Widget{WidgetSize::small}, "Widget", {}});
      for (int i = 0; i < 18; ++i) items.push_back(next());
      for (int f = 0; f < 2; ++f) {
        std::vector<Page> pages(2);
        for (auto& fp : pages)
          for (int i = 0; i < 9; ++i) fp.push_back(next());
        const std::string name = "Folder " + std::to_string(page) + "." + std::to_string(f);
        items.push_back({ItemID("folder:" + std::to_string(page * 2 + f)), kind::Folder{name, pages}, name, {}});
      }
      p.layout.pages.push_back(std::move(items));
    }
    // The copy: pages in reverse order, each page rotated by three, folder pages swapped, one folder renamed.
    p.reordered = p.layout;
    std::reverse(p.reordered.pages.begin(), p.reordered.pages.end());
    for (auto& page : p.reordered.pages) {
      // Each page holds 21 items (widget, 18 apps, 2 folders), so begin() + 3 is in range. The
      // widget and the first two apps move to the end.
      std::rotate(page.begin(), page.begin() + 3, page.end());
      for (auto& item : page)
        if (auto* f = item.folder()) std::swap(f->pages[0], f->pages[1]);
    }
    // After the reverse, pages[0] is the last page built. Only its first folder is renamed, and
    // the folder's name and the item's name both change.
    for (auto& item : p.reordered.pages[0])
      if (auto* f = item.folder()) {
        f->name = item.name = "Renamed";
        break;
      }
    // The reversed ranking lists the last-created id first.
    std::reverse(ranking.begin(), ranking.end());
    p.usage = Usage::fromRanking(ranking);
    return p;
  }();
  return kPhone;
}

void BM_Validate(benchmark::State& state) {
  const auto& p = phone();
  for (auto _ : state)
    benchmark::DoNotOptimize(LayoutValidator::validate(p.reordered, p.profile, p.installed, &p.layout));
}
BENCHMARK(BM_Validate);

void BM_Diff(benchmark::State& state) {
  const auto& p = phone();
  for (auto _ : state) benchmark::DoNotOptimize(LayoutDiff(p.layout, p.reordered));
}
BENCHMARK(BM_Diff);

void BM_Estimate(benchmark::State& state) {
  const auto& p = phone();
  for (auto _ : state) {
    // Both layouts are estimated in each iteration, so the reported time covers two estimates.
    benchmark::DoNotOptimize(SwipeEstimate::estimate(p.layout, p.usage));
    benchmark::DoNotOptimize(SwipeEstimate::estimate(p.reordered, p.usage));
  }
}
BENCHMARK(BM_Estimate);

// What the editor computes when the draft changes: problems, the change list and both estimates.
void BM_ValidateDiffEstimate(benchmark::State& state) {
  const auto& p = phone();
  for (auto _ : state) {
    auto problems = LayoutValidator::validate(p.reordered, p.profile, p.installed, &p.layout);
    LayoutDiff diff(p.layout, p.reordered);
    auto before = SwipeEstimate::estimate(p.layout, p.usage);
    auto after = SwipeEstimate::estimate(p.reordered, p.usage);
    benchmark::DoNotOptimize(problems);
    benchmark::DoNotOptimize(diff);
    benchmark::DoNotOptimize(SwipeEstimate::relativeChange(before, after));
  }
  // Computed again outside the timed loop, only to report the number of moves as a counter.
  const LayoutDiff diff(p.layout, p.reordered);
  state.counters["moves"] = static_cast<double>(diff.moves.size());
}
BENCHMARK(BM_ValidateDiffEstimate);

}  // namespace

BENCHMARK_MAIN();
