/*
 * Turns JSON-RPC lines into answers: dispatch parses and checks each line and answers everything
 * but tools/call at once through the writer, while a tools/call comes back as a PendingCall. admit
 * counts each call under callsLock_ and lets it run or queues it. runCalls answers its call and
 * then keeps taking queued ones, so no more than maxRunningCalls threads answer calls. callTool
 * turns a call into an AgentRequest, sends it over the AgentClient and maps every failure to an
 * error result. serve and read take lines from the descriptor, handing the reading on to another
 * worker whenever the reading thread takes a call, and signal readingDone_ at end of input.
 */
#include "mcp_server.h"

#include <unistd.h>

#include <cerrno>
#include <deque>
#include <memory>
#include <thread>

#include "agent/agent_failure.h"
#include "agent/agent_socket.h"
#include "agent/agent_tools.h"
#include "agent/line_buffer.h"
#include "layout/brand.h"

namespace gridloom {

namespace {

constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;

// A schema that fails to encode becomes null instead of dropping the tool, so the list keeps every
// tool in AgentTools::all() order; read-only tools are marked idempotent, and no tool is marked
// destructive or open-world.
nlohmann::json describeTool(const AgentToolSpec& spec) {
  nlohmann::json schema;
  try {
    schema = spec.inputSchema.toJSON();
  } catch (const JSONEncodingError&) {
    schema = nullptr;
  }
  return {{"name", spec.name},
          {"description", spec.description},
          {"inputSchema", std::move(schema)},
          {"annotations",
           {{"readOnlyHint", spec.readOnly},
            {"destructiveHint", false},
            {"idempotentHint", spec.readOnly},
            {"openWorldHint", false}}}};
}

// A request's id is a string or an integer; null, allowed by JSON-RPC but not by the Model Context Protocol, makes
// the request invalid, so it is refused rather than carried out.
bool validID(const nlohmann::json& id) { return id.is_string() || id.is_number_integer(); }

}  // namespace

nlohmann::json toolResult(const std::string& text, bool isError) {
  return {{"content", nlohmann::json::array({{{"type", "text"}, {"text", text}}})}, {"isError", isError}};
}

const std::vector<std::string>& MCPServer::protocolVersions() {
  static const std::vector<std::string> versions = {"2024-11-05", "2025-03-26", "2025-06-18", "2025-11-25"};
  return versions;
}

// The tool list is built once here; tools/list answers with this same object every time.
MCPServer::MCPServer(std::filesystem::path socketPath, Writer writer, Logger logger, double timeoutSeconds)
    : client_(std::move(socketPath)),
      writer_(std::move(writer)),
      logger_(std::move(logger)),
      timeoutSeconds_(timeoutSeconds) {
  auto tools = nlohmann::json::array();
  for (const auto& spec : AgentTools::all()) tools.push_back(describeTool(spec));
  toolList_ = {{"tools", std::move(tools)}};
}

// Running call threads use the writer, lock and queue members, so destruction must wait until the
// last call has been answered.
MCPServer::~MCPServer() { waitForCalls(); }

// initialize writes the name on the reading thread while call threads read it, hence the lock and
// the copy returned.
std::string MCPServer::clientName() const {
  std::lock_guard guard(clientNameLock_);
  return clientName_;
}

void MCPServer::respond(const nlohmann::json& id, nlohmann::json result) {
  writer_(dumpCompact({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}}));
}

void MCPServer::respondError(const nlohmann::json& id, int code, const std::string& message) {
  writer_(dumpCompact({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}}));
}

// Runs outside serve: a tools/call goes to a worker thread (or the caller's thread when none
// starts), and everything else is answered before this returns.
void MCPServer::handleLine(std::string_view line) {
  if (auto call = dispatch(line)) startCall(std::move(*call));
}

std::optional<MCPServer::PendingCall> MCPServer::dispatch(std::string_view line) {
  // Blank lines, including ones made only of spaces, tabs or a carriage return, get no answer at
  // all.
  if (line.find_first_not_of(" \t\r") == std::string_view::npos) return std::nullopt;
  nlohmann::json message;
  try {
    message = parseJSONText(line);
  } catch (const JSONDecodingError& e) {
    // Unreadable text has no id that could be echoed, so the error goes out under a null id.
    respondError(nullptr, kParseError, std::string("Parse error: ") + e.what());
    return std::nullopt;
  }
  if (!message.is_object()) {
    respondError(nullptr, kInvalidRequest, "Invalid Request: a message must be one JSON object");
    return std::nullopt;
  }
  const auto idIt = message.find("id");
  const bool isRequest = idIt != message.end();
  // A present but unusable id (null, 1.5, an object, or an integer too big for 64 bits, which
  // parses as a floating number) is answered under a null id.
  const nlohmann::json id = isRequest && validID(*idIt) ? *idIt : nlohmann::json(nullptr);
  const auto methodIt = message.find("method");
  // With no method, a message carrying result or error is a response and is ignored; an id with
  // neither gets -32600; a message with neither id nor method is dropped unanswered.
  if (methodIt == message.end()) {
    // A response to us (we send no requests) is taken silently; anything else is malformed.
    if (isRequest && !message.contains("result") && !message.contains("error"))
      respondError(id, kInvalidRequest, "Invalid Request: no method");
    return std::nullopt;
  }
  const auto version = message.find("jsonrpc");
  // A notification that fails these checks is dropped silently, since an answer needs an id.
  if (!methodIt->is_string() || version == message.end() || *version != "2.0" || (isRequest && !validID(*idIt))) {
    if (isRequest) respondError(id, kInvalidRequest, "Invalid Request");
    return std::nullopt;
  }
  if (!isRequest) return std::nullopt;  // notifications need no answer

  const std::string& method = methodIt->get_ref<const std::string&>();
  const auto paramsIt = message.find("params");
  // Missing params act as an empty object; explicit null is kept as null and accepted, as it is by
  // every method below.
  const nlohmann::json params = paramsIt == message.end() ? nlohmann::json::object() : *paramsIt;
  if (!params.is_object() && !params.is_null()) {
    respondError(id, kInvalidParams, "Invalid params: params must be an object");
    return std::nullopt;
  }

  if (method == "initialize") {
    // An unlisted or missing version gets the newest; a listed one is echoed. For example, an
    // empty string matches nothing and the answer is the last entry.
    std::string chosen = protocolVersions().back();
    if (params.is_object()) {
      if (const auto asked = params.find("protocolVersion"); asked != params.end() && asked->is_string())
        for (const auto& v : protocolVersions())
          if (v == asked->get_ref<const std::string&>()) chosen = v;
      // The last initialize that names a client wins; every later tool call sends this name to the
      // app.
      if (const auto info = params.find("clientInfo"); info != params.end() && info->is_object())
        if (const auto name = info->find("name"); name != info->end() && name->is_string()) {
          std::lock_guard guard(clientNameLock_);
          clientName_ = name->get<std::string>();
        }
    }
    respond(id, {{"protocolVersion", chosen},
                 {"capabilities", {{"tools", {{"listChanged", false}}}}},
                 {"serverInfo", {{"name", Brand::helperExecutableName}, {"version", serverVersion}}}});
  } else if (method == "ping") {
    respond(id, nlohmann::json::object());
  } else if (method == "tools/list") {
    respond(id, toolList_);
  } else if (method == "tools/call") {
    // find is called only on an object; null params fall straight into the error below.
    const auto name = params.is_object() ? params.find("name") : params.end();
    if (!params.is_object() || name == params.end() || !name->is_string()) {
      respondError(id, kInvalidParams, "Invalid params: tools/call needs a tool name");
      return std::nullopt;
    }
    std::optional<JSONValue> arguments;
    // Null arguments count as no arguments.
    if (const auto args = params.find("arguments"); args != params.end() && !args->is_null()) {
      if (!args->is_object()) {
        respondError(id, kInvalidParams, "Invalid params: arguments must be an object");
        return std::nullopt;
      }
      arguments = JSONValue::fromJSON(*args);  // parsed text holds only finite numbers
    }
    return PendingCall{id, name->get<std::string>(), std::move(arguments)};
  } else {
    respondError(id, kMethodNotFound, "Method not found: " + method);
  }
  return std::nullopt;
}

// A queued call still counts in callsRunning_, so waitForCalls also waits for it. Example: with 8
// threads busy, a ninth call makes callsRunning_ 9 while callThreads_ stays 8, and the call is
// queued.
bool MCPServer::admit(PendingCall& call) {
  std::lock_guard guard(callsLock_);
  ++callsRunning_;
  if (callThreads_ < maxRunningCalls) {
    ++callThreads_;
    return true;
  }
  waitingCalls_.push_back(std::move(call));
  return false;
}

// The answer is written outside the lock so a slow writer never holds up admit. Because the thread
// takes the next queued call under the same lock that would free its slot, admit can never queue a
// call that no thread will pick up.
void MCPServer::runCalls(PendingCall call) {
  for (;;) {
    respond(call.id, callTool(call.name, call.arguments));
    std::lock_guard guard(callsLock_);
    // The count drops before the queue is checked, so it reaches zero only when nothing runs or
    // waits.
    if (--callsRunning_ == 0) callsDone_.notify_all();
    if (waitingCalls_.empty()) {
      --callThreads_;
      return;
    }
    call = std::move(waitingCalls_.front());
    waitingCalls_.pop_front();
  }
}

// If no thread can be started, the caller's thread answers this call and any it then takes from
// the queue before returning.
void MCPServer::startCall(PendingCall call) {
  if (!admit(call)) return;
  try {
    workers_.run([this, call]() mutable { runCalls(std::move(call)); });
  } catch (const std::system_error&) {
    runCalls(std::move(call));  // no thread to spare: answered here
  }
}

int MCPServer::waitingCalls() const {
  std::lock_guard guard(callsLock_);
  return int(waitingCalls_.size());
}

void MCPServer::waitForCalls() {
  std::unique_lock guard(callsLock_);
  callsDone_.wait(guard, [this] { return callsRunning_ == 0; });
}

// Bad names or arguments are answered here without contacting the app: an AgentFailure's message
// verbatim, and any other exception prefixed with "Bad arguments: ".
nlohmann::json MCPServer::callTool(const std::string& name, const std::optional<JSONValue>& arguments) {
  AgentRequest request;
  try {
    request = AgentTools::request(name, arguments, clientName());
  } catch (const AgentFailure& failure) {
    return toolResult(failure.message(), true);
  } catch (const std::exception& e) {
    return toolResult(std::string("Bad arguments: ") + e.what(), true);
  }
  try {
    // Every request goes out with id 1.
    const AgentResponse response = client_.send(request, 1, timeoutSeconds_);
    // A success without a result still answers, as the text of a JSON null.
    if (response.ok) return toolResult(response.result.value_or(JSONValue()).jsonText(true), false);
    // A failure without a message gets this generic text.
    return toolResult(response.error.value_or("The app returned an error."), true);
  } catch (const AgentSocket::SocketError& e) {
    // An absent app is logged here, then falls through to the not-running text at the end.
    if (e.errorCase() == AgentSocket::SocketError::Case::appNotRunning) {
      logger_("app socket not available at " + socketPath().string());
    } else if (e.errorCase() == AgentSocket::SocketError::Case::pathTooLong) {
      // No app can listen there either: opening it would not help, a shorter path does.
      const std::string message = AgentSocket::pathTooLongMessage(socketPath().string());
      // The same text is logged and returned.
      logger_(message);
      return toolResult(message, true);
    } else if (AgentSocket::refused(e)) {
      // The application may well be running: telling the assistant to open it would send the person astray.
      logger_("request failed: " + e.description());
      return toolResult(AgentSocket::refusedMessage(socketPath().string()), true);
    } else {
      // Hang-ups, timeouts and other socket failures are logged with their reason but reported to
      // the assistant as an app that is not running.
      logger_("request failed: " + e.description());
    }
  } catch (const std::exception& e) {
    logger_(std::string("request failed: ") + e.what());
  }
  // The not-running text shared by every case above that does not return its own text.
  return toolResult(AgentSocket::appNotRunningMessage(), true);
}

// Reading standard input, handed from thread to thread: the thread that reads a tools/call passes reading on and
// answers the call itself, so a call waits for no thread hand-off and later lines are read meanwhile.
struct MCPServer::Reader {
  // The Reader is only touched by the thread that currently reads; it is passed on whole, so it
  // needs no lock.
  int fd;
  LineBuffer pending;
  // Lines already split off but not yet dispatched; they survive a hand-off between threads.
  std::deque<std::optional<std::string>> lines;  // nothing stands for a refused over-long line
};

// reading_ is set before the first read, so an end of input that comes at once is not missed.
// serve returns once any thread sees end of input, even a worker the reading was handed to, while
// calls may still be running.
void MCPServer::serve(int fd) {
  {
    std::lock_guard guard(readingLock_);
    reading_ = true;
  }
  // Shared ownership, because the reading and this object move from thread to thread.
  auto reader = std::make_shared<Reader>();
  reader->fd = fd;
  read(std::move(reader));
  std::unique_lock guard(readingLock_);
  readingDone_.wait(guard, [this] { return !reading_; });
}

void MCPServer::read(std::shared_ptr<Reader> reader) {
  constexpr std::size_t kReadBufferBytes = 65'536;
  // Allocated only when this thread must read, so a thread that just dispatches queued lines and
  // hands off never allocates the buffer.
  std::unique_ptr<char[]> buffer;
  for (;;) {
    while (!reader->lines.empty()) {
      auto line = std::move(reader->lines.front());
      reader->lines.pop_front();
      // The over-long line gets -32600 under a null id, and the lines after it are still handled
      // in order.
      if (!line) {
        respondError(nullptr, kInvalidRequest, "Invalid Request: message too large");
        continue;
      }
      auto call = dispatch(*line);
      // A call that was only queued leaves this thread free to go on with the next line.
      if (!call || !admit(*call)) continue;  // a queued call is taken by a thread that finished one
      try {
        // Reading is handed to another worker before the call runs, so later lines keep being read
        // while this call waits on the app.
        workers_.run([this, reader]() mutable { read(std::move(reader)); });
      } catch (const std::system_error&) {
        runCalls(std::move(*call));  // no thread to read on: answer first, then read on here
        continue;
      }
      runCalls(std::move(*call));
      // The new reader thread owns the Reader now; this thread must not touch it again.
      return;
    }
    if (!buffer) buffer.reset(new char[kReadBufferBytes]);
    const ssize_t n = ::read(reader->fd, buffer.get(), kReadBufferBytes);
    if (n < 0 && errno == EINTR) continue;
    // End of input or a read error ends serving; serve is woken through readingDone_.
    if (n <= 0) {
      std::lock_guard guard(readingLock_);
      reading_ = false;
      readingDone_.notify_all();
      return;
    }
    // Only complete lines come back; the unfinished tail stays in pending for the next read.
    auto lines = reader->pending.append(std::string_view(buffer.get(), static_cast<std::size_t>(n)));
    for (;;) {
      for (auto& line : lines) reader->lines.emplace_back(std::move(line));
      // A partial line past the cap is marked with one empty entry and discarded up to its line
      // feed; complete lines found after that line are queued on the next pass, and the cap is
      // checked again.
      if (!reader->pending.overLimit()) break;
      reader->lines.emplace_back(std::nullopt);
      lines = reader->pending.dropOverlong();
    }
  }
}

}  // namespace gridloom
