#pragma once
// The one way names are ordered and searched: the profile list, organise by name, the App Library, find and the
// palette all go through NameCollation.
//
// ICU collation of the user's locale, never the C library's. Under "C", "POSIX", "en_US_POSIX" (ICU's own name for
// the C locale, whose collation is plain ASCII order) or a locale ICU does not know, ICU's root collation is used,
// so names still compare case-insensitively first and digit runs by value ("App 2" before "App 10").
#include <memory>
#include <string>
#include <string_view>

namespace gridloom {

// The identifier of the user's current locale (ICU's default locale, e.g. "en_US").
std::string currentLocaleIdentifier();

// Make one per sort or search (NameCollation() follows the locale current at that moment); copies are cheap and
// share immutable collators. Every member is const and safe to call from any thread. Invalid UTF-8 is compared
// and searched with replacement characters, never rejected.
class NameCollation {
 public:
  // The user's current locale.
  NameCollation();
  // "en_US", "de_DE@collation=phonebook", or the BCP 47 form "en-US".
  explicit NameCollation(const std::string& localeIdentifier);

  // Case, diacritics and width are ignored and digit runs compare by value. <0, 0, >0 like strcmp.
  int compare(std::string_view a, std::string_view b) const;
  // Bytes whose plain byte order is the order of compare(); lets a sort collate each name once.
  std::string sortKey(std::string_view name) const;

  // The order a file browser lists names in: compare() first, then case and width put names that differ only in
  // them in a fixed order. <0, 0, >0.
  int standardCompare(std::string_view a, std::string_view b) const;

  // Whether `query` occurs in `name` ignoring case, diacritics and width. An empty query occurs in every name.
  bool contains(std::string_view name, std::string_view query) const;

 private:
  struct Impl;
  std::shared_ptr<const Impl> impl_;
};

// One standardCompare() or contains() in the current locale, for a caller that has no NameCollation at hand; a
// sort or a search over many names makes one NameCollation instead.
int localizedStandardCompare(std::string_view a, std::string_view b);
bool localizedStandardContains(std::string_view name, std::string_view query);

}  // namespace gridloom
