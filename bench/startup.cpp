// Start-up: process start to the first painted frame of the editor on the sample phone ("Gridloom --sample",
// offscreen) and of the welcome screen ("Gridloom"), beside a bare Qt Widgets window started the same way in the same
// run (this program with "--bare-window"). Goal: at most 2x the bare window. All stop themselves after their first
// frame (GRIDLOOM_EXIT_AFTER_FIRST_FRAME=1). The summary lines after the table give the medians and their ratios.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

std::string gSelf;
double gAppMedian = 0;
double gWelcomeMedian = 0;
double gBareMedian = 0;

// Runs a program to its end with the offscreen platform and private settings; milliseconds, or -1 on failure.
double timedRun(const std::vector<std::string>& args) {
  static const std::string folder = [] {
    char pattern[] = "/tmp/gl-startup-XXXXXX";
    return std::string(::mkdtemp(pattern));
  }();
  std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen", "GRIDLOOM_EXIT_AFTER_FIRST_FRAME=1",
                                  "XDG_CONFIG_HOME=" + folder + "/config", "XDG_DATA_HOME=" + folder + "/data",
                                  "XDG_RUNTIME_DIR=" + folder, "HOME=" + folder};
  if (const char* path = std::getenv("PATH")) env.push_back(std::string("PATH=") + path);
  std::vector<char*> argv, envp;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const auto start = Clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) return -1;
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  ::waitpid(pid, &status, 0);
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

double median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Each iteration starts the bare window, the editor and the welcome screen in turn, so that all three see the machine
// as it is at that moment: timed one after the other in blocks, a drift of the machine between blocks (other work,
// a neighbour on the host) shows up as a difference between the programs. The iteration time is the editor's.
void BM_StartupToFirstFrame(benchmark::State& state) {
  const std::vector<std::string> bare = {gSelf, "--bare-window"};
  const std::vector<std::string> editor = {GRIDLOOM_APP_PATH, "--sample"};
  const std::vector<std::string> welcome = {GRIDLOOM_APP_PATH};
  std::vector<double> bareTimes, editorTimes, welcomeTimes;
  for (auto _ : state) {
    const double b = timedRun(bare);
    const double e = timedRun(editor);
    const double w = timedRun(welcome);
    if (b < 0 || e < 0 || w < 0) {
      state.SkipWithError("a program did not reach its first frame");
      return;
    }
    bareTimes.push_back(b);
    editorTimes.push_back(e);
    welcomeTimes.push_back(w);
    state.SetIterationTime(e / 1000);
  }
  gBareMedian = median(bareTimes);
  gAppMedian = median(editorTimes);
  gWelcomeMedian = median(welcomeTimes);
  state.counters["editor_median_ms"] = gAppMedian;
  state.counters["welcome_median_ms"] = gWelcomeMedian;
  state.counters["bare_median_ms"] = gBareMedian;
}
BENCHMARK(BM_StartupToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(21);

// The reference: a QApplication and one plain QWidget window of the main window's size, ended after its first paint.
class FirstPaintExit : public QObject {
 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // Ends at once, as the application does in this mode: the figure is start-up, not teardown.
    if (event->type() == QEvent::Paint) QTimer::singleShot(0, qApp, [] { std::_Exit(0); });
    return false;
  }
};

int bareWindow(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("Bare"));
  window.resize(1320, 860);
  FirstPaintExit exit;
  window.installEventFilter(&exit);
  window.show();
  return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--bare-window") == 0) return bareWindow(argc, argv);
  gSelf = std::filesystem::canonical("/proc/self/exe").string();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (gBareMedian > 0) {
    const std::pair<const char*, double> runs[] = {{"editor frame (--sample)", gAppMedian},
                                                    {"welcome frame", gWelcomeMedian}};
    for (const auto& [what, median] : runs)
      if (median > 0)
        std::printf("start-up to first %s %.1f ms, bare Qt Widgets window %.1f ms, ratio %.2fx (goal <= 2x)\n", what,
                    median, gBareMedian, median / gBareMedian);
  }
  return 0;
}
