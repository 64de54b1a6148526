#include "agent_server.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "agent/agent_response.h"
#include "agent/agent_socket.h"
#include "agent/line_buffer.h"

namespace gridloom {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr std::size_t kReadBufferBytes = 65'536;
// Keys of the poll set besides connections.
constexpr std::uint64_t kWakeKey = 0;
constexpr std::uint64_t kListenerKey = 1;

}  // namespace

// What every run's threads share with the server.
struct AgentServer::Shared {
  AgentLineHandler handler;
  std::function<void(int)> onConnectionChange;
  std::function<void(int)> onAcceptError;
  std::chrono::milliseconds acceptPause;
  std::chrono::milliseconds idleTimeout;
  uid_t peerUID;
  int workers;
  std::function<bool(std::string_view)> readsOnly;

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
};

namespace {

// One connection, owned by the serving thread alone.
struct Connection {
  int fd = -1;
  std::uint64_t key = 0;
  LineBuffer pending;
  std::deque<std::string> lines;  // complete lines not yet handed over
  std::string out;                // the answer being written
  std::size_t outAt = 0;          // bytes of out already written
  bool busy = false;              // a worker holds one of its lines
  bool inputEnded = false;        // end of stream or a read error: nothing more comes
  bool closeAfterWrite = false;   // the refusal of an overlong line
  bool hungUp = false;            // the peer is gone entirely
  bool registered = false;        // in the poll set
  std::uint32_t events = 0;       // what the poll set watches for
  std::optional<std::list<std::pair<SteadyClock::time_point, std::uint64_t>>::iterator> deadline;

  bool writing() const { return outAt < out.size(); }
};

std::string answer(const AgentLineHandler& handler, std::string_view line) {
  try {
    return handler(line);
  } catch (...) {
    return std::string(kInternalErrorLine);
  }
}

// Accept failures that last until descriptors or memory are freed; retrying at once would spin.
bool outOfResources(int error) {
  return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

[[noreturn]] void throwSystem(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

}  // namespace

// One start to stop: the listener, the poll set, the serving thread and the workers.
struct AgentServer::Run {
  std::shared_ptr<Shared> shared;
  int listener = -1;  // closed by the serving thread when it stops
  int poller = -1;
  int wake = -1;      // an eventfd: readable when the serving thread has news (a stop, an answer)

  std::atomic<bool> stopRequested{false};
  std::atomic<bool> ended{false};
  std::thread server;
  std::vector<std::thread> workers;

  // Lines waiting for a worker, and answers waiting for the serving thread. Lines that only read go first, and
  // the others may take all workers but one, so that a flood of proposals never makes a status request wait for a
  // worker. Each connection has at most one line here, so first come, first served is fair between connections.
  struct Job {
    std::uint64_t key;
    std::string line;
  };
  struct Done {
    std::uint64_t key;
    std::string response;
  };
  std::mutex lock;
  std::condition_variable work;
  std::deque<Job> reads;   // lines that only read
  std::deque<Job> writes;  // the others
  int writesRunning = 0;
  std::vector<Done> done;
  bool closing = false;  // the workers leave once both queues are empty

  int writeLimit() const { return shared->readsOnly ? std::max(1, shared->workers - 1) : shared->workers; }

  // Serving thread only.
  std::unordered_map<std::uint64_t, std::unique_ptr<Connection>> connections;
  std::list<std::pair<SteadyClock::time_point, std::uint64_t>> deadlines;  // earliest first: one timeout for all
  std::uint64_t nextKey = 2;
  bool stopping = false;
  std::optional<SteadyClock::time_point> acceptResumes;  // accepting paused until then

  ~Run() {
    for (const int fd : {poller, wake})
      if (fd >= 0) ::close(fd);
  }

  void notify() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wake, &one, sizeof one);
  }

  void stop() {
    stopRequested = true;
    notify();
  }

  // Only after stop. The serving thread goes first: the workers leave once it has handed over its last line.
  void join() {
    if (server.joinable()) server.join();
    {
      std::lock_guard guard(lock);
      closing = true;
      work.notify_all();
    }
    for (auto& thread : workers)
      if (thread.joinable()) thread.join();
  }

  // ---- Workers ----

  void workLoop() {
    std::unique_lock guard(lock);
    for (;;) {
      const auto mayWrite = [&] { return !writes.empty() && writesRunning < writeLimit(); };
      work.wait(guard, [&] { return !reads.empty() || mayWrite() || (closing && writes.empty()); });
      const bool write = reads.empty();
      if (write && !mayWrite()) return;  // closing, nothing left
      auto& queue = write ? writes : reads;
      Job job = std::move(queue.front());
      queue.pop_front();
      if (write) ++writesRunning;
      guard.unlock();
      std::string response = answer(shared->handler, job.line);
      guard.lock();
      if (write) {
        --writesRunning;
        work.notify_one();  // an idle worker may take a line the limit held back
      }
      done.push_back({job.key, std::move(response)});
      notify();
    }
  }

  // ---- Serving thread ----

  void watch(int fd, std::uint64_t key, std::uint32_t events, int op) {
    epoll_event event{};
    event.events = events;
    event.data.u64 = key;
    ::epoll_ctl(poller, op, fd, &event);
  }

  // The poll set watches for what the connection waits for. A peer that hung up is reported on every wait whatever
  // is asked, so such a connection leaves the set while it waits for a worker.
  void updateInterest(Connection& c) {
    std::uint32_t want = 0;
    if (reading(c)) want |= EPOLLIN;
    if (c.writing()) want |= EPOLLOUT;
    if (c.hungUp && want == 0) {
      if (c.registered) ::epoll_ctl(poller, EPOLL_CTL_DEL, c.fd, nullptr);
      c.registered = false;
      return;
    }
    if (c.registered && c.events == want) return;
    watch(c.fd, c.key, want, c.registered ? EPOLL_CTL_MOD : EPOLL_CTL_ADD);
    c.registered = true;
    c.events = want;
  }

  // Input is read one batch at a time: only while nothing of the connection is in hand.
  bool reading(const Connection& c) const {
    return !c.busy && c.lines.empty() && !c.writing() && !c.inputEnded && !c.pending.overLimit() &&
           !c.closeAfterWrite && !stopping;
  }

  void arm(Connection& c) {
    disarm(c);
    deadlines.emplace_back(SteadyClock::now() + shared->idleTimeout, c.key);
    c.deadline = std::prev(deadlines.end());
  }
  void disarm(Connection& c) {
    if (c.deadline) deadlines.erase(*c.deadline);
    c.deadline.reset();
  }

  void close(Connection& c) {
    disarm(c);
    ::close(c.fd);  // also leaves the poll set
    const std::uint64_t key = c.key;
    connections.erase(key);
    shared->changeCount(-1);
  }

  void acceptAll() {
    for (int i = 0; i < 64; ++i) {  // a burst at a time: the other connections get their turn
      const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd < 0) {
        const int error = errno;
        if (error == EINTR) continue;
        if (outOfResources(error)) {
          // The connection stays queued and the listener readable: pause, then try again.
          if (shared->onAcceptError) shared->onAcceptError(error);
          watch(listener, kListenerKey, 0, EPOLL_CTL_MOD);
          acceptResumes = SteadyClock::now() + shared->acceptPause;
        }
        return;
      }
      const auto peer = AgentSocket::peerUID(fd);
      if (!peer || *peer != shared->peerUID) {
        ::close(fd);
        continue;
      }
      auto c = std::make_unique<Connection>();
      c->fd = fd;
      c->key = nextKey++;
      Connection& connection = *c;
      connections.emplace(c->key, std::move(c));
      shared->changeCount(+1);
      advance(connection);
    }
  }

  void readInput(Connection& c, char* buffer) {
    for (;;) {
      const ssize_t n = ::read(c.fd, buffer, kReadBufferBytes);
      if (n > 0) {
        auto lines = c.pending.append(std::string_view(buffer, static_cast<std::size_t>(n)));
        for (auto& line : lines)
          if (!line.empty()) c.lines.push_back(std::move(line));
        if (c.pending.overLimit()) return;  // the lines before it are answered, then it is refused
        if (!c.lines.empty()) return;  // one batch at a time
      } else if (n == 0) {
        c.inputEnded = true;
        return;
      } else if (errno == EINTR) {
        continue;
      } else {
        if (errno != EAGAIN && errno != EWOULDBLOCK) c.inputEnded = true;
        return;
      }
    }
  }

  // Writes what the socket takes now. False when the connection failed and was closed.
  bool flush(Connection& c) {
    bool moved = false;
    while (c.writing()) {
      const ssize_t n = ::send(c.fd, c.out.data() + c.outAt, c.out.size() - c.outAt, MSG_NOSIGNAL);
      if (n > 0) {
        c.outAt += static_cast<std::size_t>(n);
        moved = true;
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && !stopping) {
        if (moved) arm(c);  // progress: the client is taking its answer
        return true;
      } else {
        // A failed write, or a stopped server that will not wait for room: lines still in hand are dropped.
        close(c);
        return false;
      }
    }
    c.out.clear();
    c.outAt = 0;
    return true;
  }

  // Moves the connection on after anything happened to it; it may be closed.
  void advance(Connection& c) {
    if (!c.busy && !c.writing()) {
      if (c.closeAfterWrite || (c.hungUp && c.lines.empty())) return close(c);
      if (!c.lines.empty()) {
        c.busy = true;
        std::string line = std::move(c.lines.front());
        c.lines.pop_front();
        const bool read = !shared->readsOnly || shared->readsOnly(line);
        {
          std::lock_guard guard(lock);
          (read ? reads : writes).push_back({c.key, std::move(line)});
          work.notify_one();
        }
      } else if (c.pending.overLimit()) {
        c.out.assign(kMessageTooLargeLine);
        c.outAt = 0;
        c.closeAfterWrite = true;
        if (!flush(c)) return;
        if (!c.writing()) return close(c);
      } else if (c.inputEnded || stopping) {
        return close(c);
      }
    }
    // The clock runs while the connection waits for its client, not while a worker has its line.
    if (c.busy)
      disarm(c);
    else if (!c.deadline)
      arm(c);
    updateInterest(c);
  }

  void onEvent(Connection& c, std::uint32_t events, char* buffer) {
    if (events & (EPOLLHUP | EPOLLERR)) c.hungUp = true;
    if (reading(c) && (events & (EPOLLIN | EPOLLHUP | EPOLLERR))) readInput(c, buffer);
    if (c.writing() && !flush(c)) return;
    advance(c);
  }

  void takeAnswers() {
    std::vector<Done> answers;
    {
      std::lock_guard guard(lock);
      answers.swap(done);
    }
    for (auto& answer : answers) {
      const auto it = connections.find(answer.key);
      if (it == connections.end()) continue;
      Connection& c = *it->second;
      c.busy = false;
      c.out = std::move(answer.response);
      c.out.push_back('\n');
      c.outAt = 0;
      disarm(c);  // a fresh wait for the client to take its answer
      if (!flush(c)) continue;
      advance(c);
    }
  }

  void beginStop() {
    stopping = true;
    if (listener >= 0) ::close(listener);
    listener = -1;
    std::vector<Connection*> all;
    for (auto& [key, c] : connections) all.push_back(c.get());
    for (Connection* c : all) {
      if (c->writing() && !flush(*c)) continue;
      advance(*c);
    }
  }

  void expire() {
    const auto now = SteadyClock::now();
    while (!deadlines.empty() && deadlines.front().first <= now) {
      const auto it = connections.find(deadlines.front().second);
      if (it == connections.end()) {
        deadlines.pop_front();
        continue;
      }
      close(*it->second);
    }
    if (acceptResumes && *acceptResumes <= now && listener >= 0) {
      acceptResumes.reset();
      watch(listener, kListenerKey, EPOLLIN, EPOLL_CTL_MOD);
    }
  }

  int waitMilliseconds() const {
    std::optional<SteadyClock::time_point> next;
    if (!deadlines.empty()) next = deadlines.front().first;
    if (acceptResumes && (!next || *acceptResumes < *next)) next = acceptResumes;
    if (!next) return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*next - SteadyClock::now()).count();
    return static_cast<int>(std::clamp<std::int64_t>(left, 0, 1'000'000'000));
  }

  void serve() {
    const std::unique_ptr<char[]> buffer(new char[kReadBufferBytes]);  // left uninitialised: it is only read into
    epoll_event events[256];
    for (;;) {
      if (stopRequested && !stopping) beginStop();
      if (stopping && connections.empty()) break;
      const int n = ::epoll_wait(poller, events, 256, waitMilliseconds());
      for (int i = 0; i < n; ++i) {
        const std::uint64_t key = events[i].data.u64;
        if (key == kWakeKey) {
          std::uint64_t count;
          [[maybe_unused]] const auto r = ::read(wake, &count, sizeof count);
        } else if (key == kListenerKey) {
          if (!stopping) acceptAll();
        } else if (const auto it = connections.find(key); it != connections.end()) {
          onEvent(*it->second, events[i].events, buffer.get());
        }
      }
      takeAnswers();
      expire();
    }
    if (listener >= 0) ::close(listener);
    listener = -1;
    ended = true;
  }
};

AgentServer::AgentServer(std::filesystem::path socketPath, AgentLineHandler handler)
    : AgentServer(std::move(socketPath), std::move(handler), Options{}) {}

AgentServer::AgentServer(std::filesystem::path socketPath, AgentLineHandler handler, Options options)
    : socketPath_(std::move(socketPath)), shared_(std::make_shared<Shared>()) {
  shared_->handler = std::move(handler);
  shared_->onConnectionChange = std::move(options.onConnectionChange);
  shared_->onAcceptError = std::move(options.onAcceptError);
  shared_->acceptPause = options.acceptPause;
  shared_->idleTimeout = options.idleTimeout;
  shared_->peerUID = options.peerUID.value_or(::geteuid());
  shared_->workers = std::max(1, options.workers);
  shared_->readsOnly = std::move(options.readsOnly);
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
      if (wait || (*it)->ended) {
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
  run->poller = ::epoll_create1(EPOLL_CLOEXEC);
  if (run->poller < 0) throwSystem("epoll_create1");
  run->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (run->wake < 0) throwSystem("eventfd");
  run->listener = AgentSocket::listen(socketPath_.string());
  const auto abandon = [&] {
    ::close(run->listener);
    ::unlink(socketPath_.c_str());
  };
  ::fcntl(run->listener, F_SETFL, ::fcntl(run->listener, F_GETFL) | O_NONBLOCK);
  run->watch(run->wake, kWakeKey, EPOLLIN, EPOLL_CTL_ADD);
  run->watch(run->listener, kListenerKey, EPOLLIN, EPOLL_CTL_ADD);
  try {
    for (int i = 0; i < shared_->workers; ++i) run->workers.emplace_back([run = run.get()] { run->workLoop(); });
    run->server = std::thread([run = run.get()] { run->serve(); });
  } catch (...) {
    abandon();
    run->listener = -1;
    run->stop();
    run->ended = true;
    run->join();
    throw;
  }
  run_ = std::move(run);
}

void AgentServer::stop() {
  {
    std::lock_guard guard(stateLock_);
    if (run_) {
      // The serving thread wakes at once and closes the listener.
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
