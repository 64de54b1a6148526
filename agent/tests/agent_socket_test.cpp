/*
 * Checks AgentSocket's static helpers against a per-test folder and socket path from the
 * SocketFolder fixture: path length limits, folder and socket permissions, refusal of a second
 * listener, replacement of stale sockets, connect errors, writeAll and the listen queue. Most
 * cases run a call inside errorOf and compare the SocketError it throws with a value built by the
 * same factory functions. RawPeer stands in for the other end of a connection where one is needed.
 */
#include "agent/agent_socket.h"

#include <sys/stat.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

#include "socket_fixture.h"

namespace gridloom {
namespace {

using testing::RawPeer;
using testing::SocketFolder;
using SocketError = AgentSocket::SocketError;

// lstat reports the path's own mode, not that of a link target; masking with 07777 keeps the
// permission and special bits and drops the file type.
mode_t modeOf(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// A socket file with nobody behind it, as a crashed server leaves it.
void leaveStaleSocket(const std::string& path) {
  // Binding and then closing leaves the socket file on disk with no listener, so later connects
  // are refused.
  const int fd = AgentSocket::listen(path);
  ::close(fd);
}

// Returns the SocketError that f throws; other exception types pass through. If f throws nothing,
// the test fails and closed() is returned so the caller's comparison still has a value.
template <typename F>
SocketError errorOf(F&& f) {
  try {
    f();
  } catch (const SocketError& e) {
    return e;
  }
  ADD_FAILURE() << "no SocketError";
  return SocketError::closed();
}

TEST(AgentSocketErrors, DescriptionsAreFixed) {
  // pathTooLong takes the measured byte count and states it against the fixed limit of 103.
  EXPECT_EQ(SocketError::pathTooLong(104).description(), "socket path is 104 bytes; the limit is 103");
  EXPECT_EQ(SocketError::system("bind", EADDRINUSE).description(), std::string("bind failed: ") + std::strerror(EADDRINUSE));
  EXPECT_EQ(SocketError::alreadyRunning().description(), "another instance is already serving this socket");
  EXPECT_EQ(SocketError::appNotRunning().description(),
            "Open Gridloom, turn on AI assistants in Settings, and read your iPhone first.");
  EXPECT_EQ(SocketError::closed().description(), "the connection closed");
  EXPECT_EQ(SocketError::lineTooLong().description(), "message too large");
  // Equality takes in the operation name as well as the error number, as the next line shows.
  EXPECT_EQ(SocketError::system("connect", 1), SocketError::system("connect", 1));
  EXPECT_NE(SocketError::system("connect", 1), SocketError::system("bind", 1));
}

TEST(AgentSocketPath, DefaultIsInTheApplicationFolder) {
  const auto path = AgentSocket::defaultPath();
  EXPECT_EQ(path.filename(), "agent.sock");
  EXPECT_EQ(path.parent_path().filename(), "com.vantiro.gridloom");
}

TEST_F(SocketFolder, PathLimitCountsUTF8Bytes) {
  const std::string base = folder.string() + "/";
  // Pads the path to exactly 103 bytes, the longest allowed: with a 20-byte base, 83 'a'
  // characters are added. Connect then fails only because nobody listens, and listen succeeds.
  const std::string exact = base + std::string(103 - base.size(), 'a');
  EXPECT_EQ(errorOf([&] { AgentSocket::connect(exact); }), SocketError::appNotRunning());
  const int fd = AgentSocket::listen(exact);
  EXPECT_GE(fd, 0);
  ::close(fd);
  // One more byte makes 104 and is refused before any connect is tried.
  EXPECT_EQ(errorOf([&] { AgentSocket::connect(exact + "a"); }), SocketError::pathTooLong(104));
  // 52 characters of two bytes each: fewer than 103 characters, more than 103 bytes.
  std::string wide = base;
  while (wide.size() <= 103) wide += "\xC3\xA9";
  // Only the case is compared, since the byte count reached depends on the length of the folder's
  // path.
  EXPECT_EQ(errorOf([&] { AgentSocket::listen(wide); }).errorCase(), SocketError::Case::pathTooLong);
}

TEST_F(SocketFolder, ListenMakesAPrivateFolderAndSocketWithoutTouchingTheUmask) {
  const auto nested = folder / "a" / "b";
  const std::string path = (nested / "agent.sock").string();
  // The second umask call both restores 022 and reads back the value listen left, which shows
  // listen did not change it; the 0700 and 0600 modes must then come from listen itself.
  const mode_t before = ::umask(022);
  const int fd = AgentSocket::listen(path);
  const mode_t after = ::umask(before);
  EXPECT_EQ(after, 022);
  EXPECT_EQ(modeOf(folder / "a"), 0700);
  EXPECT_EQ(modeOf(nested), 0700);
  EXPECT_TRUE(S_ISSOCK(([&] { struct stat s {}; ::lstat(path.c_str(), &s); return s.st_mode; })()));
  EXPECT_EQ(modeOf(path), 0600);
  ::close(fd);
}

TEST_F(SocketFolder, AnOpenOrForeignFolderIsRefusedAndLeftAlone) {
  ::chmod(folder.c_str(), 0755);
  // A folder that others can read or enter makes listen throw before it creates anything, and its
  // mode stays 0755.
  EXPECT_THROW(AgentSocket::listen(socketPath), std::filesystem::filesystem_error);
  EXPECT_EQ(modeOf(folder), 0755);
  EXPECT_FALSE(std::filesystem::exists(socketPath));
  ::chmod(folder.c_str(), 0700);

  if (::geteuid() != 0) GTEST_SKIP() << "giving the folder to another user needs root";
  const auto foreign = folder / "foreign";
  ASSERT_EQ(::mkdir(foreign.c_str(), 0700), 0);
  ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
  EXPECT_THROW(AgentSocket::listen((foreign / "agent.sock").string()), std::filesystem::filesystem_error);
}

TEST_F(SocketFolder, ASecondListenerIsRefusedWhileTheFirstLives) {
  const int first = AgentSocket::listen(socketPath);
  // While the first socket is bound and listening, a second listen reports alreadyRunning rather
  // than a bind failure.
  EXPECT_EQ(errorOf([&] { AgentSocket::listen(socketPath); }), SocketError::alreadyRunning());
  // The first listener still answers.
  RawPeer peer(socketPath);
  // accept succeeds because the peer's connect was queued on the first listener.
  EXPECT_GE(::accept(first, nullptr, nullptr), 0);
  ::close(first);
}

TEST_F(SocketFolder, AStaleSocketIsReplacedButNoOtherFile) {
  leaveStaleSocket(socketPath);
  // A stale socket refuses connects as if no app were running, and listen then takes its place.
  EXPECT_EQ(errorOf([&] { AgentSocket::connect(socketPath); }), SocketError::appNotRunning());
  const int fd = AgentSocket::listen(socketPath);
  EXPECT_NO_THROW(RawPeer{socketPath});
  ::close(fd);

  const std::string plain = (folder / "notes.sock").string();
  std::ofstream(plain) << "keep me";
  EXPECT_EQ(errorOf([&] { AgentSocket::connect(plain); }), SocketError::appNotRunning());
  // A regular file at the path is never removed: bind fails with EADDRINUSE and removeStale
  // returns false.
  EXPECT_EQ(errorOf([&] { AgentSocket::listen(plain); }), SocketError::system("bind", EADDRINUSE));
  EXPECT_FALSE(AgentSocket::removeStale(plain));
  // A path longer than the address holds is no socket; the probe must not copy it into the address.
  EXPECT_FALSE(AgentSocket::removeStale("/tmp/" + std::string(AgentSocket::maxPathBytes, 'x')));
  // Reading the text back shows the file was left untouched.
  std::ifstream kept(plain);
  std::string text;
  std::getline(kept, text);
  EXPECT_EQ(text, "keep me");
}

TEST_F(SocketFolder, ConnectingWithoutAServerSaysTheAppIsNotRunning) {
  const auto e = errorOf([&] { AgentSocket::connect(socketPath); });
  EXPECT_EQ(e, SocketError::appNotRunning());
  EXPECT_TRUE(e.description().starts_with("Open "));
  EXPECT_TRUE(e.description().ends_with(", turn on AI assistants in Settings, and read your iPhone first."));
}

TEST_F(SocketFolder, WriteAllSendsEverythingAndReportsAClosedPeer) {
  const int listener = AgentSocket::listen(socketPath);
  RawPeer client(socketPath);
  RawPeer server(::accept(listener, nullptr, nullptr));
  EXPECT_TRUE(AgentSocket::writeAll(client.fd(), ""));
  EXPECT_TRUE(AgentSocket::writeAll(client.fd(), "one\n"));
  EXPECT_EQ(server.readLine(), "one");
  // The accepted end reports the connecting process's effective user ID.
  EXPECT_EQ(AgentSocket::peerUID(server.fd()), ::geteuid());
  server.close();
  // Writing to a closed peer fails instead of raising SIGPIPE (the test would die otherwise).
  bool failed = false;
  // Up to 100 writes of 64 KiB each give the failure room to show; the first false return ends the
  // loop.
  for (int i = 0; i < 100 && !failed; ++i) failed = !AgentSocket::writeAll(client.fd(), std::string(65536, 'x'));
  EXPECT_TRUE(failed);
  ::close(listener);
}

TEST_F(SocketFolder, ABurstOfConnectsThatDoNotWaitIsQueuedWhole) {
  const int listener = AgentSocket::listen(socketPath);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, socketPath.data(), socketPath.size());
  // Nobody accepts meanwhile, as when the server is busy: each connection must wait in the listen queue rather
  // than be told to try again.
  std::vector<int> clients;
  for (int i = 0; i < 200; ++i) {
    // Without blocking, a full listen queue would show up as a connect error instead of a wait, so
    // all 200 succeeding means the queue held them all.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    // If the socket cannot be made, the loop stops and the size check below fails.
    if (fd < 0) break;
    clients.push_back(fd);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      ADD_FAILURE() << "connection " << i << ": " << std::strerror(errno);
      break;
    }
  }
  EXPECT_EQ(clients.size(), 200u);
  for (const int fd : clients) ::close(fd);
  ::close(listener);
}

}  // namespace
}  // namespace gridloom
