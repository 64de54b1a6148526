/*
 * Implements the shared benchmark fixtures: a model over a private settings file and a fake
 * scheduler, a full phone of 364 apps (4 in the dock, 15 pages of 24), the offscreen canvas,
 * nearest-rank percentiles, thread CPU time, and gridloom-mcp as a child process on pipes.
 * CanvasBench builds its BenchModel first and loads either the sample or the full phone before it
 * creates the view, so the view's first paint sees a loaded model. HelperProcess writes through
 * writeAllFd and reads through a LineReader, which keeps partial reads in a LineBuffer and hands
 * out one whole line per call. Its constructor finishes the MCP initialize exchange, so a caller's
 * first write is already a tool call.
 */
#include "bench/bench_support.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QSettings>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <stdexcept>

#include <qcoro/qcorotask.h>

#include "Gridloom/style/theme.h"
#include "layout/icon_state_codec.h"

// The process environment, copied into the child's environment in HelperProcess.
extern char** environ;

namespace gridloom::bench {

// dir and scheduler are declared before model and initialised before this body runs, so the
// settings file can live inside the temporary folder and is removed with it.
BenchModel::BenchModel() {
  AppModelContext c;
  c.scheduler = scheduler;
  c.settings = std::make_shared<QSettings>(dir.filePath("bench.ini"), QSettings::IniFormat);
  c.appFolder = dir.path().toStdString();
  model = std::make_unique<AppModel>(c);
}

// Numbering starts at 100 so every id ends in three digits, which the name takes: page 2, item 5
// is 100 + 48 + 5 = 153, giving "bench.app.153" named "App 153". The last app is "bench.app.459".
// The dock's "bench.dock.100" shares a name with "bench.app.100" but not an id.
FullPhone fifteenPagePhone() {
  FullPhone phone;
  auto app = [&](const std::string& id) {
    phone.installed.push_back(InstalledApp{id, id});
    HomeItem item = IconStateCodec::appItem(InstalledApp{id, id});
    item.name = "App " + id.substr(id.size() - 3);
    return item;
  };
  for (int d = 0; d < 4; ++d) phone.layout.dock.push_back(app("bench.dock." + std::to_string(100 + d)));
  for (int p = 0; p < 15; ++p) {
    Page page;
    for (int i = 0; i < 24; ++i) page.push_back(app("bench.app." + std::to_string(100 + p * 24 + i)));
    phone.layout.pages.push_back(std::move(page));
  }
  return phone;
}

void adoptFifteenPagePhone(AppModel& model) {
  const FullPhone phone = fifteenPagePhone();
  // Positional aggregate: device, then the installed apps and a phone profile, with the other
  // fields left empty apart from the final string.
  Snapshot snapshot{DeviceInfo{"BENCH", "Phone", "iPhone17,1", "27.2", "iPhone"}, {}, phone.installed,
                    DeviceProfile::phone("iPhone17,1"), {}, "fp"};
  model.adoptRead(snapshot, phone.layout);
}

CanvasBench::CanvasBench(Phone phone, bool reduceMotion)
    : model(*bench.model), image(QSize(1400, 900) * 2, QImage::Format_ARGB32_Premultiplied) {
  if (phone == Phone::sample) {
    // The open is awaited to completion, then events are processed five times so that work it
    // queued is handled before the view is built.
    QCoro::waitFor(model.openSample(std::chrono::milliseconds{0}));
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  } else {
    adoptFifteenPagePhone(model);
  }
  view = std::make_unique<CanvasView>(model, registry, driver);
  view->setReduceMotion(reduceMotion);
  view->resize(1400, 900);
  view->show();
  // Lets the show and resize events be handled before the first render.
  QCoreApplication::processEvents();
  // With a ratio of 2, the view paints in points and lands on the 2x pixels.
  image.setDevicePixelRatio(2);
  image.fill(Qt::transparent);
}

CanvasBench::~CanvasBench() = default;

// An empty region renders the whole widget, which is why paint() defaults to {}.
void CanvasBench::paint(const QRegion& region) { view->render(&image, QPoint(), region, QWidget::DrawChildren); }

double percentile(std::vector<double> samples, double q) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  const auto rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(samples.size())));
  return samples[std::clamp<std::size_t>(rank, 1, samples.size()) - 1];
}

void reportFramePercentiles(benchmark::State& state, const std::vector<double>& frameMs, const std::string& prefix) {
  state.counters[prefix + "p50_ms"] = percentile(frameMs, 0.50);
  state.counters[prefix + "p95_ms"] = percentile(frameMs, 0.95);
  state.counters[prefix + "p99_ms"] = percentile(frameMs, 0.99);
}

double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  // Seconds and nanoseconds are combined into milliseconds: 2 s and 500,000 ns give 2000.5.
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

int runDrawingBenchmarks(int argc, char** argv) {
  // Defaults to the offscreen platform so drawing runs without a display, but keeps any platform
  // the caller set. Fonts are registered before any benchmark draws.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  registerFonts();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// Loops over partial writes. An interrupted write is retried, and any other failure or a zero-byte
// write throws.
void writeAllFd(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("write failed");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Buffered lines are served first, so one read that brought several lines answers several calls.
// pending_ keeps a partial line across reads. A poll that times out or fails, and a read at end of
// stream or in error, each throw.
std::string LineReader::next() {
  for (;;) {
    if (!lines_.empty()) {
      std::string line = std::move(lines_.front());
      lines_.pop_front();
      return line;
    }
    pollfd fds{fd_, POLLIN, 0};
    if (::poll(&fds, 1, static_cast<int>(limit_.count())) <= 0) throw std::runtime_error("no answer in time");
    char buffer[65536];
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n <= 0) throw std::runtime_error("the other end closed");
    for (auto& line : pending_.append(std::string_view(buffer, static_cast<std::size_t>(n))))
      lines_.push_back(std::move(line));
  }
}

HelperProcess::HelperProcess(const std::string& program, const std::filesystem::path& socket,
                             std::chrono::milliseconds readLimit) {
  int in[2], out[2];
  // The dup2 targets lose close-on-exec, so the child inherits only its stdin and stdout. The
  // parent's ends stay out of the child, which keeps end-of-input possible.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  // The helper's diagnostics are discarded so they cannot block on a full stderr pipe or mix into
  // the benchmark output.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  // The helper learns the server's socket path from this variable.
  env.push_back("GRIDLOOM_AGENT_SOCKET=" + socket.string());
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string path = program;
  char* argv[] = {path.data(), nullptr};
  const int spawned = posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  // The child's ends were closed above. Without that, closing toHelper_ would never give the
  // helper end of input, and reads would never see end of stream.
  toHelper_ = in[1];
  fromHelper_ = out[0];
  // The constructor throws before reader_ exists, so no destructor runs. Both parent ends are
  // closed here instead.
  if (spawned != 0) {
    ::close(toHelper_);
    ::close(fromHelper_);
    throw std::runtime_error("cannot start " + program);
  }
  reader_ = std::make_unique<LineReader>(fromHelper_, readLimit);
  // The request and the notification go in one write. The notification gets no reply, so the
  // single readLine consumes the initialize answer and leaves later answers in order.
  write(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18",)"
        R"("capabilities":{},"clientInfo":{"name":"bench","version":"1"}}})"
        "\n"
        R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
        "\n");
  readLine();
}

// Closing input first lets the helper answer outstanding calls and exit. waitpid blocks until it
// does, and only then is the read end closed.
HelperProcess::~HelperProcess() {
  ::close(toHelper_);  // end of input ends the helper
  int status = 0;
  ::waitpid(pid_, &status, 0);
  ::close(fromHelper_);
}

}  // namespace gridloom::bench
