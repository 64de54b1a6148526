// A bare usbmuxd client for protocol-level checks that the libraries cannot make (bad frames, tags, results).
#pragma once

#include <plist/plist.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/phone-sim/plist_util.h"

namespace gridloom::sim::testing {

class RawClient {
 public:
  // On a failed connect the descriptor is closed and set to -1, so connected() reports false.
  explicit RawClient(const std::filesystem::path& socketPath) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies at most one byte less than sun_path, and the zeroed address keeps the final
    // terminator. Longer paths are cut short.
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~RawClient() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool connected() const { return fd_ >= 0; }

  bool sendRaw(const Bytes& bytes) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of SIGPIPE. A partial send
    // also counts as failure.
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }

  // Lays out four 32-bit header fields least significant byte first, then the payload. A length of
  // 0x1A becomes 1A 00 00 00.
  static Bytes muxFrame(std::uint32_t length, std::uint32_t version, std::uint32_t message, std::uint32_t tag,
                        const Bytes& payload) {
    Bytes frame;
    for (std::uint32_t v : {length, version, message, tag}) {
      for (int i = 0; i < 4; ++i) frame.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
  }

  bool sendPlist(plist_t message, std::uint32_t tag) {
    std::string xml = toXML(message);
    Bytes payload(xml.begin(), xml.end());
    // The header is 16 bytes, so the length field counts the header plus the XML payload.
    return sendRaw(muxFrame(static_cast<std::uint32_t>(16 + payload.size()), 1, 8, tag, payload));
  }

  // Reads exactly `size` bytes, waiting at most `timeoutMs` in all; nothing on timeout or close.
  std::optional<Bytes> readExact(std::size_t size, int timeoutMs = 5000) {
    Bytes out(size);
    std::size_t got = 0;
    while (got < size) {
      pollfd p{fd_, POLLIN, 0};
      // Each wait on the socket may take up to timeoutMs; a timeout or poll error gives nothing.
      if (::poll(&p, 1, timeoutMs) <= 0) return std::nullopt;
      ssize_t n = ::recv(fd_, out.data() + got, size - got, 0);
      // Zero from recv is an orderly close, and a negative value is an error; both end the read
      // with nothing.
      if (n <= 0) return std::nullopt;
      got += static_cast<std::size_t>(n);
    }
    return out;
  }

  struct Reply {
    std::uint32_t version = 0, message = 0, tag = 0;
    std::string text;  // the payload as received
    Plist plist;
  };

  std::optional<Reply> readMux(int timeoutMs = 5000) {
    auto header = readExact(16, timeoutMs);
    if (!header) return std::nullopt;
    // Reads a little-endian 32-bit field at byte offset `at` of the header.
    auto le = [&](int at) {
      return static_cast<std::uint32_t>((*header)[at]) | static_cast<std::uint32_t>((*header)[at + 1]) << 8 |
             static_cast<std::uint32_t>((*header)[at + 2]) << 16 | static_cast<std::uint32_t>((*header)[at + 3]) << 24;
    };
    Reply reply;
    std::uint32_t length = le(0);
    reply.version = le(4);
    reply.message = le(8);
    reply.tag = le(12);
    // Lengths below the 16-byte header, or above 1 MiB (1048576), are refused before any payload
    // is read.
    if (length < 16 || length > (1u << 20)) return std::nullopt;
    auto payload = readExact(length - 16, timeoutMs);
    if (!payload) return std::nullopt;
    reply.text.assign(payload->begin(), payload->end());
    reply.plist = parsePlist(*payload);
    return reply;
  }

  // True when the simulator has closed the connection (within the time limit).
  bool closedByPeer(int timeoutMs = 5000) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return false;
    char byte;
    // Returns true only for end of stream. A byte of data, or an error, counts as not closed.
    return ::recv(fd_, &byte, 1, 0) == 0;
  }

 private:
  int fd_ = -1;
};

// Starts a usbmuxd request dictionary of the given type with the client fields filled in. Callers
// add request-specific keys such as DeviceID and PortNumber.
inline Plist muxRequest(const char* type) {
  Plist message(plist_new_dict());
  plist_dict_set_item(message.get(), "MessageType", plist_new_string(type));
  plist_dict_set_item(message.get(), "ClientVersionString", plist_new_string("gridloom-tests"));
  plist_dict_set_item(message.get(), "ProgName", plist_new_string("gridloom-tests"));
  plist_dict_set_item(message.get(), "kLibUSBMuxVersion", plist_new_uint(3));
  return message;
}

}  // namespace gridloom::sim::testing
