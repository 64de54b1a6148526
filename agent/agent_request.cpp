/*
 * Converts request types to and from their wire names, writes and reads request envelopes with
 * nlohmann::json, and offers peekRequestKind, a byte scan that finds the top-level "type" without
 * a full parse. The name of each type lives in one switch, toString; agentRequestKindFromString,
 * decode's list of allowed types and encode all go through it. decode checks "id" and "type" first
 * and reads a candidate only for validate, estimate and propose, so the other four types ignore
 * any "candidate" key.
 */
#include "agent_request.h"

#include <nlohmann/json.hpp>

#include "agent/agent_failure.h"
#include "agent/json_read.h"
#include "agent/json_value.h"

namespace gridloom {

std::string_view toString(AgentRequestKind kind) noexcept {
  switch (kind) {
    case AgentRequestKind::status: return "status";
    case AgentRequestKind::getLayout: return "getLayout";
    case AgentRequestKind::getApps: return "getApps";
    case AgentRequestKind::getUsage: return "getUsage";
    case AgentRequestKind::validate: return "validate";
    case AgentRequestKind::estimate: return "estimate";
    case AgentRequestKind::propose: return "propose";
  }
  // Reached only for a value outside the seven enumerators, for example one made by a cast; such a
  // value reads as "status".
  return "status";
}

// A linear search over the seven names. The comparison is exact, so "Status" or " status" finds
// nothing.
std::optional<AgentRequestKind> agentRequestKindFromString(std::string_view text) noexcept {
  for (const auto kind : kAllAgentRequestKinds)
    if (toString(kind) == text) return kind;
  return std::nullopt;
}

AgentRequestKind requestKind(const AgentRequest& request) noexcept {
  return std::visit(
      [](const auto& r) {
        using T = std::decay_t<decltype(r)>;
        // Each alternative matches exactly one branch, so the branch order does not matter; the
        // final else is left with GetUsage alone.
        if constexpr (std::is_same_v<T, request::Validate>) return AgentRequestKind::validate;
        else if constexpr (std::is_same_v<T, request::Estimate>) return AgentRequestKind::estimate;
        else if constexpr (std::is_same_v<T, request::Propose>) return AgentRequestKind::propose;
        else if constexpr (std::is_same_v<T, request::Status>) return AgentRequestKind::status;
        else if constexpr (std::is_same_v<T, request::GetLayout>) return AgentRequestKind::getLayout;
        else if constexpr (std::is_same_v<T, request::GetApps>) return AgentRequestKind::getApps;
        else return AgentRequestKind::getUsage;
      },
      request);
}

bool readsOnly(AgentRequestKind kind) noexcept { return kind != AgentRequestKind::propose; }

namespace {

constexpr std::string_view kBlank = " \t\r\n";

// The end of the string whose opening quote is at `quote` (the index of its closing quote), or npos.
std::size_t stringEnd(std::string_view text, std::size_t quote) noexcept {
  for (std::size_t at = quote + 1;;) {
    at = text.find_first_of("\"\\", at);
    if (at == std::string_view::npos || text[at] == '"') return at;
    // Jumping two bytes past a backslash keeps an escaped quote from ending the string. If a
    // trailing backslash jumps past the end, find_first_of returns npos, and so does this
    // function.
    at += 2;  // an escape and the character it escapes
  }
}

}  // namespace

std::optional<AgentRequestKind> peekRequestKind(std::string_view line) noexcept {
  std::size_t at = line.find_first_not_of(kBlank);
  if (at == std::string_view::npos || line[at] != '{') return std::nullopt;
  // Counts the opening brace just found; the scan ends when this drops back to 0.
  int depth = 1;
  // Strings are skipped whole, so brackets and quotes inside them count for nothing; at depth 1 a string followed
  // by a colon is a key of the request object.
  for (++at; depth > 0;) {
    // Commas, colons, numbers and literals are passed over, since only strings and brackets change
    // the state.
    at = line.find_first_of("\"{}[]", at);
    if (at == std::string_view::npos) return std::nullopt;
    const char c = line[at];
    if (c == '{' || c == '[') {
      ++depth;
      ++at;
      continue;
    }
    if (c == '}' || c == ']') {
      --depth;
      ++at;
      continue;
    }
    const std::size_t end = stringEnd(line, at);
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view text = line.substr(at + 1, end - at - 1);
    at = end + 1;
    // Only keys directly inside the outer object count, so a "type" inside the candidate (depth 2
    // or more) is skipped. The first top-level "type" decides.
    if (depth != 1 || text != "type") continue;
    const std::size_t colon = line.find_first_not_of(kBlank, at);
    if (colon == std::string_view::npos || line[colon] != ':') continue;  // a value that reads "type"
    const std::size_t value = line.find_first_not_of(kBlank, colon + 1);
    // A top-level "type" whose value is not a string, as in {"type":1}, ends the scan with nothing
    // instead of searching on.
    if (value == std::string_view::npos || line[value] != '"') return std::nullopt;
    const std::size_t valueEnd = stringEnd(line, value);
    if (valueEnd == std::string_view::npos) return std::nullopt;
    return agentRequestKindFromString(line.substr(value + 1, valueEnd - value - 1));
  }
  // Reached when the outer object closes with no top-level "type" key, as in {"id":1}.
  return std::nullopt;
}

std::string AgentRequestEnvelope::encode() const {
  // nlohmann::json objects keep their keys sorted, which gives the sorted key order of the wire
  // form.
  nlohmann::json object = {{"id", id}, {"type", toString(requestKind(request))}};
  std::visit(
      [&](const auto& r) {
        using T = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<T, request::Validate> || std::is_same_v<T, request::Estimate>) {
          object["candidate"] = r.candidate.toJSON();
        } else if constexpr (std::is_same_v<T, request::Propose>) {
          object["candidate"] = r.candidate.toJSON();
          object["rationale"] = r.rationale;
          object["client"] = r.client;
        }
      },
      request);
  return dumpCompact(object);
}

AgentRequestEnvelope AgentRequestEnvelope::decode(std::string_view line) {
  const JSONDocument document = parseJSONDocument(line);
  const nlohmann::json& json = document.root;
  if (!json.is_object()) json_read::fail("The request is not a JSON object.");

  AgentRequestEnvelope envelope;
  // "id" is optional; when it is absent or null, the envelope keeps id 0.
  if (const auto* id = json_read::optionalMember(json, "id")) envelope.id = json_read::wholeNumber(document, *id, "id");

  const auto* typeValue = json_read::optionalMember(json, "type");
  // "type" is checked before any candidate, so an unknown type is reported even when the candidate
  // is also broken.
  if (!typeValue) json_read::fail("The key 'type' is missing.");
  const std::string& type = json_read::string(*typeValue, "type");
  const auto requestKind = agentRequestKindFromString(type);
  if (!requestKind) {
    std::string allowed;
    for (const auto k : kAllAgentRequestKinds) {
      if (!allowed.empty()) allowed += ", ";
      allowed += toString(k);
    }
    // Thrown as AgentFailure rather than through json_read::fail. Its list reads "status,
    // getLayout, getApps, getUsage, validate, estimate, propose".
    throw AgentFailure("Unknown request '" + type + "'. Allowed: " + allowed + ".");
  }

  // The candidate is read only when a case below calls this, so request types without a candidate
  // never fail over one.
  const auto candidate = [&]() {
    const auto* value = json_read::optionalMember(json, "candidate");
    if (!value) json_read::fail("The key 'candidate' is missing.");
    return LayoutDTO::decode(*value);
  };

  switch (*requestKind) {
    case AgentRequestKind::status: envelope.request = request::Status{}; break;
    case AgentRequestKind::getLayout: envelope.request = request::GetLayout{}; break;
    case AgentRequestKind::getApps: envelope.request = request::GetApps{}; break;
    case AgentRequestKind::getUsage: envelope.request = request::GetUsage{}; break;
    case AgentRequestKind::validate: envelope.request = request::Validate{candidate()}; break;
    case AgentRequestKind::estimate: envelope.request = request::Estimate{candidate()}; break;
    case AgentRequestKind::propose: {
      // "rationale" and "client" stay empty when absent.
      request::Propose propose{candidate(), {}, {}};
      if (const auto* rationale = json_read::optionalMember(json, "rationale")) {
        if (!rationale->is_array()) json_read::fail("'rationale' is not an array of strings.");
        // A single element that is not a string fails the whole request. The strings are kept in
        // order and unchanged.
        for (const auto& line : *rationale) {
          if (!line.is_string()) json_read::fail("'rationale' is not an array of strings.");
          propose.rationale.push_back(line.get<std::string>());
        }
      }
      if (const auto* client = json_read::optionalMember(json, "client"))
        propose.client = json_read::string(*client, "client");
      envelope.request = std::move(propose);
      break;
    }
  }
  return envelope;
}

}  // namespace gridloom
