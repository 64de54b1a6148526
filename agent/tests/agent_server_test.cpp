#include "agent/agent_server.h"

#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <mutex>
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

TEST_F(AgentServerTest, ExactlyTheLineCapIsServedOneMoreByteIsRefused) {
  AgentServer server(socketPath, recorder());
  server.start();
  {
    RawPeer peer(socketPath);
    peer.write(std::string(maxLineBytes, 'a'));
    peer.write("\n");
    EXPECT_EQ(peer.readLine(), "R:" + std::string(20, 'a'));
  }
  RawPeer peer(socketPath);
  peer.write(std::string(maxLineBytes + 1, 'b'));
  EXPECT_EQ(peer.readLine(), R"({"id":0,"ok":false,"error":"message too large"})");
  EXPECT_TRUE(peer.closedWithin(5s));
  EXPECT_EQ(seen(), std::vector<std::size_t>{maxLineBytes});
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
  // Well inside one poll interval: the stop flag wakes the waiting thread.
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

TEST_F(AgentServerTest, ConnectionCountReturnsToZero) {
  AgentServer server(socketPath, recorder());
  server.start();
  {
    RawPeer a(socketPath);
    RawPeer b(socketPath);
    a.write("a\n");
    b.write("b\n");
    EXPECT_EQ(a.readLine(), "R:a");
    EXPECT_EQ(b.readLine(), "R:b");
    EXPECT_EQ(server.connectionCount(), 2);
  }
  EXPECT_TRUE(server.waitUntilIdle(5s));
  EXPECT_EQ(server.connectionCount(), 0);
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

}  // namespace
}  // namespace gridloom
