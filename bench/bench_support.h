#pragma once
// What the benchmarks share: a model on a fake scheduler in a private folder, the full 15-page phone, the editor
// canvas offscreen at 2x, frame-time percentiles, the main of the benchmarks that draw, and gridloom-mcp as a child
// process.
#include <benchmark/benchmark.h>
#include <sys/types.h>

#include <QImage>
#include <QRegion>
#include <QTemporaryDir>
#include <chrono>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Gridloom/canvas/canvas_view.h"
#include "Gridloom/model/app_model.h"
#include "Gridloom/model/scheduler.h"
#include "Gridloom/style/animation_driver.h"
#include "agent/line_buffer.h"

namespace gridloom::bench {

// An application model in a private folder; its timers wait on `scheduler` until advanced.
struct BenchModel {
  BenchModel();
  QTemporaryDir dir;
  std::shared_ptr<FakeScheduler> scheduler = std::make_shared<FakeScheduler>();
  std::unique_ptr<AppModel> model;
};

// The full phone: 4 dock apps and 15 pages of 24, with the apps installed on it.
struct FullPhone {
  Layout layout;
  std::vector<InstalledApp> installed;
};
FullPhone fifteenPagePhone();
// That phone adopted as if read from an iPhone.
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

// Writes every byte to a descriptor; throws when it cannot.
void writeAllFd(int fd, std::string_view bytes);

// Reads whole lines from a descriptor, waiting at most `limit` for each.
class LineReader {
 public:
  explicit LineReader(int fd, std::chrono::milliseconds limit = std::chrono::seconds(5)) : fd_(fd), limit_(limit) {}
  std::string next();

 private:
  int fd_;
  std::chrono::milliseconds limit_;
  LineBuffer pending_;
  std::deque<std::string> lines_;
};

// gridloom-mcp (at `program`) as a child process speaking MCP on pipes, forwarding to `socket`, initialised.
// Ending it closes its input, which ends the helper once its calls are answered, and waits for it.
class HelperProcess {
 public:
  HelperProcess(const std::string& program, const std::filesystem::path& socket,
                std::chrono::milliseconds readLimit = std::chrono::seconds(5));
  ~HelperProcess();
  HelperProcess(const HelperProcess&) = delete;
  HelperProcess& operator=(const HelperProcess&) = delete;

  void write(std::string_view bytes) { writeAllFd(toHelper_, bytes); }
  std::string readLine() { return reader_->next(); }

 private:
  pid_t pid_ = -1;
  int toHelper_ = -1;
  int fromHelper_ = -1;
  std::unique_ptr<LineReader> reader_;
};

}  // namespace gridloom::bench
