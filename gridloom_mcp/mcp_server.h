#pragma once
// The helper's Model Context Protocol server: JSON-RPC 2.0, one message per line, on top of nlohmann-json.
//
// Requests served: initialize, ping, tools/list and tools/call; notifications (notifications/initialized and any
// other) are taken silently. Each tools/call runs on a thread of its own, up to maxRunningCalls at once: the tool call
// becomes an AgentRequest, goes to the application over the socket, and its answer comes back as one text item. Malformed lines and unknown methods
// get the standard JSON-RPC errors (-32700, -32600, -32601, -32602).
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agent/agent_client.h"
#include "agent/json_value.h"
#include "agent/worker_pool.h"

namespace gridloom {

class MCPServer {
 public:
  // Writes one protocol line (no line feed); called from several threads, one call at a time.
  using Writer = std::function<void(const std::string& line)>;
  // Writes one log message (without prefix or line feed).
  using Logger = std::function<void(const std::string& message)>;

  static constexpr std::string_view serverVersion = "0.9.0";
  static constexpr double callTimeoutSeconds = 30;
  // Tool calls answered at the same time, each on a thread of its own; further calls wait their turn in the order
  // they came and are taken by the first of those threads to finish. A client that sends hundreds of calls without
  // waiting would otherwise start hundreds of threads at once, each with memory of its own, and take the processors
  // from the application that answers them.
  static constexpr int maxRunningCalls = 8;
  // Oldest first; the last is the newest, answered when the client asks for one we do not speak.
  static const std::vector<std::string>& protocolVersions();

  MCPServer(std::filesystem::path socketPath, Writer writer, Logger logger,
            double timeoutSeconds = callTimeoutSeconds);
  // Waits for the tool calls still running.
  ~MCPServer();

  MCPServer(const MCPServer&) = delete;
  MCPServer& operator=(const MCPServer&) = delete;

  // Handles one line from the client. Answers at once, except tools/call, which answers from its own thread.
  void handleLine(std::string_view line);

  // Reads lines from fd until end of input, handling each in order; lines over the socket's line cap are refused.
  // Calls still running when it returns go on (see waitForCalls).
  void serve(int fd);

  // Blocks until no tool call is running.
  void waitForCalls();
  // Calls waiting for one of the running ones to finish.
  int waitingCalls() const;

  // The tools/call result for one call (blocking).
  nlohmann::json callTool(const std::string& name, const std::optional<JSONValue>& arguments);

  // The tools/list result.
  const nlohmann::json& toolList() const { return toolList_; }

  std::string clientName() const;
  const std::filesystem::path& socketPath() const noexcept { return client_.socketPath(); }

 private:
  struct PendingCall {
    nlohmann::json id;
    std::string name;
    std::optional<JSONValue> arguments;
  };
  struct Reader;

  // Answers everything but tools/call at once; a tools/call comes back to be run.
  std::optional<PendingCall> dispatch(std::string_view line);
  void respond(const nlohmann::json& id, nlohmann::json result);
  void respondError(const nlohmann::json& id, int code, const std::string& message);
  // Counts the call in; true when it may run now, false when it was queued for a running call's thread.
  bool admit(PendingCall& call);
  // Answers the call, then the queued ones, until none waits.
  void runCalls(PendingCall call);
  void startCall(PendingCall call);
  void read(std::shared_ptr<Reader> reader);

  AgentClient client_;
  Writer writer_;
  Logger logger_;
  double timeoutSeconds_;
  nlohmann::json toolList_;

  mutable std::mutex clientNameLock_;
  std::string clientName_;

  WorkerPool workers_;  // one thread per running call, reused once a call ends
  mutable std::mutex callsLock_;
  std::condition_variable callsDone_;
  int callsRunning_ = 0;  // running or waiting
  int callThreads_ = 0;   // threads answering calls, at most maxRunningCalls
  std::deque<PendingCall> waitingCalls_;

  std::mutex readingLock_;
  std::condition_variable readingDone_;
  bool reading_ = false;
};

// The text of one tool result: {"content":[{"type":"text","text":…}],"isError":…}.
nlohmann::json toolResult(const std::string& text, bool isError);

}  // namespace gridloom
