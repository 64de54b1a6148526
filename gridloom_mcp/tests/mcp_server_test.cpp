/*
 * Runs MCPServer against a socket in a fresh temporary folder, sending lines through handleLine
 * and collecting every written line and log message under one lock. An AgentServer on the same
 * socket answers as the application would when a test needs it. The tests cover version choice,
 * the JSON-RPC error codes, the tool list, how each socket failure turns into a tool result
 * (absent app, too-long path, refused connection, hang-up, timeout), concurrent and queued calls,
 * and serving lines from a pipe until its end.
 */
#include "gridloom_mcp/mcp_server.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "agent/agent_request.h"
#include "agent/agent_response.h"
#include "agent/agent_server.h"
#include "agent/agent_socket.h"
#include "agent/agent_tools.h"

namespace gridloom {
namespace {

using nlohmann::json;

class MCPServerTest : public ::testing::Test {
 protected:
  // mkdtemp gives each test its own short folder, so sockets of different tests never meet, and
  // paths stay short unless a test makes them long on purpose.
  void SetUp() override {
    char pattern[] = "/tmp/gl-mcp-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder = pattern;
    socketPath = folder / "agent.sock";
  }
  void TearDown() override {
    // The server goes first: its destructor waits for running calls, which must finish before the
    // folder is removed.
    mcp.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  // Built on first use only, with whatever socketPath holds then; tests that change the path or
  // the timeout must do it before their first call, and later timeout arguments are ignored.
  MCPServer& server(double timeout = 5) {
    if (!mcp)
      mcp = std::make_unique<MCPServer>(
          socketPath,
          [this](const std::string& line) {
            std::lock_guard guard(lock);
            out.push_back(line);
          },
          [this](const std::string& message) {
            std::lock_guard guard(lock);
            logs.push_back(message);
          },
          timeout);
    return *mcp;
  }

  // Sends one line and returns every message written in answer (tool calls included, once they finish).
  std::vector<json> exchange(const std::string& line) {
    {
      std::lock_guard guard(lock);
      out.clear();
    }
    server().handleLine(line);
    server().waitForCalls();
    std::lock_guard guard(lock);
    std::vector<json> messages;
    for (const auto& text : out) messages.push_back(json::parse(text));
    return messages;
  }
  // Records a test failure unless exactly one message came back, and returns null when none did.
  json single(const std::string& line) {
    auto messages = exchange(line);
    EXPECT_EQ(messages.size(), 1u) << line;
    return messages.empty() ? json() : messages.front();
  }
  // Sends a tools/call with id 5 and returns its result; with no arguments the key is left out,
  // e.g. call("validate_layout") sends params {"name":"validate_layout"}.
  json call(const std::string& tool, const std::string& arguments = "") {
    const std::string params =
        R"({"name":")" + tool + "\"" + (arguments.empty() ? "" : R"(,"arguments":)" + arguments) + "}";
    return single(R"({"jsonrpc":"2.0","id":5,"method":"tools/call","params":)" + params + "}")["result"];
  }
  static json textResult(const std::string& text, bool isError) { return toolResult(text, isError); }

  // An application that answers every request line with fn(envelope).
  void serveApp(std::function<AgentResponse(const AgentRequestEnvelope&)> fn) {
    app = std::make_unique<AgentServer>(socketPath, [fn](std::string_view line) {
      return fn(AgentRequestEnvelope::decode(line)).encode();
    });
    app->start();
  }

  std::filesystem::path folder;
  std::filesystem::path socketPath;
  std::unique_ptr<AgentServer> app;
  std::unique_ptr<MCPServer> mcp;
  std::mutex lock;
  std::vector<std::string> out;
  std::vector<std::string> logs;
};

// The first four versions are echoed; an unknown one and an empty one both get the newest.
TEST_F(MCPServerTest, InitializeEchoesASupportedVersionElseTheNewest) {
  const std::pair<const char*, const char*> cases[] = {
      {"2024-11-05", "2024-11-05"}, {"2025-03-26", "2025-03-26"}, {"2025-06-18", "2025-06-18"},
      {"2025-11-25", "2025-11-25"}, {"2099-01-01", "2025-11-25"}, {"", "2025-11-25"}};
  for (const auto& [asked, answered] : cases) {
    const auto response = single(
        R"({"jsonrpc":"2.0","id":"a","method":"initialize","params":{"protocolVersion":")" + std::string(asked) +
        R"(","capabilities":{},"clientInfo":{"name":"tester","version":"1"}}})");
    EXPECT_EQ(response["id"], "a");
    EXPECT_EQ(response["result"]["protocolVersion"], answered);
  }
  // An initialize without clientInfo leaves the name set earlier in place, so it is still
  // "tester".
  const auto result = single(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})")["result"];
  EXPECT_EQ(result["serverInfo"], json({{"name", "gridloom-mcp"}, {"version", "0.9.0"}}));
  EXPECT_EQ(result["capabilities"], json::parse(R"({"tools":{"listChanged":false}})"));
  EXPECT_EQ(server().clientName(), "tester");
}

TEST_F(MCPServerTest, MalformedLinesAndUnknownMethodsGetStandardErrors) {
  // In order: unreadable text, an array, no jsonrpc, a numeric method, an object id, no method, an
  // unknown method, tools/call without a name, array arguments, string params.
  const std::pair<const char*, int> cases[] = {
      {"not json", -32700},
      {"[1,2]", -32600},
      {R"({"id":1,"method":"ping"})", -32600},
      {R"({"jsonrpc":"2.0","id":1,"method":7})", -32600},
      {R"({"jsonrpc":"2.0","id":{"x":1},"method":"ping"})", -32600},
      {R"({"jsonrpc":"2.0","id":1})", -32600},
      {R"({"jsonrpc":"2.0","id":1,"method":"resources/list"})", -32601},
      {R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"arguments":{}}})", -32602},
      {R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"get_status","arguments":[1]}})", -32602},
      {R"({"jsonrpc":"2.0","id":1,"method":"ping","params":"x"})", -32602},
  };
  for (const auto& [line, code] : cases) {
    SCOPED_TRACE(line);
    EXPECT_EQ(single(line)["error"]["code"], code);
  }
  // An id that is null, fractional or past 64 bits makes the request invalid: refused under a null id, never
  // carried out (the tool call would have logged that the app is absent).
  for (const char* line : {R"({"jsonrpc":"2.0","id":null,"method":"ping"})",
                           R"({"jsonrpc":"2.0","id":1.5,"method":"ping"})",
                           R"({"jsonrpc":"2.0","id":18446744073709551616,"method":"ping"})",
                           R"({"jsonrpc":"2.0","id":null,"method":"tools/call","params":{"name":"get_status"}})"}) {
    SCOPED_TRACE(line);
    // Each answer carries a null id whatever id was sent.
    EXPECT_EQ(single(line), json::parse(R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request"}})"));
  }
  // None of these lines got as far as a tool call, so nothing was logged.
  EXPECT_TRUE(logs.empty());
  // A NUL byte does not end the message early: what follows it makes the line unreadable.
  const std::string withNUL = std::string(R"({"jsonrpc":"2.0","id":1,"method":"ping"})") + '\0' + "garbage";
  const json refused = single(withNUL);
  EXPECT_EQ(refused["error"]["code"], -32700);
  EXPECT_TRUE(refused["id"].is_null());
  // After all these failures an ordinary ping is still answered normally.
  EXPECT_EQ(single(R"({"jsonrpc":"2.0","id":9,"method":"ping"})"), json::parse(R"({"jsonrpc":"2.0","id":9,"result":{}})"));
  // Notifications and responses get no answer; neither do blank lines.
  for (const char* silent : {R"({"jsonrpc":"2.0","method":"notifications/initialized"})",
                             R"({"jsonrpc":"2.0","method":"notifications/whatever","params":{}})",
                             R"({"jsonrpc":"2.0","id":3,"result":{}})", "", "  \r"}) {
    EXPECT_TRUE(exchange(silent).empty()) << silent;
  }
}

TEST_F(MCPServerTest, ToolsListTheCatalogueWithHints) {
  // The cursor is ignored: the whole list comes back at once, with no next page.
  const auto tools = single(R"({"jsonrpc":"2.0","id":2,"method":"tools/list","params":{"cursor":"x"}})")["result"];
  EXPECT_FALSE(tools.contains("nextCursor"));
  // Seven tools, in the order of AgentTools::all().
  ASSERT_EQ(tools["tools"].size(), 7u);
  for (std::size_t i = 0; i < 7; ++i) {
    const auto& spec = AgentTools::all()[i];
    const auto& tool = tools["tools"][i];
    EXPECT_EQ(tool["name"], spec.name);
    EXPECT_EQ(tool["description"], spec.description);
    // The schema reads back as the same value as the spec's.
    EXPECT_EQ(JSONValue::fromJSON(tool["inputSchema"]), spec.inputSchema);
    EXPECT_EQ(tool["annotations"], json({{"readOnlyHint", spec.readOnly},
                                         {"destructiveHint", false},
                                         {"idempotentHint", spec.readOnly},
                                         {"openWorldHint", false}}));
    EXPECT_FALSE(tool.contains("title"));
  }
  // The last tool, propose_layout, is the one that is not read-only.
  EXPECT_EQ(tools["tools"][6]["name"], "propose_layout");
  EXPECT_EQ(tools["tools"][6]["annotations"]["readOnlyHint"], false);
  // Null params are no params.
  EXPECT_TRUE(single(R"({"jsonrpc":"2.0","id":3,"method":"tools/list","params":null})")["result"] == tools);
}

TEST_F(MCPServerTest, ToolFailuresAreErrorResultsWithoutContactingTheApp) {
  // Tool names are matched exactly, so a different case is an unknown tool; these fail before any
  // socket is opened, hence no log.
  EXPECT_EQ(call("Get_Status"), textResult("Unknown tool 'Get_Status'.", true));
  EXPECT_EQ(call("validate_layout"), textResult("Missing required argument 'candidate'.", true));
  EXPECT_TRUE(logs.empty());
}

TEST_F(MCPServerTest, AnAbsentAppIsReportedAndServingGoesOn) {
  // Asked twice to show the server keeps serving after a failure, logging each one.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(call("get_status"), textResult(AgentSocket::appNotRunningMessage(), true));
  }
  EXPECT_EQ(logs, std::vector<std::string>(2, "app socket not available at " + socketPath.string()));
}

TEST_F(MCPServerTest, ASocketPathTooLongForAnAddressIsNamedNotTakenForAnAbsentApp) {
  // A 200-byte folder name pushes the path past the socket address limit; it is set before the
  // server is built, since the server keeps the path it was given.
  socketPath = folder / std::string(200, 'd') / "agent.sock";
  const json result = call("get_status");
  EXPECT_EQ(result["isError"], true);
  const std::string text = result["content"][0]["text"];
  EXPECT_NE(text.find(std::to_string(socketPath.string().size()) + " bytes long, more than the 103 bytes"),
            std::string::npos) << text;
  EXPECT_NE(text.find(socketPath.string()), std::string::npos) << text;
  // The text names the path and its length, not the advice given for an app that is turned off,
  // and it is logged word for word.
  EXPECT_EQ(text.find("turn on AI assistants"), std::string::npos) << text;
  EXPECT_EQ(logs, std::vector<std::string>{text});
}

// Runs body in a child process as the user "nobody"; its exit code, or -1 when the child could not become nobody.
int exitCodeAsNobody(const std::function<int()>& body) {
  // The child ends with _exit so it never runs the parent's test teardown; 255 means it could not
  // switch user, so a body that returns 255 reads as -1 too.
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(255);
    ::_exit(body());
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 255)
    return -1;
  return WEXITSTATUS(status);
}

TEST_F(MCPServerTest, AServerThatHangsUpOrIsGoneIsAnAbsentApp) {
  const json absent = textResult(AgentSocket::appNotRunningMessage(), true);
  // A server that closes the connection unanswered: the application quit or turned assistants off mid-call (a
  // server of another user never gets that far; connecting turns it away).
  AgentServer::Options options;
  // The server expects a peer other than this test's user, so this connection is accepted but
  // closed without an answer.
  options.peerUID = ::geteuid() + 1;
  app = std::make_unique<AgentServer>(socketPath, [](std::string_view) { return std::string(); }, options);
  app->start();
  EXPECT_EQ(call("get_status"), absent);
  app.reset();
  // A socket file with nobody behind it is an application that is not running.
  ::close(AgentSocket::listen(socketPath.string()));
  EXPECT_EQ(call("get_status"), absent);
  // Both failures were logged; the hang-up's log carries the "request failed: " prefix.
  ASSERT_EQ(logs.size(), 2u);
  EXPECT_TRUE(logs[0].starts_with("request failed: ")) << logs[0];
}

TEST_F(MCPServerTest, ASocketThisUserMayNotReachIsNamedAsRefused) {
  EXPECT_NE(AgentSocket::refusedMessage(socketPath.string()).find("belongs to another user or refused the connection"),
            std::string::npos);
  // For a non-root user, removing every permission on the socket file makes the connection fail
  // with a permission error.
  const int listener = AgentSocket::listen(socketPath.string());  // private to the user who runs the tests
  if (::geteuid() != 0) {
    ASSERT_EQ(::chmod(socketPath.c_str(), 0), 0);
    EXPECT_EQ(call("get_status"), textResult(AgentSocket::refusedMessage(socketPath.string()), true));
  } else {
    // Root reaches every file: the helper runs as another user instead, as it would from that user's assistant.
    const int code = exitCodeAsNobody([&] {
      const json result = server().callTool("get_status", std::nullopt);
      return result == textResult(AgentSocket::refusedMessage(socketPath.string()), true) ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
  }
  ::close(listener);
}

TEST_F(MCPServerTest, AServerOfAnotherUserIsNamedAsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "serving as another user needs root";
  // The other user's server listens in a folder open to it and waits until the test is done.
  ASSERT_EQ(::chmod(folder.c_str(), 0711), 0);
  const auto theirs = folder / "theirs";
  ASSERT_TRUE(std::filesystem::create_directory(theirs));
  ASSERT_EQ(::chmod(theirs.c_str(), 0777), 0);
  socketPath = theirs / "agent.sock";
  // ready tells the test the other server is listening; the child blocks on done until the test
  // closes its end.
  int ready[2], done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    ::close(done[1]);  // so that the test's closing its end is seen
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address was zeroed, so copying the path without its terminator still leaves it
    // terminated.
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.string().size());
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0)
      ::_exit(1);
    char byte = 1;
    [[maybe_unused]] auto written = ::write(ready[1], &byte, 1);
    [[maybe_unused]] auto read = ::read(done[0], &byte, 1);
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(done[0]);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the other user's server did not start";
  // The socket of another user turns this connection away, which is named as refused and not as an
  // absent app.
  EXPECT_EQ(call("get_status"), textResult(AgentSocket::refusedMessage(socketPath.string()), true));
  ::close(done[1]);
  ::close(ready[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
}

TEST_F(MCPServerTest, AnswersOfTheAppBecomeTextResults) {
  // The app's handler runs on its own threads, so what it saw is recorded under a lock.
  std::mutex seenLock;
  std::vector<AgentRequestEnvelope> seen;
  serveApp([&](const AgentRequestEnvelope& envelope) {
    std::lock_guard guard(seenLock);
    seen.push_back(envelope);
    // One response shape per request: success with an object, success without a result, failure
    // without a message, and failure with one.
    switch (requestKind(envelope.request)) {
      case AgentRequestKind::status:
        return AgentResponse::success(envelope.id, JSONValue::Object{{"b", 1}, {"a", "x/y"}});
      case AgentRequestKind::getApps: return AgentResponse{envelope.id, true, {}, {}};
      case AgentRequestKind::getUsage: return AgentResponse{envelope.id, false, {}, {}};
      default: return AgentResponse::failure(envelope.id, "Usage is not shared.");
    }
  });
  EXPECT_EQ(call("get_status"), textResult(JSONValue(JSONValue::Object{{"b", 1}, {"a", "x/y"}}).jsonText(true), false));
  EXPECT_EQ(call("get_apps"), textResult("null", false));
  EXPECT_EQ(call("get_usage"), textResult("The app returned an error.", true));
  EXPECT_EQ(call("estimate_swipes", R"({"candidate":{}})"), textResult("Usage is not shared.", true));

  // Before initialize the client name is empty; afterwards it is the client's.
  call("propose_layout", R"({"candidate":{"dock":["a"]}})");
  single(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"clientInfo":{"name":"Claude Code"}}})");
  call("propose_layout", R"({"candidate":{},"rationale":["r"]})");
  // Four calls plus two proposals; initialize never reaches the app.
  ASSERT_EQ(seen.size(), 6u);
  for (const auto& envelope : seen) EXPECT_EQ(envelope.id, 1);
  EXPECT_EQ(std::get<request::Propose>(seen[4].request).client, "");
  EXPECT_EQ(std::get<request::Propose>(seen[5].request),
            (request::Propose{LayoutDTO{}, {"r"}, "Claude Code"}));
  EXPECT_TRUE(logs.empty());
}

TEST_F(MCPServerTest, ASilentAppTimesOutAsNotRunningWithTheReasonLogged) {
  // A 50 ms timeout; the logged reason shows it as 0 seconds.
  server(0.05);
  const int listener = AgentSocket::listen(socketPath.string());  // accepts into the backlog, never answers
  EXPECT_EQ(call("get_status"), textResult(AgentSocket::appNotRunningMessage(), true));
  EXPECT_EQ(logs, std::vector<std::string>{"request failed: The app did not answer in 0 seconds."});
  ::close(listener);
}

// Each call waits in the app until both have arrived, so both answers read 2 only when the calls
// ran at once; run one after the other, the first would wait 5 s and answer 1.
TEST_F(MCPServerTest, ToolCallsRunAtTheSameTime) {
  // Two calls that each wait for the other inside the app: they only finish if neither blocks the other.
  std::mutex m;
  std::condition_variable cv;
  int arrived = 0;
  serveApp([&](const AgentRequestEnvelope& envelope) {
    std::unique_lock guard(m);
    ++arrived;
    cv.notify_all();
    cv.wait_for(guard, std::chrono::seconds(5), [&] { return arrived >= 2; });
    return AgentResponse::success(envelope.id, arrived);
  });
  server().handleLine(R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"get_status"}})");
  server().handleLine(R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"get_apps"}})");
  server().waitForCalls();
  std::lock_guard guard(lock);
  ASSERT_EQ(out.size(), 2u);
  for (const auto& line : out) EXPECT_EQ(json::parse(line)["result"], textResult("2", false));
}

// Calls sent without waiting for answers run a few at a time: the rest wait in the helper, not as threads and
// connections of their own, and every one is answered.
TEST_F(MCPServerTest, ManyCallsAtOnceRunAFewAtATimeAndAllAreAnswered) {
  // 24 calls against a cap of 8, so 16 must wait in the helper.
  constexpr int kCalls = 3 * MCPServer::maxRunningCalls;
  std::mutex m;
  std::condition_variable cv;
  int inApp = 0;
  bool released = false;
  AgentServer::Options options;
  // The app has a worker for every call, so the helper alone limits how many run at once.
  options.workers = kCalls;  // the application could answer every call at once
  app = std::make_unique<AgentServer>(
      socketPath,
      [&](std::string_view line) {
        const AgentRequestEnvelope envelope = AgentRequestEnvelope::decode(line);
        std::unique_lock guard(m);
        ++inApp;
        cv.notify_all();
        // Every call that reaches the app is held here until the test releases them all.
        cv.wait(guard, [&] { return released; });
        return AgentResponse::success(envelope.id, 1).encode();
      },
      options);
  app->start();
  for (int i = 0; i < kCalls; ++i)
    server().handleLine(R"({"jsonrpc":"2.0","id":)" + std::to_string(i) +
                        R"(,"method":"tools/call","params":{"name":"get_status"}})");
  {
    // The first ones reach the application and are held there; the rest wait in the helper.
    std::unique_lock guard(m);
    // Exactly the cap arrives, and no more, while the rest are held back by the helper.
    EXPECT_TRUE(cv.wait_for(guard, std::chrono::seconds(30), [&] { return inApp == MCPServer::maxRunningCalls; }));
  }
  EXPECT_EQ(server().waitingCalls(), kCalls - MCPServer::maxRunningCalls);
  {
    std::lock_guard guard(m);
    EXPECT_EQ(inApp, MCPServer::maxRunningCalls);
    // Releasing the held calls lets their threads take the queued ones, until all 24 are answered.
    released = true;
    cv.notify_all();
  }
  server().waitForCalls();
  EXPECT_EQ(server().waitingCalls(), 0);
  std::lock_guard guard(lock);
  EXPECT_EQ(out.size(), std::size_t(kCalls));
  for (const auto& line : out) EXPECT_EQ(json::parse(line)["result"], textResult("1", false)) << line;
}

TEST_F(MCPServerTest, ServesLinesFromADescriptorUntilItsEnd) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::thread writer([&] {
    // In order: a call to an unknown tool, an over-long line, a ping, and a call that finds no
    // app.
    const std::string input =
        R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"nope"}})"
        "\n" +
        std::string(4'194'304 + 200'000, 'x') + "tail of the long line\n" +
        R"({"jsonrpc":"2.0","id":2,"method":"ping"})" + "\n" +
        R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"get_status"}})" + "\n";
    for (std::string_view rest = input; !rest.empty();) {
      const ssize_t n = ::write(fds[1], rest.data(), rest.size());
      if (n <= 0) break;
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
    ::close(fds[1]);
  });
  // The long line crosses the cap well before its line feed: reads bring at most 64 KiB at a time.
  server().serve(fds[0]);
  // serve returns at end of input while the last tool call may still be waiting on the socket.
  server().waitForCalls();
  writer.join();
  ::close(fds[0]);

  std::lock_guard guard(lock);
  std::map<std::string, json> byID;
  for (const auto& line : out) {
    const auto message = json::parse(line);
    // Call answers come from worker threads in any order, so they are keyed by id; the over-long
    // line's answer is under "null".
    byID[message["id"].dump()] = message;
  }
  // One answer per input line, the over-long one included.
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(byID["1"]["result"], textResult("Unknown tool 'nope'.", true));
  EXPECT_EQ(byID["null"]["error"]["code"], -32600);
  EXPECT_EQ(byID["2"]["result"], json::object());
  EXPECT_EQ(byID["3"]["result"], textResult(AgentSocket::appNotRunningMessage(), true));
}

}  // namespace
}  // namespace gridloom
