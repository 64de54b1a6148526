/*
 * Parses OpenStep-style text property lists into PlistValue by recursive descent over one shared
 * cursor p_ into the text. read() handles the top level, and value() dispatches on the first
 * character to dictionaryBody, arrayBody, data, typed or string. Nesting depth is passed down so
 * that brackets nested deeper than Plist::kMaxDepth fail. Every error throws
 * LayoutError::malformed naming the cursor's line, and no partial value is returned.
 */
#include "layout/openstep_plist.h"

#include "layout/unicode.h"

#include <charconv>
#include <cmath>

namespace gridloom {

namespace {

class TextReader {
 public:
  explicit TextReader(std::string_view text) : t_(text) {
    // A leading UTF-8 byte order mark is skipped.
    if (t_.starts_with("\xEF\xBB\xBF")) p_ = 3;
  }

  PlistValue read() {
    skipSpace();
    if (p_ == t_.size()) fail("no value");
    PlistValue v;
    // The strings-file form: bare "key = value;" pairs at the top level.
    const std::size_t start = p_;
    // Scanning a key and then rewinding to start lets one pass choose between a bare string and
    // the strings-file form. Close '\0' makes that dictionary end at the end of the text instead
    // of at a brace.
    if (peek() != '{' && peek() != '(' && peek() != '<') {
      std::string key = string();
      skipSpace();
      if (p_ < t_.size() && peek() == '=') {
        p_ = start;
        v = dictionaryBody(0, '\0');
      } else {
        v = std::move(key);
      }
    } else {
      v = value(0);
    }
    skipSpace();
    if (p_ != t_.size()) fail("unexpected text after the value");
    return v;
  }

 private:
  [[noreturn]] void fail(const std::string& what) const {
    throw LayoutError::malformed("property list: " + what + " at line " + std::to_string(line()));
  }
  // Counted on demand only when failing, so ordinary parsing never pays for line tracking.
  int line() const {
    int n = 1;
    for (std::size_t i = 0; i < p_ && i < t_.size(); ++i) n += t_[i] == '\n';
    return n;
  }
  // Callers check p_ against the size first; there is no bounds check here.
  char peek() const { return t_[p_]; }

  void skipSpace() {
    while (p_ < t_.size()) {
      const char c = t_[p_];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
        ++p_;
      } else if (t_.substr(p_).starts_with("//")) {
        const std::size_t e = t_.find('\n', p_);
        p_ = e == std::string_view::npos ? t_.size() : e + 1;
      } else if (t_.substr(p_).starts_with("/*")) {
        const std::size_t e = t_.find("*/", p_ + 2);
        // A block comment must close, while a line comment may run to the end of the text.
        if (e == std::string_view::npos) fail("unterminated comment");
        p_ = e + 2;
      } else {
        break;
      }
    }
  }

  void expect(char c) {
    skipSpace();
    if (p_ == t_.size() || peek() != c) fail(std::string("expected '") + c + "'");
    ++p_;
  }

  PlistValue value(int depth) {
    skipSpace();
    if (p_ == t_.size()) fail("unexpected end of text");
    const char c = peek();
    if (c == '{' || c == '(') {
      // Checked before the bracket is consumed. Each container passes depth + 1 to its values, so
      // at most kMaxDepth brackets may nest.
      if (depth >= Plist::kMaxDepth) fail("nested deeper than " + std::to_string(Plist::kMaxDepth) + " levels");
      ++p_;
      return c == '{' ? PlistValue(dictionaryBody(depth + 1, '}')) : PlistValue(arrayBody(depth + 1));
    }
    // "<*" opens a typed scalar such as <*I5>; any other '<' opens hex data.
    if (c == '<') return t_.substr(p_).starts_with("<*") ? typed() : data();
    return string();
  }

  PlistDictionary dictionaryBody(int depth, char close) {
    PlistDictionary d;
    for (;;) {
      skipSpace();
      if (p_ == t_.size()) {
        if (close == '\0') return d;
        fail("unterminated dictionary");
      }
      if (peek() == close) {
        ++p_;
        return d;
      }
      std::string key = string();
      expect('=');
      PlistValue v = value(depth);
      skipSpace();
      // The last pair may omit its semicolon.
      if (p_ < t_.size() && peek() == ';') ++p_;
      else if (!(p_ < t_.size() ? peek() == close : close == '\0')) fail("expected ';'");
      // A repeated key replaces the earlier value, so the last one wins.
      d.insert_or_assign(std::move(key), std::move(v));
    }
  }

  PlistArray arrayBody(int depth) {
    PlistArray a;
    for (;;) {
      skipSpace();
      if (p_ == t_.size()) fail("unterminated array");
      if (peek() == ')') {
        ++p_;
        return a;
      }
      a.push_back(value(depth));
      skipSpace();
      // A trailing comma is accepted: "(a, b,)" reads as two elements because the loop then sees
      // ')'.
      if (p_ < t_.size() && peek() == ',') ++p_;
      else if (p_ == t_.size() || peek() != ')') fail("expected ',' or ')'");
    }
  }

  // Characters allowed in an unquoted string; any other character ends it.
  static bool bare(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           c == '+' || c == '/' || c == ':' || c == '.' || c == '-';
  }

  static int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }


  // Length of the valid UTF-8 sequence at s, or 0.
  static std::size_t utf8Length(std::string_view s) {
    const auto b = static_cast<unsigned char>(s[0]);
    std::size_t n;
    std::uint32_t c;
    if (b < 0x80) return 1;
    if ((b & 0xE0) == 0xC0) n = 2, c = b & 0x1F;
    else if ((b & 0xF0) == 0xE0) n = 3, c = b & 0x0F;
    else if ((b & 0xF8) == 0xF0) n = 4, c = b & 0x07;
    else return 0;
    if (s.size() < n) return 0;
    for (std::size_t i = 1; i < n; ++i) {
      if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0;
      c = (c << 6) | (s[i] & 0x3F);
    }
    static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms, values past U+10FFFF and surrogates. For example, "\xC0\xAF" decodes
    // to 0x2F, below the two-byte minimum 0x80, so it gives 0.
    if (c < kMin[n] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return 0;
    return n;
  }

  std::string string() {
    skipSpace();
    if (p_ == t_.size()) fail("unexpected end of text");
    const char q = peek();
    if (q != '"' && q != '\'') {
      const std::size_t start = p_;
      while (p_ < t_.size() && bare(peek())) ++p_;
      if (p_ == start) fail(std::string("unexpected character '") + q + "'");
      return std::string(t_.substr(start, p_ - start));
    }
    ++p_;
    std::string out;
    std::uint32_t pendingHigh = 0;  // a high surrogate from \U waiting for its low half
    auto flushHigh = [&] {
      if (pendingHigh) appendUTF8(out, 0xFFFD);
      pendingHigh = 0;
    };
    for (;;) {
      if (p_ == t_.size()) fail("unterminated string");
      const char c = peek();
      if (c == q) {
        ++p_;
        flushHigh();
        return out;
      }
      if (c != '\\') {
        flushHigh();
        const std::size_t n = utf8Length(t_.substr(p_));
        if (n == 0) fail("text is not valid UTF-8");
        out.append(t_.substr(p_, n));
        p_ += n;
        continue;
      }
      ++p_;
      if (p_ == t_.size()) fail("unterminated string");
      const char e = t_[p_++];
      std::uint32_t cp;
      switch (e) {
        case 'a': cp = '\a'; break;
        case 'b': cp = '\b'; break;
        case 'f': cp = '\f'; break;
        case 'n': cp = '\n'; break;
        case 'r': cp = '\r'; break;
        case 't': cp = '\t'; break;
        case 'v': cp = '\v'; break;
        case 'U':
        case 'u': {
          cp = 0;
          int digits = 0;
          while (digits < 4 && p_ < t_.size() && hex(peek()) >= 0) cp = cp * 16 + hex(t_[p_++]), ++digits;
          if (digits == 0) fail("bad \\U escape");
          // A high surrogate waits for a following low one: \UD83D\UDE00 gives 0x10000 + (0x3D <<
          // 10) + 0x200 = 0x1F600.
          if (cp >= 0xD800 && cp < 0xDC00) {
            flushHigh();
            pendingHigh = cp;
            continue;
          }
          if (cp >= 0xDC00 && cp < 0xE000) {
            if (pendingHigh) {
              cp = 0x10000 + ((pendingHigh - 0xD800) << 10) + (cp - 0xDC00);
              pendingHigh = 0;
            } else {
              // A low surrogate without a pending high one becomes U+FFFD. A high one followed by
              // anything else also becomes U+FFFD, through flushHigh.
              cp = 0xFFFD;
            }
          }
          break;
        }
        default:
          // Up to three octal digits: \101 gives 65, the letter A.
          if (e >= '0' && e <= '7') {
            cp = static_cast<std::uint32_t>(e - '0');
            for (int i = 0; i < 2 && p_ < t_.size() && peek() >= '0' && peek() <= '7'; ++i)
              cp = cp * 8 + static_cast<std::uint32_t>(t_[p_++] - '0');
          } else {
            // Any other escaped character stands for itself; keep a whole UTF-8 sequence.
            --p_;
            const std::size_t n = utf8Length(t_.substr(p_));
            if (n == 0) fail("text is not valid UTF-8");
            flushHigh();
            out.append(t_.substr(p_, n));
            p_ += n;
            continue;
          }
      }
      flushHigh();
      appendUTF8(out, cp);
    }
  }

  PlistValue data() {
    ++p_;  // '<'
    Bytes out;
    int high = -1;
    for (;;) {
      if (p_ == t_.size()) fail("unterminated data");
      const char c = t_[p_++];
      if (c == '>') break;
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
      const int h = hex(c);
      if (h < 0) fail("bad character in data");
      if (high < 0) {
        high = h;
      } else {
        // Whitespace may fall even between the two digits of a byte: <0f A1> gives 0x0F, 0xA1.
        out.push_back(static_cast<std::uint8_t>(high * 16 + h));
        high = -1;
      }
    }
    if (high >= 0) fail("data has an odd number of digits");
    return out;
  }

  // Days from 1970-01-01 to the given civil date (proleptic Gregorian).
  static std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Counting years from March puts the leap day last, so every 400-year era holds 146097 days.
    // For 1970-01-01 the sum before the final subtraction is 719468, giving 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
  }

  PlistValue typed() {
    p_ += 2;  // "<*"
    if (p_ == t_.size()) fail("unterminated typed value");
    const char type = t_[p_++];
    const std::size_t end = t_.find('>', p_);
    if (end == std::string_view::npos) fail("unterminated typed value");
    std::string_view body = t_.substr(p_, end - p_);
    // The body is everything up to the next '>', with spaces trimmed from both ends; there are no
    // escapes.
    p_ = end + 1;
    while (!body.empty() && body.front() == ' ') body.remove_prefix(1);
    while (!body.empty() && body.back() == ' ') body.remove_suffix(1);
    switch (type) {
      case 'B':
        if (body == "Y") return true;
        if (body == "N") return false;
        fail("bad boolean");
      case 'I': {
        const char* b = body.data();
        const char* e = b + body.size();
        if (!body.empty() && body.front() == '+') ++b;
        std::int64_t s;
        if (auto r = std::from_chars(b, e, s); r.ec == std::errc() && r.ptr == e) return PlistInteger(s);
        std::uint64_t u;
        // Only values above the signed range reach here, e.g. 18446744073709551615.
        if (auto r = std::from_chars(b, e, u); r.ec == std::errc() && r.ptr == e) return PlistInteger::fromUnsigned(u);
        fail("bad integer");
      }
      case 'R': {
        double d;
        const char* b = body.data();
        const char* e = b + body.size();
        if (!body.empty() && body.front() == '+') ++b;
        if (auto r = std::from_chars(b, e, d); r.ec == std::errc() && r.ptr == e) return d;
        fail("bad real");
      }
      case 'D': {
        // "YYYY-MM-DD HH:MM:SS +ZZZZ"
        int Y, M, D, h, m, s, zh, zm;
        char sign;
        // The fixed length of 25 also rejects fields shorter than their width, such as "2001-1-1",
        // which sscanf alone would accept.
        if (body.size() != 25 ||
            std::sscanf(std::string(body).c_str(), "%4d-%2d-%2d %2d:%2d:%2d %c%2d%2d", &Y, &M, &D, &h, &m, &s, &sign,
                        &zh, &zm) != 9 ||
            (sign != '+' && sign != '-') || M < 1 || M > 12 || D < 1 || D > 31 || h > 23 || m > 59 || s > 60)
          fail("bad date");
        // The zone is subtracted to reach UTC: "2001-01-01 01:00:00 +0100" gives a zone of 3600
        // and the same instant as midnight UTC.
        const std::int64_t zone = (sign == '-' ? -1 : 1) * (zh * 3600 + zm * 60);
        const std::int64_t unix =
            daysFromCivil(Y, static_cast<unsigned>(M), static_cast<unsigned>(D)) * 86400 + h * 3600 + m * 60 + s - zone;
        // 978307200 seconds is 11323 days, the span from 1970-01-01 to 2001-01-01, so PlistDate
        // counts seconds from 2001-01-01 00:00 UTC.
        return PlistDate{static_cast<double>(unix - 978307200)};
      }
      default:
        fail("unknown typed value");
    }
  }

  std::string_view t_;
  std::size_t p_ = 0;
};

}  // namespace

PlistValue readOpenStepPlist(std::string_view text) { return TextReader(text).read(); }

}  // namespace gridloom
