/*
 * Builds a complete PNG in memory from a single colour. The pixel rows are laid out raw and
 * wrapped in a zlib stream of uncompressed stored blocks followed by their Adler-32. That stream
 * is then packed after the PNG signature into IHDR, IDAT and IEND chunks, each framed by chunk
 * with its length and CRC-32.
 */
#include "tools/phone-sim/png_writer.h"

#include <array>
#include <stdexcept>
#include <string>

namespace gridloom::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0) {
  // The 256-entry lookup table is built on the first call and reused by every later call.
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  // The inversion before and after is part of CRC-32; passing an earlier result as crc continues
  // the checksum over further data.
  crc = ~crc;
  for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

void putBE32(Bytes& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The length field counts only the body, while the CRC covers the four type letters plus the body,
// which is why both are joined in one buffer first.
void chunk(Bytes& out, const char type[4], const Bytes& body) {
  putBE32(out, static_cast<std::uint32_t>(body.size()));
  Bytes typed(type, type + 4);
  typed.insert(typed.end(), body.begin(), body.end());
  out.insert(out.end(), typed.begin(), typed.end());
  putBE32(out, crc32(typed.data(), typed.size()));
}

}  // namespace

std::vector<std::uint8_t> solidColourPNG(int width, int height, std::uint8_t red, std::uint8_t green,
                                         std::uint8_t blue) {
  if (width < 1 || height < 1 || width > 1024 || height > 1024) throw std::invalid_argument("icon size out of range");
  Bytes raw;
  // Each row is one filter byte followed by three bytes per pixel; a 60 by 60 icon gives 60 × 181
  // = 10860 bytes.
  raw.reserve(static_cast<std::size_t>(height) * (1 + 3 * width));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // filter: none
    for (int x = 0; x < width; ++x) {
      raw.push_back(red);
      raw.push_back(green);
      raw.push_back(blue);
    }
  }
  // zlib stream of stored blocks (at most 65535 bytes each) and the Adler-32 of the raw bytes.
  Bytes z = {0x78, 0x01};
  std::size_t offset = 0;
  // A do-while writes at least one block. At the 1024 by 1024 cap, raw is 3,146,752 bytes, which
  // splits into 48 full blocks of 65535 bytes and a final block of 1072.
  do {
    std::size_t n = std::min<std::size_t>(65535, raw.size() - offset);
    bool last = offset + n == raw.size();
    // Each block header is a byte carrying the final-block flag with the stored type, then LEN and
    // its one's complement NLEN, both little-endian.
    z.push_back(last ? 1 : 0);
    z.push_back(static_cast<std::uint8_t>(n));
    z.push_back(static_cast<std::uint8_t>(n >> 8));
    z.push_back(static_cast<std::uint8_t>(~n));
    z.push_back(static_cast<std::uint8_t>(~n >> 8));
    z.insert(z.end(), raw.begin() + static_cast<long>(offset), raw.begin() + static_cast<long>(offset + n));
    offset += n;
  } while (offset < raw.size());
  // Adler-32 of the uncompressed bytes with modulus 65521, appended big-endian as zlib expects.
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  putBE32(z, (b << 16) | a);

  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  putBE32(header, static_cast<std::uint32_t>(width));
  putBE32(header, static_cast<std::uint32_t>(height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, deflate, no filter method, no interlace
  chunk(png, "IHDR", header);
  chunk(png, "IDAT", z);
  chunk(png, "IEND", {});
  return png;
}

}  // namespace gridloom::sim
