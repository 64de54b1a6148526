// Round trips of one tools/call through gridloom-mcp and the assistant socket to a server whose request handler
// asks a stub provider, beside a bare Unix-socket echo of the same bytes. Goal: tools/call p50 under 1 ms and
// within 5x of the echo.
// StatusWithAThousandIdleConnections: a status request while 1,000 connections sit idle on the server. Goal: p99
// within 100 ms.
// The summary lines after the table give the medians, their ratio, and the status percentiles beside idle ones.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "agent/agent_client.h"
#include "agent/agent_handler.h"
#include "agent/agent_request.h"
#include "agent/agent_response.h"
#include "agent/agent_server.h"
#include "agent/agent_socket.h"
#include "bench/bench_support.h"

namespace {

using namespace gridloom;
using Clock = std::chrono::steady_clock;

// The trailing newline ends the message. Every reader here returns whole lines, so without it a
// LineReader would wait out its limit and throw. The same bytes serve the helper and both echoes.
const std::string kCallLine =
    R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":"get_status","arguments":{}}})"
    "\n";

// The application's answers, fixed: an empty draft, no shared usage.
class StubProvider : public AgentDataProvider {
 public:
  // Each method returns a fixed value, so every request costs the handler the same and no state
  // carries between round trips.
  std::optional<Layout> currentLayout() override { return Layout{}; }
  std::vector<InstalledApp> installedApps() override { return {}; }
  std::optional<Usage> usage() override { return std::nullopt; }
  std::optional<std::string> deviceName() override { return "Bench iPhone"; }
  std::string appVersion() const override { return "1.0.0"; }
  DeviceProfile profile() const override { return DeviceProfile{}; }
};

// The real request handler over the stub provider.
AgentLineHandler stubApp() {
  // The proposal callback does nothing, so only request handling is measured.
  return AgentHandler(std::make_shared<StubProvider>(), [](const Proposal&) {});
}

// The helper as a child process speaking MCP on pipes, and the application's server it forwards to.
struct Helper {
  std::filesystem::path folder;
  std::unique_ptr<AgentServer> server;
  std::unique_ptr<bench::HelperProcess> process;

  Helper() {
    // mkdtemp fills in the X's in place and creates a unique folder. On failure the benchmark
    // throws before any server starts.
    char pattern[] = "/tmp/gl-bench-XXXXXX";
    if (!::mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
    folder = pattern;
    const auto socket = folder / "agent.sock";
    server = std::make_unique<AgentServer>(socket, stubApp());
    // The server is listening before the helper is spawned and initialised, so forwarded calls
    // find the socket.
    server->start();
    process = std::make_unique<bench::HelperProcess>(GRIDLOOM_MCP_PATH, socket);
  }
  ~Helper() {
    // The helper goes first and exits while its server still runs. Then the server stops and the
    // folder with the socket file is removed.
    process.reset();
    server->stop();
    std::error_code ignored;
    // The error_code overload keeps this destructor from throwing.
    std::filesystem::remove_all(folder, ignored);
  }
};

// A bare Unix-socket echo: one connection, every byte sent straight back.
struct Echo {
  int client = -1;
  std::thread thread;
  std::unique_ptr<bench::LineReader> reader;

  Echo() {
    int fds[2];
    // A connected pair needs no listen, accept or path on disk. fds[0] is the client end and
    // fds[1] is the echo end.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) throw std::runtime_error("socketpair failed");
    client = fds[0];
    const int server = fds[1];
    // The thread owns its end: it echoes up to 64 KiB per read and closes that end when a read
    // returns end of stream or an error.
    thread = std::thread([server] {
      char buffer[65536];
      for (;;) {
        const ssize_t n = ::read(server, buffer, sizeof buffer);
        if (n <= 0) break;
        if (!AgentSocket::writeAll(server, std::string_view(buffer, static_cast<std::size_t>(n)))) break;
      }
      ::close(server);
    });
    reader = std::make_unique<bench::LineReader>(client);
  }
  ~Echo() {
    ::shutdown(client, SHUT_RDWR);
    // Join can return only because the shutdown above made the thread's read see end of stream.
    // The client descriptor is closed after that.
    thread.join();
    ::close(client);
  }
};

// nth_element works on a copy. Index size/2 is the upper middle: of 2000 samples, the 1001st
// smallest. Empty input gives 0, which main reads as "did not run".
double p50Micros(std::vector<double> samples) {
  if (samples.empty()) return 0;
  std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
  return samples[samples.size() / 2];
}

// Filled by the benchmarks and read by main after all have run. They stay 0 when a benchmark is
// filtered out, and its summary line is then skipped.
double gMcpP50 = 0;
double gEchoP50 = 0;

template <typename RoundTrip>
std::vector<double> measure(benchmark::State& state, RoundTrip&& roundTrip) {
  std::vector<double> micros;
  for (auto _ : state) {
    const auto start = Clock::now();
    roundTrip();
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  state.counters["p50_us"] = p50Micros(micros);
  state.counters["p90_us"] = bench::percentile(micros, 0.9);
  state.counters["p99_us"] = bench::percentile(micros, 0.99);
  return micros;
}

void BM_ToolsCallThroughHelper(benchmark::State& state) {
  Helper helper;
  // Each write gets exactly one answer line, so reading one per call keeps requests and answers
  // paired.
  for (int i = 0; i < 20; ++i) {  // warm up the helper and the server
    helper.process->write(kCallLine);
    helper.process->readLine();
  }
  const auto micros = measure(state, [&] {
    helper.process->write(kCallLine);
    const std::string answer = helper.process->readLine();
    // Any answer without a successful result throws, so an error reply never counts as a measured
    // call.
    if (answer.find("\"isError\":false") == std::string::npos) throw std::runtime_error("failed call: " + answer);
  });
  gMcpP50 = p50Micros(micros);
}
// A fixed count gives every percentile the same number of samples.
BENCHMARK(BM_ToolsCallThroughHelper)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// The socket leg alone, in process: AgentClient to AgentServer with the same stub.
void BM_SocketRequestInProcess(benchmark::State& state) {
  char pattern[] = "/tmp/gl-bench-XXXXXX";
  if (!::mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
  const std::filesystem::path socket = std::filesystem::path(pattern) / "agent.sock";
  {
    AgentServer server(socket, stubApp());
    server.start();
    const AgentClient client(socket);
    measure(state, [&] { benchmark::DoNotOptimize(client.send(request::Status{}, 1, 30)); });
  }
  // The inner scope has already destroyed the client and the server, so nothing uses the socket
  // file when its folder goes.
  std::filesystem::remove_all(pattern);
}
BENCHMARK(BM_SocketRequestInProcess)->Unit(benchmark::kMicrosecond)->Iterations(2000);

double gIdleP50 = 0;
double gIdleP99 = 0;

void BM_StatusWithAThousandIdleConnections(benchmark::State& state) {
  constexpr int kIdle = 1000;
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  const rlimit original = limit;
  // The soft limit rises only when below 2 x 1000 + 200 = 2200, and never above the hard limit.
  // Idle client descriptors and the server's accepted ones share this process. The original limit
  // is restored at the end.
  if (limit.rlim_cur < 2 * kIdle + 200) limit.rlim_cur = std::min<rlim_t>(2 * kIdle + 200, limit.rlim_max);
  ::setrlimit(RLIMIT_NOFILE, &limit);
  char pattern[] = "/tmp/gl-bench-XXXXXX";
  if (!::mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
  const std::filesystem::path socket = std::filesystem::path(pattern) / "agent.sock";
  {
    AgentServer server(socket, stubApp());
    server.start();
    std::vector<int> idle;
    // These connections never send anything; they only occupy the server.
    for (int i = 0; i < kIdle; ++i) idle.push_back(AgentSocket::connect(socket.string()));
    const AgentClient client(socket);
    const auto micros = measure(state, [&] { benchmark::DoNotOptimize(client.send(request::Status{}, 1, 30)); });
    gIdleP50 = p50Micros(micros);
    gIdleP99 = bench::percentile(micros, 0.99);
    // Reported as the server's connection count less one for the measuring client.
    state.counters["idle_connections"] = server.connectionCount() - 1;
    // The idle descriptors are closed inside the scope, before the server is destroyed.
    for (const int fd : idle) ::close(fd);
  }
  std::filesystem::remove_all(pattern);
  ::setrlimit(RLIMIT_NOFILE, &original);
}
// With 500 samples, p99 is the 495th smallest.
BENCHMARK(BM_StatusWithAThousandIdleConnections)->Unit(benchmark::kMicrosecond)->Iterations(500);

void BM_UnixSocketEcho(benchmark::State& state) {
  Echo echo;
  const auto micros = measure(state, [&] {
    AgentSocket::writeAll(echo.client, kCallLine);
    // The echo returns the same bytes, so this is the floor the helper's round trip is compared
    // with.
    echo.reader->next();
  });
  gEchoP50 = p50Micros(micros);
}
BENCHMARK(BM_UnixSocketEcho)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// For context: the same echo over a fresh connection per round trip, as each tool call makes one.
void BM_UnixSocketEchoFreshConnection(benchmark::State& state) {
  char pattern[] = "/tmp/gl-bench-XXXXXX";
  if (!::mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
  const std::string path = (std::filesystem::path(pattern) / "echo.sock").string();
  const int listener = AgentSocket::listen(path);
  std::atomic<bool> done{false};
  // A 50 ms poll lets the thread notice done within one timeout. Errors on a connection are
  // swallowed so one failure does not end the thread. The newline is added again so the client
  // reads a complete line.
  std::thread server([&] {
    while (!done) {
      pollfd fds{listener, POLLIN, 0};
      if (::poll(&fds, 1, 50) <= 0) continue;
      const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      bench::LineReader reader(fd);
      try {
        AgentSocket::writeAll(fd, reader.next() + "\n");
      } catch (const std::exception&) {
      }
      ::close(fd);
    }
  });
  // Each iteration pays for connect, write, read and close, with a new reader per connection.
  measure(state, [&] {
    const int fd = AgentSocket::connect(path);
    AgentSocket::writeAll(fd, kCallLine);
    bench::LineReader(fd).next();
    ::close(fd);
  });
  // Set only after measuring. The thread exits within one poll timeout, and then the listener can
  // be closed.
  done = true;
  server.join();
  ::close(listener);
  std::filesystem::remove_all(pattern);
}
BENCHMARK(BM_UnixSocketEchoFreshConnection)->Unit(benchmark::kMicrosecond)->Iterations(2000);

}  // namespace

// With SIGPIPE ignored, writing to a peer that has gone makes the write fail instead of killing
// the process.
int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Printed only when both benchmarks ran. For example, 400 us against 80 us is 5.0x, exactly at
  // the goal.
  if (gMcpP50 > 0 && gEchoP50 > 0) {
    std::printf("tools/call p50 %.1f us (goal < 1000 us), echo p50 %.1f us, ratio %.1fx (goal <= 5x)\n", gMcpP50,
                gEchoP50, gMcpP50 / gEchoP50);
  }
  if (gIdleP99 > 0)
    std::printf("status beside 1000 idle connections: p50 %.1f us, p99 %.1f us (goal p99 <= 100 ms)\n", gIdleP50, gIdleP99);
  return 0;
}
