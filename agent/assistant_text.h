#pragma once
// Text helpers for what assistants send and read.
#include <cstddef>
#include <string>
#include <string_view>

namespace gridloom::assistant_text {

// Unicode lower-case mapping (root locale).
std::string lowercased(std::string_view utf8);
// Trims White_Space characters (spaces, tabs, line breaks) at both ends.
std::string trimmedWhitespace(std::string_view utf8);
// Number of user-perceived characters (extended grapheme clusters).
std::size_t characterCount(std::string_view utf8);
// Cleans a text from an assistant before the person sees it: control and format characters removed, space and
// line or paragraph separators trimmed at both ends, then cut to `limit` user-perceived characters.
std::string cleaned(std::string_view utf8, std::size_t limit);

}  // namespace gridloom::assistant_text
