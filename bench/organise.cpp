// The six organise modes on a full phone: 15 pages, 300 installed apps, folders and widgets, usage and colours
// for every app. Goal: all six together within 8 ms on one core (see the median of AllSixModes).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>

#include "layout/organiser.h"

using namespace gridloom;

namespace {

// Holds every input Organiser::propose reads, so both benchmarks hand it the same five arguments
// from one object.
struct Phone {
  Layout layout;
  Usage usage;
  std::vector<InstalledApp> installed;
  DeviceProfile profile;
  OrganiseOptions options;
};

// Built only once, by the function-local static, on the first call. That call comes before each
// benchmark's timed loop, so construction is never measured. The fixed seed 42 makes every run
// produce the same phone.
const Phone& fullPhone() {
  static const Phone phone = [] {
    Phone p;
    std::mt19937 rng(42);
    const char* words[] = {"Photo", "Note", "Map", "Tune", "Chat", "Bank", "Cloud", "Fit",  "Read", "Snap",
                           "Cast",  "Play", "Shop", "Trip", "Code", "Mail", "Ride",  "Cook", "Sky",  "Pixel"};
    const char* categories[] = {"Games",       "Productivity", "Social Networking", "Photo & Video",
                                "Entertainment", "Utilities",  "Health & Fitness",  "Finance",
                                "Travel",      "Education",    "Music",             "News"};
    // The mutable counter n gives ids com.example.app0, app1 and so on. Each call draws from the
    // shared rng, so the order of calls fixes each app's name, colour, category and usage.
    auto nextApp = [&, n = 0]() mutable {
      const std::string id = "com.example.app" + std::to_string(n);
      // Names repeat words and carry numbers, so collation ties and digit runs occur.
      const std::string name = std::string(words[rng() % 20]) + (rng() % 2 ? " " : "") + words[rng() % 20] +
                               (rng() % 4 == 0 ? " " + std::to_string(rng() % 30) : "");
      char colour[8];
      // The low 24 bits are printed as six hex digits after '#'. That is seven characters plus the
      // terminator, which fills the 8-byte buffer exactly.
      std::snprintf(colour, sizeof colour, "#%06X", static_cast<unsigned>(rng() & 0xFFFFFF));
      p.installed.push_back({id, name, InstalledApp::AppType::user, false, std::string(categories[rng() % 12]),
                             std::nullopt});
      // About four apps in five get a weight from 0 to 499. The rest have no usage entry at all.
      if (rng() % 5 != 0) p.usage.weight[id] = static_cast<double>(rng() % 500);
      p.options.iconColors[id] = colour;
      ++n;
      return HomeItem{ItemID(id), kind::App{id}, name, {}};
    };
    for (int d = 0; d < 4; ++d) p.layout.dock.push_back(nextApp());
    for (int page = 0; page < 15; ++page) {
      Page items;
      // Pages 0, 3, 6, 9 and 12 start with a small widget, five widgets in all.
      if (page % 3 == 0)
        items.push_back({ItemID("widget:" + std::to_string(page)), kind::Widget{WidgetSize::small}, "Widget", {}});
      Page folderPage;
      for (int i = 0; i < 4; ++i) folderPage.push_back(nextApp());
      const std::string folderName = "Folder " + std::to_string(page);
      items.push_back({ItemID("folder:" + std::to_string(page)), kind::Folder{folderName, {folderPage}}, folderName,
                       {}});
      // The app count works out as 4 in the dock, 15 folders of 4, then 11 pages of 16 and 4 pages
      // of 15 loose apps. That gives 4 + 60 + 176 + 60 = 300, the count the apps counter reports.
      const int loose = page < 11 ? 16 : 15;
      for (int i = 0; i < loose; ++i) items.push_back(nextApp());
      p.layout.pages.push_back(std::move(items));
    }
    p.options.localeIdentifier = "en_US";
    return p;
  }();
  return phone;
}

// Each iteration runs every mode in kAllOrganiseModes once. Nine repetitions are made, and only
// their aggregates are reported.
void AllSixModes(benchmark::State& state) {
  const Phone& p = fullPhone();
  for (auto _ : state) {
    for (const OrganiseMode mode : kAllOrganiseModes) {
      Proposal proposal = Organiser::propose(mode, p.layout, p.usage, p.installed, p.profile, p.options);
      benchmark::DoNotOptimize(proposal);
    }
  }
  state.counters["apps"] = static_cast<double>(p.installed.size());
}
BENCHMARK(AllSixModes)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

void OneMode(benchmark::State& state) {
  const Phone& p = fullPhone();
  // range(0) indexes kAllOrganiseModes, and DenseRange(0, 5) registers indices 0 through 5, one
  // benchmark per mode. The label carries the mode's name.
  const OrganiseMode mode = kAllOrganiseModes[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(std::string(toString(mode)));
  for (auto _ : state) {
    Proposal proposal = Organiser::propose(mode, p.layout, p.usage, p.installed, p.profile, p.options);
    benchmark::DoNotOptimize(proposal);
  }
}
BENCHMARK(OneMode)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
