// Relay mode: every connection is passed through to another usbmuxd (the system's, with a real phone behind it) and
// what goes over the wire is logged. The bytes are forwarded as they arrive; reading them is only observation, so
// a message the relay cannot read is still delivered. A message is logged before it is passed on, so the log holds
// everything a client has seen.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string_view>

#include "tools/phone-sim/phone_simulator_impl.h"

namespace gridloom::sim {
namespace {

void withholdSecrets(plist_t node);

// What both directions of one relayed connection have learnt.
struct RelayedConnection {
  enum class Stage { usbmux, connecting, stream, encrypted } stage = Stage::usbmux;
  std::uint16_t port = 0;
};

// Reads one direction of a relayed connection as it passes and logs each message it can read.
class WireObserver {
 public:
  WireObserver(bool fromPhone, RelayedConnection& connection, std::function<void(const std::string&)> say)
      : fromPhone_(fromPhone), connection_(connection), say_(std::move(say)) {}

  void feed(const std::uint8_t* data, std::size_t size) {
    if (connection_.stage == RelayedConnection::Stage::encrypted) return;
    pending_.insert(pending_.end(), data, data + size);
    while (takeMessage()) {
    }
  }

 private:
  // Logs and drops the first complete message of `pending_`; false when none is complete yet.
  bool takeMessage() {
    const bool mux = connection_.stage == RelayedConnection::Stage::usbmux ||
                     (connection_.stage == RelayedConnection::Stage::connecting && fromPhone_);
    const std::size_t header = mux ? 16 : 4;
    if (pending_.size() < header) return false;
    std::size_t length = 0;
    if (mux) {
      length = pending_[0] | (pending_[1] << 8) | (pending_[2] << 16) | (std::size_t{pending_[3]} << 24);
      if (length < header) return stopReading("a usbmux header with a bad length");
      length -= header;
    } else {
      length = (std::size_t{pending_[0]} << 24) | (pending_[1] << 16) | (pending_[2] << 8) | pending_[3];
    }
    if (length > kMaxServiceFrame) return stopReading("a frame of " + std::to_string(length) + " bytes");
    if (pending_.size() < header + length) return false;
    Plist message = parsePlist(pending_.data() + header, length);
    log(message.get(), length);
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(header + length));
    if (mux) learnFromMux(message.get());
    else learnFromStream(message.get());
    return connection_.stage != RelayedConnection::Stage::encrypted;
  }

  void log(plist_t message, std::size_t length) {
    withholdSecrets(message);
    std::string what = length == 0 ? "an empty frame"
                       : message    ? toXML(message)
                                    : std::to_string(length) + " bytes that are no property list";
    say_(channel() + ": " + what);
  }

  std::string channel() const {
    const bool mux = connection_.stage == RelayedConnection::Stage::usbmux ||
                     (connection_.stage == RelayedConnection::Stage::connecting && fromPhone_);
    const std::string peer = mux ? "usbmuxd"
                             : connection_.port == kLockdownPort ? "lockdown"
                                                                 : "service port " + std::to_string(connection_.port);
    return fromPhone_ ? peer + " -> client" : "client -> " + peer;
  }

  void learnFromMux(plist_t message) {
    if (!fromPhone_ && commandOf(message, "MessageType") == "Connect") {
      const auto wirePort = static_cast<std::uint16_t>(dictUInt(message, "PortNumber").value_or(0));
      connection_.port = static_cast<std::uint16_t>((wirePort >> 8) | (wirePort << 8));
      connection_.stage = RelayedConnection::Stage::connecting;
    } else if (fromPhone_ && connection_.stage == RelayedConnection::Stage::connecting) {
      connection_.stage = dictUInt(message, "Number") == 0u ? RelayedConnection::Stage::stream
                                                            : RelayedConnection::Stage::usbmux;
    }
  }

  void learnFromStream(plist_t message) {
    // Lockdown turns to TLS right after a StartSession that asks for it; nothing after that can be read.
    if (fromPhone_ && commandOf(message, "Request") == "StartSession") {
      plist_t ssl = isDict(message) ? plist_dict_get_item(message, "EnableSessionSSL") : nullptr;
      std::uint8_t on = 0;
      if (ssl && plist_get_node_type(ssl) == PLIST_BOOLEAN) plist_get_bool_val(ssl, &on);
      if (on) {
        connection_.stage = RelayedConnection::Stage::encrypted;
        say_(channel() + ": TLS from here on");
      }
    }
  }

  bool stopReading(const std::string& why) {
    say_(channel() + ": " + why + "; the rest of this connection is passed on unread");
    connection_.stage = RelayedConnection::Stage::encrypted;
    pending_.clear();
    return false;
  }

  bool fromPhone_;
  RelayedConnection& connection_;
  std::function<void(const std::string&)> say_;
  Bytes pending_;
};

// Pair records and private keys open the phone to whoever holds them: they never reach the log.
bool secretKey(std::string_view key) {
  return key == "PairRecordData" || key == "EscrowBag" || key.ends_with("PrivateKey");
}

void withholdSecrets(plist_t node) {
  if (isArray(node)) {
    for (std::uint32_t i = 0; i < plist_array_get_size(node); ++i) withholdSecrets(plist_array_get_item(node, i));
    return;
  }
  if (!isDict(node)) return;
  std::vector<std::string> secrets;
  forEachEntry(node, [&](const std::string& key, plist_t value) {
    if (secretKey(key)) secrets.push_back(key);
    else withholdSecrets(value);
  });
  for (const auto& key : secrets) plist_dict_set_item(node, key.c_str(), newString("(withheld from the log)"));
}

int connectUnix(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  if (text.size() >= sizeof address.sun_path) return -1;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    fd = -1;
  }
  return fd;
}

bool sendAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
    if (sent <= 0) return false;
    data += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

}  // namespace

void PhoneSimulator::Impl::relay(int client) {
  const int upstream = connectUnix(relayUpstream);
  if (upstream < 0) {
    say("relay: cannot reach usbmuxd at " + relayUpstream.string());
    return;
  }
  RelayedConnection connection;
  auto sink = [this](const std::string& line) { say(line); };
  WireObserver fromClient(false, connection, sink);
  WireObserver fromPhone(true, connection, sink);
  std::uint8_t buffer[64 * 1024];
  while (true) {
    pollfd fds[2] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    bool open = true;
    for (int side = 0; side < 2 && open; ++side) {
      if (!fds[side].revents) continue;
      const ssize_t got = ::recv(fds[side].fd, buffer, sizeof buffer, 0);
      if (got > 0) (side == 0 ? fromClient : fromPhone).feed(buffer, static_cast<std::size_t>(got));
      open = got > 0 && sendAll(fds[1 - side].fd, buffer, static_cast<std::size_t>(got));
    }
    if (!open) break;
  }
  ::close(upstream);
}

}  // namespace gridloom::sim
