#include "agent_socket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "layout/brand.h"
#include "support/data_folder.h"

namespace gridloom {

namespace {

sockaddr_un addressFor(const std::string& path) {
  sockaddr_un address;
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.data(), path.size());  // the zeroed tail terminates it
  return address;
}

void checkLength(const std::string& path) {
  if (path.size() > AgentSocket::maxPathBytes) throw AgentSocket::SocketError::pathTooLong(path.size());
}

// Connects without checking the peer. Returns the descriptor, or -1 with errno set.
int rawConnect(const std::string& path) {
  const sockaddr_un address = addressFor(path);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int result;
  do {
    result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  } while (result < 0 && errno == EINTR);
  if (result < 0) {
    const int code = errno;
    ::close(fd);
    errno = code;
    return -1;
  }
  return fd;
}

[[noreturn]] void folderError(const std::filesystem::path& folder, const std::string& what, int code) {
  throw std::filesystem::filesystem_error(what, folder, std::error_code(code, std::generic_category()));
}

// Makes every missing folder of the chain with mode 0700, then insists that the last one is the user's own and
// closed to everybody else. An existing folder is never changed.
void preparePrivateFolder(const std::filesystem::path& folder) {
  std::filesystem::path partial;
  for (const auto& part : folder) {
    partial /= part;
    struct stat existing {};
    if (::stat(partial.c_str(), &existing) == 0) continue;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
      folderError(partial, "cannot create the socket folder", errno);
  }
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) folderError(folder, "cannot read the socket folder", errno);
  if (!S_ISDIR(info.st_mode)) folderError(folder, "the socket folder is not a folder", ENOTDIR);
  if (info.st_uid != ::geteuid()) folderError(folder, "the socket folder belongs to another user", EPERM);
  if ((info.st_mode & 077) != 0)
    folderError(folder, "the socket folder is open to other users; it must be private (mode 0700)", EACCES);
}

}  // namespace

AgentSocket::SocketError::SocketError(Case c, std::size_t byteCount, std::string call, int code)
    : case_(c), byteCount_(byteCount), call_(std::move(call)), code_(code) {
  switch (c) {
    case Case::pathTooLong:
      description_ = "socket path is " + std::to_string(byteCount) + " bytes; the limit is " +
                     std::to_string(AgentSocket::maxPathBytes);
      break;
    case Case::system: description_ = call_ + " failed: " + std::strerror(code); break;
    case Case::alreadyRunning: description_ = "another instance is already serving this socket"; break;
    case Case::appNotRunning: description_ = AgentSocket::appNotRunningMessage(); break;
    case Case::closed: description_ = "the connection closed"; break;
    case Case::lineTooLong: description_ = "message too large"; break;
  }
}

std::filesystem::path AgentSocket::defaultPath() {
  return applicationDataFolder(Brand::bundleIdentifier) / "agent.sock";
}

const std::string& AgentSocket::appNotRunningMessage() {
  static const std::string message =
      "Open " + std::string(Brand::displayName) + ", turn on AI assistants in Settings, and read your iPhone first.";
  return message;
}

std::string AgentSocket::refusedMessage(const std::string& path) {
  const std::string app(Brand::displayName);
  return "The " + app + " socket at " + path + " belongs to another user or refused the connection. Run the " +
         "assistant as the same user as " + app + ", with AI assistants turned on in its Settings.";
}

bool AgentSocket::refused(const SocketError& error) {
  // A server that hangs up is not a refusal: connect has already turned away another user's server, so a closed
  // connection is the application quitting or turning assistants off mid-call.
  return error.errorCase() == SocketError::Case::system && error.call() == "connect" &&
         (error.code() == EACCES || error.code() == EPERM);
}

std::string AgentSocket::pathTooLongMessage(const std::string& path) {
  return "The assistant socket path is " + std::to_string(path.size()) + " bytes long, more than the " +
         std::to_string(maxPathBytes) + " bytes a Unix socket address holds: " + path +
         ". Use a shorter data folder (XDG_DATA_HOME).";
}

int AgentSocket::connect(const std::string& path) {
  checkLength(path);
  const int fd = rawConnect(path);
  if (fd < 0) {
    const int code = errno;
    if (code == ENOENT || code == ENOTSOCK || code == ECONNREFUSED) throw SocketError::appNotRunning();
    throw SocketError::system(code == EMFILE || code == ENFILE || code == ENOMEM ? "socket" : "connect", code);
  }
  // A server of another user at this path is not the application the assistant meant to reach.
  const auto peer = peerUID(fd);
  if (!peer || *peer != ::geteuid()) {
    ::close(fd);
    throw SocketError::system("connect", EPERM);
  }
  return fd;
}

bool AgentSocket::removeStale(const std::string& path) {
  // No socket can live at a path that does not fit the address; never copy one into it.
  if (path.size() > maxPathBytes) return false;
  const int probe = rawConnect(path);
  if (probe >= 0) {
    ::close(probe);
    return false;
  }
  if (errno != ECONNREFUSED) return false;
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) return false;
  return ::unlink(path.c_str()) == 0;
}

int AgentSocket::listen(const std::string& path) {
  checkLength(path);
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (folder.empty()) folder = ".";
  preparePrivateFolder(folder);

  // A live server keeps its socket; only a leftover socket file is replaced.
  const int probe = rawConnect(path);
  if (probe >= 0) {
    ::close(probe);
    throw SocketError::alreadyRunning();
  }
  removeStale(path);

  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) throw SocketError::system("socket", errno);
  // On Linux the socket file takes the socket's own mode at bind, so this creates it 0600 without a umask change;
  // the chmod below covers systems where it does not.
  ::fchmod(fd, 0600);
  const sockaddr_un address = addressFor(path);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    const int code = errno;
    ::close(fd);
    throw SocketError::system("bind", code);
  }
  ::chmod(path.c_str(), 0600);
  if (::listen(fd, listenBacklog()) != 0) {
    const int code = errno;
    ::close(fd);
    ::unlink(path.c_str());
    throw SocketError::system("listen", code);
  }
  return fd;
}

int AgentSocket::listenBacklog() {
  // Linux cuts a larger backlog down to this limit silently; asking for it names the real queue length.
  if (std::FILE* file = std::fopen("/proc/sys/net/core/somaxconn", "re")) {
    int limit = 0;
    const bool read = std::fscanf(file, "%d", &limit) == 1;
    std::fclose(file);
    if (read && limit > 0) return limit;
  }
  return SOMAXCONN;
}

bool AgentSocket::writeAll(int fd, std::string_view bytes) {
  std::size_t offset = 0;
  while (offset < bytes.size()) {
    const ssize_t written = ::send(fd, bytes.data() + offset, bytes.size() - offset, MSG_NOSIGNAL);
    if (written > 0) {
      offset += static_cast<std::size_t>(written);
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else {
      return false;
    }
  }
  return true;
}

std::optional<uid_t> AgentSocket::peerUID(int fd) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof credentials)
    return std::nullopt;
  return credentials.uid;
}

}  // namespace gridloom
