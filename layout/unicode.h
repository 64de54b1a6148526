#pragma once
// Unicode helpers shared by the layout model and its neighbours.
#include <string>
#include <string_view>

namespace gridloom {

// The canonically composed (NFC) form of UTF-8 text. Invalid UTF-8 is returned unchanged.
std::string nfc(std::string_view utf8);

// Appends one Unicode scalar value as UTF-8.
void appendUTF8(std::string& out, char32_t c);

// True when the text is plain ASCII (then it is already in every normal form).
bool isAscii(std::string_view text) noexcept;

// Canonical-equivalence comparison: equal when the NFC forms are equal; order by the code points of the NFC forms.
bool canonicallyEqual(std::string_view a, std::string_view b);
int canonicalCompare(std::string_view a, std::string_view b);

}  // namespace gridloom
