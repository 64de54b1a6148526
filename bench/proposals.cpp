// A flood of assistant proposals against the full phone with usage data, the suggestions tray on screen:
//   ReceiveProposal       500 proposals put into the model one after another on the GUI thread, the tray brought
//                         up to date and laid out after each. Goal: flat, the last 100 cost what the first 100 do
//                         (see first100_ms, last100_ms and their ratio).
//   FloodThroughSocket    500 proposals sent by 8 helpers at once through the assistant server, as the application
//                         wires it, each helper waiting for one answer before it sends the next, while a ninth asks
//                         for the status every 10 ms. Goal: status p99 <= 50 ms on a quiet machine; the proposals'
//                         round trips stay flat as well.
//   PipelinedFloodThroughHelpers
//                         the same 500 proposals through 8 gridloom-mcp processes, each given all of its calls at
//                         once, so that 500 connections wait in the server together. Goal: status p99 <= 50 ms on a
//                         quiet machine.
// The summary lines after the table repeat the figures.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <numeric>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

#include "Gridloom/model/app_model.h"
#include "Gridloom/organise_views/proposals_tray.h"
#include "Gridloom/shell/assistants.h"
#include "agent/agent_client.h"
#include "agent/agent_request.h"
#include "agent/json_value.h"
#include "agent/layout_dto.h"
#include "bench/bench_support.h"
#include "layout/organiser.h"

namespace {

using namespace gridloom;
using Clock = std::chrono::steady_clock;

constexpr int kProposals = 500;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double mean(const std::vector<double>& v, std::size_t from, std::size_t to) {
  to = std::min(to, v.size());
  if (from >= to) return 0;
  return std::accumulate(v.begin() + std::ptrdiff_t(from), v.begin() + std::ptrdiff_t(to), 0.0) /
         static_cast<double>(to - from);
}

// The full phone with usage for every app, and a tray over it in a shown window.
struct Scene {
  bench::BenchModel bench;
  AppModel& model;
  QWidget window;
  ProposalsTray* tray;

  Scene() : model(*bench.model) {
    bench::adoptFifteenPagePhone(model);
    std::vector<std::string> ranking;
    for (const auto& item : model.draft()->allItems())
      for (const auto& id : item.bundleIDs()) ranking.push_back(id);
    model.setUsage(Usage::fromRanking(ranking));
    window.resize(1400, 260);
    tray = new ProposalsTray(model, &window);
    tray->setGeometry(0, 0, 1400, 260);
    window.show();
    QCoreApplication::processEvents();
  }

  // Proposal n: the draft with two apps of one page swapped, so that every card has a change and a swipe estimate.
  Layout variant(int n) const {
    Layout layout = *model.draft();
    auto& page = layout.pages[std::size_t(n % int(layout.pages.size()))];
    std::swap(page[std::size_t(n % 23)], page[std::size_t(n % 23 + 1)]);
    return layout;
  }
};

void settle() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

double gFirst100 = 0, gLast100 = 0;

void BM_ReceiveProposal(benchmark::State& state) {
  std::vector<double> each;
  for (auto _ : state) {
    Scene scene;
    std::vector<Layout> layouts;
    for (int i = 0; i < kProposals; ++i) layouts.push_back(scene.variant(i));
    each.clear();
    for (int i = 0; i < kProposals; ++i) {
      Proposal proposal{"BENCH-" + std::to_string(i), Proposal::FromAssistant{"Bench"}, layouts[std::size_t(i)],
                        {"Swaps two apps"}, std::chrono::system_clock::now()};
      const auto start = Clock::now();
      scene.model.receiveProposal(proposal);
      settle();  // the tray's layout and paint
      each.push_back(ms(Clock::now() - start));
    }
  }
  gFirst100 = mean(each, 0, 100);
  gLast100 = mean(each, kProposals - 100, kProposals);
  state.counters["first100_ms"] = gFirst100;
  state.counters["last100_ms"] = gLast100;
  state.counters["last_over_first"] = gFirst100 > 0 ? gLast100 / gFirst100 : 0;
}
BENCHMARK(BM_ReceiveProposal)->Unit(benchmark::kMillisecond)->Iterations(1);

// The assistant server over the scene's model as the application wires it, the 500 candidates, and a client that
// asks for the status every 10 ms from startStatus() until serveUntil() is done, recording each round trip.
struct Flood {
  Scene scene;
  std::filesystem::path socket;
  Assistants assistants;
  std::vector<LayoutDTO> candidates;
  std::atomic<int> failures{0};

  Flood()
      : socket(std::filesystem::path(scene.bench.dir.path().toStdString()) / "agent.sock"),
        assistants(socket, QStringLiteral("1.0")) {
    assistants.setEnabled(true, scene.model);
    if (!assistants.isServing()) throw std::runtime_error("the assistant server did not start");
    for (int i = 0; i < kProposals; ++i) {
      const Layout layout = scene.variant(i);
      candidates.push_back(LayoutDTO::from(layout.dock, layout.pages, false));
    }
  }

  void startStatus() {
    statusThread = std::thread([this] {
      const AgentClient client(socket);
      while (!statusStop) {
        const auto start = Clock::now();
        try {
          if (!client.send(request::Status{}, 1, 30).ok) ++failures;
        } catch (const std::exception&) {
          ++failures;
        }
        {
          std::lock_guard guard(lock);
          statusMs.push_back(ms(Clock::now() - start));
        }
        std::this_thread::sleep_until(start + std::chrono::milliseconds(10));
      }
      statusDone = true;
    });
  }

  // The GUI thread serves the model, the tray and every question the server's workers ask of it until `finished`
  // holds; then the status client stops after its round trip in progress.
  template <typename Finished>
  void serveUntil(Finished finished) {
    while (!finished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    statusStop = true;
    while (!statusDone) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    statusThread.join();
    settle();
    assistants.setEnabled(false, scene.model);
  }

  std::mutex lock;
  std::vector<double> statusMs;

 private:
  std::thread statusThread;
  std::atomic<bool> statusStop{false};
  std::atomic<bool> statusDone{false};
};

struct FloodFigures {
  double statusP50 = 0, statusP99 = 0;
  int statusCount = 0;
};

FloodFigures statusFigures(benchmark::State& state, Flood& flood) {
  if (flood.failures > 0) state.SkipWithError("requests failed");
  if (int(flood.scene.model.proposals().size()) != kProposals) state.SkipWithError("proposals went missing");
  std::lock_guard guard(flood.lock);
  return {bench::percentile(flood.statusMs, 0.5), bench::percentile(flood.statusMs, 0.99),
          int(flood.statusMs.size())};
}

void reportStatus(benchmark::State& state, const FloodFigures& f) {
  state.counters["status_p50_ms"] = f.statusP50;
  state.counters["status_p99_ms"] = f.statusP99;
  state.counters["status_requests"] = f.statusCount;
}

FloodFigures gWaiting, gPipelined;
double gFloodFirst100 = 0, gFloodLast100 = 0, gPipelinedAllMs = 0;

void BM_FloodThroughSocket(benchmark::State& state) {
  constexpr int kSenders = 8;
  for (auto _ : state) {
    Flood flood;
    std::vector<std::pair<int, double>> proposalMs;  // order of sending, round trip
    std::atomic<int> next{0};
    std::atomic<int> sendersLeft{kSenders};
    const AgentClient client(flood.socket);
    std::vector<std::thread> threads;
    flood.startStatus();
    for (int s = 0; s < kSenders; ++s)
      threads.emplace_back([&] {
        for (int i = next++; i < kProposals; i = next++) {
          const auto start = Clock::now();
          try {
            const AgentResponse r = client.send(
                request::Propose{flood.candidates[std::size_t(i)], {"Swaps two apps"}, "Bench"}, i + 1, 30);
            if (!r.ok) ++flood.failures;
          } catch (const std::exception&) {
            ++flood.failures;
          }
          std::lock_guard guard(flood.lock);
          proposalMs.emplace_back(i, ms(Clock::now() - start));
        }
        --sendersLeft;
      });
    flood.serveUntil([&] { return sendersLeft == 0; });
    for (auto& t : threads) t.join();
    gWaiting = statusFigures(state, flood);

    std::sort(proposalMs.begin(), proposalMs.end());
    std::vector<double> inOrder;
    for (const auto& [i, t] : proposalMs) inOrder.push_back(t);
    gFloodFirst100 = mean(inOrder, 0, 100);
    gFloodLast100 = mean(inOrder, kProposals - 100, kProposals);
  }
  state.counters["proposal_first100_ms"] = gFloodFirst100;
  state.counters["proposal_last100_ms"] = gFloodLast100;
  reportStatus(state, gWaiting);
}
BENCHMARK(BM_FloodThroughSocket)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Eight gridloom-mcp helpers, each handed all of its 62 or 63 propose_layout calls in one write, as an assistant
// that does not wait for answers sends them: each helper then has every call in flight at once, one connection each.
void BM_PipelinedFloodThroughHelpers(benchmark::State& state) {
  constexpr int kSessions = 8;
  for (auto _ : state) {
    Flood flood;
    std::vector<std::unique_ptr<bench::HelperProcess>> helpers;
    std::vector<std::string> input(kSessions);
    std::vector<int> calls(kSessions, 0);
    for (int s = 0; s < kSessions; ++s)
      helpers.push_back(
          std::make_unique<bench::HelperProcess>(GRIDLOOM_MCP_PATH, flood.socket, std::chrono::seconds(60)));
    for (int i = 0; i < kProposals; ++i) {
      const nlohmann::json call = {
          {"jsonrpc", "2.0"},
          {"id", i + 1},
          {"method", "tools/call"},
          {"params",
           {{"name", "propose_layout"},
            {"arguments",
             {{"candidate", flood.candidates[std::size_t(i)].toJSON()}, {"rationale", {"Swaps two apps"}}}}}}};
      input[std::size_t(i % kSessions)] += dumpCompact(call) + "\n";
      ++calls[std::size_t(i % kSessions)];
    }
    std::atomic<int> sessionsLeft{kSessions};
    std::vector<std::thread> sessions;
    const auto begun = Clock::now();
    flood.startStatus();
    for (int s = 0; s < kSessions; ++s)
      sessions.emplace_back([&, s] {
        try {
          helpers[std::size_t(s)]->write(input[std::size_t(s)]);
          for (int n = 0; n < calls[std::size_t(s)]; ++n)
            if (helpers[std::size_t(s)]->readLine().find(R"("isError":false)") == std::string::npos) ++flood.failures;
        } catch (const std::exception&) {
          ++flood.failures;
        }
        --sessionsLeft;
      });
    auto answered = begun;
    flood.serveUntil([&] {
      if (sessionsLeft > 0) return false;
      answered = Clock::now();
      return true;
    });
    gPipelinedAllMs = ms(answered - begun);
    for (auto& t : sessions) t.join();
    helpers.clear();
    gPipelined = statusFigures(state, flood);
  }
  state.counters["all_answered_ms"] = gPipelinedAllMs;
  reportStatus(state, gPipelined);
}
BENCHMARK(BM_PipelinedFloodThroughHelpers)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  const int status = gridloom::bench::runDrawingBenchmarks(argc, argv);
  if (gFirst100 > 0)
    std::printf("one proposal on the GUI thread: first 100 %.2f ms, last 100 %.2f ms (goal: flat)\n", gFirst100,
                gLast100);
  if (gWaiting.statusCount > 0)
    std::printf("flood of %d proposals, 8 senders waiting for each answer: proposal round trip first 100 %.1f ms, "
                "last 100 %.1f ms; status p50 %.1f ms, p99 %.1f ms over %d requests (goal p99 <= 50 ms)\n",
                kProposals, gFloodFirst100, gFloodLast100, gWaiting.statusP50, gWaiting.statusP99,
                gWaiting.statusCount);
  if (gPipelined.statusCount > 0)
    std::printf("flood of %d proposals pipelined through 8 helpers: all answered in %.0f ms; status p50 %.1f ms, "
                "p99 %.1f ms over %d requests (goal p99 <= 50 ms)\n",
                kProposals, gPipelinedAllMs, gPipelined.statusP50, gPipelined.statusP99, gPipelined.statusCount);
  return status;
}
