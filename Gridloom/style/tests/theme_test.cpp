/*
 * Tests the theme: hex colour parsing with its fallback grey, colours resolved per scheme, and
 * environment overrides for appearance and reduced motion with the animations they select. It also
 * checks that font tokens resolve to the bundled Geist faces at fixed pixel sizes, and fall back
 * to the system font when the font files are missing.
 */
#include "Gridloom/style/theme.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QPainter>

#include "Gridloom/style/text_drawing.h"

using namespace gridloom;

namespace {

// Builds an opaque RGB colour from 0 to 255 components through floats, the form the expectations
// compare with EXPECT_FLOAT_EQ.
QColor rgb(int r, int g, int b) { return QColor::fromRgbF(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f); }

}  // namespace

TEST(HexColour, ReadsSixDigitsAfterOneOptionalHash) {
  const QColor blue = rgb(11, 99, 206);
  // colorFromHex returns this grey for every rejected text below, so a failed parse shows up as
  // this colour rather than as an error.
  const QColor grey = QColor::fromRgbF(0.56f, 0.56f, 0.58f, 1.0f);
  struct Case {
    QString text;
    QColor expected;
  };
  const Case cases[] = {
      {"#0B63CE", blue},
      {"0B63CE", blue},
      {" #0b63ce\t", blue},
      {QString::fromUtf16(u"\u00A0#0B63CE\u2003"), blue},  // every space separator is trimmed
      {"##0B63CE", grey},
      {"#0B63C", grey},
      {"#0B63CEF", grey},
      {"", grey},
      {"#", grey},
      {"0B63CE\n", grey},  // line breaks are not trimmed
      {"\n0B63CE", grey},
      {"0B63GE", grey},
      {"0B6 CE", grey},
      {"+B63CE", grey},  // no sign
      {"-B63CE", grey},
      {"red", grey},
      {"#FFF", grey},
      {"#000000", rgb(0, 0, 0)},
      {"ffffff", rgb(255, 255, 255)},
  };
  // Every result, valid or not, must have the RGB spec and full alpha.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    const QColor got = colorFromHex(c.text);
    EXPECT_EQ(got.spec(), QColor::Rgb);
    EXPECT_FLOAT_EQ(got.redF(), c.expected.redF());
    EXPECT_FLOAT_EQ(got.greenF(), c.expected.greenF());
    EXPECT_FLOAT_EQ(got.blueF(), c.expected.blueF());
    EXPECT_FLOAT_EQ(got.alphaF(), 1.0f);
  }
}

TEST(AdaptiveColour, ResolvesPerScheme) {
  const QColor light = Theme::hairline.resolve(ColorScheme::light);
  // Masking rgb() with 0xFFFFFF drops the alpha, so the hue is compared apart from the alpha
  // checked on the next line.
  EXPECT_EQ(light.rgb() & 0xFFFFFF, 0x0D1526u);
  EXPECT_NEAR(light.alphaF(), 0.08, 0.001);
  const QColor dark = Theme::hairline.resolve(ColorScheme::dark);
  EXPECT_EQ(dark.rgb() & 0xFFFFFF, 0xEBF2FFu);
  EXPECT_NEAR(dark.alphaF(), 0.09, 0.001);
  EXPECT_EQ(Theme::heatRing.resolve(ColorScheme::light).rgb() & 0xFFFFFF, 0xFF8A3Du);
  EXPECT_EQ(Theme::heatRing.resolve(ColorScheme::dark).rgb() & 0xFFFFFF, 0xFF9A52u);
  EXPECT_EQ(Theme::accentBottom.resolve(ColorScheme::dark).rgb() & 0xFFFFFF, 0x166AD6u);
  EXPECT_NEAR(Theme::fillSubtle.resolve(ColorScheme::dark).alphaF(), 0.06, 0.001);
}

TEST(AppearanceAndMotionSettings, EnvironmentOverrides) {
  // Each setting is read back through systemColorScheme, then unset so that later tests see no
  // override.
  qputenv("GRIDLOOM_APPEARANCE", "dark");
  EXPECT_EQ(systemColorScheme(), ColorScheme::dark);
  qputenv("GRIDLOOM_APPEARANCE", "light");
  EXPECT_EQ(systemColorScheme(), ColorScheme::light);
  qunsetenv("GRIDLOOM_APPEARANCE");

  qputenv("GRIDLOOM_REDUCE_MOTION", "1");
  EXPECT_TRUE(reduceMotionEnabled());
  // With reduced motion on, press and state change use short eased curves instead of springs.
  EXPECT_EQ(Theme::press(), Animation(EaseCurve{EaseCurve::Kind::easeOut, 0.1}));
  EXPECT_EQ(Theme::stateChange(), Animation(EaseCurve{EaseCurve::Kind::easeInOut, 0.16}));
  qputenv("GRIDLOOM_REDUCE_MOTION", "0");
  EXPECT_FALSE(reduceMotionEnabled());
  EXPECT_EQ(Theme::press(), Animation(Spring{0.24, 0.86}));
  EXPECT_EQ(Theme::stateChange(), Animation(Spring{0.42, 0.88}));
  qunsetenv("GRIDLOOM_REDUCE_MOTION");
  EXPECT_FALSE(reduceMotionEnabled());

  // With its flag true, motion gives no animation at all for reflow. With the flag false, it gives
  // the reflow spring.
  EXPECT_FALSE(motion(Theme::reflow, true).has_value());
  EXPECT_EQ(motion(Theme::reflow, false), Animation(Spring{0.36, 0.8}));
}

TEST(FontTokens, UseTheBundledFacesAtFixedPixelSizes) {
  QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
  const QFont small = font(Theme::buttonSmall, &image);
  const QFontInfo info(small);
  EXPECT_EQ(info.family(), QStringLiteral("Geist"));
  EXPECT_EQ(info.styleName(), QStringLiteral("Medium"));
  // 11.5 logical pixels whatever the device's dots per inch.
  EXPECT_NEAR(small.pointSizeF() * image.logicalDpiY() / 72.0, 11.5, 0.01);
  for (FontWeight w : {FontWeight::regular, FontWeight::semibold, FontWeight::bold}) {
    const QFontInfo face(appFont(13, w));
    EXPECT_EQ(face.family(), QStringLiteral("Geist"));
    // The expected style name is the part of the weight's resource name after its first hyphen.
    EXPECT_EQ(face.styleName(), fontResourceName(w).section(u'-', 1));
  }
  QImage hidpi(10, 10, QImage::Format_ARGB32_Premultiplied);
  // 144 dpi, expressed in dots per metre. The display token must still measure 30 logical pixels.
  hidpi.setDotsPerMeterY(static_cast<int>(144 / 0.0254));
  EXPECT_NEAR(font(Theme::display, &hidpi).pointSizeF() * hidpi.logicalDpiY() / 72.0, 30, 0.01);
  // The third argument scales the size, so 0.5 gives 15 pixels.
  EXPECT_NEAR(font(Theme::display, &image, 0.5).pointSizeF() * image.logicalDpiY() / 72.0, 15, 0.01);
}

TEST(FontTokens, MetricDigitsAreMonospaced) {
  EXPECT_TRUE(Theme::metric.monospacedDigits);
  QImage image(200, 40, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&image);
  const QFont f = font(Theme::metric, &image);
  // Strings with the same number of digits must measure the same, which shows each digit takes one
  // fixed width.
  EXPECT_DOUBLE_EQ(textWidth(p, "1.11", f, true), textWidth(p, "8.08", f, true));
  EXPECT_DOUBLE_EQ(textWidth(p, "111", f, true), textWidth(p, "000", f, true));
}

TEST(FontTokens, MissingFontFilesFallBackToTheSystemFont) {
  FontFaces faces;
  // Registering from a directory that holds no fonts leaves every weight on the system font.
  faces.registerFrom(QStringLiteral("/nonexistent/fonts"));
  const QFont system = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  for (FontWeight w : {FontWeight::regular, FontWeight::medium, FontWeight::semibold, FontWeight::bold}) {
    EXPECT_FALSE(faces.usesBundledFace(w));
    const QFont f = faces.face(w);
    EXPECT_EQ(f.family(), system.family());
    EXPECT_NE(QFontInfo(f).family(), QStringLiteral("Geist"));
  }
  // The fallback still carries the weight, so semibold maps to QFont::DemiBold.
  EXPECT_EQ(faces.face(FontWeight::semibold).weight(), QFont::DemiBold);
  // The shared faces, registered when the test environment starts, do use the bundled medium face.
  EXPECT_TRUE(FontFaces::shared().usesBundledFace(FontWeight::medium));
  // The choice is made once: registering later does not change a weight already used.
  faces.registerFrom(QStringLiteral(":/fonts"));
  // Regular was already used in the loop above, so it stays on the system font.
  EXPECT_FALSE(faces.usesBundledFace(FontWeight::regular));
}
