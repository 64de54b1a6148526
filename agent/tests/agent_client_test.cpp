/*
 * Tests AgentClient against a real listening socket at socketPath. A ScriptedServer accepts one
 * connection on a background thread, reads the request line, then runs a per-test script that
 * writes split, oversized, broken or no answers. errorOf returns the exception a failing send
 * throws so it can be compared by value. The server must exist before the client sends, and
 * finish() must return before its recorded request line is read.
 */
#include "agent/agent_client.h"

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

#include "agent/agent_failure.h"
#include "agent/agent_server.h"
#include "agent/line_buffer.h"
#include "socket_fixture.h"

namespace gridloom {
namespace {

using namespace std::chrono_literals;
using testing::RawPeer;
using SocketError = AgentSocket::SocketError;

// A server that accepts one connection, reads the request line and then does what the test says.
class ScriptedServer {
 public:
  // Members start in declaration order, so listener_ is open before thread_ starts and the thread
  // can poll it at once.
  ScriptedServer(const std::string& path, std::function<void(RawPeer&)> script)
      : listener_(AgentSocket::listen(path)), thread_([this, script] {
          pollfd fds{listener_, POLLIN, 0};
          // Waits at most 5 seconds for a client; if none connects, the thread ends without
          // accepting, so joining in the destructor cannot hang.
          if (::poll(&fds, 1, 5000) <= 0) return;
          RawPeer peer(::accept(listener_, nullptr, nullptr));
          // "(none)" stands for a peer that closed before sending a whole line.
          request = peer.readLine().value_or("(none)");
          script(peer);
        }) {}
  // Joins before closing the listener, so the thread never polls a closed descriptor.
  ~ScriptedServer() {
    finish();
    ::close(listener_);
  }
  // Waits for the script to end; the request line it read, or "(none)".
  std::string finish() {
    if (thread_.joinable()) thread_.join();
    return request;
  }

 private:
  std::string request;
  int listener_;
  std::thread thread_;
};

// Only exceptions of type E are caught; other types pass through, and a call that returns normally
// ends in runtime_error.
template <typename E, typename F>
E errorOf(F&& f) {
  try {
    f();
  } catch (const E& e) {
    return e;
  }
  throw std::runtime_error("no error of the expected type");
}

class AgentClientTest : public testing::SocketFolder {};

TEST_F(AgentClientTest, FailsAtOnceWhenTheAppIsNotRunning) {
  const AgentClient client(socketPath);
  // No server listens at socketPath, so the send fails at connect with appNotRunning instead of
  // waiting out the 30-second time-out.
  EXPECT_EQ(errorOf<SocketError>([&] { client.send(request::Status{}, 1, 30); }), SocketError::appNotRunning());
}

TEST_F(AgentClientTest, AssemblesAResponseFromPiecesAndUsesOnlyTheFirstLine) {
  // The first line is longer than the client's 64 KiB read buffer, so it arrives in several reads whatever the
  // timing; it is also written in two pieces split inside a token.
  const std::string text(200'000, 't');
  ScriptedServer server(socketPath, [&](RawPeer& peer) {
    // The answer carries id 99 although the request used id 1, and the client still returns it;
    // the second line and the unterminated "trailing" are ignored.
    peer.write(R"({"id":99,"result":{"a":")" + text + R"("},"ok":tr)");
    peer.write("ue}\n{\"id\":2,\"ok\":false}\ntrailing");
  });
  const auto response = AgentClient(socketPath).send(request::GetApps{}, 1, 5);
  EXPECT_EQ(response, AgentResponse::success(99, JSONValue::Object{{"a", text}}));
  // The request line is compact JSON with sorted keys and no line feed.
  EXPECT_EQ(server.finish(), R"({"id":1,"type":"getApps"})");
}

TEST_F(AgentClientTest, EndsOfStreamAndBadAnswersAreErrors) {
  {
    // An unfinished line followed by the server closing is reported as closed().
    ScriptedServer server(socketPath, [](RawPeer& peer) { peer.write("{\"id\":1"); });
    EXPECT_EQ(errorOf<SocketError>([&] { AgentClient(socketPath).send(request::Status{}, 1, 5); }), SocketError::closed());
  }
  {
    // A bare line feed is a complete but empty line, and it fails as JSON rather than as a socket
    // error.
    ScriptedServer server(socketPath, [](RawPeer& peer) { peer.write("\n"); });
    EXPECT_THROW(AgentClient(socketPath).send(request::Status{}, 1, 5), JSONDecodingError);
  }
  {
    ScriptedServer server(socketPath, [](RawPeer& peer) {
      // Writes up to 5 MiB with no line feed; the loop stops early once a write fails because the
      // client has hung up.
      const std::string chunk(1 << 20, 'x');
      for (int i = 0; i < 5 && peer.write(chunk); ++i) {
      }
    });
    EXPECT_EQ(errorOf<SocketError>([&] { AgentClient(socketPath).send(request::Status{}, 1, 5); }),
              SocketError::lineTooLong());
  }
}

TEST_F(AgentClientTest, ASilentAppTimesOutWithWholeSeconds) {
  EXPECT_EQ(AgentClient::timeoutMessage(30), "The app did not answer in 30 seconds.");
  EXPECT_EQ(AgentClient::timeoutMessage(2.9), "The app did not answer in 2 seconds.");
  // The script never answers and only waits, up to 5 seconds, for the client to close.
  ScriptedServer server(socketPath, [&](RawPeer& peer) { peer.closedWithin(5s); });
  // A 0.05-second time-out is reported in whole seconds rounded down, hence "0 seconds".
  const auto failure = errorOf<AgentFailure>([&] { AgentClient(socketPath).send(request::Status{}, 1, 0.05); });
  EXPECT_EQ(failure.message(), "The app did not answer in 0 seconds.");
  EXPECT_EQ(server.finish(), R"({"id":1,"type":"status"})");  // written before the time-out counted
  // A NaN time-out is refused with invalid_argument.
  EXPECT_THROW(AgentClient(socketPath).send(request::Status{}, 1, std::nan("")), std::invalid_argument);
}

TEST_F(AgentClientTest, RoundTripThroughAServer) {
  // Answers every line with the name of its request kind as the result.
  AgentServer server(socketPath, [](std::string_view line) {
    const auto envelope = AgentRequestEnvelope::decode(line);
    return AgentResponse::success(envelope.id, std::string(toString(requestKind(envelope.request)))).encode();
  });
  server.start();
  const AgentClient client(socketPath);
  // The same client object serves repeated sends.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(client.send(request::Validate{LayoutDTO{}}, 7, 5), AgentResponse::success(7, "validate"));
  }
}

}  // namespace
}  // namespace gridloom
