#pragma once
// The application's end of the assistant bridge: listens on the socket file, serves any number of connections,
// and answers every request line with one response line from the line handler.
//
// One thread accepts at a time and one thread serves each connection: the thread that accepts a connection serves
// it and passes accepting on to another (threads are reused). Lines of one connection are handled strictly one at
// a time, each response written before the next line is handed over; connections run in parallel. Stop is seen
// at once by idle threads (a wake descriptor beside each poll) and at the latest after one poll interval; a thread
// busy with a batch of lines answers the whole batch first.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace gridloom {

// Answers one request line (bytes without the line feed) with one response line (without a line feed). Called on
// connection threads, possibly for several connections at once; it must not throw (a throw is answered with the
// fixed "internal error" line). The request handler of the assistant bridge plugs in here.
using AgentLineHandler = std::function<std::string(std::string_view line)>;

class AgentServer {
 public:
  struct Options {
    // Told the new number of open connections after every change, one call at a time, in order.
    std::function<void(int)> onConnectionChange;
    // How long a thread waits for input before it looks at the stop flag again.
    std::chrono::milliseconds pollInterval{200};
    // The user whose processes are served; the process's effective user when unset. Other peers are closed
    // unanswered.
    std::optional<uid_t> peerUID;
  };

  AgentServer(std::filesystem::path socketPath, AgentLineHandler handler);
  AgentServer(std::filesystem::path socketPath, AgentLineHandler handler, Options options);
  // Stops. Connection threads still answering a line finish it on their own; the handler must stay callable until
  // connectionCount() is 0 (see waitUntilIdle).
  ~AgentServer();

  AgentServer(const AgentServer&) = delete;
  AgentServer& operator=(const AgentServer&) = delete;

  // Starts listening and accepting. Does nothing while running. Throws what AgentSocket::listen throws; the server
  // then stays idle.
  void start();
  // Stops accepting, closes the listening socket and removes the socket file. Open connections end at their next
  // look at the stop flag. When this server was not listening, only a stale socket file is removed, never one a
  // live server holds. Never throws.
  void stop();

  bool isRunning() const;
  int connectionCount() const;
  const std::filesystem::path& socketPath() const noexcept { return socketPath_; }

  // Waits until no connection is open, at most timeout. True when none is.
  bool waitUntilIdle(std::chrono::milliseconds timeout) const;

  struct Shared;
  struct StopFlag;

 private:
  std::filesystem::path socketPath_;
  std::shared_ptr<Shared> shared_;
  mutable std::mutex stateLock_;  // serialises start, stop and isRunning
  int listener_ = -1;             // the listening descriptor while running (closed by the threads); -1 when idle
  std::shared_ptr<StopFlag> flag_;
};

}  // namespace gridloom
