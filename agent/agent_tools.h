#pragma once
// The seven assistant tools: names, descriptions and argument schemas exactly as assistants see them, and the
// translation of one tool call into an AgentRequest. The texts are the whole instruction an assistant gets.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agent/agent_request.h"
#include "agent/json_value.h"

namespace gridloom {

struct AgentToolSpec {
  std::string name;
  std::string description;
  bool readOnly = true;  // true when the tool changes nothing anywhere
  JSONValue inputSchema;

  bool operator==(const AgentToolSpec&) const = default;
};

struct AgentTools {
  // The catalogue, in order: get_status, get_layout, get_apps, get_usage, validate_layout, estimate_swipes,
  // propose_layout. Built once, thread-safe, shared unchanged.
  static const std::vector<AgentToolSpec>& all();

  // {"type":"object","properties":…,"required":[…],"additionalProperties":false}
  static JSONValue objectSchema(JSONValue::Object properties, const std::vector<std::string>& required);
  static const JSONValue& entrySchema();
  static const JSONValue& candidateSchema();

  // The request for one tool call. Names are compared exactly. clientName is used for propose_layout when the
  // arguments carry no non-empty "client". Throws AgentFailure with a message for the assistant.
  static AgentRequest request(std::string_view toolName, const std::optional<JSONValue>& arguments,
                              std::string_view clientName);

  // The "candidate" argument as a LayoutDTO. Throws AgentFailure when it is missing or not a layout.
  static LayoutDTO candidate(const std::optional<JSONValue>& arguments);
};

}  // namespace gridloom
