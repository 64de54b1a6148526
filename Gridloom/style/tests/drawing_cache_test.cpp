#include "Gridloom/style/drawing_cache.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QElapsedTimer>
#include <QThreadPool>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <thread>

#include "Gridloom/style/icon_views.h"
#include "Gridloom/style/iphone_view.h"
#include "Gridloom/style/sample_device.h"
#include "Gridloom/style/symbol_registry.h"
#include "Gridloom/style/widget_views.h"
#include "sample_icon_source.h"

using namespace gridloom;

namespace {

// A phone with a page of sample icons, a widget and the status bar's symbols: every cache the
// drawing code keeps (body, wallpaper, shadows, symbols, icons, tiles) is used.
QImage drawPhonePage(const IconSource& source, const std::vector<HomeItem>& items, IconAppearance appearance) {
  const PhoneGeometry g(sampleDeviceProfile(SampleDevice::iPhone17Pro));
  QImage image(static_cast<int>(g.bodySize().width()) + 8, static_cast<int>(g.bodySize().height()) + 8,
               QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.translate(4, 4);
  DrawContext ctx;
  ctx.iconAppearance = appearance;
  PhoneContent content;
  content.spread = PhoneSpread{0, 2};
  content.screen = [&](QPainter& sp, const DrawContext& inside) {
    const QRectF page = g.pageRects.front();
    for (std::size_t i = 0; i < items.size(); ++i) {
      const auto c = static_cast<double>(i % static_cast<std::size_t>(g.columns));
      const auto r = static_cast<double>(i / static_cast<std::size_t>(g.columns));
      drawItemArtwork(sp, items[i], QRectF(page.left() + c * g.colPitch, page.top() + r * g.rowPitch, g.icon, g.icon),
                      source, inside);
    }
  };
  drawPhone(p, g, 1, ctx, content);
  return image;
}

// Equal up to the rounding that cache keys allow (a drawing reused within 1/64 point): a few
// pixels off by a few levels. A race shows as garbage or a crash.
bool nearlyEqual(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return false;
  int off = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y);
      const QRgb q = b.pixel(x, y);
      const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
      if (d > 16) return false;
      off += d > 3;
    }
  return off <= 20;
}

}  // namespace

TEST(DrawingCache, KeyedByScaleAndSubPixelPlacement) {
  clearDrawingCache();
  int draws = 0;
  auto paint = [&](double scale, double dx) {
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.translate(dx, 0);
    p.scale(scale, scale);
    drawCached(p, QRectF(2, 2, 20, 20), "square", [&](QPainter& cp) {
      ++draws;
      cp.fillRect(QRectF(2, 2, 20, 20), Qt::red);
    });
    return image;
  };
  const QImage first = paint(1, 0);
  paint(1, 0);
  EXPECT_EQ(draws, 1);
  paint(2, 0);
  paint(1, 0.5);
  paint(1, 3);  // whole pixels apart: the same picture
  EXPECT_EQ(draws, 3);
  EXPECT_EQ(first.pixelColor(12, 12), QColor(Qt::red));
  EXPECT_EQ(first.pixelColor(1, 12).alpha(), 0);
  EXPECT_EQ(drawingCacheEntries(), 3u);
  EXPECT_GT(drawingCacheBytes(), 0u);
  clearDrawingCache();
  EXPECT_EQ(drawingCacheEntries(), 0u);
}

// A tilted or wobbling drawing is kept upright at the transform's scale and turned as a picture: every angle reuses
// the one drawing.
TEST(DrawingCache, TurnedDrawingsReuseOneUprightPicture) {
  clearDrawingCache();
  int draws = 0;
  auto paint = [&](double degrees) {
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.translate(32, 32);
    p.rotate(degrees);
    p.translate(-32, -32);
    drawCached(p, QRectF(22, 22, 20, 20), "turned-square", [&](QPainter& cp) {
      ++draws;
      cp.fillRect(QRectF(22, 22, 20, 20), Qt::red);
    });
    return image;
  };
  const QImage a = paint(3);
  const QImage b = paint(-7);
  EXPECT_EQ(draws, 1);
  EXPECT_EQ(a.pixelColor(32, 32), QColor(Qt::red));
  // Turned by 45°, the square's corner reaches where the upright square has none.
  const QImage c = paint(45);
  EXPECT_GT(c.pixelColor(32, 19).alpha(), 200);
  EXPECT_EQ(b.pixelColor(32, 19).alpha(), 0);
  EXPECT_EQ(draws, 1);
  clearDrawingCache();
}

// Three threads drawing phones while a fourth empties the caches used to crash: every cache is
// guarded, and every thread's picture equals the one drawn alone.
TEST(DrawingCache, PhonesDrawOnSeveralThreadsAtOnce) {
  IconSourceMaps source;
  source.sample = true;
  std::vector<HomeItem> items;
  for (const auto& e : gridloom::styletest::loadSampleIcons(source))
    if (!e.widget && items.size() < 24) items.push_back(gridloom::styletest::appItem(e.id));
  ASSERT_EQ(items.size(), 24u);

  clearIconCaches();
  const QImage reference = drawPhonePage(source, items, IconAppearance::standard);
  const QImage referenceTinted = drawPhonePage(source, items, IconAppearance::tinted);

  std::atomic<bool> done{false};
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 4; ++round) {
        const bool tinted = (t + round) % 2 == 1;
        const QImage image = drawPhonePage(source, items, tinted ? IconAppearance::tinted : IconAppearance::standard);
        if (!nearlyEqual(image, tinted ? referenceTinted : reference)) ++mismatches;
      }
    });
  std::thread clearer([&] {
    while (!done) {
      clearIconCaches();
      std::this_thread::yield();
    }
  });
  for (std::thread& t : threads) t.join();
  done = true;
  clearer.join();
  EXPECT_EQ(mismatches, 0);
}


// A widget on screen that draws one picture through drawCachedLater, counting what ran.
class LaterPicture : public QWidget {
 public:
  std::atomic<int> drawn{0};
  int standIns = 0;
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent*) override {
    ++paints;
    QPainter p(this);
    drawCachedLater(p, QRectF(10, 10, 40, 30), "test-later-picture",
                    [this](QPainter& q) {
                      ++drawn;
                      q.fillRect(QRectF(10, 10, 40, 30), Qt::red);
                    },
                    [this](QPainter&) { ++standIns; });
  }
};

TEST(DrawingCache, ADeferredDecorationWaitsForTheFirstFrameThenRepaintsItsWidget) {
  clearDrawingCache();
  LaterPicture widget;
  widget.resize(80, 60);
  setDecorationsDeferred(true);
  widget.show();
  QCoreApplication::processEvents();
  widget.repaint();
  QThreadPool::globalInstance()->waitForDone();
  QCoreApplication::processEvents();
  // Start-up: the stand-in shows, and no worker draws beside the first frames.
  EXPECT_GE(widget.standIns, 1);
  EXPECT_EQ(widget.drawn, 0);

  const int paintsBefore = widget.paints;
  setDecorationsDeferred(false);
  QThreadPool::globalInstance()->waitForDone();
  EXPECT_EQ(widget.drawn, 1);
  // The widget is asked to paint again and now blits the kept picture.
  QElapsedTimer waited;
  waited.start();
  while (widget.paints == paintsBefore && waited.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_GT(widget.paints, paintsBefore);
  const int standIns = widget.standIns;
  widget.repaint();
  EXPECT_EQ(widget.standIns, standIns);
  EXPECT_EQ(widget.drawn, 1);
  // An image is never deferred.
  QImage image(80, 60, QImage::Format_ARGB32_Premultiplied);
  setDecorationsDeferred(true);
  clearDrawingCache();
  widget.render(&image);
  setDecorationsDeferred(false);
  EXPECT_EQ(widget.drawn, 2);
}
