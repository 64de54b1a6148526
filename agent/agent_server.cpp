#include "agent_server.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <algorithm>
#include <deque>
#include <memory>
#include <system_error>
#include <thread>

#include "agent/agent_response.h"
#include "agent/agent_socket.h"
#include "agent/line_buffer.h"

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

// What every run's threads share with the server.
struct AgentServer::Shared {
  AgentLineHandler handler;
  std::function<void(int)> onConnectionChange;
  std::function<void(int)> onAcceptError;
  std::chrono::milliseconds pollInterval;
  uid_t peerUID;
  int maxConnections;

  mutable std::mutex countLock;
  mutable std::condition_variable countChanged;
  int count = 0;
  int reported = 0;  // the count the callback was last told, once its call has returned
  // Keeps callbacks one at a time and in the order of the changes, without holding countLock during a call.
  std::mutex callbackLock;

  void changeCount(int delta) {
    std::lock_guard order(callbackLock);
    int now;
    {
      std::lock_guard guard(countLock);
      count += delta;
      now = count;
      countChanged.notify_all();
    }
    if (onConnectionChange) onConnectionChange(now);
    std::lock_guard guard(countLock);
    reported = now;
    countChanged.notify_all();
  }

  // Waits until fewer than maxConnections are open. False when stopped first.
  bool waitForRoom(StopFlag& flag) {
    std::unique_lock guard(countLock);
    countChanged.wait(guard, [&] { return count < maxConnections || flag.isSet(); });
    return !flag.isSet();
  }
};

// One start to stop: the listener, its stop flag, the accepting thread and the connection threads.
struct AgentServer::Run {
  std::shared_ptr<Shared> shared;
  StopFlag flag;
  int listener = -1;  // closed by the accepting thread when it ends

  std::mutex lock;
  std::condition_variable work;
  std::deque<int> accepted;  // connections waiting for a thread
  std::size_t idle = 0;      // connection threads waiting for a connection
  int running = 0;           // threads not yet ended
  std::thread acceptor;
  std::vector<std::thread> workers;

  void stop() {
    flag.set();
    {
      std::lock_guard guard(lock);
      work.notify_all();
    }
    std::lock_guard guard(shared->countLock);
    shared->countChanged.notify_all();
  }

  bool ended() {
    std::lock_guard guard(lock);
    return running == 0;
  }

  // Only after stop. The accepting thread goes first: it is the only one that adds connection threads.
  void join() {
    if (acceptor.joinable()) acceptor.join();
    std::vector<std::thread> threads;
    {
      std::lock_guard guard(lock);
      threads.swap(workers);
    }
    for (auto& thread : threads) thread.join();
  }
};

namespace {

constexpr std::size_t kReadBufferBytes = 65'536;

enum class Wait { ready, idle, stop };

// Waits for fd to be ready for events, at most timeout; the stop flag's wake descriptor cuts the wait short.
Wait waitFor(int fd, short events, AgentServer::StopFlag& flag, std::chrono::milliseconds timeout) {
  pollfd fds[2] = {{fd, events, 0}, {flag.wake, POLLIN, 0}};
  const int count = ::poll(fds, flag.wake >= 0 ? 2 : 1, static_cast<int>(timeout.count()));
  if (count <= 0) return Wait::idle;
  if (fds[1].revents != 0) return Wait::stop;
  return fds[0].revents != 0 ? Wait::ready : Wait::idle;
}

// Writes every byte to a non-blocking socket, waiting for room as long as the server is not stopped. False when a
// write fails or the server stops first.
bool writeAll(int fd, std::string_view bytes, AgentServer::StopFlag& flag, std::chrono::milliseconds interval) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (flag.isSet() || waitFor(fd, POLLOUT, flag, interval) == Wait::stop) return false;
    } else {
      return false;
    }
  }
  return true;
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
    if (waitFor(fd, POLLIN, flag, shared.pollInterval) != Wait::ready) continue;  // the flag is looked at first
    const ssize_t n = ::read(fd, buffer.get(), kReadBufferBytes);
    if (n > 0) {
      const auto lines = pending.append(std::string_view(buffer.get(), static_cast<std::size_t>(n)));
      if (pending.overLimit()) {
        writeAll(fd, kMessageTooLargeLine, flag, shared.pollInterval);
        return;
      }
      for (const auto& line : lines) {
        if (line.empty()) continue;
        std::string response = answer(shared.handler, line);
        response.push_back('\n');
        if (!writeAll(fd, response, flag, shared.pollInterval)) return;
      }
    } else if (n == 0) {
      return;
    } else if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
      return;
    }
  }
}

// Serves accepted connections, one after another, until the run stops and none is left waiting.
void serveConnections(AgentServer::Run& run) {
  std::unique_lock guard(run.lock);
  for (;;) {
    if (!run.accepted.empty()) {
      const int fd = run.accepted.front();
      run.accepted.pop_front();
      guard.unlock();
      serveConnection(fd, run.flag, *run.shared);
      ::close(fd);
      run.shared->changeCount(-1);
      guard.lock();
      continue;
    }
    if (run.flag.isSet()) break;
    ++run.idle;
    run.work.wait(guard, [&] { return !run.accepted.empty() || run.flag.isSet(); });
    --run.idle;
  }
  --run.running;
}

// Hands an accepted connection to an idle thread, or to a new one. False when no thread can be made. With
// maxConnections threads made, one of them is between connections (the count is below the bound when accepting)
// and takes it when it looks for the next.
bool handOver(AgentServer::Run& run, int fd) {
  std::lock_guard guard(run.lock);
  run.accepted.push_back(fd);
  if (run.idle >= run.accepted.size() || run.workers.size() >= static_cast<std::size_t>(run.shared->maxConnections)) {
    run.work.notify_one();
    return true;
  }
  try {
    run.workers.emplace_back([&run] { serveConnections(run); });
  } catch (const std::system_error&) {
    run.accepted.pop_back();
    return false;
  }
  ++run.running;
  return true;
}

// Accept failures that last until descriptors or memory are freed; retrying at once would spin.
bool outOfResources(int error) {
  return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

void acceptConnections(AgentServer::Run& run) {
  AgentServer::Shared& shared = *run.shared;
  while (!run.flag.isSet()) {
    if (!shared.waitForRoom(run.flag)) break;
    const Wait wait = waitFor(run.listener, POLLIN, run.flag, shared.pollInterval);
    if (wait == Wait::stop) break;
    if (wait != Wait::ready) continue;
    const int fd = ::accept4(run.listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      const int error = errno;
      if (outOfResources(error)) {
        // The connection stays queued and the listener readable: pause, then try again.
        if (shared.onAcceptError) shared.onAcceptError(error);
        waitFor(-1, 0, run.flag, shared.pollInterval);
      }
      continue;
    }
    shared.changeCount(+1);
    if (!handOver(run, fd)) {
      ::close(fd);
      shared.changeCount(-1);
      waitFor(-1, 0, run.flag, shared.pollInterval);
    }
  }
  ::close(run.listener);
  std::lock_guard guard(run.lock);
  --run.running;
}

}  // namespace

AgentServer::AgentServer(std::filesystem::path socketPath, AgentLineHandler handler)
    : AgentServer(std::move(socketPath), std::move(handler), Options{}) {}

AgentServer::AgentServer(std::filesystem::path socketPath, AgentLineHandler handler, Options options)
    : socketPath_(std::move(socketPath)), shared_(std::make_shared<Shared>()) {
  shared_->handler = std::move(handler);
  shared_->onConnectionChange = std::move(options.onConnectionChange);
  shared_->onAcceptError = std::move(options.onAcceptError);
  shared_->pollInterval = options.pollInterval;
  shared_->peerUID = options.peerUID.value_or(::geteuid());
  shared_->maxConnections = std::max(1, options.maxConnections);
}

AgentServer::~AgentServer() {
  stop();
  reap(true);
}

void AgentServer::reap(bool wait) {
  std::vector<std::shared_ptr<Run>> ending;
  {
    std::lock_guard guard(stateLock_);
    for (auto it = stopped_.begin(); it != stopped_.end();) {
      if (wait || (*it)->ended()) {
        ending.push_back(std::move(*it));
        it = stopped_.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Outside the state lock: a callback on a thread being joined may ask whether the server runs.
  for (const auto& run : ending) run->join();
}

void AgentServer::start() {
  reap(false);
  std::lock_guard guard(stateLock_);
  if (run_) return;
  auto run = std::make_shared<Run>();
  run->shared = shared_;
  run->listener = AgentSocket::listen(socketPath_.string());
  run->running = 1;
  try {
    run->acceptor = std::thread([run = run.get()] { acceptConnections(*run); });
  } catch (...) {
    ::close(run->listener);
    ::unlink(socketPath_.c_str());
    throw;
  }
  run_ = std::move(run);
}

void AgentServer::stop() {
  {
    std::lock_guard guard(stateLock_);
    if (run_) {
      // The accepting thread wakes at once through the flag and closes the listener.
      run_->stop();
      stopped_.push_back(std::move(run_));
      run_.reset();
      ::unlink(socketPath_.c_str());
    } else {
      AgentSocket::removeStale(socketPath_.string());
    }
  }
  reap(false);
}

bool AgentServer::isRunning() const {
  std::lock_guard guard(stateLock_);
  return run_ != nullptr;
}

int AgentServer::connectionCount() const {
  std::lock_guard guard(shared_->countLock);
  return shared_->count;
}

bool AgentServer::waitUntilIdle(std::chrono::milliseconds timeout) const {
  std::unique_lock guard(shared_->countLock);
  return shared_->countChanged.wait_for(guard, timeout,
                                       [&] { return shared_->count == 0 && shared_->reported == 0; });
}

}  // namespace gridloom
