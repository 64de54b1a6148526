// The simulator's side of a connection: blocking reads and writes on a socket, optionally through TLS, and the two
// framings it speaks (usbmuxd's 16-byte header, and the 4-byte big-endian length of lockdown and services).
#pragma once

#include <openssl/ssl.h>

#include <cstdint>
#include <string>

#include "tools/phone-sim/plist_util.h"

namespace gridloom::sim {

class Stream {
 public:
  explicit Stream(int fd) : fd_(fd) {}
  ~Stream();
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  // False on end of stream or error. A TLS close from the peer drops back to plain text and reading goes on,
  // which is what lockdown does after StopSession.
  bool readExact(std::uint8_t* out, std::size_t size);
  bool writeAll(const std::uint8_t* data, std::size_t size);
  // Server side of a TLS handshake; the peer's certificate is not asked for.
  bool startTLS(SSL_CTX* context, std::string& error);
  bool tls() const { return ssl_ != nullptr; }
  // Ends the conversation now: the peer sees the connection close.
  void hangUp();
  int fd() const { return fd_; }

 private:
  int fd_;
  SSL* ssl_ = nullptr;
};

constexpr std::size_t kMaxMuxFrame = 1u << 20;
constexpr std::size_t kMaxLockdownFrame = 1u << 20;
constexpr std::size_t kMaxServiceFrame = 32u << 20;

struct MuxHeader {
  std::uint32_t length = 0, version = 0, message = 0, tag = 0;
};

enum class ReadResult { ok, closed, oversized };

// usbmuxd: 16-byte little-endian header (length including header, version, message, tag), then the payload.
ReadResult readMuxFrame(Stream& stream, MuxHeader& header, Bytes& payload);
bool writeMuxPlist(Stream& stream, std::uint32_t tag, plist_t message);

// Lockdown and services: 4-byte big-endian length, then the property list.
ReadResult readLengthFrame(Stream& stream, std::size_t limit, Bytes& payload);
bool writeLengthFrame(Stream& stream, const Bytes& body);
// Writes the length and only the first half of the body, then hangs up; an empty body: only hangs up.
void writeHalfFrame(Stream& stream, const Bytes& body);

}  // namespace gridloom::sim
