#include "Gridloom/style/iphone_view.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <cmath>

#include "Gridloom/style/continuous_corners.h"
#include "Gridloom/style/sample_device.h"

using namespace gridloom;

namespace {

using Form = DeviceProfile::Form;
using Cutout = DeviceProfile::Cutout;

// Edge buttons stick out 2.5 points beyond the body; the image keeps a margin of 3 for them.
constexpr double margin = 3;

struct Render {
  QImage image;
  PhoneGeometry geometry;
  double scale;
  // Pixel at a body-space point (geometry points).
  QColor body(double x, double y) const {
    return image.pixelColor(static_cast<int>(std::floor((x + margin) * scale)),
                            static_cast<int>(std::floor((y + margin) * scale)));
  }
  // Pixel at a screen-space point.
  QColor screen(double x, double y) const {
    const QPointF o = geometry.screenOrigin();
    return body(o.x() + x, o.y() + y);
  }
};

Render render(SampleDevice device, double scale, const PhoneContent& content = {}) {
  Render r{{}, PhoneGeometry(sampleDeviceProfile(device)), scale};
  const QSizeF body = r.geometry.bodySize();
  r.image = QImage(static_cast<int>(std::ceil((body.width() + 2 * margin) * scale)),
                   static_cast<int>(std::ceil((body.height() + 2 * margin) * scale)),
                   QImage::Format_ARGB32_Premultiplied);
  r.image.fill(Qt::transparent);
  QPainter p(&r.image);
  p.translate(margin * scale, margin * scale);
  drawPhone(p, r.geometry, scale, DrawContext{}, content);
  return r;
}

int pixelBrightness(const QColor& c) { return (c.red() + c.green() + c.blue()) / 3; }

bool isBlack(const QColor& c) { return c.alpha() == 255 && c.red() < 6 && c.green() < 6 && c.blue() < 6; }

const char* fileName(SampleDevice d) {
  switch (d) {
    case SampleDevice::iPhone17Pro: return "phone-iPhone17Pro";
    case SampleDevice::iPhone16e: return "phone-iPhone16e";
    case SampleDevice::iPhoneSE: return "phone-iPhoneSE";
    case SampleDevice::iPhoneDuo: return "phone-iPhoneDuo";
    case SampleDevice::iPadAir11: return "phone-iPadAir11";
  }
  return "phone";
}

PhoneContent withDots() {
  PhoneContent c;
  c.spread = PhoneSpread{0, 3};
  return c;
}

}  // namespace

TEST(DrawnPhone, EveryModelAtFullAndQuarterScale) {
  QDir().mkpath(GRIDLOOM_TEST_ARTIFACTS);
  for (SampleDevice device : allSampleDevices) {
    for (double scale : {1.0, 0.25}) {
      SCOPED_TRACE(std::string(toString(device)) + " at " + std::to_string(scale));
      const Render r = render(device, scale, withDots());
      const PhoneGeometry& g = r.geometry;
      const QSizeF body = g.bodySize();
      EXPECT_EQ(r.image.width(), static_cast<int>(std::ceil((body.width() + 6) * scale)));
      EXPECT_EQ(r.image.height(), static_cast<int>(std::ceil((body.height() + 6) * scale)));

      // The metal frame: a warm light grey along the top edge (thinner than a pixel at 0.25).
      if (scale == 1) {
        const QColor frame = r.body(body.width() / 2, g.frameWidth / 2 + 0.2);
        EXPECT_EQ(frame.alpha(), 255);
        EXPECT_GT(pixelBrightness(frame), 110);
        EXPECT_LT(std::abs(frame.red() - frame.blue()), 30);
      }
      // Black bezel beside the screen.
      EXPECT_TRUE(isBlack(r.body(g.frameWidth + g.bezelSide / 2, body.height() / 2)));
      // Night wallpaper in the upper middle of the screen: dark and blue.
      const QColor sky = r.screen(g.screen.width() * 0.3, g.screen.height() * 0.2);
      EXPECT_GT(sky.blue(), sky.red());
      EXPECT_LT(pixelBrightness(sky), 170);

      // The glass dock is lighter than the wallpaper just beside it.
      const QRectF dock = g.dockRect(g.dockCount);
      const QColor glass = r.screen(dock.center().x(), dock.center().y());
      const QColor beside = g.dockVertical ? r.screen(dock.left() - 6, dock.center().y())
                                           : r.screen(dock.center().x(), dock.top() - 6);
      EXPECT_GT(pixelBrightness(glass), pixelBrightness(beside) + 8);

      if (g.cutoutRect) {
        EXPECT_TRUE(isBlack(r.screen(g.cutoutRect->center().x(), g.cutoutRect->center().y())));
      } else {
        EXPECT_FALSE(isBlack(r.screen(g.screen.width() / 2 - 40, 30)));
      }

      const bool homeButton = g.cutout == Cutout::homeButton;
      if (homeButton) {
        const QPointF c = *g.homeButtonCenter();
        const QColor face = r.body(c.x(), c.y());
        EXPECT_NEAR(face.red(), 15, 4);  // grey 0.06
        EXPECT_FALSE(isBlack(r.body(body.width() / 2, g.frameWidth + g.bezelTop / 2)));  // speaker
      }

      // Page dots only where the geometry has a page indicator, and only with a spread.
      const Render without = render(device, scale);
      if (g.pageIndicatorY) {
        const double dotsWidth = 3 * 7 + 2 * 8;
        const double x = (g.screen.width() - dotsWidth) / 2 + 3.5;
        const double y = *g.pageIndicatorY + 3.5;
        if (scale == 1) {
          EXPECT_GT(pixelBrightness(r.screen(x, y)), 200);
          EXPECT_GT(pixelBrightness(r.screen(x + 15, y)), pixelBrightness(without.screen(x + 15, y)) + 20);
        }
        EXPECT_NE(r.image, without.image);
      } else {
        EXPECT_EQ(r.image, without.image);
      }

      // Edge buttons: phones on the left and right, tablets and foldables on the top.
      const bool phone = g.form == Form::phone;
      if (scale == 1) {
        EXPECT_EQ(r.body(-1.5, 0.3 * body.height() + 10).alpha() > 0, phone);
        if (g.form == Form::foldableOpen) {
          EXPECT_GT(r.body(0.08 * body.width() + 30, -1.5).alpha(), 0);
        }
        if (g.form == Form::tablet) {
          EXPECT_GT(r.body(0.05 * body.width() + 25, -1.5).alpha(), 0);
        }
        if (phone) {
          EXPECT_EQ(r.body(body.width() / 2, -1.5).alpha(), 0);
        }
      }

      const QString name = QString::fromLatin1(fileName(device)) + (scale == 1 ? "" : "@0.25") + ".png";
      EXPECT_TRUE(r.image.save(QDir(GRIDLOOM_TEST_ARTIFACTS).filePath(name)));
    }
  }
}

TEST(DrawnPhone, QuarterScaleKeepsMinimumLineWidths) {
  // The home button's ring keeps 0.75 px: brighter than the 0.06 grey face along its circle.
  const Render se = render(SampleDevice::iPhoneSE, 0.25);
  const QPointF c = *se.geometry.homeButtonCenter();
  int brightest = 0;
  for (int deg = 0; deg < 360; deg += 5) {
    const double a = deg * M_PI / 180;
    const double rad = 28 - 0.75 / 0.25 / 2;  // ring centre line in geometry points
    brightest = std::max(brightest, pixelBrightness(se.body(c.x() + rad * std::cos(a), c.y() + rad * std::sin(a))));
  }
  EXPECT_GT(brightest, 45);

  // The fold line keeps 0.5 px of white at 6 %: the column in the middle is lighter than its
  // neighbours on a row with no other content.
  const Render duo = render(SampleDevice::iPhoneDuo, 0.25);
  const double mid = duo.geometry.screen.width() / 2;
  const double y = duo.geometry.screen.height() * 0.45;
  EXPECT_GT(pixelBrightness(duo.screen(mid, y)), pixelBrightness(duo.screen(mid + 12, y)));
}

TEST(DrawnPhone, CallersContentIsPlacedInScreenAndDockSpace) {
  for (SampleDevice device : {SampleDevice::iPhone17Pro, SampleDevice::iPadAir11}) {
    SCOPED_TRACE(toString(device));
    QSizeF dockSize;
    DrawContext seen;
    PhoneContent content;
    content.dockItems = 3;
    content.screen = [&](QPainter& p, const DrawContext& ctx) {
      seen = ctx;
      p.fillRect(QRectF(100 - 5, 300 - 5, 10, 10), Qt::red);
    };
    content.dock = [&](QPainter& p, const QSizeF& size, const DrawContext&) {
      dockSize = size;
      p.fillRect(QRectF(0, 0, 6, 6), Qt::green);
    };
    const Render r = render(device, 1, content);
    EXPECT_EQ(r.screen(100, 300), QColor(Qt::red));
    const QRectF dock = r.geometry.dockRect(3);
    EXPECT_EQ(dockSize, dock.size());
    EXPECT_EQ(r.screen(dock.left() + 3, dock.top() + 3), QColor(Qt::green));
    // Inside the phone it is always night and always on the wallpaper.
    EXPECT_EQ(seen.scheme, ColorScheme::dark);
    EXPECT_TRUE(seen.onWallpaper);
  }
  // A tablet's platter for three items is 280 points wide and centred; without a count it is
  // sized for the whole dock.
  const PhoneGeometry tablet{DeviceProfile::tablet()};
  EXPECT_EQ(tablet.dockRect(3).width(), 280);
  EXPECT_EQ(tablet.dockRect(3).center().x(), tablet.screen.width() / 2);
}

TEST(DrawnPhone, BodyRadius) {
  EXPECT_EQ(phoneBodyRadius(PhoneGeometry(DeviceProfile{})), 62 + 11 + 2.5);
  EXPECT_EQ(phoneBodyRadius(PhoneGeometry(DeviceProfile::phone("iPhone14,6"))), 60);
  EXPECT_EQ(phoneBodyRadius(PhoneGeometry(DeviceProfile::tablet())), 18 + 18 + 2.5);
}

TEST(DrawnPhone, WithIconsOnThePagesAndInTheDock) {
  // Placeholder icons at each grid cell and each dock slot: the renders show the geometry at work.
  for (SampleDevice device : allSampleDevices) {
    SCOPED_TRACE(toString(device));
    const PhoneGeometry g(sampleDeviceProfile(device));
    const int dockItems = std::min(g.dockCount, 6);
    auto colour = [](int i) { return QColor::fromHsv((i * 47) % 360, 150, 235); };
    auto icon = [&](QPainter& p, QPointF centre, int i) {
      p.setPen(Qt::NoPen);
      p.setBrush(colour(i));
      p.drawPath(continuousRoundedRect(QRectF(centre - QPointF(g.icon / 2, g.icon / 2), QSizeF(g.icon, g.icon)),
                                       0.2237 * g.icon));
    };
    PhoneContent content;
    content.dockItems = dockItems;
    content.spread = PhoneSpread{1, 4};
    content.screen = [&](QPainter& p, const DrawContext&) {
      p.setRenderHint(QPainter::Antialiasing);
      int i = 0;
      for (const QRectF& page : g.pageRects)
        for (int row = 0; row < g.rows; ++row)
          for (int col = 0; col < g.columns; ++col)
            icon(p, QPointF(page.left() + (col + 0.5) * g.colPitch, page.top() + row * g.rowPitch + g.icon / 2), i++);
    };
    content.dock = [&](QPainter& p, const QSizeF&, const DrawContext&) {
      p.setRenderHint(QPainter::Antialiasing);
      const QRectF dock = g.dockRect(dockItems);
      int i = 100;
      for (const QPointF& c : g.dockCenters(dockItems)) icon(p, c - dock.topLeft(), i++);
    };
    const Render r = render(device, 1, content);
    const QRectF dock = g.dockRect(dockItems);
    int i = 100;
    for (const QPointF& c : g.dockCenters(dockItems)) {
      EXPECT_TRUE(dock.contains(QRectF(c - QPointF(g.icon / 2, g.icon / 2), QSizeF(g.icon, g.icon))));
      const QColor px = r.screen(c.x(), c.y());
      EXPECT_NEAR(px.hue(), colour(i++).hue(), 2);
    }
    const QRectF first = g.pageRects.front();
    EXPECT_NEAR(r.screen(first.left() + g.colPitch / 2, first.top() + g.icon / 2).hue(), colour(0).hue(), 2);
    EXPECT_TRUE(r.image.save(
        QDir(GRIDLOOM_TEST_ARTIFACTS).filePath(QString::fromLatin1(fileName(device)) + "-with-icons.png")));
  }
}

TEST(DrawnPhone, HighDensityDevicesGetTheSamePixelsAsDoubleScale) {
  // A widget on a 2x screen paints at scale 1 into a device of pixel ratio 2; the cached wallpaper
  // and shadows must land where a plain scale-2 drawing puts them.
  const PhoneGeometry g{DeviceProfile{}};
  const QSize pixels = ((g.bodySize() + QSizeF(2 * margin, 2 * margin)) * 2).toSize();
  QImage doubled(pixels, QImage::Format_ARGB32_Premultiplied);
  doubled.fill(Qt::transparent);
  {
    QPainter p(&doubled);
    p.translate(margin * 2, margin * 2);
    drawPhone(p, g, 2, DrawContext{});
  }
  QImage dense(pixels, QImage::Format_ARGB32_Premultiplied);
  dense.setDevicePixelRatio(2);
  dense.fill(Qt::transparent);
  {
    QPainter p(&dense);
    p.translate(margin, margin);
    drawPhone(p, g, 1, DrawContext{});
  }
  double total = 0;
  for (int y = 0; y < pixels.height(); ++y)
    for (int x = 0; x < pixels.width(); ++x) {
      const QRgb a = doubled.pixel(x, y);
      const QRgb b = dense.pixel(x, y);
      total += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) +
               std::abs(qAlpha(a) - qAlpha(b));
    }
  EXPECT_LT(total / (pixels.width() * pixels.height() * 4.0), 0.1);
}

// A button on the top edge (tablet, open foldable) runs its gradient leading to trailing, as the side buttons do:
// light at its leading end, dark at its trailing end.
TEST(DrawnPhone, TopButtonsRunTheirGradientAlongTheEdge) {
  for (SampleDevice device : {SampleDevice::iPadAir11, SampleDevice::iPhoneDuo}) {
    const Render r = render(device, 2);
    const double fraction = device == SampleDevice::iPadAir11 ? 0.05 : 0.08;
    const double length = device == SampleDevice::iPadAir11 ? 50 : 60;
    const double x = fraction * r.geometry.bodySize().width();
    const QColor leading = r.body(x + 6, -1.5);
    const QColor trailing = r.body(x + length - 6, -1.5);
    EXPECT_GT(pixelBrightness(leading), pixelBrightness(trailing) + 25) << fileName(device);
    EXPECT_EQ(leading.alpha(), 255);
  }
}
