/*
 * Checks the value helpers that drawing code shares. Icon appearance names round-trip through
 * their strings with exact case, and a default DrawContext uses the standard appearance with no
 * wallpaper or heat. scaledLightness changes only OKLab lightness, keeps alpha and leaves an
 * invalid colour invalid. The amber colour and the rim gradient have fixed values, and
 * HeatContext::of takes the largest share whatever the input order.
 */
#include "Gridloom/style/draw_context.h"

#include <gtest/gtest.h>

#include "layout/ok_color.h"

using namespace gridloom;

TEST(IconAppearance, OnlyTheFourCaseNames) {
  // Each listed appearance must parse back from its own name; parsing is case-sensitive, so
  // "Tinted" and the empty string both yield an empty result.
  for (IconAppearance a : allIconAppearances) EXPECT_EQ(iconAppearanceFromString(toString(a)), a);
  EXPECT_EQ(iconAppearanceFromString("tinted"), IconAppearance::tinted);
  EXPECT_FALSE(iconAppearanceFromString("Tinted"));
  EXPECT_FALSE(iconAppearanceFromString(""));
  const DrawContext defaults;
  EXPECT_EQ(defaults.iconAppearance, IconAppearance::standard);
  EXPECT_FALSE(defaults.onWallpaper);
  EXPECT_FALSE(defaults.heat);
}

TEST(ScaledLightness, ScalesOKLabLightnessOnly) {
  const QColor base = QColor::fromRgbF(0.2f, 0.5f, 0.8f, 0.4f);
  // A factor of 1 must give back the input colour, alpha included, within one level of rounding.
  const QColor same = scaledLightness(base, 1);
  EXPECT_NEAR(same.redF(), 0.2, 0.002);
  EXPECT_NEAR(same.greenF(), 0.5, 0.002);
  EXPECT_NEAR(same.blueF(), 0.8, 0.002);
  EXPECT_NEAR(same.alphaF(), 0.4, 0.002);

  // A muted colour stays inside sRGB when darkened, so nothing is clamped.
  const QColor muted = QColor::fromRgbF(0.45f, 0.55f, 0.65f, 0.4f);
  const QColor darker = scaledLightness(muted, 0.7);
  const auto before = OKColor::lab(0.45, 0.55, 0.65);
  const auto after = OKColor::lab(darker.redF(), darker.greenF(), darker.blueF());
  // Lightness is multiplied by the factor while a and b (hue and chroma) stay within 0.01 of where
  // they were.
  EXPECT_NEAR(after.l, before.l * 0.7, 0.003);
  EXPECT_NEAR(after.a, before.a, 0.01);
  EXPECT_NEAR(after.b, before.b, 0.01);
  EXPECT_NEAR(darker.alphaF(), 0.4, 0.002);

  // A lightness of 0.9 grey times 5 would exceed 1; the cap turns it into white rather than
  // overflowing the channels.
  const QColor white = scaledLightness(QColor::fromRgbF(0.9f, 0.9f, 0.9f), 5);  // capped at lightness 1
  EXPECT_NEAR(white.redF(), 1, 0.002);
  EXPECT_NEAR(white.blueF(), 1, 0.002);

  // An invalid colour passes through as invalid instead of being scaled to black.
  EXPECT_FALSE(scaledLightness(QColor(), 2).isValid());
}

TEST(SharedColours, TintAmberAndRim) {
  const QColor amber = tintAmber();
  EXPECT_NEAR(amber.redF(), 0.98, 0.001);
  EXPECT_NEAR(amber.greenF(), 0.74, 0.001);
  EXPECT_NEAR(amber.blueF(), 0.40, 0.001);
  // The rim gradient runs from the rect's top-left to its bottom-right corner.
  const QLinearGradient rim = glassRimGradient(QRectF(0, 0, 10, 20));
  EXPECT_EQ(rim.start(), QPointF(0, 0));
  EXPECT_EQ(rim.finalStop(), QPointF(10, 20));
  ASSERT_EQ(rim.stops().size(), 4);
  EXPECT_NEAR(rim.stops()[1].first, 0.3, 1e-9);
  EXPECT_NEAR(rim.stops()[1].second.alphaF(), 0.22, 0.002);
}

TEST(HeatContext, PeakIsTheLargestShare) {
  // No shares gives a peak of 0 and an empty map.
  EXPECT_EQ(HeatContext::of({}).peak, 0);
  EXPECT_TRUE(HeatContext::of({}).shares.empty());
  const HeatContext heat = HeatContext::of({{ItemID("a"), 0.25}, {ItemID("b"), 0.6}, {ItemID("c"), 0.15}});
  EXPECT_EQ(heat.peak, 0.6);
  EXPECT_EQ(heat.shares.size(), 3u);
  // Equality depends only on the contents, so listing the same shares in another order gives an
  // equal context.
  EXPECT_EQ(heat, HeatContext::of({{ItemID("b"), 0.6}, {ItemID("a"), 0.25}, {ItemID("c"), 0.15}}));
}
