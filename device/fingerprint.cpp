/*
 * Computes text digests of byte strings and of Home Screen arrangements. `layout` decodes a raw
 * icon state to an outline, serialises it as compact JSON through `outlineJSON` and
 * `appendString`, and hashes that JSON with `hex`. When decoding or UTF-8 checking fails, it
 * hashes the raw bytes instead.
 */
#include "device/fingerprint.h"

#include "layout/icon_state_codec.h"

namespace gridloom {

namespace {

// Length of the valid UTF-8 sequence starting at s[i], or 0 when it is not one.
std::size_t utf8SequenceLength(std::string_view s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = byte(i);
  std::size_t n;
  std::uint32_t cp;
  if (b0 < 0x80) return 1;
  if ((b0 & 0xE0) == 0xC0) {
    n = 2;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    n = 3;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    n = 4;
    cp = b0 & 0x07;
  } else {
    return 0;
  }
  // A sequence cut short by the end of the string is rejected before any continuation byte is
  // read.
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  // Rejects overlong forms, values past U+10FFFF and surrogates: C0 80 decodes to 0, which is
  // below the two-byte minimum, so the result is 0.
  static constexpr std::uint32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMinimum[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

// Returns false on invalid UTF-8 and leaves partial output in `out`; `outlineJSON` then discards
// all of it.
bool appendString(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      const std::size_t n = utf8SequenceLength(s, i);
      if (n == 0) return false;
      out.append(s.substr(i, n));
      i += n;
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '/': out += "\\/"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 0xF]);
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
    ++i;
  }
  out.push_back('"');
  return true;
}

}  // namespace

std::uint64_t Fingerprint::fnv1a64(std::span<const std::uint8_t> bytes) noexcept {
  std::uint64_t digest = 0xcbf29ce484222325ull;
  for (std::uint8_t b : bytes) {
    digest ^= b;
    digest *= 0x100000001b3ull;
  }
  return digest;
}

std::string Fingerprint::hex(std::span<const std::uint8_t> bytes) {
  std::uint64_t digest = fnv1a64(bytes);
  // Without this case an all-zero digest would give an empty string.
  if (digest == 0) return "0";
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  // Inserts each low nibble at the front, so digits come out most significant first with no
  // leading zeros: 0x0abc gives "abc".
  while (digest != 0) {
    out.insert(out.begin(), kHex[digest & 0xF]);
    digest >>= 4;
  }
  return out;
}

std::string Fingerprint::hex(std::string_view text) {
  return hex(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::optional<std::string> Fingerprint::outlineJSON(
    const std::vector<std::vector<std::string>>& outline) {
  std::string out = "[";
  for (std::size_t i = 0; i < outline.size(); ++i) {
    if (i) out.push_back(',');
    out.push_back('[');
    for (std::size_t j = 0; j < outline[i].size(); ++j) {
      if (j) out.push_back(',');
      // One invalid token voids the whole outline, which sends `layout` to the raw-bytes hash.
      if (!appendString(out, outline[i][j])) return std::nullopt;
    }
    out.push_back(']');
  }
  out.push_back(']');
  return out;
}

std::string Fingerprint::layout(std::span<const std::uint8_t> rawIconState,
                                const std::vector<InstalledApp>& installed) {
  std::optional<std::string> json;
  try {
    json = outlineJSON(IconStateCodec::outline(IconStateCodec::decode(rawIconState, installed)));
  } catch (...) {
    // Bytes that do not decode are identified by themselves.
  }
  // A decode exception and an outline that is not valid UTF-8 both lead to the hash of the raw
  // bytes.
  return json ? hex(*json) : hex(rawIconState);
}

}  // namespace gridloom
