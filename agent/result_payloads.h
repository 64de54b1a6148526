#pragma once
// The answers to the seven assistant requests. Each payload's JSON keys are its field names; absent optionals are
// left out. Converting to a JSONValue fails (JSONEncodingError) only for a number that is not finite.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "agent/json_value.h"
#include "layout/device_profile.h"
#include "layout/model.h"
#include "layout/usage.h"

namespace gridloom {

struct ItemMeta {
  std::string id;
  std::string name;
  std::string kind;  // "app", "folder", "widget", "webApp", "webClip", "unknown"
  std::int64_t cells = 1;
  bool movable = true;
  std::optional<std::vector<std::vector<ItemMeta>>> pages;  // folders only

  bool operator==(const ItemMeta&) const = default;

  explicit ItemMeta(const HomeItem& item);
  ItemMeta() = default;
};

struct StatusPayload {
  bool appRunning = true;
  std::optional<std::string> deviceName;
  bool layoutLoaded = false;
  std::string usageSource = "none";
  std::string version;
  bool operator==(const StatusPayload&) const = default;
};

inline constexpr std::string_view kLayoutNote =
    "Pages are ordered lists; position is the index in the list. A page holds 24 cells; widgets use several. Items "
    "with movable=false (widgets, special items) should stay where they are unless you are reordering whole pages. "
    "Propose changes by item id only.";

struct LayoutPayload {
  std::vector<ItemMeta> dock;
  std::vector<std::vector<ItemMeta>> pages;
  std::vector<ItemMeta> bank;
  std::int64_t pageCapacity = 0;
  std::int64_t dockCapacity = 0;
  std::int64_t folderPageCapacity = 0;
  std::int64_t maxPages = 0;
  std::string note{kLayoutNote};
  bool operator==(const LayoutPayload&) const = default;

  static LayoutPayload make(const Layout& layout, const DeviceProfile& profile);
};

struct AppPayload {
  std::string id;
  std::string name;
  std::optional<std::string> category;
  std::string placement;  // "homeScreen" or "appLibrary"
  bool operator==(const AppPayload&) const = default;

  // User and system apps that are not hidden services, by lower-cased name then bundle id.
  static std::vector<AppPayload> list(const std::vector<InstalledApp>& installed, const Layout* layout);
};

struct UsagePayload {
  std::string source;
  std::optional<std::string> from;  // YYYY-MM-DD, Screen Time only
  std::optional<std::string> to;
  std::string meaning;
  std::map<std::string, double> weights;
  bool operator==(const UsagePayload&) const = default;

  static UsagePayload make(const Usage& usage);
};

struct ProblemPayload {
  std::string severity;  // "error" or "warning"
  std::string message;
  bool operator==(const ProblemPayload&) const = default;
};

struct ValidationPayload {
  bool valid = true;
  std::vector<ProblemPayload> problems;
  bool operator==(const ValidationPayload&) const = default;
};

struct EstimateSide {
  double swipes = 0;
  double extraTaps = 0;
  bool operator==(const EstimateSide&) const = default;
};

inline constexpr std::string_view kEstimateNote =
    "An estimate: every launch is assumed to start from page 1. Negative change means fewer swipes.";

struct EstimatePayload {
  std::string basis;  // "launch counts" or "ranking (relative)"
  std::optional<EstimateSide> current;
  std::optional<EstimateSide> candidate;
  std::optional<double> changePercent;
  std::string note{kEstimateNote};
  bool operator==(const EstimatePayload&) const = default;

  static EstimatePayload make(const Usage::Source& source, const SwipeEstimate& current, const SwipeEstimate& candidate);
};

inline constexpr std::string_view kProposalAckMessage =
    "Saved as a proposal. The person must review it in the app and apply it themselves; nothing has been changed on "
    "the phone.";

struct ProposalAck {
  std::string proposalId;
  std::string status = "pendingReview";
  std::string message{kProposalAckMessage};
  bool operator==(const ProposalAck&) const = default;
};

// The case name of a usage source: "screenTime", "manualRanking", "sample", "none".
std::string usageSourceName(const Usage::Source& source);

// JSON forms. The readers throw JSONDecodingError for a missing required key or a value of the wrong type.
nlohmann::json toJSON(const ItemMeta& v);
nlohmann::json toJSON(const StatusPayload& v);
nlohmann::json toJSON(const LayoutPayload& v);
nlohmann::json toJSON(const AppPayload& v);
nlohmann::json toJSON(const std::vector<AppPayload>& v);
nlohmann::json toJSON(const UsagePayload& v);
nlohmann::json toJSON(const ProblemPayload& v);
nlohmann::json toJSON(const ValidationPayload& v);
nlohmann::json toJSON(const EstimateSide& v);
nlohmann::json toJSON(const EstimatePayload& v);
nlohmann::json toJSON(const ProposalAck& v);

template <typename T>
T payloadFromJSON(const nlohmann::json& j);

// A payload as the JSONValue of a success response.
template <typename T>
JSONValue toJSONValue(const T& payload) {
  return JSONValue::fromJSON(toJSON(payload));
}

}  // namespace gridloom
