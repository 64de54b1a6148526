#pragma once
// The requests an assistant helper sends over the local socket, and their numbered envelope.
//
// Wire form of an envelope (one compact JSON object per line, keys sorted):
//   status, getLayout, getApps, getUsage:  {"id":1,"type":"status"}
//   validate, estimate:                    {"candidate":{…},"id":1,"type":"validate"}
//   propose:                               {"candidate":{…},"client":"…","id":1,"rationale":[…],"type":"propose"}
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "agent/layout_dto.h"

namespace gridloom {

// Request types; each case's wire "type" is its name. Declaration order is the order they are listed in.
enum class AgentRequestKind { status, getLayout, getApps, getUsage, validate, estimate, propose };
inline constexpr std::array<AgentRequestKind, 7> kAllAgentRequestKinds = {
    AgentRequestKind::status,   AgentRequestKind::getLayout, AgentRequestKind::getApps, AgentRequestKind::getUsage,
    AgentRequestKind::validate, AgentRequestKind::estimate,  AgentRequestKind::propose};
std::string_view toString(AgentRequestKind kind) noexcept;
// Exact, case-sensitive match of a wire type.
std::optional<AgentRequestKind> agentRequestKindFromString(std::string_view text) noexcept;

// One request. Cases in declaration order: validate, estimate, propose, status, getLayout, getApps, getUsage.
namespace request {
struct Validate {
  LayoutDTO candidate;
  bool operator==(const Validate&) const = default;
};
struct Estimate {
  LayoutDTO candidate;
  bool operator==(const Estimate&) const = default;
};
struct Propose {
  LayoutDTO candidate;
  std::vector<std::string> rationale;  // the assistant's reasons, uncleaned
  std::string client;                  // the assistant's name as the helper knows it, uncleaned
  bool operator==(const Propose&) const = default;
};
struct Status {
  bool operator==(const Status&) const = default;
};
struct GetLayout {
  bool operator==(const GetLayout&) const = default;
};
struct GetApps {
  bool operator==(const GetApps&) const = default;
};
struct GetUsage {
  bool operator==(const GetUsage&) const = default;
};
}  // namespace request

using AgentRequest = std::variant<request::Validate, request::Estimate, request::Propose, request::Status,
                                  request::GetLayout, request::GetApps, request::GetUsage>;

// The request type of a request.
AgentRequestKind requestKind(const AgentRequest& request) noexcept;

// True for the request types that change nothing: every one but propose.
bool readsOnly(AgentRequestKind kind) noexcept;

// The request type a request line names in its top-level "type", found by one quick pass over the bytes without
// decoding the rest, so that a server can sort lines before handing them over. Nothing when the line is not a JSON
// object or its "type" is not literally one of the seven. Only a hint: the handler decodes the line in full, and a
// malformed line that this accepts is still refused there.
std::optional<AgentRequestKind> peekRequestKind(std::string_view line) noexcept;

struct AgentRequestEnvelope {
  std::int64_t id = 0;  // chosen by the sender, copied into the response
  AgentRequest request;

  bool operator==(const AgentRequestEnvelope&) const = default;

  // The compact line without its line feed. Propose always carries "rationale" and "client", even when empty.
  std::string encode() const;

  // Reads one request line (without its line feed). Throws AgentFailure for a "type" outside the seven (its
  // message names the type and lists the allowed ones), JSONDecodingError for anything else wrong: text that is
  // not a JSON object, an "id" that is not a whole number fitting 64 bits, a missing or non-string "type", a
  // missing or malformed candidate, a "rationale" or "client" of the wrong type. Unknown keys are ignored; null
  // counts as absent for optional keys and as missing for required ones.
  static AgentRequestEnvelope decode(std::string_view line);
};

}  // namespace gridloom
