// A flood of assistant proposals against the full phone with usage data, the suggestions tray on screen:
//   ReceiveProposal       500 proposals put into the model one after another on the GUI thread, the tray brought
//                         up to date and laid out after each. Goal: flat, the last 100 cost what the first 100 do
//                         (see first100_ms, last100_ms and their ratio).
//   FloodThroughSocket    500 proposals sent by 8 helpers at once through the assistant server, as the application
//                         wires it, while a ninth asks for the status every 10 ms. Goal: status p99 <= 50 ms on a
//                         quiet machine; the proposals' round trips stay flat as well.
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

double gStatusP50 = 0, gStatusP99 = 0, gFloodFirst100 = 0, gFloodLast100 = 0;
int gStatusCount = 0;

void BM_FloodThroughSocket(benchmark::State& state) {
  constexpr int kSenders = 8;
  for (auto _ : state) {
    Scene scene;
    const std::filesystem::path socket = std::filesystem::path(scene.bench.dir.path().toStdString()) / "agent.sock";
    Assistants assistants(socket, QStringLiteral("1.0"));
    assistants.setEnabled(true, scene.model);
    if (!assistants.isServing()) throw std::runtime_error("the assistant server did not start");

    std::vector<LayoutDTO> candidates;
    for (int i = 0; i < kProposals; ++i) {
      const Layout layout = scene.variant(i);
      candidates.push_back(LayoutDTO::from(layout.dock, layout.pages, false));
    }
    std::mutex lock;
    std::vector<std::pair<int, double>> proposalMs;  // order of sending, round trip
    std::vector<double> statusMs;
    std::atomic<int> next{0};
    std::atomic<int> sendersLeft{kSenders};
    std::atomic<int> failures{0};
    std::atomic<bool> statusDone{false};
    const AgentClient client(socket);
    std::vector<std::thread> threads;
    for (int s = 0; s < kSenders; ++s)
      threads.emplace_back([&] {
        for (int i = next++; i < kProposals; i = next++) {
          const auto start = Clock::now();
          try {
            const AgentResponse r = client.send(request::Propose{candidates[std::size_t(i)], {"Swaps two apps"}, "Bench"},
                                                i + 1, 30);
            if (!r.ok) ++failures;
          } catch (const std::exception&) {
            ++failures;
          }
          std::lock_guard guard(lock);
          proposalMs.emplace_back(i, ms(Clock::now() - start));
        }
        --sendersLeft;
      });
    threads.emplace_back([&] {
      while (sendersLeft > 0) {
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
    // The GUI thread: the model, the tray and every answer the helpers wait for, until the last request is answered.
    while (sendersLeft > 0 || !statusDone) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    for (auto& t : threads) t.join();
    settle();
    assistants.setEnabled(false, scene.model);
    if (failures > 0) state.SkipWithError("requests failed");
    if (int(scene.model.proposals().size()) != kProposals) state.SkipWithError("proposals went missing");

    std::sort(proposalMs.begin(), proposalMs.end());
    std::vector<double> inOrder;
    for (const auto& [i, t] : proposalMs) inOrder.push_back(t);
    gFloodFirst100 = mean(inOrder, 0, 100);
    gFloodLast100 = mean(inOrder, kProposals - 100, kProposals);
    gStatusP50 = bench::percentile(statusMs, 0.5);
    gStatusP99 = bench::percentile(statusMs, 0.99);
    gStatusCount = int(statusMs.size());
  }
  state.counters["proposal_first100_ms"] = gFloodFirst100;
  state.counters["proposal_last100_ms"] = gFloodLast100;
  state.counters["status_p50_ms"] = gStatusP50;
  state.counters["status_p99_ms"] = gStatusP99;
  state.counters["status_requests"] = gStatusCount;
}
BENCHMARK(BM_FloodThroughSocket)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  const int status = gridloom::bench::runDrawingBenchmarks(argc, argv);
  if (gFirst100 > 0)
    std::printf("one proposal on the GUI thread: first 100 %.2f ms, last 100 %.2f ms (goal: flat)\n", gFirst100,
                gLast100);
  if (gStatusCount > 0)
    std::printf("flood of %d proposals, 8 senders: proposal round trip first 100 %.1f ms, last 100 %.1f ms; status "
                "p50 %.1f ms, p99 %.1f ms over %d requests (goal p99 <= 50 ms)\n",
                kProposals, gFloodFirst100, gFloodLast100, gStatusP50, gStatusP99, gStatusCount);
  return status;
}
