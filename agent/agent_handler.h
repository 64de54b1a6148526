#pragma once
// Answers one assistant request line inside the application: decodes it, asks the application through
// AgentDataProvider, checks candidates with the layout merge and returns one response line. It never changes the
// draft; the only way out is a Proposal handed to onProposal for the person to review.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "layout/device_profile.h"
#include "layout/model.h"
#include "layout/organiser.h"  // Proposal
#include "layout/usage.h"

namespace gridloom {

// What a candidate is checked against: the application's layout, apps, usage and profile as of one moment.
struct AgentSnapshot {
  std::optional<Layout> layout;  // absent: nothing was read yet, and nothing after it was asked
  std::optional<Usage> usage;    // asked only for estimates; absent: not shared, and nothing after it was asked
  std::vector<InstalledApp> installedApps;
  DeviceProfile profile;
};

// What a status request reports of the application.
struct AgentStatusFacts {
  std::optional<Usage::Source> usageSource;  // absent: usage is not shared
  std::optional<std::string> deviceName;
  bool layoutLoaded = false;
};

// What the bridge asks of the application. Calls may block while the application answers on its own thread;
// they are made one after another and must not fail.
class AgentDataProvider {
 public:
  virtual ~AgentDataProvider() = default;
  virtual std::optional<Layout> currentLayout() = 0;
  virtual std::vector<InstalledApp> installedApps() = 0;
  // Absent when the person does not share usage with assistants.
  virtual std::optional<Usage> usage() = 0;
  virtual std::optional<std::string> deviceName() = 0;
  virtual std::string appVersion() const = 0;
  virtual DeviceProfile profile() const = 0;

  // The values validate, estimate and propose need, taken once per request so that one request never mixes two
  // states of the application. An application whose state can change between the calls above overrides this to
  // read them in one step. This default asks currentLayout, then usage (when withUsage), installedApps and
  // profile, and stops at a layout or usage that is absent.
  virtual AgentSnapshot snapshot(bool withUsage);
  // What status reports, taken in one step as well: an application that answers on a busy thread of its own
  // overrides this to be visited once per status request rather than three times. This default asks usage,
  // deviceName and currentLayout, in that order.
  virtual AgentStatusFacts statusFacts();
};

class AgentHandler {
 public:
  // Called from any thread with each accepted proposal; handle() answers only after it returns.
  using ProposalCallback = std::function<void(const Proposal&)>;
  // The clock for createdAt; injectable for tests.
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  AgentHandler(std::shared_ptr<AgentDataProvider> provider, ProposalCallback onProposal, Clock clock = {});

  // One request line without its line feed in, one response line without its line feed out. Never throws.
  std::string handle(std::string_view line) const;
  std::string operator()(std::string_view line) const { return handle(line); }

  // The id to answer under when a line cannot be decoded: its "id" cut toward zero, or 0.
  static std::int64_t fallbackID(std::string_view line) noexcept;

 private:
  std::shared_ptr<AgentDataProvider> provider_;
  ProposalCallback onProposal_;
  Clock clock_;
};

inline constexpr std::string_view kNoLayoutMessage =
    "No layout is loaded yet. Ask the person to read their iPhone in the app first.";
inline constexpr std::string_view kUsageNotSharedMessage =
    "Usage is not shared. The person can turn on sharing usage with AI assistants in the app's settings.";
inline constexpr std::string_view kEstimateNeedsUsageMessage =
    "Estimates need usage, and usage is not shared. The person can turn on sharing usage with AI assistants in the "
    "app's settings.";
inline constexpr std::string_view kCouldNotReadPrefix = "Could not read that request: ";
inline constexpr std::string_view kRejectedPrefix = "The candidate was rejected:\n- ";

}  // namespace gridloom
