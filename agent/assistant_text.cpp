/*
 * Converts UTF-8 text to ICU strings and back to lower-case, trim, count and clean text from
 * assistants, working by code point and by grapheme cluster. Each public function decodes its
 * input with fromUTF8, works on the UTF-16 ICU string, and encodes the result with toUTF8. The
 * helper trimmed is shared by trimmedWhitespace and cleaned, each passing its own predicate.
 * Counting and cutting both use a root-locale character break iterator, with a fallback for when
 * it cannot be created.
 */
#include "agent/assistant_text.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>

namespace gridloom::assistant_text {

namespace {

icu::UnicodeString fromUTF8(std::string_view s) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

std::string toUTF8(const icu::UnicodeString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

template <typename Pred>
icu::UnicodeString trimmed(const icu::UnicodeString& s, Pred isTrimmed) {
  int32_t begin = 0, end = s.length();
  while (begin < end && isTrimmed(s.char32At(begin))) begin = s.moveIndex32(begin, 1);
  while (end > begin) {
    const int32_t prev = s.moveIndex32(end, -1);
    if (!isTrimmed(s.char32At(prev))) break;
    end = prev;
  }
  return icu::UnicodeString(s, begin, end - begin);
}

}  // namespace

std::string lowercased(std::string_view utf8) {
  icu::UnicodeString s = fromUTF8(utf8);
  s.toLower(icu::Locale::getRoot());
  return toUTF8(s);
}

std::string trimmedWhitespace(std::string_view utf8) {
  return toUTF8(trimmed(fromUTF8(utf8), [](UChar32 c) { return u_hasBinaryProperty(c, UCHAR_WHITE_SPACE) != 0; }));
}

std::size_t characterCount(std::string_view utf8) {
  const icu::UnicodeString s = fromUTF8(utf8);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  // Without a break iterator this counts code points instead, so a letter followed by a combining
  // mark counts 2 rather than 1.
  if (U_FAILURE(status)) return static_cast<std::size_t>(s.countChar32());
  it->setText(s);
  std::size_t count = 0;
  // Each boundary after the start closes one cluster, so an empty string gives 0.
  for (int32_t p = it->next(); p != icu::BreakIterator::DONE; p = it->next()) ++count;
  return count;
}

std::string cleaned(std::string_view utf8, std::size_t limit) {
  const icu::UnicodeString in = fromUTF8(utf8);
  icu::UnicodeString kept;
  for (int32_t i = 0; i < in.length(); i = in.moveIndex32(i, 1)) {
    const UChar32 c = in.char32At(i);
    const int8_t type = u_charType(c);
    // Tabs and line feeds are control characters and go here, which leaves only separator
    // characters for the trim below.
    if (type == U_CONTROL_CHAR || type == U_FORMAT_CHAR) continue;
    kept.append(c);
  }
  kept = trimmed(kept, [](UChar32 c) {
    const int8_t type = u_charType(c);
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
  });
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  // Without a break iterator the text comes back uncut, whatever the limit.
  if (U_FAILURE(status)) return toUTF8(kept);
  it->setText(kept);
  std::size_t count = 0;
  int32_t end = 0;
  // end ends up at the offset just past the last kept cluster: for "abc" with limit 2 it is 2,
  // giving "ab"; with limit 0 it stays 0, giving "".
  for (int32_t p = it->next(); p != icu::BreakIterator::DONE && count < limit; p = it->next()) {
    end = p;
    ++count;
  }
  return toUTF8(icu::UnicodeString(kept, 0, end));
}

}  // namespace gridloom::assistant_text
