#pragma once
// The application's end of the assistant bridge: listens on the socket file, serves connections, and answers every
// request line with one response line from the line handler.
//
// One thread accepts; each connection is served by a thread of a pool of at most maxConnections threads, reused
// from one connection to the next. At most maxConnections connections are served at once: further ones wait in the
// listen queue until one ends. Lines of one connection are handled strictly one at a time, each response written
// before the next line is handed over; connections run in parallel. Accepted sockets are non-blocking and every
// wait on them (for input, for room to write) also watches the stop flag, so stop is seen at once by every thread
// that waits, and a client that never reads cannot hold a thread past it; a thread busy with a batch of lines
// answers the batch first, as far as the client takes the answers. The destructor waits for every thread.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gridloom {

// Answers one request line (bytes without the line feed) with one response line (without a line feed). Called on
// connection threads, possibly for several connections at once; it must not throw (a throw is answered with the
// fixed "internal error" line). The request handler of the assistant bridge plugs in here.
using AgentLineHandler = std::function<std::string(std::string_view line)>;

class AgentServer {
 public:
  struct Options {
    // Told the new number of open connections after every change, one call at a time, in order, outside every
    // lock of the server's state (it may ask for connectionCount).
    std::function<void(int)> onConnectionChange;
    // How long a thread waits for input before it looks at the stop flag again; also how long accepting pauses
    // after an accept failed for want of descriptors or memory.
    std::chrono::milliseconds pollInterval{200};
    // The user whose processes are served; the process's effective user when unset. Other peers are closed
    // unanswered.
    std::optional<uid_t> peerUID;
    // The most connections served at once; more wait to be accepted until one ends.
    int maxConnections = 16;
    // Told the error code of every accept that failed for want of resources (EMFILE, ENFILE, ENOBUFS, ENOMEM)
    // before accepting pauses; called on the accepting thread.
    std::function<void(int)> onAcceptError;
  };

  AgentServer(std::filesystem::path socketPath, AgentLineHandler handler);
  AgentServer(std::filesystem::path socketPath, AgentLineHandler handler, Options options);
  // Stops, then waits until every thread of this server has ended, so that neither the handler nor a callback is
  // called after it returns. A handler call in progress is waited for: do not destroy the server on a thread that
  // such a call waits on.
  ~AgentServer();

  AgentServer(const AgentServer&) = delete;
  AgentServer& operator=(const AgentServer&) = delete;

  // Starts listening and accepting. Does nothing while running. Throws what AgentSocket::listen throws, or
  // std::system_error when no thread can be made; the server then stays idle.
  void start();
  // Stops accepting, closes the listening socket and removes the socket file. Open connections end at once
  // unless busy with a batch of lines. When this server was not listening, only a stale socket file is removed,
  // never one a live server holds. Never throws and never waits for a connection thread.
  void stop();

  bool isRunning() const;
  int connectionCount() const;
  const std::filesystem::path& socketPath() const noexcept { return socketPath_; }

  // Waits until no connection is open and the connection callback has been told so, at most timeout. True when
  // none is.
  bool waitUntilIdle(std::chrono::milliseconds timeout) const;

  struct Shared;
  struct StopFlag;
  struct Run;

 private:
  // Joins the threads of stopped runs that have all ended; with wait, of every stopped run.
  void reap(bool wait);

  std::filesystem::path socketPath_;
  std::shared_ptr<Shared> shared_;
  mutable std::mutex stateLock_;               // guards run_ and stopped_
  std::shared_ptr<Run> run_;                   // the listening run; null when idle
  std::vector<std::shared_ptr<Run>> stopped_;  // stopped runs whose threads may still be running
};

}  // namespace gridloom
