/*
 * Implements the simulator's side of a connection: blocking reads and writes that go over the raw
 * socket or, after startTLS, over an OpenSSL server session on the same descriptor. readExact and
 * writeAll loop until every byte has moved, so a false result means the connection is unusable.
 * The frame functions build on them: usbmuxd frames have a 16-byte little-endian header whose
 * length counts the header itself, and lockdown and service frames have a 4-byte big-endian
 * length. hangUp and a peer's TLS close drop the session without closing the descriptor, which
 * stays with whoever opened it.
 */
#include "tools/phone-sim/wire.h"

#include <openssl/err.h>
#include <sys/socket.h>

#include <cerrno>

namespace gridloom::sim {
namespace {

// Little-endian: the bytes 18 00 00 00 read as 24.
std::uint32_t readLE32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void putLE32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Quiet shutdown makes SSL_free send no close notify. The pointer is cleared so that later reads
// and writes go to the plain socket.
void freeTLS(SSL*& ssl) {
  if (!ssl) return;
  SSL_set_quiet_shutdown(ssl, 1);
  SSL_free(ssl);
  ssl = nullptr;
}

}  // namespace

Stream::~Stream() { freeTLS(ssl_); }

bool Stream::readExact(std::uint8_t* out, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    if (ssl_) {
      // SSL_read takes an int length, so each call asks for at most 1 GiB and the loop gathers the
      // rest.
      int n = SSL_read(ssl_, out + got, static_cast<int>(std::min<std::size_t>(size - got, 1u << 30)));
      if (n > 0) {
        got += static_cast<std::size_t>(n);
        continue;
      }
      // The peer sent a TLS close: drop the session and keep reading the same descriptor as plain
      // text.
      if (SSL_get_error(ssl_, n) == SSL_ERROR_ZERO_RETURN) {
        freeTLS(ssl_);
        continue;
      }
      ERR_clear_error();
      return false;
    }
    // A return of 0 (peer closed) or any error other than EINTR ends the read with false.
    ssize_t n = ::recv(fd_, out + got, size - got, 0);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return false;
    }
  }
  return true;
}

bool Stream::writeAll(const std::uint8_t* data, std::size_t size) {
  std::size_t sent = 0;
  while (sent < size) {
    if (ssl_) {
      int n = SSL_write(ssl_, data + sent, static_cast<int>(std::min<std::size_t>(size - sent, 1u << 30)));
      if (n <= 0) {
        ERR_clear_error();
        return false;
      }
      sent += static_cast<std::size_t>(n);
      continue;
    }
    // MSG_NOSIGNAL makes a write to a closed peer fail with an error instead of raising SIGPIPE,
    // which would stop the whole process.
    ssize_t n = ::send(fd_, data + sent, size - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return false;
    }
  }
  return true;
}

bool Stream::startTLS(SSL_CTX* context, std::string& error) {
  ssl_ = SSL_new(context);
  if (!ssl_ || SSL_set_fd(ssl_, fd_) != 1) {
    error = "cannot create a TLS session";
    freeTLS(ssl_);
    return false;
  }
  // The error text comes from the first queued OpenSSL error, or stays "handshake failed" when
  // none is queued.
  if (SSL_accept(ssl_) != 1) {
    unsigned long code = ERR_get_error();
    char text[256] = "handshake failed";
    if (code) ERR_error_string_n(code, text, sizeof text);
    ERR_clear_error();
    error = text;
    freeTLS(ssl_);
    return false;
  }
  return true;
}

void Stream::hangUp() {
  freeTLS(ssl_);
  ::shutdown(fd_, SHUT_RDWR);
}

ReadResult readMuxFrame(Stream& stream, MuxHeader& header, Bytes& payload) {
  std::uint8_t raw[16];
  if (!stream.readExact(raw, sizeof raw)) return ReadResult::closed;
  header.length = readLE32(raw);
  header.version = readLE32(raw + 4);
  header.message = readLE32(raw + 8);
  header.tag = readLE32(raw + 12);
  // A length below 16 cannot even cover the header, and anything over kMaxMuxFrame is refused
  // before the buffer is sized. Both report oversized, and serveMux closes the connection on that
  // result.
  if (header.length < 16 || header.length > kMaxMuxFrame) return ReadResult::oversized;
  payload.resize(header.length - 16);
  // A length of exactly 16 means an empty payload, so nothing more is read.
  if (!payload.empty() && !stream.readExact(payload.data(), payload.size())) return ReadResult::closed;
  return ReadResult::ok;
}

bool writeMuxPlist(Stream& stream, std::uint32_t tag, plist_t message) {
  std::string xml = toXML(message);
  Bytes frame(16 + xml.size());
  // The length counts the header, and version 1 and message 8 are always written, so every reply
  // is an XML property list.
  putLE32(frame.data(), static_cast<std::uint32_t>(frame.size()));
  putLE32(frame.data() + 4, 1);
  putLE32(frame.data() + 8, 8);
  putLE32(frame.data() + 12, tag);
  std::copy(xml.begin(), xml.end(), frame.begin() + 16);
  return stream.writeAll(frame.data(), frame.size());
}

ReadResult readLengthFrame(Stream& stream, std::size_t limit, Bytes& payload) {
  std::uint8_t raw[4];
  if (!stream.readExact(raw, sizeof raw)) return ReadResult::closed;
  std::size_t length = static_cast<std::size_t>(raw[0]) << 24 | static_cast<std::size_t>(raw[1]) << 16 |
                       static_cast<std::size_t>(raw[2]) << 8 | raw[3];
  // A zero length is reported as oversized too. The limit is chosen by each caller.
  if (length == 0 || length > limit) return ReadResult::oversized;
  payload.resize(length);
  if (!stream.readExact(payload.data(), length)) return ReadResult::closed;
  return ReadResult::ok;
}

static Bytes lengthPrefix(std::size_t size) {
  return {static_cast<std::uint8_t>(size >> 24), static_cast<std::uint8_t>(size >> 16),
          static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size)};
}

bool writeLengthFrame(Stream& stream, const Bytes& body) {
  Bytes frame = lengthPrefix(body.size());
  frame.insert(frame.end(), body.begin(), body.end());
  return stream.writeAll(frame.data(), frame.size());
}

void writeHalfFrame(Stream& stream, const Bytes& body) {
  // Half of an empty frame is nothing: a partial length would read as a zero length, an answer after all.
  if (body.empty()) {
    stream.hangUp();
    return;
  }
  Bytes frame = lengthPrefix(body.size());
  // The prefix announces the full size but only half the body follows: for 10 bytes, 5 are sent.
  // An odd size rounds down, so 7 bytes send 3. The reader's readExact then fails once the hang-up
  // arrives.
  frame.insert(frame.end(), body.begin(), body.begin() + static_cast<long>(body.size() / 2));
  stream.writeAll(frame.data(), frame.size());
  stream.hangUp();
}

}  // namespace gridloom::sim
