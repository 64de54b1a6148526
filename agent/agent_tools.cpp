/*
 * Defines the assistant tools: a fixed catalogue of seven tool specs with their JSON schemas,
 * built once on first use, and the mapping from a tool name and its JSON arguments to a typed
 * AgentRequest. The four get_ tools take no arguments; validate_layout and estimate_swipes take a
 * candidate layout; propose_layout also takes optional rationale lines and a client name. Argument
 * problems surface as AgentFailure with fixed texts, so the caller sees one message whatever went
 * wrong inside decoding.
 */
#include "agent_tools.h"

#include "agent/agent_failure.h"

namespace gridloom {

namespace {

// A missing candidate and one that fails to decode each get a single fixed message; the decoder's
// own exception text never reaches the client.
const std::string kMissingCandidate = "Missing required argument 'candidate'.";
const std::string kInvalidCandidate =
    "'candidate' is not a valid layout: expected { dock: [id], pages: [[id | { folder, pages }]] }.";

// True for an object with at least one member.
const JSONValue::Object* nonEmptyObject(const std::optional<JSONValue>& arguments) {
  // Absent arguments, a non-object value and {} all yield null, so callers treat the three alike
  // as no arguments.
  if (!arguments) return nullptr;
  const auto* object = arguments->asObject();
  return object && !object->empty() ? object : nullptr;
}

// Argument order differs from AgentToolSpec's: readOnly comes second here but third in the
// aggregate, after description.
AgentToolSpec tool(std::string name, bool readOnly, std::string description, JSONValue schema) {
  return AgentToolSpec{std::move(name), std::move(description), readOnly, std::move(schema)};
}

}  // namespace

// Every schema ends with additionalProperties false, so no members beyond the listed properties
// are allowed; required keeps the order given.
JSONValue AgentTools::objectSchema(JSONValue::Object properties, const std::vector<std::string>& required) {
  JSONValue::Array names;
  for (const auto& name : required) names.emplace_back(name);
  return JSONValue::Object{{"type", "object"},
                           {"properties", std::move(properties)},
                           {"required", std::move(names)},
                           {"additionalProperties", false}};
}

// A function-local static, built once on the first call; the language makes that first
// initialisation safe when several threads call at once.
const JSONValue& AgentTools::entrySchema() {
  static const JSONValue schema = JSONValue::Object{
      {"description",
       "An item id (string), or a folder object { folder: name, id?: existing folder id, pages: [[app ids]] }. "
       "Folder pages hold at most 9 apps. Folders cannot be nested; widgets cannot go in folders."}};
  return schema;
}

// Built on its first call, which also builds entrySchema; dock entries and page entries use the
// same entry schema.
const JSONValue& AgentTools::candidateSchema() {
  static const JSONValue schema = JSONValue::Object{
      {"type", "object"},
      {"description",
       "Positions by item id only. pages[0] is page 1; each page is an ordered list (index 0 = top left). Items "
       "you do not mention keep their place. Ids must come from get_layout or get_apps."},
      {"properties",
       JSONValue::Object{
           {"dock", JSONValue::Object{{"type", "array"}, {"items", entrySchema()}}},
           {"pages", JSONValue::Object{{"type", "array"},
                                       {"items", JSONValue::Object{{"type", "array"}, {"items", entrySchema()}}}}}}},
      {"additionalProperties", false}};
  return schema;
}

const std::vector<AgentToolSpec>& AgentTools::all() {
  // The immediately invoked lambda runs once, so every call returns the same vector.
  static const std::vector<AgentToolSpec> tools = [] {
    const JSONValue none = objectSchema({}, {});
    const JSONValue withCandidate = objectSchema({{"candidate", candidateSchema()}}, {"candidate"});
    const JSONValue proposal = objectSchema(
        {{"candidate", candidateSchema()},
         {"rationale", JSONValue::Object{{"type", "array"},
                                         {"items", JSONValue::Object{{"type", "string"}}},
                                         {"description", "Short reasons the person will read (max 8)."}}},
         {"client", JSONValue::Object{{"type", "string"},
                                      {"description", "Optional name of the assistant making the proposal."}}}},
        {"candidate"});
    return std::vector<AgentToolSpec>{
        tool("get_status", true, "App status: whether a layout is loaded, device name, usage source, app version.",
             none),
        tool("get_layout", true,
             "The current draft Home Screen: dock, pages, folders and bank. Each item is { id, name, kind, cells, "
             "movable }. Call this before proposing anything.",
             none),
        tool("get_apps", true,
             "Installed apps with id, name, category, and whether they are on the Home Screen or only in the App "
             "Library.",
             none),
        tool("get_usage", true,
             "App usage weights, only if the person chose to share usage with assistants. Says whether numbers are "
             "launch counts or relative ranking weights.",
             none),
        tool("validate_layout", true,
             "Check a candidate layout against the phone's rules (page size, dock, folders, widgets). Returns "
             "problems without saving anything.",
             withCandidate),
        tool("estimate_swipes", true,
             "Estimate swipes for a candidate versus the current draft (needs shared usage). It is an estimate that "
             "assumes every launch starts from page 1.",
             withCandidate),
        tool("propose_layout", false,
             "Send a candidate layout to the app as a proposal. It only creates a draft proposal: the person "
             "reviews it in the app and applies it themselves. Nothing is written to the phone.",
             proposal),
    };
  }();
  return tools;
}

LayoutDTO AgentTools::candidate(const std::optional<JSONValue>& arguments) {
  const auto* object = nonEmptyObject(arguments);
  // When object is null the default iterator is never compared or dereferenced, because the ||
  // below short-circuits first.
  const auto it = object ? object->find("candidate") : JSONValue::Object::const_iterator{};
  if (!object || it == object->end()) throw AgentFailure(kMissingCandidate);
  // Any std::exception from decoding, of whatever kind, is turned into the one kInvalidCandidate
  // failure.
  try {
    return LayoutDTO::decode(it->second);
  } catch (const std::exception&) {
    throw AgentFailure(kInvalidCandidate);
  }
}

AgentRequest AgentTools::request(std::string_view toolName, const std::optional<JSONValue>& arguments,
                                 std::string_view clientName) {
  // Names are compared exactly, case included; the first match returns, and any other name reaches
  // the throw at the end.
  if (toolName == "get_status") return request::Status{};
  if (toolName == "get_layout") return request::GetLayout{};
  if (toolName == "get_apps") return request::GetApps{};
  if (toolName == "get_usage") return request::GetUsage{};
  if (toolName == "validate_layout") return request::Validate{candidate(arguments)};
  if (toolName == "estimate_swipes") return request::Estimate{candidate(arguments)};
  if (toolName == "propose_layout") {
    // A rationale that is not an array is ignored, and non-string items inside it are skipped
    // without an error.
    request::Propose propose;
    const auto* object = nonEmptyObject(arguments);
    if (object) {
      if (const auto it = object->find("rationale"); it != object->end())
        if (const auto* lines = it->second.asArray())
          for (const auto& line : *lines)
            if (const auto* text = line.asString()) propose.rationale.push_back(*text);
    }
    // clientName is the default; an argument "client" overrides it only when it is a non-empty
    // string, so "" or a number keeps the default.
    propose.client = std::string(clientName);
    if (object) {
      if (const auto it = object->find("client"); it != object->end())
        if (const auto* text = it->second.asString(); text && !text->empty()) propose.client = *text;
    }
    // The candidate is decoded last, so a missing or invalid one throws after rationale and client
    // were read and nothing partial is returned.
    propose.candidate = candidate(arguments);
    return propose;
  }
  // The unknown name is quoted back in the failure text.
  throw AgentFailure("Unknown tool '" + std::string(toolName) + "'.");
}

}  // namespace gridloom
