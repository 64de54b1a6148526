#include "agent_server.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <memory>
#include <vector>

#include "agent/agent_response.h"
#include "agent/agent_socket.h"
#include "agent/line_buffer.h"
#include "agent/worker_pool.h"

namespace gridloom {

// Set once, never cleared. Besides the flag it holds an eventfd that becomes readable when set, so threads
// waiting in poll wake at once.
struct AgentServer::StopFlag {
  StopFlag() : wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~StopFlag() {
    if (wake >= 0) ::close(wake);
  }
  StopFlag(const StopFlag&) = delete;
  StopFlag& operator=(const StopFlag&) = delete;

  void set() {
    std::lock_guard guard(lock);
    if (stopped) return;
    stopped = true;
    if (wake >= 0) {
      const std::uint64_t one = 1;
      [[maybe_unused]] const auto written = ::write(wake, &one, sizeof one);
    }
  }
  bool isSet() {
    std::lock_guard guard(lock);
    return stopped;
  }

  std::mutex lock;
  bool stopped = false;
  const int wake;
};

// What the threads share with the server; they keep it alive while they run.
struct AgentServer::Shared {
  AgentLineHandler handler;
  std::function<void(int)> onConnectionChange;
  std::chrono::milliseconds pollInterval;
  uid_t peerUID;

  // Each connection runs on a thread of its own; threads of finished connections are reused.
  WorkerPool workers;

  mutable std::mutex countLock;
  mutable std::condition_variable countChanged;
  int count = 0;

  void changeCount(int delta) {
    std::lock_guard guard(countLock);
    count += delta;
    if (onConnectionChange) onConnectionChange(count);
    countChanged.notify_all();
  }
};

namespace {

constexpr std::size_t kReadBufferBytes = 65'536;

enum class Wait { ready, idle, stop };

// Waits for fd to be readable, at most one poll interval; the stop flag's wake descriptor cuts the wait short.
Wait waitReadable(int fd, AgentServer::StopFlag& flag, std::chrono::milliseconds interval) {
  pollfd fds[2] = {{fd, POLLIN, 0}, {flag.wake, POLLIN, 0}};
  const int count = ::poll(fds, flag.wake >= 0 ? 2 : 1, static_cast<int>(interval.count()));
  if (count <= 0) return Wait::idle;
  if (fds[1].revents != 0) return Wait::stop;
  return fds[0].revents != 0 ? Wait::ready : Wait::idle;
}

std::string answer(const AgentLineHandler& handler, std::string_view line) {
  try {
    return handler(line);
  } catch (...) {
    return std::string(kInternalErrorLine);
  }
}

void serveConnection(int fd, AgentServer::StopFlag& flag, const AgentServer::Shared& shared) {
  const auto peer = AgentSocket::peerUID(fd);
  if (!peer || *peer != shared.peerUID) return;

  LineBuffer pending;
  const std::unique_ptr<char[]> buffer(new char[kReadBufferBytes]);  // left uninitialised: it is only read into
  for (;;) {
    if (flag.isSet()) return;
    const Wait wait = waitReadable(fd, flag, shared.pollInterval);
    if (wait != Wait::ready) continue;  // the flag is looked at first
    const ssize_t n = ::read(fd, buffer.get(), kReadBufferBytes);
    if (n > 0) {
      const auto lines = pending.append(std::string_view(buffer.get(), static_cast<std::size_t>(n)));
      if (pending.overLimit()) {
        AgentSocket::writeAll(fd, kMessageTooLargeLine);
        return;
      }
      for (const auto& line : lines) {
        if (line.empty()) continue;
        std::string response = answer(shared.handler, line);
        response.push_back('\n');
        if (!AgentSocket::writeAll(fd, response)) return;
      }
    } else if (n == 0) {
      return;
    } else if (errno != EINTR) {
      return;
    }
  }
}

// The listening descriptor, closed when the last thread that may poll it lets go, so that its number cannot be
// reused under a thread still waiting on it.
struct Listener {
  explicit Listener(int descriptor) : fd(descriptor) {}
  ~Listener() { ::close(fd); }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;
  const int fd;
};

// Accepts connections until stopped. The thread that accepts a connection serves it itself and passes accepting
// on to another thread (an idle one when there is one): the new connection then waits for no hand-off.
void acceptRole(std::shared_ptr<Listener> listener, std::shared_ptr<AgentServer::StopFlag> flag,
                std::shared_ptr<AgentServer::Shared> shared) {
  while (!flag->isSet()) {
    if (waitReadable(listener->fd, *flag, shared->pollInterval) != Wait::ready) continue;
    const int fd = ::accept4(listener->fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    shared->changeCount(+1);
    try {
      shared->workers.run([listener, flag, shared]() mutable {
        acceptRole(std::move(listener), std::move(flag), std::move(shared));
      });
    } catch (const std::system_error&) {
      // No thread can take over accepting: refuse this connection and go on accepting here.
      ::close(fd);
      shared->changeCount(-1);
      continue;
    }
    listener.reset();
    serveConnection(fd, *flag, *shared);
    ::close(fd);
    shared->changeCount(-1);
    return;
  }
}

}  // namespace

AgentServer::AgentServer(std::filesystem::path socketPath, AgentLineHandler handler)
    : AgentServer(std::move(socketPath), std::move(handler), Options{}) {}

AgentServer::AgentServer(std::filesystem::path socketPath, AgentLineHandler handler, Options options)
    : socketPath_(std::move(socketPath)), shared_(std::make_shared<Shared>()) {
  shared_->handler = std::move(handler);
  shared_->onConnectionChange = std::move(options.onConnectionChange);
  shared_->pollInterval = options.pollInterval;
  shared_->peerUID = options.peerUID.value_or(::geteuid());
}

AgentServer::~AgentServer() { stop(); }

void AgentServer::start() {
  std::lock_guard guard(stateLock_);
  if (listener_ >= 0) return;
  auto listener = std::make_shared<Listener>(AgentSocket::listen(socketPath_.string()));
  auto flag = std::make_shared<StopFlag>();
  const int fd = listener->fd;
  try {
    shared_->workers.run([listener, flag, shared = shared_]() mutable {
      acceptRole(std::move(listener), std::move(flag), std::move(shared));
    });
  } catch (...) {
    listener.reset();
    ::unlink(socketPath_.c_str());
    throw;
  }
  listener_ = fd;
  flag_ = std::move(flag);
}

void AgentServer::stop() {
  std::lock_guard guard(stateLock_);
  const bool wasListening = listener_ >= 0;
  // The accepting thread wakes at once through the flag, lets go of the listener and so closes it.
  if (flag_) flag_->set();
  flag_.reset();
  listener_ = -1;
  if (wasListening) {
    ::unlink(socketPath_.c_str());
  } else {
    AgentSocket::removeStale(socketPath_.string());
  }
}

bool AgentServer::isRunning() const {
  std::lock_guard guard(stateLock_);
  return listener_ >= 0;
}

int AgentServer::connectionCount() const {
  std::lock_guard guard(shared_->countLock);
  return shared_->count;
}

bool AgentServer::waitUntilIdle(std::chrono::milliseconds timeout) const {
  std::unique_lock guard(shared_->countLock);
  return shared_->countChanged.wait_for(guard, timeout, [&] { return shared_->count == 0; });
}

}  // namespace gridloom
