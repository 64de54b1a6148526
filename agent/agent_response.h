#pragma once
// The answer to one request line, and the two fixed lines written without an encoder.
//
// Wire form (compact, keys sorted, absent optionals omitted):
//   success:  {"id":1,"ok":true,"result":…}
//   failure:  {"error":"…","id":1,"ok":false}
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "agent/json_value.h"

namespace gridloom {

// Written by the request handler, without a line feed, when a response cannot be encoded (44 bytes; its keys are
// deliberately not sorted).
inline constexpr std::string_view kInternalErrorLine = R"({"id":0,"ok":false,"error":"internal error"})";
// Written by the server, line feed included, when more than maxLineBytes arrive without a line feed (48 bytes).
inline constexpr std::string_view kMessageTooLargeLine = "{\"id\":0,\"ok\":false,\"error\":\"message too large\"}\n";

struct AgentResponse {
  std::int64_t id = 0;
  bool ok = false;
  std::optional<JSONValue> result;  // the payload of a success
  std::optional<std::string> error;  // the message of a failure, for the assistant

  bool operator==(const AgentResponse&) const = default;

  static AgentResponse success(std::int64_t id, JSONValue result) { return {id, true, std::move(result), {}}; }
  static AgentResponse failure(std::int64_t id, std::string error) { return {id, false, {}, std::move(error)}; }

  // The compact line without its line feed. Throws JSONEncodingError when the result holds a number that is not
  // finite.
  std::string encode() const;

  // Reads one response line. "id" (a whole number fitting 64 bits) and "ok" (a boolean) are required; "result"
  // null counts as absent; "error" must be a string when present. Throws JSONDecodingError otherwise.
  static AgentResponse decode(std::string_view line);
};

}  // namespace gridloom
