/*
 * Checks that AgentTools offers a fixed, ordered catalogue of tools with JSON input schemas. It
 * also checks that a tool name plus optional JSON arguments becomes an AgentRequest, or else an
 * AgentFailure whose message is written for the assistant. The catalogue test pins names,
 * read-only flags, descriptions and schema shapes. The other tests cover argument decoding, the
 * client-name fallback for propose_layout, and every failure message.
 */
#include "agent/agent_tools.h"

#include <gtest/gtest.h>

#include "agent/agent_failure.h"

namespace gridloom {
namespace {

// Returns the AgentFailure message, or "(no failure)" when the call succeeds, so each expectation
// compares a single string. The client name "Helper" only matters for propose_layout.
std::string failureOf(std::string_view tool, const std::optional<JSONValue>& args) {
  try {
    AgentTools::request(tool, args, "Helper");
  } catch (const AgentFailure& f) {
    return f.message();
  }
  return "(no failure)";
}

TEST(AgentTools, CatalogueListsSevenToolsInOrder) {
  const auto& tools = AgentTools::all();
  std::vector<std::string> names;
  for (const auto& t : tools) {
    names.push_back(t.name);
    // propose_layout is the only tool that is not read-only.
    EXPECT_EQ(t.readOnly, t.name != "propose_layout");
    // Every tool schema is an object schema that rejects members it does not list.
    EXPECT_EQ(*t.inputSchema.member("additionalProperties"), JSONValue(false));
    EXPECT_EQ(*t.inputSchema.member("type"), JSONValue("object"));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"get_status", "get_layout", "get_apps", "get_usage", "validate_layout",
                                             "estimate_swipes", "propose_layout"}));
  // get_status takes no arguments, and its schema text comes out compact with sorted keys.
  EXPECT_EQ(tools[0].inputSchema.jsonText(),
            R"({"additionalProperties":false,"properties":{},"required":[],"type":"object"})");
  EXPECT_EQ(tools[0].description, "App status: whether a layout is loaded, device name, usage source, app version.");
  // propose_layout has three properties, and only candidate among them is required.
  EXPECT_EQ(*tools[6].inputSchema.member("required"), JSONValue(JSONValue::Array{"candidate"}));
  EXPECT_EQ(tools[6].inputSchema.member("properties")->asObject()->size(), 3u);
  // validate_layout reuses the candidate schema unchanged. That schema has no required list, so
  // dock and pages may both be left out.
  EXPECT_EQ(*tools[4].inputSchema.member("properties")->member("candidate"), AgentTools::candidateSchema());
  EXPECT_EQ(AgentTools::candidateSchema().member("required"), nullptr);
  EXPECT_EQ(AgentTools::entrySchema().asObject()->size(), 1u);
}

TEST(AgentTools, CallsTranslateToRequests) {
  // Arguments to get_status are ignored, even a bare array, and get_usage accepts absent
  // arguments.
  EXPECT_EQ(AgentTools::request("get_status", JSONValue(JSONValue::Array{1}), "x"), AgentRequest(request::Status{}));
  EXPECT_EQ(AgentTools::request("get_usage", std::nullopt, "x"), AgentRequest(request::GetUsage{}));
  const JSONValue empty = JSONValue::Object{{"candidate", JSONValue::Object{}}};
  // An empty candidate object decodes to a default LayoutDTO.
  EXPECT_EQ(AgentTools::request("validate_layout", empty, "x"), AgentRequest(request::Validate{LayoutDTO{}}));
  // Example: dock ["a"] and one page holding folder "F", whose single page holds "b". This decodes
  // to an item entry in the dock and a folder entry with no id.
  const JSONValue withFolder = JSONValue::parse(R"({"candidate":{"dock":["a"],"pages":[[{"folder":"F","pages":[["b"]]}]]}})");
  EXPECT_EQ(AgentTools::request("estimate_swipes", withFolder, "x"),
            AgentRequest(request::Estimate{LayoutDTO{{LayoutDTO::Entry::item("a")},
                                                     {{LayoutDTO::Entry::folder("F", std::nullopt, {{LayoutDTO::Entry::item("b")}})}}}}));
}

TEST(AgentTools, ProposeTakesStringReasonsAndTheClientName) {
  const auto propose = [](const char* args) {
    return std::get<request::Propose>(AgentTools::request("propose_layout", JSONValue::parse(args), "Helper"));
  };
  // Rationale keeps only its string elements, in order, so the 2 is dropped. The client is kept
  // verbatim, spaces included.
  const auto p = propose(R"({"candidate":{},"rationale":["a",2,"b"],"client":" Claude "})");
  EXPECT_EQ(p.rationale, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(p.client, " Claude ");
  // An empty or non-string client falls back to the name passed to request. A rationale that is
  // not an array gives an empty list.
  EXPECT_EQ(propose(R"({"candidate":{},"client":""})").client, "Helper");
  EXPECT_EQ(propose(R"({"candidate":{},"client":5,"rationale":"no"})").client, "Helper");
  EXPECT_TRUE(propose(R"({"candidate":{},"rationale":"no"})").rationale.empty());
}

TEST(AgentTools, FailuresSpeakToTheAssistant) {
  const std::string missing = "Missing required argument 'candidate'.";
  const std::string invalid =
      "'candidate' is not a valid layout: expected { dock: [id], pages: [[id | { folder, pages }]] }.";
  // Tool names are matched case-sensitively.
  EXPECT_EQ(failureOf("Get_Status", std::nullopt), "Unknown tool 'Get_Status'.");
  // Absent arguments, a non-object value, an object without candidate and a propose call without
  // candidate all give the same missing-argument text.
  EXPECT_EQ(failureOf("validate_layout", std::nullopt), missing);
  EXPECT_EQ(failureOf("validate_layout", JSONValue("x")), missing);
  EXPECT_EQ(failureOf("validate_layout", JSONValue::Object{}), missing);
  EXPECT_EQ(failureOf("propose_layout", JSONValue::parse(R"({"rationale":["a"],"client":"c"})")), missing);
  // A candidate that is present but null, an array, or a layout with a numeric folder name gets
  // the invalid-layout text instead.
  EXPECT_EQ(failureOf("validate_layout", JSONValue::parse(R"({"candidate":null})")), invalid);
  EXPECT_EQ(failureOf("validate_layout", JSONValue::parse(R"({"candidate":[]})")), invalid);
  EXPECT_EQ(failureOf("estimate_swipes", JSONValue::parse(R"({"candidate":{"dock":[{"folder":3}]}})")), invalid);
}

}  // namespace
}  // namespace gridloom
