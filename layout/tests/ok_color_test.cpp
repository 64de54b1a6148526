/*
 * Tests OKColor conversions between hex colour text, sRGB components, OKLab and its cylindrical
 * LCh form. They require every 24-bit colour to survive a hex to OKLab to hex round trip. They
 * also fix which text forms parse, and show how out-of-range and non-finite values clamp per
 * channel when written back as hex.
 */
#include "layout/ok_color.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>

using namespace gridloom;

// Walks all 16,777,216 colours. Only the first ten mismatches are reported one by one, while the
// final count still catches every failure.
TEST(OKColorTest, EveryEightBitColourRoundTripsThroughOKLab) {
  int failures = 0;
  // Room for '#', six hex digits and the terminator.
  char text[8];
  for (int v = 0; v <= 0xFFFFFF; ++v) {
    std::snprintf(text, sizeof text, "#%06X", v);
    const auto lab = OKColor::lab(text);
    ASSERT_TRUE(lab.has_value()) << text;
    const std::string back = OKColor::hex(lab->l, lab->a, lab->b);
    if (back != text && ++failures <= 10) ADD_FAILURE() << text << " came back as " << back;
  }
  EXPECT_EQ(failures, 0);
}

TEST(OKColorTest, ColourTextForms) {
  const OKColor::RGB green{0, 1, 0};
  struct Case {
    const char* text;
    std::optional<OKColor::RGB> expected;
  };
  // The '#' is optional, surrounding spaces and tabs are trimmed, and hex digits may be any case.
  // Any length other than six characters fails, as do a second '#', an inner space and a minus
  // sign. "+0FF00" is six characters whose value 0x0FF00 equals green.
  const Case cases[] = {
      {"#00FF00", green},
      {"00FF00", green},
      {"  #00ff00\t", green},
      {"\t00Ff00 ", green},
      {"+0FF00", OKColor::RGB{0x00 / 255.0, 0xFF / 255.0, 0x00 / 255.0}},  // an unsigned number's plus sign
      {"#FFF", std::nullopt},
      {"#FFFFFFF", std::nullopt},
      {"#FFFFFFFF", std::nullopt},
      {"#00GG00", std::nullopt},
      {"##00FF00", std::nullopt},
      {"# 00FF00", std::nullopt},
      {"-0FF00", std::nullopt},
      {"++FF00", std::nullopt},
      {"+", std::nullopt},
      {"", std::nullopt},
      {"\n00FF00", std::nullopt},  // only spaces and tabs are trimmed
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OKColor::rgb(c.text), c.expected) << '"' << c.text << '"';
    // lab must accept and reject exactly the same texts as rgb.
    EXPECT_EQ(OKColor::lab(c.text).has_value(), c.expected.has_value()) << '"' << c.text << '"';
  }
  // Distinct bytes show channel order: 0x12 is red, 0x34 green, 0x56 blue, each divided by 255.
  const auto split = OKColor::rgb("#123456");
  ASSERT_TRUE(split);
  EXPECT_EQ(*split, (OKColor::RGB{0x12 / 255.0, 0x34 / 255.0, 0x56 / 255.0}));
}

TEST(OKColorTest, WhiteAndBlack) {
  const auto white = *OKColor::lab("#FFFFFF");
  // White is only close to L 1 with zero a and b, hence the tolerances, while black comes out
  // exact.
  EXPECT_NEAR(white.l, 1, 1e-8);
  EXPECT_NEAR(white.a, 0, 1e-7);
  EXPECT_NEAR(white.b, 0, 1e-7);
  EXPECT_EQ(*OKColor::lab("#000000"), (OKColor::Lab{0, 0, 0}));
  EXPECT_EQ(OKColor::hex(white), "#FFFFFF");
  EXPECT_EQ(OKColor::hex(0, 0, 0), "#000000");
}

TEST(OKColorTest, OutOfGamutAndNonFiniteClampPerChannel) {
  EXPECT_EQ(OKColor::hex(2, 0, 0), "#FFFFFF");
  EXPECT_EQ(OKColor::hex(-1, 0, 0), "#000000");
  // A strong red beyond sRGB: red saturates, green and blue fall to 0 independently.
  EXPECT_EQ(OKColor::hex(0.7, 0.4, 0.2), "#FF0000");
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // A NaN lightness writes out as black in this case.
  EXPECT_EQ(OKColor::hex(nan, 0, 0), "#000000");
  EXPECT_EQ(OKColor::hex(1, inf, -inf), "#FFFFFF");
  // Inputs outside 0…1 are converted as they are.
  EXPECT_GT(OKColor::lab(1.2, 1.2, 1.2).l, 1.0);
}

TEST(OKColorTest, CylindricalForm) {
  EXPECT_EQ(OKColor::lch({0.5, 0, 0}), (OKColor::LCh{0.5, 0, 0}));
  // Negative a with zero b points to hue 180, and the chroma is the magnitude 0.1.
  EXPECT_EQ(OKColor::lch({0.5, -0.1, 0}), (OKColor::LCh{0.5, 0.1, 180}));
  // Chroma is the length of (a, b): 0.3 and 0.4 give 0.5.
  EXPECT_EQ(OKColor::lch({0.5, 0.3, 0.4}).c, 0.5);
  const auto down = OKColor::lch({0.5, 0, -0.2});
  // Hue stays in 0 to 360, so pointing down along b gives 270 rather than -90.
  EXPECT_DOUBLE_EQ(down.h, 270);
  const auto red = OKColor::lch(*OKColor::lab("#FF0000"));
  EXPECT_NEAR(red.h, 29.2, 0.1);
  // neutralChroma separates saturated red from mid grey, which falls below it.
  EXPECT_GT(red.c, OKColor::neutralChroma);
  EXPECT_LT(OKColor::lch(*OKColor::lab("#808080")).c, OKColor::neutralChroma);
}
