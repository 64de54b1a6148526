// The backup store's reads: the History list of a phone with 20 backups, one of them holding a 100 MB icon state
// and one a FIFO in place of installed.json (both damaged, both seen without reading them), and the full check
// before a restore of an intact backup of a full phone. Goal: the list in at most 5 ms, the check in at most 50 ms.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "device/backup_store.h"
#include "device/fingerprint.h"
#include "bench/bench_support.h"
#include "layout/icon_state_codec.h"

using namespace gridloom;
namespace fs = std::filesystem;

namespace {

constexpr const char* kUDID = "00008140-001A2B3C";

// 15 pages of 24 apps and a dock of 4, as the phone gives its icon state.
Snapshot fullPhone(TimePoint at) {
  static const bench::FullPhone phone = bench::fifteenPagePhone();
  Snapshot s;
  s.device = DeviceInfo{kUDID, "Bench iPhone", "iPhone17,1", "27.2", "iPhone"};
  s.installed = phone.installed;
  s.rawIconState = IconStateCodec::encodedData(phone.layout, phone.installed);
  s.takenAt = at;
  s.fingerprint = Fingerprint::layout(s.rawIconState, s.installed);
  return s;
}

struct Store {
  fs::path root;
  BackupStore store{fs::path()};
  BackupInfo intact;

  Store() {
    root = fs::temp_directory_path() / ("gridloom-bench-backups-" + std::to_string(::getpid()));
    fs::remove_all(root);
    store = BackupStore(root);
    const TimePoint start = std::chrono::system_clock::now() - std::chrono::hours(24);
    std::vector<BackupInfo> saved;
    for (int i = 0; i < 20; ++i) saved.push_back(store.save(fullPhone(start + std::chrono::minutes(i))));
    intact = saved.back();
    const fs::path backups = store.backupsFolder(kUDID);
    fs::resize_file(backups / saved[3].id / "iconstate.bplist", 100u << 20);  // sparse: nothing is written
    fs::remove(backups / saved[7].id / "installed.json");
    ::mkfifo((backups / saved[7].id / "installed.json").c_str(), 0600);
  }
  ~Store() { fs::remove_all(root); }
};

Store& store() {
  static Store s;
  return s;
}

void BM_ListTwentyBackups(benchmark::State& state) {
  Store& s = store();
  std::size_t damaged = 0;
  for (auto _ : state) {
    const auto list = s.store.list(kUDID);
    damaged = 0;
    for (const auto& b : list) damaged += b.damage.has_value();
    benchmark::DoNotOptimize(list.data());
  }
  state.counters["damaged"] = double(damaged);
}

void BM_CheckBeforeRestore(benchmark::State& state) {
  Store& s = store();
  for (auto _ : state) {
    const auto loaded = s.store.loadIntact(s.intact);
    benchmark::DoNotOptimize(loaded.iconState.data());
  }
}

BENCHMARK(BM_ListTwentyBackups)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_CheckBeforeRestore)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
