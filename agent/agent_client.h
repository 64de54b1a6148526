#pragma once
// The helper's end of the assistant bridge: one request line out, one response line back, on a fresh connection
// per call.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "agent/agent_request.h"
#include "agent/agent_response.h"

namespace gridloom {

class AgentClient {
 public:
  explicit AgentClient(std::filesystem::path socketPath) : socketPath_(std::move(socketPath)) {}

  const std::filesystem::path& socketPath() const noexcept { return socketPath_; }

  // Sends one request and returns the response of the first line that comes back; blocks the calling thread. The
  // response's id is not compared with the request's. Throws AgentSocket::SocketError (pathTooLong,
  // appNotRunning, system, closed, lineTooLong), AgentFailure with timeoutMessage when no line arrives within
  // timeoutSeconds of the request being written, JSONDecodingError for a line that is not a response, and
  // std::invalid_argument for a time-out that is not a finite number of seconds.
  AgentResponse send(const AgentRequest& request, std::int64_t id, double timeoutSeconds) const;

  // The blocking exchange of one complete request line (line feed included).
  static AgentResponse exchange(const std::string& path, std::string_view line, double timeoutSeconds);

  // "The app did not answer in 30 seconds." (the time-out's whole seconds, fraction dropped).
  static std::string timeoutMessage(double timeoutSeconds);

 private:
  std::filesystem::path socketPath_;
};

}  // namespace gridloom
