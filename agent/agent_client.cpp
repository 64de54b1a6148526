/*
 * Performs the blocking client side of the bridge. send encodes the envelope with its id, adds the
 * line feed and passes the line to exchange. exchange connects, writes the whole line, then polls
 * and reads until the first complete response line arrives or the deadline passes. The connection
 * is closed on every exit, throws included, because Descriptor owns it.
 */
#include "agent_client.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <memory>
#include <vector>

#include "agent/agent_failure.h"
#include "agent/agent_socket.h"
#include "agent/line_buffer.h"

namespace gridloom {

namespace {

constexpr std::size_t kClientReadBufferBytes = 65'536;
constexpr auto kWaitSlice = std::chrono::milliseconds(200);

struct Descriptor {
  int fd;
  ~Descriptor() { ::close(fd); }
};

// Rejects NaN and infinities and keeps the value inside the range of a 64-bit integer, so the
// truncating cast in timeoutMessage stays defined.
bool validTimeout(double seconds) {
  return std::isfinite(seconds) && seconds > -9.2e18 && seconds < 9.2e18;
}

}  // namespace

std::string AgentClient::timeoutMessage(double timeoutSeconds) {
  // The fraction is dropped toward zero: 30.9 gives "30 seconds" and -0.5 gives "0 seconds".
  const auto whole = validTimeout(timeoutSeconds) ? static_cast<long long>(std::trunc(timeoutSeconds)) : 0LL;
  return "The app did not answer in " + std::to_string(whole) + " seconds.";
}

AgentResponse AgentClient::send(const AgentRequest& request, std::int64_t id, double timeoutSeconds) const {
  if (!validTimeout(timeoutSeconds)) throw std::invalid_argument("the time-out is not a finite number of seconds");
  std::string line = AgentRequestEnvelope{id, request}.encode();
  line.push_back('\n');
  return exchange(socketPath_.string(), line, timeoutSeconds);
}

AgentResponse AgentClient::exchange(const std::string& path, std::string_view line, double timeoutSeconds) {
  if (!validTimeout(timeoutSeconds)) throw std::invalid_argument("the time-out is not a finite number of seconds");
  const Descriptor connection{AgentSocket::connect(path)};
  if (!AgentSocket::writeAll(connection.fd, line)) throw AgentSocket::SocketError::closed();

  using Clock = std::chrono::steady_clock;
  // Clamped so that an absurdly long time-out cannot overflow the clock's range.
  const double seconds = std::clamp(timeoutSeconds, -1.0, 1e9);
  // A negative time-out clamps to -1, so the deadline is already past and the first pass of the
  // loop throws the time-out failure.
  const auto deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  LineBuffer pending;
  const std::unique_ptr<char[]> buffer(new char[kClientReadBufferBytes]);  // left uninitialised: it is only read into
  for (;;) {
    const auto now = Clock::now();
    if (now >= deadline) throw AgentFailure(timeoutMessage(timeoutSeconds));
    // Rounded up, so a remainder under a millisecond still polls for 1 ms instead of 0; the 200 ms
    // cap makes the loop recheck the deadline at least that often.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    pollfd fds{connection.fd, POLLIN, 0};
    if (::poll(&fds, 1, static_cast<int>(std::min(left, std::chrono::milliseconds(kWaitSlice)).count())) <= 0) continue;
    ssize_t n;
    do {
      n = ::read(connection.fd, buffer.get(), kClientReadBufferBytes);
    } while (n < 0 && errno == EINTR);
    // Both end of stream and a read error other than an interrupt surface as a closed connection.
    if (n <= 0) throw AgentSocket::SocketError::closed();
    const auto lines = pending.append(std::string_view(buffer.get(), static_cast<std::size_t>(n)));
    if (pending.overLimit()) throw AgentSocket::SocketError::lineTooLong();
    // Only the first complete line is decoded; any bytes after it are discarded with the buffer.
    if (!lines.empty()) return AgentResponse::decode(lines.front());
  }
}

}  // namespace gridloom
