/*
 * Checks that the text notation builds the same Layout as the builder functions, that describe
 * prints text which L parses back to an equal layout, and that malformed text throws
 * std::invalid_argument.
 */
#include "layout/tests/layout_builder.h"

#include <gtest/gtest.h>

using namespace gridloom;
using namespace gridloom::fixture;

TEST(LayoutBuilderTest, TextNotationBuildsTheSameLayoutAsTheFunctions) {
  const Layout parsed = L(R"(dock[a b"Mail"] [c F"My Games"{d e / f}] [] [w@large x~web y~clip z~unknown] bank[q G{/ r}])");
  Layout built;
  built.dock = {app("a"), app("b", "Mail")};
  built.pages = {{app("c"), folder("F", "My Games", {{app("d"), app("e")}, {app("f")}})},
                 {},
                 {widget("w", WidgetSize::large), webApp("x"), webClip("y"), unknown("z")}};
  built.bank = {app("q"), folder("G", {{}, {app("r")}})};
  EXPECT_EQ(parsed, built);
  EXPECT_EQ(L(describe(parsed)), parsed);
  // A folder whose last page is empty keeps its trailing slash when printed.
  EXPECT_EQ(describe(L("[F{a /}]")), "[F{a /}]");
}

TEST(LayoutBuilderTest, TyposAreRejected) {
  // The cases are an unclosed page, a word outside brackets, an unknown widget size, a folder
  // closed by ], and an unclosed name quote.
  for (const char* bad : {"[a", "a", "[w@huge]", "[F{a]", "[b\"x]"}) EXPECT_THROW(L(bad), std::invalid_argument) << bad;
}
