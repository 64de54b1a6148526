// Feeds arbitrary request lines through the assistant request handler: envelope decoding, candidate merge, layout
// rules and payload encoding. Every line must get exactly one response line and nothing may crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "agent/agent_handler.h"
#include "agent/agent_response.h"
#include "layout/icon_state_codec.h"

namespace {

using namespace gridloom;

// Serves one fixed home screen: a two-app dock, three pages (the second empty, the first holding a
// medium widget, two apps and a two-page folder), one bank app, usage counts for two apps and an
// empty profile, so every input runs against the same data.
class FixedProvider : public AgentDataProvider {
 public:
  FixedProvider() {
    auto app = [](const char* id) { return HomeItem{ItemID(id), kind::App{id}, id, {}}; };
    HomeItem folder{ItemID("folder:1"), kind::Folder{"Games", {{app("g1"), app("g2")}, {app("g3")}}}, "Games", {}};
    HomeItem widget{ItemID("widget:2"), kind::Widget{WidgetSize::medium}, "Weather", {}};
    layout_.dock = {app("d1"), app("d2")};
    layout_.pages = {{widget, app("a"), folder, app("b")}, {}, {app("c")}};
    layout_.bank = {app("bank")};
    // Every placed app is installed, plus com.example.New, which is placed nowhere and so can show
    // up as a candidate for placement.
    for (const char* id : {"d1", "d2", "a", "b", "c", "g1", "g2", "g3", "bank", "com.example.New"})
      installed_.push_back({id, id, InstalledApp::AppType::user, false, std::nullopt, std::nullopt});
  }
  std::optional<Layout> currentLayout() override { return layout_; }
  std::vector<InstalledApp> installedApps() override { return installed_; }
  std::optional<Usage> usage() override { return Usage{Usage::Sample{}, {{"c", 5}, {"g3", 2}}}; }
  std::optional<std::string> deviceName() override { return "Fuzz"; }
  std::string appVersion() const override { return "0"; }
  DeviceProfile profile() const override { return {}; }

 private:
  Layout layout_;
  std::vector<InstalledApp> installed_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Static, so the handler and its provider are built once and shared by every input; proposals
  // are dropped, since only the response line is checked.
  static const AgentHandler handler(std::make_shared<FixedProvider>(), [](const Proposal&) {});
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const std::string response = handler.handle(line);
  // Exactly one response line means the text must be non-empty and hold no line feed, whatever the
  // input.
  if (response.empty() || response.find('\n') != std::string::npos) std::abort();
  // Every response but the fixed internal-error line must decode as a response, so the encoder
  // never writes what the decoder cannot read.
  if (response != kInternalErrorLine) (void)AgentResponse::decode(response);  // must read back
  return 0;
}
