// What a drag's frames keep between them: the carried icon's picture, and the columns' pictures of what stands still,
// which a reflow draws again only where tiles come and go.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

#include "Gridloom/canvas/canvas_view.h"
#include "Gridloom/canvas/drag_engine.h"
#include "Gridloom/canvas/drag_layer.h"
#include "Gridloom/canvas/tests/overlay_fixture.h"

namespace gridloom {
namespace {

using namespace std::chrono_literals;

struct ImageDifference {
  int max = 0;         // largest channel difference
  double mean = 0;     // mean channel difference over the pixels either image covers
};

ImageDifference difference(const QImage& a, const QImage& b) {
  ImageDifference d;
  long long sum = 0;
  long long counted = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y);
      const QRgb q = b.pixel(x, y);
      if (qAlpha(p) == 0 && qAlpha(q) == 0) continue;
      const int c = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
      d.max = std::max(d.max, c);
      sum += c;
      ++counted;
    }
  }
  d.mean = counted ? static_cast<double>(sum) / static_cast<double>(counted) : 0;
  return d;
}

void saveArtifact(const QImage& image, const QString& name) {
  QDir().mkpath(GRIDLOOM_TEST_ARTIFACTS);
  image.save(QDir(GRIDLOOM_TEST_ARTIFACTS).filePath(name + ".png"));
}

// A sample-coloured app, so the artwork has edges and a symbol to compare.
struct SampleIcons : IconSource {
  std::string color = "#34C759";
  std::string symbol = "note.text";
  const QImage* phoneIcon(const std::string&) const override { return nullptr; }
  const std::string* sampleColor(const std::string&) const override { return &color; }
  const std::string* sampleSymbol(const std::string&) const override { return &symbol; }
  bool isSample() const override { return true; }
};

QImage canvasImage() {
  QImage image(QSize(220, 220) * 2, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(2);
  image.fill(Qt::transparent);
  return image;
}

TEST(CarriedPictureCache, ThePicturesServeWhileOnlyThePlaceAndTiltChange) {
  const SampleIcons icons;
  const DragVisual visual{testing::app("com.example.notes"), QSizeF(60, 60), 3};
  CarriedPictureCache cache;
  CarriedLook look{kLiftScale, 0, 1, 1};
  // A drag's frames: the pointer moves by whole points and the tilt follows the motion.
  const double tilts[] = {0, 3.5, 7, 6.2, -2, -7, 0, 0.4};
  for (int frame = 0; frame < 8; ++frame) {
    QImage image = canvasImage();
    QPainter p(&image);
    look.tilt = tilts[frame];
    cache.draw(p, visual, QPointF(90 + 4 * frame, 110), look, icons, DrawContext{}, nullptr);
  }
  EXPECT_EQ(cache.renders(), 2);  // the artwork and the shadow, once each

  const auto drawOnce = [&](const CarriedLook& l, const DragVisual& v, QPointF centre = QPointF(110, 110)) {
    QImage image = canvasImage();
    QPainter p(&image);
    cache.draw(p, v, centre, l, icons, DrawContext{}, nullptr);
    return cache.renders();
  };
  // Lifting or landing scales the kept artwork; the shadow's scale and depth change its pixels.
  EXPECT_EQ(drawOnce(CarriedLook{1.05, 2, 1, 1}, visual), 3);
  EXPECT_EQ(drawOnce(CarriedLook{1.05, 2, 0.5, 1}, visual), 4);
  // Another count is another picture.
  const DragVisual four{visual.kind, visual.size, 4};
  EXPECT_EQ(drawOnce(CarriedLook{1.05, 2, 0.5, 1}, four), 6);
  // While lifting, both are resampled wherever they land; at rest and upright they land on whole pixels, so a centre
  // a quarter pixel over draws them again.
  EXPECT_EQ(drawOnce(CarriedLook{1.05, 0, 0.5, 1}, four, QPointF(110.125, 110)), 6);
  EXPECT_EQ(drawOnce(CarriedLook{kLiftScale, 0, 1, 1}, four), 7);
  EXPECT_EQ(drawOnce(CarriedLook{kLiftScale, 0, 1, 1}, four, QPointF(110.125, 110)), 9);
  // A fading picture is drawn directly, each part at the fade's opacity, and keeps nothing.
  EXPECT_EQ(drawOnce(CarriedLook{0.8, 0, 0, 0.5}, visual), 9);
  cache.clear();
  EXPECT_EQ(drawOnce(CarriedLook{1.05, 2, 0.5, 1}, visual), 11);
}

// The kept picture looks as the icon drawn directly: upright to rounding, tilted to the resampling of its edges.
TEST(CarriedPictureCache, LooksAsTheIconDrawnDirectly) {
  const SampleIcons icons;
  const DragVisual visual{testing::app("com.example.notes"), QSizeF(60, 60), 3};
  QImage sideBySide(QSize(440, 220 * 3) * 2, QImage::Format_ARGB32_Premultiplied);
  sideBySide.setDevicePixelRatio(2);
  sideBySide.fill(Qt::white);
  QPainter strip(&sideBySide);
  int row = 0;
  for (const double tilt : {0.0, 4.5, -7.0}) {
    // Lifted, and on the way up (the artwork then scaled from its lifted picture).
    const CarriedLook look{tilt == 4.5 ? 1.06 : kLiftScale, tilt, tilt == 4.5 ? 0.5 : 1, 1};
    const QPointF centre(106.5, 118.25);
    QImage direct = canvasImage();
    QImage cached = canvasImage();
    {
      QPainter p(&direct);
      drawCarriedIcon(p, visual, centre, look, icons, DrawContext{}, nullptr);
    }
    {
      CarriedPictureCache cache;
      QPainter p(&cached);
      cache.draw(p, visual, centre, look, icons, DrawContext{}, nullptr);
    }
    const ImageDifference d = difference(direct, cached);
    if (tilt == 0) {
      EXPECT_LE(d.max, 4) << tilt;
    } else {
      // Only edges resample: a pixel or two along the outlines, nothing across the picture.
      EXPECT_LE(d.mean, 3.0) << tilt;
    }
    EXPECT_LE(d.mean, 3.0) << tilt;
    strip.drawImage(QPointF(0, 220 * row), direct);
    strip.drawImage(QPointF(220, 220 * row), cached);
    ++row;
  }
  strip.end();
  saveArtifact(sideBySide, "carried_icon_direct_and_kept");
}

// The sample phone on a canvas with the engine and the drag layer, as the editor stacks them.
class DragCacheTest : public testing::DragCanvasFixture {
 protected:
  // The widget over the stage backdrop at 2x, as a repaint of the window draws it (not kept).
  static QImage paintOnce(QWidget& widget) {
    QImage image(widget.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    {
      QPainter p(&image);
      drawStageBackdrop(p, QRectF(QPointF(), widget.size()), ColorScheme::light);
    }
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
  }
};

TEST_F(DragCacheTest, ACarriedIconTiltingAcrossFramesIsDrawnOnce) {
  const TileLayout tile = tileOnPage0(3);
  const QRectF from = view->stageToWindow(*view->tileArt(tile.key()));
  model().liftItem(tile.id);
  engine->beginDrag(DragVisual{tile.item, from.size(), 1}, from.center(), from.center(), from);
  settle();  // lifted
  paintOnce(*view);
  const int lifted = layer->pictureCache().renders();
  for (int frame = 1; frame <= 12; ++frame) {
    engine->dragMoved(from.center() + QPointF(5 * frame, frame % 3));
    advance(1.0 / 60);
    paintOnce(*view);
  }
  EXPECT_NE(layer->look().tilt, 0);
  EXPECT_EQ(layer->pictureCache().renders(), lifted);
  engine->cancelDrag();
}

// Records the region of every paint a widget receives.
class LayerPaintSpy : public QObject {
 public:
  explicit LayerPaintSpy(QWidget& w) { w.installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(event)->region();
    return false;
  }
  QRegion painted;
};

// The layer spans the window: a move repaints where the picture was and is, not the window under it.
TEST_F(DragCacheTest, AMoveRepaintsOnlyThePicturesPlaces) {
  const TileLayout tile = tileOnPage0(3);
  const QRectF from = view->stageToWindow(*view->tileArt(tile.key()));
  model().liftItem(tile.id);
  engine->beginDrag(DragVisual{tile.item, from.size(), 1}, from.center(), from.center(), from);
  settle();
  QCoreApplication::processEvents();
  LayerPaintSpy spy(*layer);
  engine->dragMoved(from.center() + QPointF(30, 0));
  advance(1.0 / 60);
  QCoreApplication::processEvents();
  const QRect painted = spy.painted.boundingRect();
  ASSERT_FALSE(painted.isEmpty());
  // The lifted picture and its shadow before and after the move, with what the canvas repainted under it (the tile
  // it now hovers): a corner of the window, not the window.
  const QPointF centre = layer->pictureCentre() - layer->mapTo(layer->window(), QPointF());
  EXPECT_TRUE(painted.contains(centre.toPoint()));
  EXPECT_LT(painted.width(), layer->width() / 4);
  EXPECT_LT(painted.height(), layer->height() / 4);
  // What the picture draws lies inside what was repainted.
  const QImage shown = paintOnce(*view);
  const QPointF above = centre - QPointF(0, from.height() * kLiftScale / 2 - 4);
  EXPECT_GT(shown.pixelColor((above * 2).toPoint()).alpha(), 0);
  engine->cancelDrag();
}

TEST_F(DragCacheTest, AReflowDrawsTheStillPictureAgainOnlyWhereTilesMove) {
  AppModel& m = model();
  paintOnce(*view);
  const StillPictureCounts first = view->stillPictureCounts();
  EXPECT_GT(first.remade, 0);
  // The first app goes to the end of its page: every other tile of the page slides one place back.
  const Page& page = m.draft()->pages[0];
  ASSERT_TRUE(m.applyEdits({edit::Move{page.front().id, container::PageAt{0}, std::nullopt}}));
  for (int frame = 0; frame < 5; ++frame) {
    advance(1.0 / 60);
    paintOnce(*view);
  }
  settle();
  const QImage kept = paintOnce(*view);
  const StillPictureCounts after = view->stillPictureCounts();
  EXPECT_EQ(after.remade, first.remade);  // the tiles left and rejoined the picture without a remake
  EXPECT_GE(after.redrawnInPart, 2);
  // A canvas that draws the same stage afresh shows the same pixels, to the rounding of a resampled wallpaper
  // whose spans start elsewhere.
  CanvasView fresh(model(), registry, driver);
  fresh.setReduceMotion(false);
  fresh.resize(view->size());
  fresh.show();
  QCoreApplication::processEvents();
  const ImageDifference d = difference(kept, paintOnce(fresh));
  EXPECT_LE(d.max, 4);
  EXPECT_LT(d.mean, 0.01);
  saveArtifact(kept, "canvas-reflow-redrawn-in-part");
}

}  // namespace
}  // namespace gridloom
