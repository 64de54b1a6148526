// The application's side of the end-to-end test: the real request handler over the sample phone, served on the
// assistant socket. Prints "ready" once listening and "proposal <client>" for each proposal it receives; stops
// when its standard input closes.
//
// Usage: gridloom_e2e_provider <socket path>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>

#include "agent/agent_handler.h"
#include "agent/agent_server.h"
#include "layout/sample_data.h"

namespace {

using namespace gridloom;

// The application model's answers, fixed to the sample phone with its usage shared.
class SampleProvider : public AgentDataProvider {
 public:
  explicit SampleProvider(SampleData data) : data_(std::move(data)) {}
  std::optional<Layout> currentLayout() override { return data_.layout; }
  std::vector<InstalledApp> installedApps() override { return data_.installed; }
  std::optional<Usage> usage() override { return data_.usage; }
  std::optional<std::string> deviceName() override { return data_.deviceName; }
  std::string appVersion() const override { return "1.0.0"; }
  DeviceProfile profile() const override { return DeviceProfile{}; }

 private:
  SampleData data_;
};

SampleData loadSample() {
  std::ifstream file(GRIDLOOM_SAMPLE_LAYOUT, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return SampleData::fromJSON(std::string_view(bytes));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gridloom_e2e_provider <socket path>\n");
    return 2;
  }
  std::mutex output;
  try {
    const AgentHandler handler(std::make_shared<SampleProvider>(loadSample()), [&](const Proposal& proposal) {
      const auto* assistant = std::get_if<Proposal::FromAssistant>(&proposal.origin);
      std::lock_guard guard(output);
      std::printf("proposal %s\n", assistant ? assistant->client.c_str() : "(not from an assistant)");
      std::fflush(stdout);
    });
    AgentServer server(argv[1], handler);
    server.start();
    {
      std::lock_guard guard(output);
      std::printf("ready\n");
      std::fflush(stdout);
    }
    char buffer[256];
    while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
    server.stop();
    server.waitUntilIdle(std::chrono::seconds(5));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gridloom_e2e_provider: %s\n", e.what());
    return 1;
  }
  return 0;
}
