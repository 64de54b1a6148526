#pragma once
// Reader of the old text (OpenStep) property-list form, which libplist does not read:
//   { key = value; … }   ( value, … )   "quoted" or bare strings   <0fbd 77>   // and /* */ comments
// plus the GNUstep typed values <*I42> <*R1.5> <*BY> <*BN> <*D2001-01-01 00:00:00 +0000>, so that every value type
// has a text form. A top level of "key = value;" pairs without braces (the strings-file form) is a dictionary.
#include <string_view>

#include "layout/plist.h"

namespace gridloom {

// Throws LayoutError::malformed ("property list: …") for text that is not a property list, not valid UTF-8, or
// nested deeper than Plist::kMaxDepth.
PlistValue readOpenStepPlist(std::string_view text);

}  // namespace gridloom
