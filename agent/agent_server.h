#pragma once
// The application's end of the assistant bridge: listens on the socket file, serves connections, and answers every
// request line with one response line from the line handler.
//
// One thread per start serves every connection from one poll loop (epoll): it accepts, reads, cuts lines and writes
// answers, all without blocking, so an idle connection costs a descriptor and a little memory but no thread, and
// blocks nobody. Complete request lines go to a small fixed pool of worker threads that call the handler. Lines of
// one connection are handled strictly one at a time, each response written before the next line is handed over
// (answers carry no id a client could sort them by); while a line is handled or its answer written, nothing more
// is read from that connection. Connections run in parallel up to the size of the pool; further lines wait for a
// worker in arrival order, lines that only read (Options::readsOnly) ahead of the others. Since a connection has
// at most one line waiting, no connection can starve another.
//
// A connection that is not being answered and makes no progress for `idleTimeout` is closed: one that sends no
// complete line (nothing, or a line that never ends), or one whose answer it does not take. A line over the limit is
// refused, whatever the reads that brought it, after the lines before it are answered. A stop closes the
// listener and every idle connection at once; a connection with lines in hand answers them first, as far as the
// client takes the answers without waiting. The destructor waits for every thread.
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
// worker threads, possibly for several connections at once; it must not throw (a throw is answered with the fixed
// "internal error" line). The request handler of the assistant bridge plugs in here.
using AgentLineHandler = std::function<std::string(std::string_view line)>;

class AgentServer {
 public:
  struct Options {
    // Told the new number of open connections after every change, one call at a time, in order, outside every
    // lock of the server's state (it may ask for connectionCount).
    std::function<void(int)> onConnectionChange;
    // How long accepting pauses after an accept failed for want of descriptors or memory.
    std::chrono::milliseconds acceptPause{200};
    // The user whose processes are served; the process's effective user when unset. Other peers are closed
    // unanswered.
    std::optional<uid_t> peerUID;
    // How long a connection may wait without sending a complete line, or without taking any of its answer, before
    // it is closed. A helper writes its request as soon as it connects, so ten seconds is generous.
    std::chrono::milliseconds idleTimeout{10'000};
    // Threads that call the handler; at least 1.
    int workers = 4;
    // Tells the lines that only read from the others. When set, such lines are handed to a worker before any other
    // line waiting, and the others never take the last worker, so a flood of them cannot hold a read up for long.
    // Unset: every line is treated alike, first come first served. Called on the serving thread: it must be quick
    // and must not throw.
    std::function<bool(std::string_view line)> readsOnly;
    // Told the error code of every accept that failed for want of resources (EMFILE, ENFILE, ENOBUFS, ENOMEM)
    // before accepting pauses; called on the serving thread.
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
  // std::system_error when no thread or poll descriptor can be made; the server then stays idle.
  void start();
  // Stops accepting, closes the listening socket and removes the socket file. Open connections end at once
  // unless they have lines in hand. When this server was not listening, only a stale socket file is removed,
  // never one a live server holds. Never throws and never waits for a thread.
  void stop();

  bool isRunning() const;
  int connectionCount() const;
  const std::filesystem::path& socketPath() const noexcept { return socketPath_; }

  // Waits until no connection is open and the connection callback has been told so, at most timeout. True when
  // none is.
  bool waitUntilIdle(std::chrono::milliseconds timeout) const;

  struct Shared;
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
