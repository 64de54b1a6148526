/*
 * Runs the simulator's Unix-socket server. start binds the socket and launches an accept thread,
 * which polls the listening socket and a wake pipe. Each client gets a Connection with its own
 * thread that either serves the mux protocol or relays to an upstream socket; the accept thread
 * reaps finished connections. stop sets the stopping flag, writes to the pipe, shuts down and
 * joins every connection, then closes and unlinks. mutex guards the scenario, request log, logger
 * and icon-state data; connectionsMutex guards connections and listeners; stopMutex with
 * stopSignal guards the stopping flag, so fault delays end early on stop.
 */
#include "tools/phone-sim/phone_simulator.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "tools/phone-sim/phone_simulator_impl.h"

namespace gridloom::sim {
namespace {

// Our threads take SIGPIPE as an error code: a client that hangs up must not end the test process.
void blockSigpipe() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

}  // namespace

PhoneSimulator::Impl::~Impl() {
  if (tls) SSL_CTX_free(tls);
}

// The logger is copied under mutex and called without it, so a slow logger blocks no one. Because
// std::mutex is not recursive, say must never be called while mutex is held.
void PhoneSimulator::Impl::say(const std::string& line) {
  std::function<void(const std::string&)> sink;
  {
    std::lock_guard lock(mutex);
    sink = logger;
  }
  if (sink) sink(line);
}

void PhoneSimulator::Impl::remember(const std::string& channel, const std::string& command, plist_t request,
                                    bool overTLS) {
  // Keeps a binary copy of the request; Label is read only on the lockdown channel.
  ReceivedRequest entry{channel, command, channel == "lockdown" ? commandOf(request, "Label") : "", overTLS,
                        toBinary(request)};
  {
    std::lock_guard lock(mutex);
    log.push_back(std::move(entry));
  }
  // Waiters in waitForRequests are notified after the lock is released.
  requestsChanged.notify_all();
  say(channel + " " + command + (overTLS ? " (TLS)" : ""));
}

enum class Delivery { answer, silent, cut };
// noReply wins over closeMidReply. A configured delay applies to any delivery and is taken after
// the lock is released, through pause, so stop cuts it short.
PhoneSimulator::Impl::Delivery PhoneSimulator::Impl::deliveryFor(const std::string& command) {
  int delay = 0;
  Delivery delivery = Delivery::answer;
  {
    std::lock_guard lock(mutex);
    if (scenario.faults.noReply.count(command)) delivery = Delivery::silent;
    else if (scenario.faults.closeMidReply.count(command)) delivery = Delivery::cut;
    if (auto it = scenario.faults.replyDelayMs.find(command); it != scenario.faults.replyDelayMs.end()) {
      delay = it->second;
    }
  }
  if (delay > 0) pause(std::chrono::milliseconds(delay));
  return delivery;
}

void PhoneSimulator::Impl::pause(std::chrono::milliseconds duration) {
  std::unique_lock lock(stopMutex);
  // The predicate handles spurious wakeups and returns at once if stop has already begun.
  stopSignal.wait_for(lock, duration, [&] { return stopping; });
}

Plist PhoneSimulator::Impl::readRequest(Stream& stream, std::size_t limit, const std::string& channel, bool* binary) {
  Bytes payload;
  ReadResult read = readLengthFrame(stream, limit, payload);
  if (read == ReadResult::oversized) say(channel + ": oversized frame; closing");
  if (read != ReadResult::ok) return nullptr;
  // The binary flag comes from the "bplist00" magic and is set only when the caller asks for it.
  if (binary) *binary = payload.size() >= 8 && std::memcmp(payload.data(), "bplist00", 8) == 0;
  Plist request = parsePlist(payload);
  if (!isDict(request.get())) {
    say(channel + ": not a property-list dictionary; closing");
    return nullptr;
  }
  return request;
}

// Returns false when the connection should end (cut or failed write); a silent delivery counts as
// success.
bool PhoneSimulator::Impl::answer(Stream& stream, Delivery delivery, const Bytes& body) {
  if (delivery == Delivery::silent) return true;
  if (delivery == Delivery::cut) {
    writeHalfFrame(stream, body);
    return false;
  }
  return writeLengthFrame(stream, body);
}

void PhoneSimulator::Impl::start(const std::filesystem::path& socketPath) {
  if (listenFd >= 0) throw std::logic_error("phone simulator already running");
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string text = socketPath.string();
  // The path plus its NUL must fit in sun_path (108 bytes on Linux, so at most 107 characters).
  if (text.empty() || text.size() >= sizeof address.sun_path) {
    throw std::invalid_argument("socket path too long for a Unix socket: " + text);
  }
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);

  // A socket file nobody answers on is left over from a crash; a live one belongs to someone else.
  struct stat info {};
  // A socket file that accepts a connection is in use and gives EADDRINUSE; one that refuses is
  // stale and is unlinked so bind can succeed.
  if (::lstat(text.c_str(), &info) == 0) {
    if (!S_ISSOCK(info.st_mode)) throw std::invalid_argument(text + " exists and is not a socket");
    int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bool live = probe >= 0 && ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (probe >= 0) ::close(probe);
    if (live) throw std::system_error(EADDRINUSE, std::generic_category(), text);
    ::unlink(text.c_str());
  }

  // The TLS context is made once and kept across stop and start; only the destructor frees it.
  if (!tls) tls = makeTLSContext(record);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "socket");
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 64) != 0) {
    int error = errno;
    ::close(fd);
    throw std::system_error(error, std::generic_category(), "bind " + text);
  }
  // If the pipe fails, the socket file just bound is removed again.
  if (::pipe2(wake, O_CLOEXEC) != 0) {
    int error = errno;
    ::close(fd);
    ::unlink(text.c_str());
    throw std::system_error(error, std::generic_category(), "pipe");
  }
  // listenFd is set only after every step succeeded, so a failed start leaves it at -1 and start
  // can be retried.
  listenFd = fd;
  path = socketPath;
  {
    std::lock_guard lock(stopMutex);
    // Reset before the thread starts, so an earlier stop does not end the new loop's pauses at
    // once.
    stopping = false;
  }
  acceptThread = std::thread([this] { acceptLoop(); });
  serving = true;
  say("listening on " + text);
}

void PhoneSimulator::Impl::stop() {
  // Does nothing when not started, so both an explicit stop and the destructor may call it.
  if (listenFd < 0) return;
  serving = false;
  {
    std::lock_guard lock(stopMutex);
    stopping = true;
  }
  stopSignal.notify_all();
  char byte = 1;
  (void)!::write(wake[1], &byte, 1);
  // Joined first, so no connection is added while the others are torn down.
  acceptThread.join();
  std::list<std::unique_ptr<Connection>> all;
  {
    std::lock_guard lock(connectionsMutex);
    // shutdown wakes connection threads blocked in reads. The list is swapped out so joins happen
    // without connectionsMutex, which each thread takes in unregisterListener; joining under that
    // lock would deadlock.
    for (auto& connection : connections) ::shutdown(connection->fd, SHUT_RDWR);
    all.swap(connections);
    listeners.clear();
  }
  for (auto& connection : all) {
    connection->thread.join();
    ::close(connection->fd);
  }
  ::close(listenFd);
  ::close(wake[0]);
  ::close(wake[1]);
  // Reset so a later start passes its already-running check.
  listenFd = wake[0] = wake[1] = -1;
  ::unlink(path.c_str());
  say("stopped");
}

void PhoneSimulator::Impl::reap() {
  std::lock_guard lock(connectionsMutex);
  for (auto it = connections.begin(); it != connections.end();) {
    // Joins only threads that have set done, which is their last step, so join returns almost at
    // once.
    if ((*it)->done) {
      (*it)->thread.join();
      ::close((*it)->fd);
      it = connections.erase(it);
    } else {
      ++it;
    }
  }
}

void PhoneSimulator::Impl::acceptLoop() {
  blockSigpipe();
  while (true) {
    pollfd fds[2] = {{listenFd, POLLIN, 0}, {wake[0], POLLIN, 0}};
    // The one-second timeout reaps finished connections even when no client arrives. EINTR is
    // retried; any other poll error ends the loop.
    if (::poll(fds, 2, 1000) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Any event on the wake pipe ends the loop, even with a client waiting.
    if (fds[1].revents) return;
    reap();
    if (!(fds[0].revents & POLLIN)) continue;
    int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    auto connection = std::make_unique<Connection>();
    connection->fd = fd;
    Connection* raw = connection.get();
    // The lock is held until raw->thread is assigned, so no other holder of connectionsMutex sees
    // the connection without its thread. raw stays valid while the list owns the connection.
    std::lock_guard lock(connectionsMutex);
    connections.push_back(std::move(connection));
    raw->thread = std::thread([this, raw] {
      blockSigpipe();
      if (!relayUpstream.empty()) {
        relay(raw->fd);
        ::shutdown(raw->fd, SHUT_RDWR);
      } else {
        Stream stream(raw->fd);
        serveMux(stream, *raw);
        stream.hangUp();
      }
      // Removed before done is set, because reap then closes the fd and the number may be reused
      // by a new connection.
      unregisterListener(raw->fd);
      raw->done = true;
    });
  }
}

void PhoneSimulator::Impl::unregisterListener(int fd) {
  std::lock_guard lock(connectionsMutex);
  std::erase(listeners, fd);
}

void PhoneSimulator::Impl::update(const std::function<void(Scenario&)>& change) {
  std::vector<MuxDevice> before, after;
  {
    std::lock_guard lock(mutex);
    // Device lists are taken before and after the change under mutex, and listeners are told
    // outside it. For example, connected going from false to true with usbID 3 lists the phone as
    // 4.
    before = muxDevices(scenario, usbID);
    bool wasConnected = scenario.connected;
    change(scenario);
    // A phone plugged in again gets a new device number, as with the real daemon.
    if (!wasConnected && scenario.connected) ++usbID;
    after = muxDevices(scenario, usbID);
  }
  notifyListeners(before, after);
}

PhoneSimulator::PhoneSimulator(Scenario scenario) : impl_(std::make_unique<Impl>(std::move(scenario))) {}

// Tears down a running server; stop is a no-op otherwise.
PhoneSimulator::~PhoneSimulator() { stop(); }

void PhoneSimulator::start(const std::filesystem::path& socketPath) { impl_->start(socketPath); }
void PhoneSimulator::stop() { impl_->stop(); }
bool PhoneSimulator::running() const { return impl_->serving; }
std::filesystem::path PhoneSimulator::socketPath() const { return impl_->path; }
std::string PhoneSimulator::usbmuxdAddress() const { return "UNIX:" + impl_->path.string(); }
const PairRecord& PhoneSimulator::pairRecord() const { return impl_->record; }

Scenario PhoneSimulator::scenario() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->scenario;
}

void PhoneSimulator::update(const std::function<void(Scenario&)>& change) { impl_->update(change); }
void PhoneSimulator::setConnected(bool connected) {
  update([&](Scenario& s) { s.connected = connected; });
}
void PhoneSimulator::setPairing(PairingMode mode) {
  update([&](Scenario& s) { s.pairing = mode; });
}
void PhoneSimulator::setIdentity(PhoneIdentity identity) {
  update([&](Scenario& s) { s.phone = std::move(identity); });
}
void PhoneSimulator::setMetrics(Metrics metrics) {
  update([&](Scenario& s) { s.metrics = std::move(metrics); });
}
void PhoneSimulator::setApps(std::vector<SimApp> apps) {
  update([&](Scenario& s) { s.apps = std::move(apps); });
}
void PhoneSimulator::setIconState(Bytes state) {
  // The input is parsed and re-encoded as binary before the lock is taken. Input that does not
  // parse throws std::invalid_argument and leaves the scenario unchanged.
  Plist node = parsePlist(state);
  if (!node) throw std::invalid_argument("icon state is not a property list");
  Bytes binary = toBinary(node.get());
  update([&](Scenario& s) { s.iconState = std::move(binary); });
}
void PhoneSimulator::setFaults(Faults faults) {
  update([&](Scenario& s) { s.faults = std::move(faults); });
}

Bytes PhoneSimulator::iconState() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->scenario.iconState;
}
Bytes PhoneSimulator::iconStateAnswer() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->iconStateAnswer();
}
int PhoneSimulator::iconStateReads() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->reads;
}
int PhoneSimulator::iconStateWrites() const {
  std::lock_guard lock(impl_->mutex);
  return static_cast<int>(impl_->written.size());
}
std::vector<Bytes> PhoneSimulator::writtenIconStates() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->written;
}
std::vector<ReceivedRequest> PhoneSimulator::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->log;
}
std::vector<ReceivedRequest> PhoneSimulator::requests(const std::string& channel) const {
  std::lock_guard lock(impl_->mutex);
  std::vector<ReceivedRequest> out;
  for (const auto& r : impl_->log) {
    if (r.channel == channel) out.push_back(r);
  }
  return out;
}
bool PhoneSimulator::waitForRequests(const std::function<bool(const std::vector<ReceivedRequest>&)>& ready,
                                     std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mutex);
  // The predicate runs under mutex against the current log and is woken by remember. It returns
  // false if it is still false at the timeout. It must not call other methods that lock mutex.
  return impl_->requestsChanged.wait_for(lock, timeout, [&] { return ready(impl_->log); });
}
void PhoneSimulator::clearRequests() {
  std::lock_guard lock(impl_->mutex);
  impl_->log.clear();
}
void PhoneSimulator::relayTo(std::filesystem::path upstream) {
  // Relay mode is chosen per connection in the accept loop, so it must be set before start.
  if (impl_->listenFd >= 0) throw std::logic_error("relay mode is set before start");
  impl_->relayUpstream = std::move(upstream);
}
void PhoneSimulator::setLogger(std::function<void(const std::string&)> logger) {
  std::lock_guard lock(impl_->mutex);
  impl_->logger = std::move(logger);
}

TempFolder::TempFolder(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  // mkdtemp replaces the XXXXXX in place and creates the folder.
  if (!::mkdtemp(pattern.data())) throw std::system_error(errno, std::generic_category(), "mkdtemp");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // Removes the folder and everything in it; errors are ignored so the destructor does not throw.
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace gridloom::sim
