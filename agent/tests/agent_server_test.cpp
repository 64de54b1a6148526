#include "agent/agent_server.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <condition_variable>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "agent/agent_response.h"
#include "agent/line_buffer.h"
#include "socket_fixture.h"

namespace gridloom {
namespace {

using namespace std::chrono_literals;
using testing::RawPeer;

// Answers "R:" and the line's first 20 bytes, and records how long each line was.
class AgentServerTest : public testing::SocketFolder {
 protected:
  AgentLineHandler recorder() {
    return [this](std::string_view line) {
      std::lock_guard guard(lock);
      lengths.push_back(line.size());
      return "R:" + std::string(line.substr(0, 20));
    };
  }
  std::vector<std::size_t> seen() {
    std::lock_guard guard(lock);
    return lengths;
  }

  std::mutex lock;
  std::vector<std::size_t> lengths;
};

TEST_F(AgentServerTest, LinesSplitAcrossWritesAndJoinedInOneWriteAreAnsweredInOrder) {
  AgentServer server(socketPath, recorder());
  server.start();
  RawPeer peer(socketPath);
  peer.write("{\"id\":1,");
  peer.write("\"type\":\"status\"}\n");
  EXPECT_EQ(peer.readLine(), "R:{\"id\":1,\"type\":\"stat");
  peer.write("first\nsecond\n");
  EXPECT_EQ(peer.readLine(), "R:first");
  EXPECT_EQ(peer.readLine(), "R:second");
  // Empty lines get no answer; a carriage return is part of its line.
  peer.write("\n\nthird\r\n");
  EXPECT_EQ(peer.readLine(), "R:third\r");
  peer.write("unfinished");
  peer.shutdownWrite();
  EXPECT_TRUE(peer.closedWithin(5s));
  EXPECT_EQ(peer.pending(), "");
  EXPECT_EQ(seen().size(), 4u);
}

TEST_F(AgentServerTest, TheLineCapIsExactWhateverTheChunking) {
  AgentServer server(socketPath, recorder());
  server.start();
  // How the bytes are written (the last size repeats): whole; the line feed alone; the last byte and the line feed
  // together; pieces that cross the server's 64 KiB reads at odd places.
  const std::vector<std::vector<std::size_t>> chunkings = {
      {SIZE_MAX}, {3 + maxLineBytes, SIZE_MAX}, {3 + maxLineBytes - 1, SIZE_MAX}, {65'537, 65'535}};
  for (const std::size_t length : {maxLineBytes, maxLineBytes + 1}) {
    for (const auto& chunking : chunkings) {
      SCOPED_TRACE(::testing::Message() << "line of " << length << " B, first write " << chunking.front());
      RawPeer peer(socketPath);
      const std::string bytes = "ok\n" + std::string(length, 'a') + "\n";
      std::string_view rest = bytes;
      for (std::size_t i = 0; !rest.empty(); i = std::min(i + 1, chunking.size() - 1)) {
        const std::size_t n = std::min(chunking[i], rest.size());
        if (!peer.write(std::string(rest.substr(0, n)))) break;  // refused and closed before the rest was sent
        rest.remove_prefix(n);
      }
      // The line before it is answered first, either way.
      EXPECT_EQ(peer.readLine(), "R:ok");
      if (length == maxLineBytes) {
        EXPECT_EQ(peer.readLine(), "R:" + std::string(20, 'a'));
      } else {
        EXPECT_EQ(peer.readLine(), R"({"id":0,"ok":false,"error":"message too large"})");
        EXPECT_TRUE(peer.closedWithin(5s));
      }
    }
  }
  // Each served line of the cap's length; none one byte over it.
  std::vector<std::size_t> expected;
  for (std::size_t i = 0; i < chunkings.size(); ++i) expected.insert(expected.end(), {2, maxLineBytes});
  expected.insert(expected.end(), chunkings.size(), 2);
  EXPECT_EQ(seen(), expected);
}

TEST_F(AgentServerTest, AThrowingHandlerGetsTheInternalErrorLine) {
  AgentServer server(socketPath, [](std::string_view) -> std::string { throw std::runtime_error("boom"); });
  server.start();
  RawPeer peer(socketPath);
  peer.write("x\n");
  EXPECT_EQ(peer.readLine(), kInternalErrorLine);
}

TEST_F(AgentServerTest, StartIsIdempotentAndASecondServerIsRefused) {
  AgentServer server(socketPath, recorder());
  server.start();
  server.start();
  EXPECT_TRUE(server.isRunning());

  AgentServer second(socketPath, recorder());
  EXPECT_THROW(second.start(), AgentSocket::SocketError);
  EXPECT_FALSE(second.isRunning());
  // Stopping the refused server leaves the live one's socket alone.
  second.stop();
  RawPeer peer(socketPath);
  peer.write("still\n");
  EXPECT_EQ(peer.readLine(), "R:still");
}

TEST_F(AgentServerTest, StopClosesIdleConnectionsAndRemovesTheSocketFile) {
  std::atomic<int> lastCount{-1};
  AgentServer::Options options;
  options.onConnectionChange = [&](int n) { lastCount = n; };
  AgentServer server(socketPath, recorder(), options);
  server.start();
  RawPeer peer(socketPath);
  peer.write("hello\n");
  EXPECT_EQ(peer.readLine(), "R:hello");
  EXPECT_EQ(server.connectionCount(), 1);

  server.stop();
  EXPECT_FALSE(server.isRunning());
  EXPECT_FALSE(std::filesystem::exists(socketPath));
  // The stop wakes the serving thread at once.
  EXPECT_TRUE(peer.closedWithin(1s));
  EXPECT_TRUE(server.waitUntilIdle(5s));
  EXPECT_EQ(lastCount, 0);

  // A fresh start listens on a new socket file.
  server.start();
  RawPeer again(socketPath);
  again.write("back\n");
  EXPECT_EQ(again.readLine(), "R:back");
}

TEST_F(AgentServerTest, StopOfAnIdleServerRemovesOnlyAStaleSocket) {
  ::close(AgentSocket::listen(socketPath));  // stale
  AgentServer idle(socketPath, recorder());
  idle.stop();
  EXPECT_FALSE(std::filesystem::exists(socketPath));

  std::ofstream(socketPath) << "not a socket";
  idle.stop();
  EXPECT_TRUE(std::filesystem::exists(socketPath));
}

// Threads of this process, from /proc.
std::size_t threadCount() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

// Lets handler calls wait until the test releases them.
struct Gate {
  std::mutex lock;
  std::condition_variable changed;
  int waiting = 0;
  bool open = false;

  void pass() {
    std::unique_lock guard(lock);
    ++waiting;
    changed.notify_all();
    changed.wait(guard, [&] { return open; });
  }
  bool waitForWaiting(int n) {
    std::unique_lock guard(lock);
    return changed.wait_for(guard, 5s, [&] { return waiting >= n; });
  }
  void release() {
    std::lock_guard guard(lock);
    open = true;
    changed.notify_all();
  }
};

TEST_F(AgentServerTest, ABusyHandlerHoldsOnlyItsWorkerAndConnectionsTakeNoThread) {
  Gate gate;
  AgentServer::Options options;
  options.workers = 2;
  AgentServer server(socketPath,
                     [&](std::string_view line) {
                       if (line == "hold") gate.pass();
                       return "R:" + std::string(line);
                     },
                     options);
  server.start();
  // Counted once the server's threads run: a sanitizer's own helper thread starts with the first thread made.
  const std::size_t threadsBefore = threadCount();
  RawPeer first(socketPath);
  RawPeer second(socketPath);
  first.write("hold\n");
  second.write("hold\n");
  ASSERT_TRUE(gate.waitForWaiting(2));
  // Both workers are taken: these are still accepted and read, their lines wait for a worker.
  std::vector<std::unique_ptr<RawPeer>> more;
  for (int i = 0; i < 20; ++i) more.push_back(std::make_unique<RawPeer>(socketPath));
  for (int i = 0; i < 20; ++i) more[std::size_t(i)]->write("n" + std::to_string(i) + "\n");
  gate.release();
  EXPECT_EQ(first.readLine(), "R:hold");
  EXPECT_EQ(second.readLine(), "R:hold");
  for (int i = 0; i < 20; ++i) EXPECT_EQ(more[std::size_t(i)]->readLine(), "R:n" + std::to_string(i));
  EXPECT_EQ(server.connectionCount(), 22);
  EXPECT_EQ(threadCount(), threadsBefore);
}

TEST_F(AgentServerTest, ARequestBeingAnsweredIsNeverClosedAsIdle) {
  Gate gate;
  AgentServer::Options options;
  options.idleTimeout = 20ms;
  AgentServer server(socketPath,
                     [&](std::string_view line) {
                       gate.pass();
                       return "R:" + std::string(line);
                     },
                     options);
  server.start();
  RawPeer asking(socketPath);
  asking.write("slow\n");
  ASSERT_TRUE(gate.waitForWaiting(1));
  // A silent connection made after it is closed for idling: the idle time has passed for the one being answered.
  RawPeer silent(socketPath);
  EXPECT_TRUE(silent.closedWithin(5s));
  gate.release();
  EXPECT_EQ(asking.readLine(), "R:slow");
}

TEST_F(AgentServerTest, ReadsAreAnsweredWhileWritesQueueAndHoldTheirWorkers) {
  Gate gate;
  AgentServer::Options options;
  options.workers = 2;
  options.readsOnly = [](std::string_view line) { return line.starts_with("read"); };
  AgentServer server(socketPath,
                     [&](std::string_view line) {
                       if (line.starts_with("write")) gate.pass();
                       return "R:" + std::string(line);
                     },
                     options);
  server.start();
  std::vector<std::unique_ptr<RawPeer>> writers;
  for (int i = 0; i < 4; ++i) {
    writers.push_back(std::make_unique<RawPeer>(socketPath));
    writers.back()->write("write" + std::to_string(i) + "\n");
  }
  ASSERT_TRUE(gate.waitForWaiting(1));
  // A read behind a write on its own connection keeps its place there.
  RawPeer mixed(socketPath);
  mixed.write("write-first\nread-after\n");
  // The queued writes are passed over, and the one worker they never take is free for reads.
  RawPeer reader(socketPath);
  reader.write("read1\nread2\n");
  EXPECT_EQ(reader.readLine(), "R:read1");
  EXPECT_EQ(reader.readLine(), "R:read2");
  {
    std::lock_guard guard(gate.lock);
    EXPECT_EQ(gate.waiting, 1);
  }
  gate.release();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(writers[std::size_t(i)]->readLine(), "R:write" + std::to_string(i));
  EXPECT_EQ(mixed.readLine(), "R:write-first");
  EXPECT_EQ(mixed.readLine(), "R:read-after");
}

// Raises the soft limit of descriptors to `needed` for the scope, as far as the hard limit (or, as root, any) allows.
class MoreDescriptors {
 public:
  explicit MoreDescriptors(rlim_t needed) {
    EXPECT_EQ(::getrlimit(RLIMIT_NOFILE, &original_), 0);
    rlimit wider = original_;
    if (wider.rlim_cur < needed) wider.rlim_cur = needed;
    if (wider.rlim_max != RLIM_INFINITY && wider.rlim_max < needed) wider.rlim_max = needed;  // root only
    if (::setrlimit(RLIMIT_NOFILE, &wider) != 0 && original_.rlim_max >= needed) {
      wider.rlim_max = original_.rlim_max;
      ::setrlimit(RLIMIT_NOFILE, &wider);
    }
    rlimit now{};
    ::getrlimit(RLIMIT_NOFILE, &now);
    enough = now.rlim_cur >= needed;
  }
  ~MoreDescriptors() { ::setrlimit(RLIMIT_NOFILE, &original_); }
  MoreDescriptors(const MoreDescriptors&) = delete;
  MoreDescriptors& operator=(const MoreDescriptors&) = delete;

  bool enough = false;

 private:
  rlimit original_{};
};

TEST_F(AgentServerTest, AThousandIdleConnectionsLeaveTheServerAnswering) {
  constexpr int kIdle = 1000;
  MoreDescriptors descriptors(2 * kIdle + 200);  // both ends of every connection live in this process
  if (!descriptors.enough) GTEST_SKIP() << "cannot open " << 2 * kIdle << " descriptors";
  AgentServer server(socketPath, recorder());
  server.start();
  const std::size_t threadsBefore = threadCount();
  std::vector<std::unique_ptr<RawPeer>> idle;
  for (int i = 0; i < kIdle; ++i) idle.push_back(std::make_unique<RawPeer>(socketPath));
  idle[17]->write("{\"id\":1,\"type\":\"st");  // half a line holds nothing either
  RawPeer asking(socketPath);
  asking.write("{\"id\":2,\"type\":\"status\"}\n");
  EXPECT_EQ(asking.readLine(), "R:{\"id\":2,\"type\":\"stat");
  EXPECT_EQ(server.connectionCount(), kIdle + 1);
  EXPECT_EQ(threadCount(), threadsBefore);
  // The idle ones are still served when they speak.
  idle[kIdle - 1]->write("late\n");
  EXPECT_EQ(idle[kIdle - 1]->readLine(), "R:late");
}

TEST_F(AgentServerTest, TwoHundredClientsAtOnceAreEachAnsweredWithTheirOwnID) {
  constexpr int kClients = 200;
  MoreDescriptors descriptors(2 * kClients + 200);
  ASSERT_TRUE(descriptors.enough);
  AgentServer server(socketPath, [](std::string_view line) { return "R:" + std::string(line); });
  server.start();
  // All connect first, then all ask, then all read: none is answered before every request is in.
  std::vector<std::unique_ptr<RawPeer>> clients;
  for (int i = 0; i < kClients; ++i) clients.push_back(std::make_unique<RawPeer>(socketPath));
  for (int i = 0; i < kClients; ++i)
    clients[std::size_t(i)]->write("{\"id\":" + std::to_string(i) + ",\"type\":\"status\"}\n");
  for (int i = 0; i < kClients; ++i)
    EXPECT_EQ(clients[std::size_t(i)]->readLine(), "R:{\"id\":" + std::to_string(i) + ",\"type\":\"status\"}");
}

TEST_F(AgentServerTest, AConnectionWithoutACompleteLineIsClosedAfterTheIdleTime) {
  AgentServer::Options options;
  options.idleTimeout = 50ms;
  AgentServer server(socketPath, recorder(), options);
  server.start();
  RawPeer silent(socketPath);
  RawPeer partial(socketPath);
  partial.write("{\"id\":1");
  RawPeer answered(socketPath);
  answered.write("one\n");
  EXPECT_EQ(answered.readLine(), "R:one");
  for (RawPeer* peer : {&silent, &partial, &answered}) EXPECT_TRUE(peer->closedWithin(5s));
  EXPECT_EQ(answered.pending(), "");
  EXPECT_TRUE(server.waitUntilIdle(5s));
  EXPECT_EQ(seen().size(), 1u);
}

TEST_F(AgentServerTest, ConnectionCountReturnsToZeroAndTheCallbackMayAskForIt) {
  std::unique_ptr<AgentServer> server;
  std::mutex seenLock;
  std::vector<std::pair<int, int>> seen;  // told, asked
  AgentServer::Options options;
  options.onConnectionChange = [&](int n) {
    const int asked = server->connectionCount();
    std::lock_guard guard(seenLock);
    seen.emplace_back(n, asked);
  };
  server = std::make_unique<AgentServer>(socketPath, recorder(), options);
  server->start();
  {
    RawPeer a(socketPath);
    RawPeer b(socketPath);
    a.write("a\n");
    b.write("b\n");
    EXPECT_EQ(a.readLine(), "R:a");
    EXPECT_EQ(b.readLine(), "R:b");
    EXPECT_EQ(server->connectionCount(), 2);
  }
  ASSERT_TRUE(server->waitUntilIdle(5s));
  EXPECT_EQ(server->connectionCount(), 0);
  server.reset();
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 1}, {2, 2}, {1, 1}, {0, 0}}));
}

TEST_F(AgentServerTest, DestroyingTheServerWaitsForItsThreads) {
  std::atomic<int> lastCount{-1};
  std::atomic<int> handled{0};
  auto server = std::make_unique<AgentServer>(
      socketPath,
      [&](std::string_view line) {
        ++handled;
        return std::string(line);
      },
      AgentServer::Options{[&](int n) { lastCount = n; }});
  server->start();
  RawPeer peer(socketPath);
  peer.write("x\n");
  EXPECT_EQ(peer.readLine(), "x");
  // The client stays connected: the connection is waiting for input when the server goes.
  server.reset();
  EXPECT_EQ(lastCount, 0) << "a thread outlived the server";
  EXPECT_TRUE(peer.closedWithin(5s));
  EXPECT_EQ(handled, 1);
}

TEST_F(AgentServerTest, AClientThatNeverReadsDoesNotHoldTheServerPastStop) {
  const std::string big(8 << 20, 'z');  // far more than a socket buffer holds
  std::atomic<int> calls{0};
  std::promise<void> firstCall;
  AgentServer server(socketPath, [&](std::string_view) {
    if (++calls == 1) firstCall.set_value();
    return big;
  });
  server.start();
  RawPeer peer(socketPath);
  peer.write("a\nb\n");
  // The first answer is being written, or about to be, when stop comes.
  ASSERT_EQ(firstCall.get_future().wait_for(5s), std::future_status::ready);
  server.stop();
  EXPECT_TRUE(server.waitUntilIdle(5s));
  EXPECT_LE(calls, 1) << "the batch is abandoned once a write cannot go on";
}

// Lowers the process's descriptor limit to the lowest free descriptor number, so that the next descriptor the
// process makes fails with EMFILE, until restore() or the end of the scope.
class NoFreeDescriptors {
 public:
  NoFreeDescriptors() {
    EXPECT_EQ(::getrlimit(RLIMIT_NOFILE, &original_), 0);
    const int lowestFree = ::dup(0);
    EXPECT_GE(lowestFree, 0);
    ::close(lowestFree);
    rlimit tight = original_;
    tight.rlim_cur = static_cast<rlim_t>(lowestFree);
    EXPECT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
  }
  ~NoFreeDescriptors() { restore(); }
  NoFreeDescriptors(const NoFreeDescriptors&) = delete;
  NoFreeDescriptors& operator=(const NoFreeDescriptors&) = delete;

  void restore() { ::setrlimit(RLIMIT_NOFILE, &original_); }

 private:
  rlimit original_{};
};

// A client socket made now and connected later, when making a descriptor may no longer be possible.
class LateClient {
 public:
  LateClient() : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
  // The connected peer; this object gives up the descriptor.
  std::unique_ptr<RawPeer> connect(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    EXPECT_EQ(::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    return std::make_unique<RawPeer>(std::exchange(fd_, -1));
  }
  ~LateClient() {
    if (fd_ >= 0) ::close(fd_);
  }

 private:
  int fd_;
};

TEST_F(AgentServerTest, RunningOutOfDescriptorsPausesAcceptingInsteadOfSpinning) {
  std::mutex errorsLock;
  std::condition_variable failed;
  std::vector<int> errors;
  AgentServer::Options options;
  options.acceptPause = 1h;  // a pause that only stop can end
  options.onAcceptError = [&](int error) {
    std::lock_guard guard(errorsLock);
    errors.push_back(error);
    failed.notify_all();
  };
  auto server = std::make_unique<AgentServer>(socketPath, recorder(), options);
  server->start();

  LateClient client;
  std::unique_ptr<RawPeer> peer;
  bool sawFailure;
  {
    NoFreeDescriptors exhausted;
    peer = client.connect(socketPath);
    peer->write("hello\n");
    std::unique_lock guard(errorsLock);
    sawFailure = failed.wait_for(guard, 5s, [&] { return !errors.empty(); });
  }
  ASSERT_TRUE(sawFailure);
  // Stop ends the pause at once; one failure, not a loop of them.
  server.reset();
  std::lock_guard guard(errorsLock);
  EXPECT_EQ(errors, std::vector<int>{EMFILE});
  EXPECT_TRUE(peer->closedWithin(5s));
}

TEST_F(AgentServerTest, AcceptingResumesWhenDescriptorsAreFreeAgain) {
  rlimit original{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &original), 0);
  std::atomic<int> failures{0};
  AgentServer::Options options;
  options.acceptPause = 1ms;
  // The first failure frees descriptors again, as a process that closes files would.
  options.onAcceptError = [&failures, original](int) {
    if (++failures == 1) ::setrlimit(RLIMIT_NOFILE, &original);
  };
  AgentServer server(socketPath, recorder(), options);
  server.start();
  LateClient client;
  NoFreeDescriptors exhausted;
  const auto peer = client.connect(socketPath);
  peer->write("hello\n");
  EXPECT_EQ(peer->readLine(), "R:hello");
  EXPECT_EQ(failures, 1);
}

TEST_F(AgentServerTest, APeerOfAnotherUserIsClosedUnanswered) {
  AgentServer::Options options;
  options.peerUID = ::geteuid() + 1;  // so that this process counts as someone else
  AgentServer server(socketPath, recorder(), options);
  server.start();
  RawPeer peer(socketPath);
  peer.write("{\"type\":\"status\"}\n");
  EXPECT_TRUE(peer.closedWithin(5s));
  EXPECT_EQ(peer.pending(), "");
  EXPECT_TRUE(seen().empty());
}

TEST_F(AgentServerTest, AProcessOfAnotherUserIsClosedUnanswered) {
  if (::geteuid() != 0) GTEST_SKIP() << "running a peer as another user needs root";
  AgentServer server(socketPath, recorder());
  server.start();
  // Let the other user reach the socket at all, so that only the server's own check stands in the way.
  ASSERT_EQ(::chmod(folder.c_str(), 0711), 0);
  ASSERT_EQ(::chmod(socketPath.c_str(), 0666), 0);

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Exit codes: 0 closed unanswered, 1 setup failed, 2 answered.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.data(), socketPath.size());
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ::_exit(1);
    const char line[] = "{\"type\":\"status\"}\n";
    // A server that already closed the connection makes the send fail: unanswered too.
    if (::send(fd, line, sizeof line - 1, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof line - 1)) ::_exit(0);
    pollfd fds{fd, POLLIN, 0};
    if (::poll(&fds, 1, 5000) <= 0) ::_exit(1);
    char buffer[64];
    // End of stream, or a reset because the server closed with the request unread.
    ::_exit(::read(fd, buffer, sizeof buffer) <= 0 ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(seen().empty());
}

}  // namespace
}  // namespace gridloom
