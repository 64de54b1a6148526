// gridloom-mcp: started by an AI assistant, it serves the Model Context Protocol on standard input and output and
// forwards every tool call to the running Gridloom application over its local socket. Standard output carries
// protocol lines only; log lines go to standard error as "[gridloom-mcp] message".
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

#include "agent/agent_socket.h"
#include "gridloom_mcp/mcp_server.h"
#include "layout/brand.h"

namespace {

void writeFully(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the reader is gone; nothing sensible is left to do with the bytes
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void logLine(const std::string& message) {
  writeFully(STDERR_FILENO, "[" + std::string(gridloom::Brand::helperExecutableName) + "] " + message + "\n");
}

std::filesystem::path socketPath() {
  const char* configured = std::getenv("GRIDLOOM_AGENT_SOCKET");
  if (configured && *configured) {
    std::error_code error;
    auto absolute = std::filesystem::absolute(configured, error);
    return error ? std::filesystem::path(configured) : absolute;
  }
  return gridloom::AgentSocket::defaultPath();
}

}  // namespace

int main() {
  // A closed standard output or socket must show up as a failed write, not end the process.
  std::signal(SIGPIPE, SIG_IGN);
  if (::fcntl(STDIN_FILENO, F_GETFD) < 0 || ::fcntl(STDOUT_FILENO, F_GETFD) < 0) {
    logLine("fatal: standard input or output is closed");
    return 1;
  }

  std::mutex outputLock;
  const auto path = socketPath();
  gridloom::MCPServer server(
      path,
      [&](const std::string& line) {
        std::lock_guard guard(outputLock);
        writeFully(STDOUT_FILENO, line + "\n");
      },
      logLine);
  logLine("ready (socket: " + path.string() + ")");
  server.serve(STDIN_FILENO);
  server.waitForCalls();
  return 0;
}
