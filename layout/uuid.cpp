/*
 * Builds a random version 4 UUID string. Each thread has its own 64-bit Mersenne Twister, seeded
 * once from the system's random device.
 */
#include "layout/uuid.h"

#include <cstdint>
#include <cstdio>
#include <random>

namespace gridloom {

std::string makeUUID() {
  thread_local std::mt19937_64 engine{[] {
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
    return std::mt19937_64(seed);
  }()};
  std::uint8_t b[16];
  // Two 64-bit draws fill the 16 bytes, low byte first.
  for (int i = 0; i < 16; i += 8) {
    const std::uint64_t v = engine();
    for (int j = 0; j < 8; ++j) b[i + j] = static_cast<std::uint8_t>(v >> (8 * j));
  }
  b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  char text[37];
  // %02X gives upper-case hex. The 36 characters plus the terminator fill the 37-byte buffer
  // exactly.
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0],
                b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return text;
}

}  // namespace gridloom
