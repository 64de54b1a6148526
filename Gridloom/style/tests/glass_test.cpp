#include "Gridloom/style/glass.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>

using namespace gridloom;

namespace {

QImage canvas(QSize size, QColor fill) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(fill);
  return image;
}

int brightness(const QColor& c) { return (c.red() + c.green() + c.blue()) / 3; }

}  // namespace

TEST(StageBackdrop, LightAndDark) {
  for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
    QImage image = canvas(QSize(1320, 860), Qt::transparent);
    QPainter p(&image);
    drawStageBackdrop(p, QRectF(0, 0, 1320, 860), scheme);
    p.end();
    const bool dark = scheme == ColorScheme::dark;
    EXPECT_TRUE(image.save(QDir(GRIDLOOM_TEST_ARTIFACTS).filePath(dark ? "stage-dark.png" : "stage-light.png")));
    const QColor centre = image.pixelColor(660, 344);
    const QColor corner = image.pixelColor(2, 857);
    EXPECT_EQ(centre.alpha(), 255);
    if (dark) EXPECT_LT(brightness(centre), 70);
    else EXPECT_GT(brightness(centre), 225);
    // The glow lifts the middle, and the shade and vignette darken the bottom corners.
    EXPECT_GT(brightness(centre), brightness(corner));
    EXPECT_GT(brightness(image.pixelColor(660, 4)), brightness(image.pixelColor(660, 855)));
  }
}

// 8-bit gradients this gentle band visibly: one level held for dozens of pixels, then a step.
// Dithered, the local average follows the gradient smoothly: neighbouring 8 x 8 blocks never
// differ by a whole level where the gradient is this flat.
TEST(StageBackdrop, GradientsShowNoBanding) {
  for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
    QImage image = canvas(QSize(1320, 860), Qt::transparent);
    QPainter p(&image);
    drawStageBackdrop(p, QRectF(0, 0, 1320, 860), scheme);
    p.end();
    double worst = 0;
    for (int y0 : {560, 640, 720}) {
      auto block = [&](int x0) {
        double sum = 0;
        for (int y = y0; y < y0 + 8; ++y)
          for (int x = x0; x < x0 + 8; ++x) sum += qBlue(image.pixel(x, y));
        return sum / 64;
      };
      for (int x = 700; x + 16 <= 1300; x += 8) {
        const double a = block(x);
        const double b = block(x + 8);
        if (a < 250 && b < 250) worst = std::max(worst, std::abs(a - b));
      }
    }
    EXPECT_LT(worst, 0.6) << (scheme == ColorScheme::dark ? "dark" : "light");
  }
}

TEST(StageBackdrop, VignetteRadiiOfTheDefaultWindow) {
  const VignetteRadii r = stageVignetteRadii(QSizeF(1320, 860));
  EXPECT_DOUBLE_EQ(r.inner, 387);
  EXPECT_DOUBLE_EQ(r.outer, 1056);
}

TEST(LiquidGlass, OnTheWallpaperKeepsHalfAPointBorderAtSmallScales) {
  const QColor night(20, 30, 80);
  QImage image = canvas(QSize(100, 60), night);
  QPainter p(&image);
  DrawContext ctx;
  ctx.onWallpaper = true;
  drawLiquidGlass(p, RoundedShape{QRectF(10, 10, 80, 40), 12}, LiquidGlass{0.3, 0.2, Qt::white, false, true}, ctx);
  p.end();
  // The rim (0.5 wide at the top edge, white at 65 % there) lifts the edge row above the fill.
  const QColor edge = image.pixelColor(30, 10);
  const QColor fill = image.pixelColor(50, 40);
  EXPECT_GT(brightness(edge), brightness(fill) + 15);
  EXPECT_GT(brightness(fill), brightness(night));  // white tint at 20 %
}

TEST(LiquidGlass, OffTheWallpaperIsAFaintFillWithoutShadow) {
  const QRectF rect(20, 20, 80, 40);
  for (bool shadow : {false, true}) {
    QImage image = canvas(QSize(120, 90), Qt::white);
    QPainter p(&image);
    drawLiquidGlass(p, RoundedShape{rect, 10}, LiquidGlass{0.3, 0.2, Qt::white, false, shadow}, DrawContext{});
    p.end();
    EXPECT_EQ(image.pixelColor(60, 75), QColor(Qt::white));  // no shadow below
    EXPECT_NEAR(image.pixelColor(60, 40).red(), 255 * 0.92, 2);  // black at 8 %
  }
  // Highlighted: a 2-point accent border at any scale.
  QImage image = canvas(QSize(120, 90), Qt::white);
  QPainter p(&image);
  drawLiquidGlass(p, RoundedShape{rect, 10}, LiquidGlass{0.1, 0.2, Qt::white, true, false}, DrawContext{});
  p.end();
  const QColor border = image.pixelColor(60, 21);
  EXPECT_GT(border.blue(), border.red() + 100);
}

TEST(GlassSurface, FollowsTheScheme) {
  for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
    QImage image = canvas(QSize(200, 160), QColor(128, 128, 128));
    QPainter p(&image);
    DrawContext ctx;
    ctx.scheme = scheme;
    drawGlassSurface(p, RoundedShape{QRectF(40, 30, 120, 80), 16}, GlassSurface{}, ctx);
    p.end();
    const QColor inside = image.pixelColor(100, 70);
    EXPECT_EQ(inside.rgb() & 0xFFFFFF, Theme::surface.resolve(scheme).rgb() & 0xFFFFFF);
    // The wide shadow darkens the backdrop below the card.
    EXPECT_LT(brightness(image.pixelColor(100, 118)), 128);
  }
  // A tint shows through.
  QImage tinted = canvas(QSize(200, 160), Qt::white);
  QPainter p(&tinted);
  drawGlassSurface(p, RoundedShape{QRectF(40, 30, 120, 80), 16}, GlassSurface{QColor(Qt::red), false, 0},
                   DrawContext{});
  p.end();
  const QColor c = tinted.pixelColor(100, 70);
  EXPECT_EQ(c.red(), 255);
  EXPECT_NEAR(c.green(), 255 * 0.9, 2);
}

TEST(ScreenshotFlag, WholeArgumentOnly) {
  EXPECT_TRUE(isRenderingScreenshots({"Gridloom", "--render-screenshots", "/tmp/out"}));
  EXPECT_FALSE(isRenderingScreenshots({"Gridloom", "--render-screenshots=/tmp/out"}));
  EXPECT_FALSE(isRenderingScreenshots({"Gridloom", "--render-screenshotsX"}));
  EXPECT_FALSE(isRenderingScreenshots({"Gridloom"}));
}
