#pragma once
// The Unix-domain socket both ends of the assistant bridge share: where the socket file lives, listening and
// connecting, the errors and their texts, and writing a whole buffer.
//
// Safety: the socket's folder must belong to the user and be private (0700), or listening is refused; the socket
// file is 0600; each peer is checked with SO_PEERCRED to be the same user; a stale
// socket file is removed only when it is a socket and no live server answers on it; sends never raise SIGPIPE.
// The process umask is never changed.
#include <sys/types.h>

#include <cstddef>
#include <exception>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace gridloom {

class AgentSocket {
 public:
  class SocketError;

  // The longest socket path in UTF-8 bytes (the address holds the path and a terminating zero).
  static constexpr std::size_t maxPathBytes = 103;
  // The longest queue of connections not yet accepted that the system allows (net.core.somaxconn, else
  // SOMAXCONN): a burst of clients that connect without blocking is queued, not told to try again.
  static int listenBacklog();

  // "agent.sock" in the application's folder: $XDG_DATA_HOME/com.vantiro.gridloom, where XDG_DATA_HOME defaults
  // to ~/.local/share. Creates nothing.
  static std::filesystem::path defaultPath();

  // "Open Gridloom, turn on AI assistants in Settings, and read your iPhone first."
  static const std::string& appNotRunningMessage();

  // "The Gridloom socket at <path> belongs to another user or refused the connection. …": for a socket that exists
  // but would not serve this process (no permission, a server of another user, a connection closed unanswered).
  static std::string refusedMessage(const std::string& path);
  // True for the errors refusedMessage describes.
  static bool refused(const SocketError& error);

  // Names a socket path too long for a Unix socket address, its length and the limit, and how to shorten it.
  static std::string pathTooLongMessage(const std::string& path);

  // A connected client socket (the caller closes it). Throws SocketError: pathTooLong; appNotRunning when there is
  // no socket file, it is not a socket or nobody listens; system("socket"/"connect") otherwise, including a server
  // that runs as another user.
  static int connect(const std::string& path);

  // A listening socket bound to path (the caller closes it; it is non-blocking, for use with poll). Throws
  // SocketError (pathTooLong, alreadyRunning, system "socket"/"bind"/"listen") or std::filesystem::filesystem_error
  // when the folder cannot be made, is not the user's own or is open to others.
  static int listen(const std::string& path);

  // Removes the socket file at path when it is a socket that no live server answers on. True when removed.
  static bool removeStale(const std::string& path);

  // Writes every byte, repeating after EINTR, never raising SIGPIPE. False when a write fails or writes nothing.
  static bool writeAll(int fd, std::string_view bytes);

  // The user id of the process at the other end of a connected socket, from SO_PEERCRED.
  static std::optional<uid_t> peerUID(int fd);
};

class AgentSocket::SocketError : public std::exception {
 public:
  enum class Case { pathTooLong, system, alreadyRunning, appNotRunning, closed, lineTooLong };

  static SocketError pathTooLong(std::size_t byteCount) { return SocketError(Case::pathTooLong, byteCount, {}, 0); }
  static SocketError system(std::string call, int code) { return SocketError(Case::system, 0, std::move(call), code); }
  static SocketError alreadyRunning() { return SocketError(Case::alreadyRunning, 0, {}, 0); }
  static SocketError appNotRunning() { return SocketError(Case::appNotRunning, 0, {}, 0); }
  static SocketError closed() { return SocketError(Case::closed, 0, {}, 0); }
  static SocketError lineTooLong() { return SocketError(Case::lineTooLong, 0, {}, 0); }

  Case errorCase() const noexcept { return case_; }
  std::size_t byteCount() const noexcept { return byteCount_; }  // pathTooLong
  const std::string& call() const noexcept { return call_; }     // system: "socket", "connect", "bind", "listen"
  int code() const noexcept { return code_; }                    // system: the errno value

  const std::string& description() const noexcept { return description_; }
  const char* what() const noexcept override { return description_.c_str(); }

  friend bool operator==(const SocketError& a, const SocketError& b) noexcept {
    return a.case_ == b.case_ && a.byteCount_ == b.byteCount_ && a.call_ == b.call_ && a.code_ == b.code_;
  }

 private:
  SocketError(Case c, std::size_t byteCount, std::string call, int code);

  Case case_;
  std::size_t byteCount_;
  std::string call_;
  int code_;
  std::string description_;
};

inline std::ostream& operator<<(std::ostream& os, const AgentSocket::SocketError& e) { return os << e.description(); }

}  // namespace gridloom
