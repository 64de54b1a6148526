// Icon-state codec speed: decode + encode of a full phone beside libplist's bare parse + write of the same bytes.
// Goal: ours at most 3x libplist's. The closing lines print both medians and the ratio.
#include <benchmark/benchmark.h>
#include <plist/plist.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "layout/icon_state_codec.h"

using namespace gridloom;

namespace {

// The encoded icon state and the installed apps that decoding and encoding are given.
struct Phone {
  Bytes bytes;
  std::vector<InstalledApp> installed;
};

// Each call appends one installed app and returns its entry. Ids spread over 37 vendor prefixes: n
// = 40 gives "com.vendor3.app40". iconModDate is offset by n, so every date differs.
PlistDictionary appEntry(int n, std::vector<InstalledApp>& installed) {
  const std::string id = "com.vendor" + std::to_string(n % 37) + ".app" + std::to_string(n);
  installed.push_back({id, "App " + std::to_string(n), InstalledApp::AppType::user, false, "Productivity", "1.0"});
  PlistDictionary d;
  d.emplace("bundleIdentifier", id);
  d.emplace("displayIdentifier", id);
  d.emplace("displayName", "App " + std::to_string(n));
  d.emplace("bundleVersion", std::to_string(100 + n));
  d.emplace("iconModDate", PlistDate{7.2e8 + n});
  return d;
}

// 15 pages of 24 items: 10 folders of 9 to 12 apps, 3 medium widgets, apps for the rest; a dock of 4.
Phone fullPhone() {
  Phone phone;
  int n = 0;
  PlistArray dock;
  for (int i = 0; i < 4; ++i) dock.push_back(appEntry(n++, phone.installed));
  PlistArray pages;
  int folders = 0, widgets = 0;
  for (int p = 0; p < 15; ++p) {
    PlistArray page;
    for (int i = 0; i < 24; ++i) {
      // Widgets take only the first slot of pages 0, 1 and 2.
      if (widgets < 3 && p < 3 && i == 0) {
        PlistDictionary w;
        w.emplace("elementType", "widget");
        w.emplace("iconType", "custom");
        w.emplace("gridSize", "medium");
        w.emplace("containerBundleIdentifier", "com.apple.weather");
        w.emplace("displayIdentifier", "com.apple.weather.widget" + std::to_string(widgets));
        w.emplace("widgetOptions", PlistDictionary{{"scale", 1.0}, {"stackIndex", 0}, {"intent", Bytes(64, 0xAB)}});
        page.push_back(std::move(w));
        ++widgets;
      } else if (folders < 10 && i == 5 + p % 7) {
        PlistArray folderPages;
        PlistArray first, second;
        // Folders hold 9, 10, 11 or 12 apps in turn. The first 9 go on the folder's first page and
        // the rest on a second, so a 9-app folder has one page.
        const int count = 9 + folders % 4;
        for (int k = 0; k < count; ++k) (k < 9 ? first : second).push_back(appEntry(n++, phone.installed));
        folderPages.push_back(std::move(first));
        if (!second.empty()) folderPages.push_back(std::move(second));
        PlistDictionary f;
        f.emplace("listType", "folder");
        f.emplace("displayName", "Folder " + std::to_string(folders));
        f.emplace("iconLists", std::move(folderPages));
        page.push_back(std::move(f));
        ++folders;
      } else {
        page.push_back(appEntry(n++, phone.installed));
      }
    }
    pages.push_back(std::move(page));
  }
  // The entries are discarded; only the installed list grows. In total that is 4 + 347 page apps +
  // 103 folder apps + 40 = 494 installed apps.
  for (int i = 0; i < 40; ++i) appEntry(n++, phone.installed);  // installed, on no page
  PlistDictionary state;
  state.emplace("buttonBar", std::move(dock));
  state.emplace("iconLists", std::move(pages));
  state.emplace("ignored", PlistArray{});
  const Bytes ours = Plist::data(state);

  // The bytes both sides read are libplist's own writing of the state, as a phone-like writer makes them.
  plist_t node = nullptr;
  plist_from_bin(reinterpret_cast<const char*>(ours.data()), static_cast<std::uint32_t>(ours.size()), &node);
  char* bin = nullptr;
  std::uint32_t length = 0;
  plist_to_bin(node, &bin, &length);
  phone.bytes.assign(bin, bin + length);
  std::free(bin);
  plist_free(node);
  return phone;
}

const Phone& phone() {
  // Built on the first call, which each benchmark makes before its timed loop.
  static const Phone p = fullPhone();
  return p;
}

void BM_CodecDecodeEncode(benchmark::State& state) {
  const Phone& p = phone();
  for (auto _ : state) {
    Layout layout = IconStateCodec::decode(p.bytes, p.installed);
    // The installed list is passed both ways, matching how the phone's state is read and written.
    Bytes out = IconStateCodec::encodedData(layout, p.installed);
    benchmark::DoNotOptimize(out.data());
  }
  // Input bytes per iteration, so both benchmarks report comparable throughput.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * p.bytes.size()));
}

void BM_LibplistParseWrite(benchmark::State& state) {
  const Phone& p = phone();
  for (auto _ : state) {
    // Freeing the tree and the buffer happens inside the timed loop, as the codec's own
    // allocations do.
    plist_t node = nullptr;
    plist_from_bin(reinterpret_cast<const char*>(p.bytes.data()), static_cast<std::uint32_t>(p.bytes.size()), &node);
    char* bin = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(node, &bin, &length);
    benchmark::DoNotOptimize(bin);
    std::free(bin);
    plist_free(node);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * p.bytes.size()));
}

// Repetitions produce aggregate rows, including the median the reporter keeps.
BENCHMARK(BM_CodecDecodeEncode)->Unit(benchmark::kMicrosecond)->Repetitions(15);
BENCHMARK(BM_LibplistParseWrite)->Unit(benchmark::kMicrosecond)->Repetitions(15);

// Prints as usual and keeps each benchmark's median for the closing ratio.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  // Median aggregate rows are stored by function name. Adjusted times are in each benchmark's
  // unit, microseconds here.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
        medians[run.run_name.function_name] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
  }
  std::map<std::string, std::pair<double, double>> medians;  // real, CPU
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const auto ours = reporter.medians.find("BM_CodecDecodeEncode");
  const auto theirs = reporter.medians.find("BM_LibplistParseWrite");
  // The real-time guard avoids dividing by zero. The summary appears only when both benchmarks
  // ran.
  if (ours != reporter.medians.end() && theirs != reporter.medians.end() && theirs->second.first > 0) {
    const auto [ourReal, ourCPU] = ours->second;
    const auto [theirReal, theirCPU] = theirs->second;
    std::printf("\nfull phone: %zu bytes, %zu installed apps\n", phone().bytes.size(), phone().installed.size());
    std::printf("median decode+encode %.1f us (CPU %.1f), libplist parse+write %.1f us (CPU %.1f)\n", ourReal,
                ourCPU, theirReal, theirCPU);
    // For example, 300 us against 120 us gives 2.50, within the goal.
    std::printf("ratio %.2f (CPU %.2f); goal <= 3\n", ourReal / theirReal, ourCPU / theirCPU);
  }
  return 0;
}
