/*
 * Implements the UTF-8 helpers declared in unicode.h. nfc converts to UTF-16 for ICU's NFC
 * normaliser and back. Pure-ASCII text, text that is already normal and any ICU failure all return
 * the input unchanged. The comparison helpers skip normalisation when both sides are ASCII and
 * otherwise compare NFC forms byte by byte.
 */
#include "layout/unicode.h"

#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <vector>

namespace gridloom {

// Picks the 1- to 4-byte form from the value's range. For example, U+00E9 becomes 0xC3 0xA9.
void appendUTF8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool isAscii(std::string_view text) noexcept {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

std::string nfc(std::string_view utf8) {
  // ASCII is already NFC, so ICU is skipped entirely.
  if (isAscii(utf8)) return std::string(utf8);
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* norm = unorm2_getNFCInstance(&status);
  if (U_FAILURE(status)) return std::string(utf8);

  int32_t len16 = 0;
  status = U_ZERO_ERROR;
  // A null buffer with zero capacity only measures the UTF-16 length. ICU reports that as
  // U_BUFFER_OVERFLOW_ERROR, which is expected here; any other failure, such as invalid UTF-8,
  // returns the input.
  u_strFromUTF8(nullptr, 0, &len16, utf8.data(), static_cast<int32_t>(utf8.size()), &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::string(utf8);
  std::vector<UChar> src(static_cast<size_t>(len16) + 1);
  status = U_ZERO_ERROR;
  u_strFromUTF8(src.data(), len16 + 1, nullptr, utf8.data(), static_cast<int32_t>(utf8.size()), &status);
  if (U_FAILURE(status)) return std::string(utf8);

  status = U_ZERO_ERROR;
  // Already-normal text is returned as is, saving the normalise and convert-back passes.
  if (unorm2_isNormalized(norm, src.data(), len16, &status) && U_SUCCESS(status)) return std::string(utf8);

  status = U_ZERO_ERROR;
  // Measures the output length first, then normalises into a buffer of that size.
  int32_t outLen = unorm2_normalize(norm, src.data(), len16, nullptr, 0, &status);
  std::vector<UChar> out(static_cast<size_t>(outLen) + 1);
  status = U_ZERO_ERROR;
  unorm2_normalize(norm, src.data(), len16, out.data(), outLen + 1, &status);
  if (U_FAILURE(status)) return std::string(utf8);

  int32_t len8 = 0;
  status = U_ZERO_ERROR;
  u_strToUTF8(nullptr, 0, &len8, out.data(), outLen, &status);
  std::string result(static_cast<size_t>(len8), '\0');
  status = U_ZERO_ERROR;
  u_strToUTF8(result.data(), len8 + 1 > len8 ? len8 : len8, nullptr, out.data(), outLen, &status);
  // The result holds exactly len8 bytes with no room for a terminator, so ICU's not-terminated
  // warning signals success here.
  if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) return std::string(utf8);
  return result;
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
  if (a == b) return true;
  if (isAscii(a) && isAscii(b)) return false;
  return nfc(a) == nfc(b);
}

int canonicalCompare(std::string_view a, std::string_view b) {
  // UTF-8 byte order is code point order.
  if (isAscii(a) && isAscii(b)) return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
  // std::string compares bytes as unsigned, so NFC forms order by code point. The result is folded
  // to −1, 0 or 1.
  const std::string na = nfc(a), nb = nfc(b);
  const int c = na.compare(nb);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace gridloom
