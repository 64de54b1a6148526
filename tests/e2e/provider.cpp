// A stand-in application for the end-to-end test: serves the assistant socket with a small sample layout and
// answers every request kind in the protocol's shapes. Prints "ready" once listening and "proposal <client>" for
// each proposal; stops when its standard input closes.
//
// Usage: gridloom_e2e_provider <socket path>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "agent/agent_failure.h"
#include "agent/agent_request.h"
#include "agent/agent_response.h"
#include "agent/agent_server.h"
#include "agent/json_value.h"

namespace {

using namespace gridloom;
using nlohmann::json;

json item(const char* id, const char* name) {
  return {{"id", id}, {"name", name}, {"kind", "app"}, {"cells", 1}, {"movable", true}};
}

const json& sampleLayout() {
  static const json layout = {
      {"dock", {item("com.apple.mobilephone", "Phone"), item("com.apple.mobilesafari", "Safari")}},
      {"pages",
       {{{{"id", "widget:weather"}, {"name", "Weather"}, {"kind", "widget"}, {"cells", 8}, {"movable", false}},
         item("com.apple.camera", "Camera"),
         {{"id", "folder:category:Games"},
          {"name", "Games"},
          {"kind", "folder"},
          {"cells", 1},
          {"movable", true},
          {"pages", {{item("com.example.chess", "Chess")}}}}},
        {item("com.apple.Maps", "Maps")}}},
      {"bank", json::array()},
      {"pageCapacity", 24},
      {"dockCapacity", 4},
      {"folderPageCapacity", 9},
      {"maxPages", 15},
      {"note",
       "Pages are ordered lists; position is the index in the list. A page holds 24 cells; widgets use several. "
       "Items with movable=false (widgets, special items) should stay where they are unless you are reordering "
       "whole pages. Propose changes by item id only."}};
  return layout;
}

void collectIDs(const json& items, std::set<std::string>& ids) {
  for (const auto& entry : items) {
    ids.insert(entry["id"].get<std::string>());
    if (entry.contains("pages"))
      for (const auto& page : entry["pages"]) collectIDs(page, ids);
  }
}

// Ids of the candidate the sample does not know, as the real merge would refuse them.
std::vector<std::string> unknownIDs(const LayoutDTO& candidate) {
  std::set<std::string> known;
  collectIDs(sampleLayout()["dock"], known);
  for (const auto& page : sampleLayout()["pages"]) collectIDs(page, known);
  std::vector<std::string> unknown;
  const auto check = [&](const LayoutDTO::Entry& entry, auto&& self) -> void {
    if (const auto* it = entry.asItem()) {
      if (!known.count(it->id)) unknown.push_back(it->id);
    } else {
      for (const auto& page : entry.asFolder()->pages)
        for (const auto& inner : page) self(inner, self);
    }
  };
  for (const auto& entry : candidate.dock) check(entry, check);
  for (const auto& page : candidate.pages)
    for (const auto& entry : page) check(entry, check);
  return unknown;
}

std::string rejection(const std::vector<std::string>& unknown) {
  std::string text = "The candidate was rejected:";
  for (const auto& id : unknown) text += "\n- '" + id + "' is not on the Home Screen or installed.";
  return text;
}

std::atomic<int> proposals{0};

json answer(const AgentRequest& request) {
  switch (requestKind(request)) {
    case AgentRequestKind::status:
      return {{"appRunning", true}, {"deviceName", "Sample iPhone"}, {"layoutLoaded", true},
              {"usageSource", "sample"}, {"version", "1.0.0"}};
    case AgentRequestKind::getLayout: return sampleLayout();
    case AgentRequestKind::getApps:
      return json::array({{{"id", "com.apple.camera"}, {"name", "Camera"}, {"placement", "homeScreen"}},
                          {{"id", "com.example.chess"}, {"name", "Chess"}, {"category", "Games"},
                           {"placement", "homeScreen"}}});
    case AgentRequestKind::getUsage:
      return {{"source", "sample"}, {"meaning", "launch counts"},
              {"weights", {{"com.apple.camera", 40}, {"com.example.chess", 12.5}}}};
    case AgentRequestKind::validate: {
      const auto unknown = unknownIDs(std::get<request::Validate>(request).candidate);
      auto problems = json::array();
      for (const auto& id : unknown)
        problems.push_back({{"severity", "error"}, {"message", "'" + id + "' is not on the Home Screen or installed."}});
      return {{"valid", unknown.empty()}, {"problems", problems}};
    }
    case AgentRequestKind::estimate: {
      const auto unknown = unknownIDs(std::get<request::Estimate>(request).candidate);
      if (!unknown.empty()) throw AgentFailure(rejection(unknown));
      return {{"basis", "launch counts"}, {"current", {{"swipes", 25}, {"extraTaps", 12.5}}},
              {"candidate", {{"swipes", 12.5}, {"extraTaps", 0}}}, {"changePercent", -50},
              {"note", "An estimate: every launch is assumed to start from page 1. Negative change means fewer swipes."}};
    }
    case AgentRequestKind::propose: {
      const auto& propose = std::get<request::Propose>(request);
      const auto unknown = unknownIDs(propose.candidate);
      if (!unknown.empty()) throw AgentFailure(rejection(unknown));
      const int n = ++proposals;
      std::printf("proposal %s\n", propose.client.empty() ? "AI assistant" : propose.client.c_str());
      std::fflush(stdout);
      char id[40];
      std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012d", n);
      return {{"proposalId", id}, {"status", "pendingReview"},
              {"message", "Saved as a proposal. The person must review it in the app and apply it themselves; "
                          "nothing has been changed on the phone."}};
    }
  }
  return nullptr;
}

std::string handle(std::string_view line) {
  std::int64_t id = 0;
  try {
    const auto envelope = AgentRequestEnvelope::decode(line);
    id = envelope.id;
    return AgentResponse::success(id, JSONValue::fromJSON(answer(envelope.request))).encode();
  } catch (const AgentFailure& failure) {
    return AgentResponse::failure(id, failure.message()).encode();
  } catch (const std::exception& e) {
    return AgentResponse::failure(id, std::string("Could not read that request: ") + e.what()).encode();
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gridloom_e2e_provider <socket path>\n");
    return 2;
  }
  AgentServer server(argv[1], handle);
  try {
    server.start();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "cannot serve %s: %s\n", argv[1], e.what());
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  char buffer[256];
  while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
  }
  server.stop();
  return 0;
}
