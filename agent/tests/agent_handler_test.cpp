/*
 * Tests AgentHandler, which turns one request line into one response line using an
 * AgentDataProvider and a callback that receives saved proposals. RecordingProvider answers from
 * fixed fields and logs each data call by name, so tests check both the JSON answer and which
 * provider calls were made, in what order. Fixture clears that log before each ask.
 * SnapshotProvider overrides snapshot to show that validate, estimate and propose read one
 * captured state rather than the live single calls.
 */
#include "agent/agent_handler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <mutex>

#include "agent/agent_request.h"
#include "layout/tests/layout_builder.h"

using namespace gridloom;
using namespace gridloom::fixture;
using nlohmann::json;

namespace {

// Answers from fixed values and records the order of the calls.
class RecordingProvider : public AgentDataProvider {
 public:
  std::optional<Layout> layout;
  std::vector<InstalledApp> installed;
  std::optional<Usage> sharedUsage;
  std::optional<std::string> name;
  DeviceProfile deviceProfile;
  // Mutable because the const overrides appVersion and profile must log too.
  mutable std::vector<std::string> calls;

  // The comma expression logs the call first, then returns the stored value.
  std::optional<Layout> currentLayout() override { return calls.push_back("currentLayout"), layout; }
  std::vector<InstalledApp> installedApps() override { return calls.push_back("installedApps"), installed; }
  std::optional<Usage> usage() override { return calls.push_back("usage"), sharedUsage; }
  std::optional<std::string> deviceName() override { return calls.push_back("deviceName"), name; }
  std::string appVersion() const override { return calls.push_back("appVersion"), "1.2.3"; }
  DeviceProfile profile() const override { return calls.push_back("profile"), deviceProfile; }
};

// By default the app is a user app, not hidden and without a category; the last field is always
// left empty.
InstalledApp inst(std::string id, std::string name, InstalledApp::AppType type = InstalledApp::AppType::user,
                  bool hidden = false, std::optional<std::string> category = std::nullopt) {
  return {std::move(id), std::move(name), type, hidden, std::move(category), std::nullopt};
}

struct Fixture {
  std::shared_ptr<RecordingProvider> provider = std::make_shared<RecordingProvider>();
  std::vector<Proposal> proposals;
  // The callback captures this, so the handler appends to this Fixture's proposals; a copied
  // Fixture would still write into the original.
  AgentHandler handler{provider, [this](const Proposal& p) { proposals.push_back(p); }};

  json ask(const std::string& line) {
    // Each check then sees only the calls made by this one request.
    provider->calls.clear();
    return json::parse(handler.handle(line));
  }
};

}  // namespace

TEST(AgentHandlerTest, UndecodableLinesAnswerUnderTheFallbackID) {
  Fixture f;
  // Calls handle directly because the raw text prefix is compared before any parsing.
  const std::string notJSON = f.handler.handle("not json");
  EXPECT_TRUE(notJSON.starts_with(R"({"error":"Could not read that request: )")) << notJSON;
  // A line that cannot be read is answered under id 0 with ok false.
  EXPECT_TRUE(notJSON.ends_with(R"(","id":0,"ok":false})")) << notJSON;

  const json unknownType = f.ask(R"({"id":42,"type":"dance"})");
  EXPECT_EQ(unknownType["id"], 42);
  EXPECT_EQ(unknownType["ok"], false);
  // The id was read even though the type is unknown, so the answer keeps 42 and carries the
  // unknown-request message, not the decoding prefix.
  EXPECT_FALSE(unknownType["error"].get<std::string>().starts_with("Could not read"));

  // When answering a refused line, the fallback id cuts the fraction toward zero: 7.9 gives 7 and
  // -2.9 gives -2, although the decoder itself refuses both.
  EXPECT_EQ(f.ask(R"({"id":7.9,"type":"status"})")["id"], 7);
  // Cut exactly: no rounding into or out of the 64-bit range.
  EXPECT_EQ(f.ask(R"({"id":9223372036854775807.5,"type":"status"})")["id"], INT64_MAX);
  EXPECT_EQ(f.ask(R"({"id":-9223372036854775808.9,"type":"status"})")["id"], INT64_MIN);
  // One below INT64_MIN cannot be cut into range, so the answer falls back to id 0 with the
  // fits-64-bits message.
  EXPECT_EQ(f.ask(R"({"id":-9223372036854775809,"type":"status"})"),
            json::parse(R"({"error":"Could not read that request: 'id' is not a whole number that fits 64 bits.","id":0,"ok":false})"));
  // A NUL byte makes the whole line unreadable, so even the id 3 before it is lost and 0 is used.
  const json withNUL = f.ask(std::string(R"({"id":3,"type":"status"})") + '\0' + "garbage");
  EXPECT_EQ(withNUL["ok"], false);
  EXPECT_EQ(withNUL["id"], 0);
  EXPECT_EQ(f.ask(R"({"id":-2.9,"type":"validate"})")["id"], -2);
  // An out-of-range number, a string, a boolean and a top-level array all leave the fallback id at
  // 0.
  for (const char* line : {R"({"id":1e300,"type":"x"})", R"({"id":"5","type":"x"})", R"({"id":true,"type":"x"})",
                           R"([1,2])"})
    EXPECT_EQ(f.ask(line)["id"], 0) << line;
  // None of these lines reached the provider.
  EXPECT_TRUE(f.provider->calls.empty());
}

TEST(AgentHandlerTest, StatusAsksInOrderAndSucceedsWithNothingLoaded) {
  Fixture f;
  // Without an id the answer uses 0; deviceName is left out while the provider has none, and keys
  // come out sorted.
  EXPECT_EQ(f.handler.handle(R"({"type":"status"})"),
            R"({"id":0,"ok":true,"result":{"appRunning":true,"layoutLoaded":false,"usageSource":"none","version":"1.2.3"}})");
  // Status asks for usage, device name, layout and version in that order.
  EXPECT_EQ(f.provider->calls, (std::vector<std::string>{"usage", "deviceName", "currentLayout", "appVersion"}));
  f.provider->sharedUsage = Usage{Usage::Sample{}, {}};
  f.provider->name = "Ada's iPhone";
  f.provider->layout = L("[a]");
  const json r = f.ask(R"({"id":3,"type":"status"})");
  EXPECT_EQ(r["result"]["usageSource"], "sample");
  EXPECT_EQ(r["result"]["deviceName"], "Ada's iPhone");
  EXPECT_EQ(r["result"]["layoutLoaded"], true);
}

TEST(AgentHandlerTest, FailuresWithoutLayoutOrUsage) {
  Fixture f;
  const std::string candidate = R"(,"candidate":{"pages":[]})";
  for (const char* type : {"getLayout", "validate", "estimate", "propose"}) {
    // getLayout takes no candidate; the other three carry an empty one.
    const json r = f.ask(std::string(R"({"id":1,"type":")") + type + "\"" +
                         (std::string(type) == "getLayout" ? "" : candidate) + "}");
    EXPECT_EQ(r["error"], kNoLayoutMessage) << type;
    // Each request asks only for the layout and fails there, before any other provider call.
    EXPECT_EQ(f.provider->calls, std::vector<std::string>{"currentLayout"}) << "stops at the first failing answer";
  }
  EXPECT_EQ(f.ask(R"({"id":1,"type":"getUsage"})")["error"], kUsageNotSharedMessage);
  f.provider->layout = L("[a]");
  // With a layout but no usage, estimate asks for layout then usage and stops before
  // installedApps.
  EXPECT_EQ(f.ask(R"({"id":1,"type":"estimate")" + candidate + "}")["error"], kEstimateNeedsUsageMessage);
  EXPECT_EQ(f.provider->calls, (std::vector<std::string>{"currentLayout", "usage"}));
  // getApps never fails; without a layout every app is in the App Library.
  f.provider->layout.reset();
  f.provider->installed = {inst("a", "A")};
  // Without a layout there is no home screen, so the app is placed in the App Library.
  EXPECT_EQ(f.ask(R"({"id":1,"type":"getApps"})")["result"][0]["placement"], "appLibrary");
}

TEST(AgentHandlerTest, ValidateListsMergeErrorsOrRuleWarnings) {
  Fixture f;
  f.provider->layout = L("[a b] [w@small] [c]");
  // Unknown ids do not fail the request: the answer is ok with valid false and two problems, the
  // first an error.
  json r = f.ask(R"({"id":5,"type":"validate","candidate":{"pages":[["x","y"]]}})");
  EXPECT_EQ(r["ok"], true);
  EXPECT_EQ(r["result"]["valid"], false);
  ASSERT_EQ(r["result"]["problems"].size(), 2u);
  EXPECT_EQ(r["result"]["problems"][0]["severity"], "error");
  // Validation asks for the layout, the installed apps and the profile, each once.
  EXPECT_EQ(f.provider->calls, (std::vector<std::string>{"currentLayout", "installedApps", "profile"}));

  // Accepted, but page 2 is left empty between others: a warning only.
  r = f.ask(R"({"id":5,"type":"validate","candidate":{"pages":[["w"],[],["c"]]}})");
  // Page numbers in messages count from 1; an empty page between others is only a warning.
  EXPECT_EQ(r["result"], json::parse(R"({"valid":true,"problems":[{"severity":"warning","message":"Page 2 is empty."}]})"));
  // One snapshot: the validator and the warning texts see the apps and profile the merge saw, asked once.
  EXPECT_EQ(f.provider->calls, (std::vector<std::string>{"currentLayout", "installedApps", "profile"}));
}

// The application's state as of one moment, while the single calls already see a later state.
class SnapshotProvider : public RecordingProvider {
 public:
  AgentSnapshot taken;
  // Logs whether usage was asked for and returns the captured state.
  AgentSnapshot snapshot(bool withUsage) override {
    calls.push_back(withUsage ? "snapshot with usage" : "snapshot");
    return taken;
  }
};

TEST(AgentHandlerTest, CandidatesAreCheckedAgainstOneSnapshot) {
  auto provider = std::make_shared<SnapshotProvider>();
  provider->taken.layout = L("[a b] [c]");
  provider->taken.usage = Usage{Usage::Sample{}, {{"c", 4}}};
  // Had any request read this live layout, a, b and c would be unknown ids.
  provider->layout = L("[x]");  // a later state that must not leak into the request
  std::vector<Proposal> proposals;
  const AgentHandler handler(provider, [&](const Proposal& p) { proposals.push_back(p); });
  const auto ask = [&](const std::string& line) {
    provider->calls.clear();
    return json::parse(handler.handle(line));
  };

  // The result is valid only because the snapshot layout holds a, b and c.
  EXPECT_EQ(ask(R"({"type":"validate","candidate":{"pages":[["a","b"],[],["c"]]}})")["result"]["valid"], true);
  EXPECT_EQ(provider->calls, std::vector<std::string>{"snapshot"});
  // In the snapshot, c sits on page 2 with 4 launches, and each launch starts from page 1, so the
  // current side costs 4 swipes.
  EXPECT_EQ(ask(R"({"type":"estimate","candidate":{"pages":[["c","a","b"]]}})")["result"]["current"]["swipes"], 4);
  EXPECT_EQ(provider->calls, std::vector<std::string>{"snapshot with usage"});
  // Propose takes its snapshot without usage.
  EXPECT_EQ(ask(R"({"type":"propose","candidate":{"pages":[["c"],["a","b"]]}})")["ok"], true);
  EXPECT_EQ(provider->calls, std::vector<std::string>{"snapshot"});
  ASSERT_EQ(proposals.size(), 1u);
  // The saved layout is the candidate checked against the snapshot, not the live layout.
  EXPECT_EQ(proposals[0].layout, L("[c] [a b]"));
}

TEST(AgentHandlerTest, EstimateComparesCurrentAndCandidate) {
  Fixture f;
  f.provider->layout = L("[a] [b]");
  f.provider->sharedUsage = Usage{Usage::Sample{}, {{"b", 10}}};
  // b has 10 launches on page 2, so the current side costs 10 swipes; on page 1 it costs 0, a
  // change of (0 - 10) / 10 = -100 percent.
  json r = f.ask(R"({"id":9,"type":"estimate","candidate":{"pages":[["b"]]}})");
  EXPECT_EQ(r["result"]["basis"], "launch counts");
  EXPECT_EQ(r["result"]["current"]["swipes"], 10);
  EXPECT_EQ(r["result"]["candidate"]["swipes"], 0);
  EXPECT_EQ(r["result"]["changePercent"], -100);
  // Estimate asks for layout and usage first, then the apps and profile it needs to check the
  // candidate.
  EXPECT_EQ(f.provider->calls, (std::vector<std::string>{"currentLayout", "usage", "installedApps", "profile"}));

  // A ranking gives only relative weights, so the absolute sides are left out and only
  // changePercent remains.
  f.provider->sharedUsage = Usage::fromRanking({"b"});
  r = f.ask(R"({"id":9,"type":"estimate","candidate":{"pages":[["b"]]}})");
  EXPECT_FALSE(r["result"].contains("current"));
  EXPECT_FALSE(r["result"].contains("candidate"));
  EXPECT_EQ(r["result"]["changePercent"], -100);

  // Each unknown id gets its own "- " line under the rejection heading.
  r = f.ask(R"({"id":9,"type":"estimate","candidate":{"pages":[["zz","yy"]]}})");
  const std::string error = r["error"];
  EXPECT_TRUE(error.starts_with("The candidate was rejected:\n- Unknown id 'zz'")) << error;
  EXPECT_NE(error.find("\n- Unknown id 'yy'"), std::string::npos);
}

TEST(AgentHandlerTest, ProposeCleansWhatThePersonWillSee) {
  Fixture f;
  f.provider->layout = L("[a b]");
  // A client name made only of whitespace and control characters falls back to "AI assistant".
  json r = f.ask(R"({"id":4,"type":"propose","client":" \u0007 \t ","rationale":[],"candidate":{"pages":[["b"]]}})");
  ASSERT_EQ(f.proposals.size(), 1u);
  EXPECT_EQ(f.proposals[0].origin, Proposal::Origin(Proposal::FromAssistant{"AI assistant"}));
  // a, left out of the candidate, is kept after b in the saved layout.
  EXPECT_EQ(f.proposals[0].layout, L("[b a]"));
  EXPECT_EQ(r["result"]["proposalId"], f.proposals[0].id);
  EXPECT_EQ(r["result"]["status"], "pendingReview");
  // The proposal id has the form of an upper-case hexadecimal UUID.
  EXPECT_THAT(f.proposals[0].id, ::testing::MatchesRegex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}"));

  json line = json::parse(R"({"id":4,"type":"propose","candidate":{"pages":[["b"]]}})");
  // A 61-character client name is cut to 60.
  line["client"] = std::string(61, 'x');
  // The whitespace-only entry is dropped and at most seven entries are kept, so one through eight
  // without "\n" leaves seven.
  line["rationale"] = {"one", "\n", "three", "four", "five", "six", "seven", "eight", "nine", "ten"};
  f.ask(line.dump());
  ASSERT_EQ(f.proposals.size(), 2u);
  EXPECT_EQ(std::get<Proposal::FromAssistant>(f.proposals[1].origin).client, std::string(60, 'x'));
  EXPECT_EQ(f.proposals[1].rationale,
            (std::vector<std::string>{"one", "three", "four", "five", "six", "seven", "eight"}));

  // A refused candidate makes no proposal.
  r = f.ask(R"({"id":4,"type":"propose","candidate":{"pages":[["nope"]]}})");
  EXPECT_EQ(r["ok"], false);
  EXPECT_EQ(f.proposals.size(), 2u);
}

TEST(AgentHandlerTest, AppsLayoutAndUsagePayloads) {
  Fixture f;
  f.provider->layout = L("[F{b} w@medium] bank[c]");
  // The hidden app h and the other-type app o are left out. The rest sort by lower-cased name,
  // then id: "apple" and "Apple" tie, so a comes before b. b is inside folder F, so it is on the
  // home screen; c is only in the bank, so it is in the library.
  f.provider->installed = {inst("c", "banana"), inst("b", "Apple", InstalledApp::AppType::system, false, "Games"),
                           inst("a", "apple"), inst("h", "Hidden", InstalledApp::AppType::user, true),
                           inst("o", "Other", InstalledApp::AppType::other)};
  EXPECT_EQ(f.ask(R"({"id":1,"type":"getApps"})")["result"],
            json::parse(R"([{"id":"a","name":"apple","placement":"appLibrary"},
                            {"category":"Games","id":"b","name":"Apple","placement":"homeScreen"},
                            {"id":"c","name":"banana","placement":"appLibrary"}])"));

  // The tablet profile changes the capacities, but the note text stays fixed and still says 24
  // cells.
  f.provider->deviceProfile = DeviceProfile::tablet();
  const json layout = f.ask(R"({"id":1,"type":"getLayout"})")["result"];
  EXPECT_EQ(layout["pageCapacity"], 30);
  EXPECT_EQ(layout["dockCapacity"], 13);
  EXPECT_NE(layout["note"].get<std::string>().find("24 cells"), std::string::npos);
  // A folder lists its own pages of item entries; an item never has a pages key.
  EXPECT_EQ(layout["pages"][0][0],
            json::parse(R"({"cells":1,"id":"F","kind":"folder","movable":true,"name":"F","pages":[[
                            {"cells":1,"id":"b","kind":"app","movable":true,"name":"b"}]]})"));
  // A medium widget takes 8 cells and is not movable.
  EXPECT_EQ(layout["pages"][0][1]["cells"], 8);
  EXPECT_EQ(layout["pages"][0][1]["movable"], false);

  using namespace std::chrono;
  // The end instant lies late on the last day, yet only its date is printed.
  f.provider->sharedUsage = Usage{Usage::ScreenTime{sys_days{2026y / 11 / 2}, sys_days{2026y / 11 / 8} + 23h}, {{"a", 3}}};
  EXPECT_EQ(f.ask(R"({"id":1,"type":"getUsage"})")["result"],
            json::parse(R"({"from":"2026-11-02","meaning":"launch counts","source":"screenTime","to":"2026-11-08",
                            "weights":{"a":3}})"));
}
