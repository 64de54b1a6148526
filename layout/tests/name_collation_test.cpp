#include "layout/name_collation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "layout/tests/default_locale.h"

using namespace gridloom;
using namespace gridloom::fixture;

namespace {

std::vector<std::string> sorted(std::vector<std::string> names, const auto& less) {
  std::stable_sort(names.begin(), names.end(), less);
  return names;
}

const std::vector<std::string> kShuffled = {"Web Base", "app 2", "\xC3\xA9t\xC3\xA9", "banana", "App 10", "App 2", "ete"};

}  // namespace

TEST(NameCollationTest, OrdersAlikeInEveryLocale) {
  for (const char* locale : kLocalesOrderingLikeEnglish) {
    SCOPED_TRACE(locale);
    const NameCollation names(locale);
    // Case and accents fall away; digit runs compare by value; equal names keep their order.
    EXPECT_EQ(sorted(kShuffled, [&](const auto& a, const auto& b) { return names.compare(a, b) < 0; }),
              (std::vector<std::string>{"app 2", "App 2", "App 10", "banana", "\xC3\xA9t\xC3\xA9", "ete", "Web Base"}));
    EXPECT_EQ(sorted(kShuffled, [&](const auto& a, const auto& b) { return names.sortKey(a) < names.sortKey(b); }),
              sorted(kShuffled, [&](const auto& a, const auto& b) { return names.compare(a, b) < 0; }));
    // The listing order puts names that differ only in case or accents in a fixed order: lower case first.
    EXPECT_EQ(sorted(kShuffled, [&](const auto& a, const auto& b) { return names.standardCompare(a, b) < 0; }),
              (std::vector<std::string>{"app 2", "App 2", "App 10", "banana", "ete", "\xC3\xA9t\xC3\xA9", "Web Base"}));
    EXPECT_EQ(names.compare("\xEF\xBC\xA1pp", "app"), 0);  // full-width A
    EXPECT_LT(names.standardCompare("app", "\xEF\xBC\xA1pp"), 0);

    // Search ignores case, accents and width; an empty query matches everything.
    EXPECT_TRUE(names.contains("Caf\xC3\xA9 Racer", "cafe"));
    EXPECT_TRUE(names.contains("Web Base", "BASE"));
    EXPECT_TRUE(names.contains("Web Base", "\xEF\xBD\x82\x61se"));  // full-width b
    EXPECT_TRUE(names.contains("Mail", ""));
    EXPECT_FALSE(names.contains("Mail", "mails"));
    EXPECT_FALSE(names.contains("App 10", "App 2"));
  }
}

TEST(NameCollationTest, CurrentLocaleIsFollowedAndNeverTheCLibrarys) {
  for (const char* locale : kLocalesOrderingLikeEnglish) {
    SCOPED_TRACE(locale);
    const DefaultLocale user(locale);
    EXPECT_LT(NameCollation().compare("banana", "Web Base"), 0);
    EXPECT_LT(localizedStandardCompare("App 2", "app 10"), 0);
    EXPECT_LT(localizedStandardCompare("banana", "Web Base"), 0);
    EXPECT_TRUE(localizedStandardContains("R\xC3\xA9sum\xC3\xA9", "resume"));
  }
  // A locale with its own order is honoured: Swedish sorts "ö" after "z".
  EXPECT_GT(NameCollation("sv_SE").compare("\xC3\xB6l", "zebra"), 0);
  EXPECT_LT(NameCollation("de_DE").compare("\xC3\xB6l", "zebra"), 0);
}

TEST(NameCollationTest, InvalidUTF8IsComparedNotRejected) {
  const NameCollation names("en_US");
  EXPECT_NE(names.compare("a\xFF", "b"), 0);
  EXPECT_FALSE(names.sortKey("\xFF\xFE").empty());
  EXPECT_FALSE(names.contains("\xFF", "a"));
}
