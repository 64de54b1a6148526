#include "Gridloom/canvas/drag_layer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPainter>

#include "Gridloom/canvas/drag_engine.h"
#include "Gridloom/canvas/tests/overlay_fixture.h"
#include "Gridloom/style/mini_phone.h"

namespace gridloom {
namespace {

using namespace std::chrono_literals;

// The sample phone on a real canvas with the engine attached and the drag layer over it; the mouse is synthetic.
class DragLayerTest : public testing::DragCanvasFixture {
 protected:
  void SetUp() override {
    DragCanvasFixture::SetUp();
    settle();
  }
  QRectF art(const TileLayout& t) { return view->stageToWindow(*view->tileArt(t.key())); }
};

TEST_F(DragLayerTest, AMouseDragReflowsTheSampleAndLands) {
  AppModel& m = model();
  const TileLayout dragged = tileOnPage0(5);
  const TileLayout target = tileOnPage0(1);
  const ItemID id = dragged.id;
  const QRectF from = art(dragged);
  const QPointF press = from.center() + QPointF(6, 4);  // grabbed off-centre
  const QPointF to(art(target).left() + 4, art(target).center().y());

  mouse(QEvent::MouseButtonPress, press);
  mouse(QEvent::MouseMove, press + QPointF(2, 0));
  EXPECT_FALSE(engine->dragVisual());  // under 3 points
  for (int k = 1; k <= 12; ++k) {
    mouse(QEvent::MouseMove, press + (to - press) * (k / 12.0));
    advance(0.02);
  }
  ASSERT_TRUE(engine->dragVisual());
  // Global positions travel in whole points on this platform.
  EXPECT_NEAR(engine->dragPoint().x(), to.x(), 1);
  EXPECT_NEAR(engine->dragPoint().y(), to.y(), 1);
  EXPECT_EQ(m.hoverTarget(), (DropTarget{drop_target::Item{target.id}}));
  // The picture keeps the grab offset and is lifted; moving left tilted it anticlockwise.
  EXPECT_EQ(layer->pictureCentre(), engine->dragPoint() + (from.center() - press));
  EXPECT_LT(layer->look().tilt, 0);
  EXPECT_GE(layer->look().tilt, -kMaxTilt);
  scheduler->advance(500ms);  // the preview shows; the tilt settles
  settle();
  ASSERT_TRUE(m.dragPreview());
  EXPECT_NEAR(layer->look().scale, kLiftScale, 1e-3);
  EXPECT_NEAR(layer->look().tilt, 0, 1e-3);

  const QImage frame = render("drag_mid_reflow");
  // The carried icon is drawn where the layer says, over the page.
  const QColor atIcon = frame.pixelColor((layer->pictureCentre() * 2).toPoint());
  EXPECT_GT(atIcon.alpha(), 200);

  mouse(QEvent::MouseButtonRelease, to);
  EXPECT_FALSE(engine->tracking());
  EXPECT_EQ(m.draft()->pages[0][1].id, id);
  scheduler->advance(16ms);
  ASSERT_TRUE(engine->dragFlight());
  scheduler->advance(400ms);
  settle();
  EXPECT_FALSE(engine->dragVisual());
  EXPECT_FALSE(layer->pictureShown());
}

TEST_F(DragLayerTest, EscapeCancelsAndTheIconFliesHome) {
  AppModel& m = model();
  const Layout before = *m.draft();
  const TileLayout dragged = tileOnPage0(2);
  const QPointF press = art(dragged).center();
  mouse(QEvent::MouseButtonPress, press);
  mouse(QEvent::MouseMove, press + QPointF(40, 80));
  ASSERT_TRUE(engine->dragVisual());
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(view.get(), &escape);
  EXPECT_EQ(*m.draft(), before);
  ASSERT_TRUE(engine->dragFlight());
  EXPECT_EQ(engine->dragFlight()->centre, art(dragged).center());
  settle();
  EXPECT_NEAR(layer->look().tilt, 0, 1e-3);
  EXPECT_NEAR(layer->look().shadow, 0, 1e-3);
}

// The button went up where the application saw no release (outside the window): the next move ends the drag.
TEST_F(DragLayerTest, AMoveWithoutTheButtonEndsTheDrag) {
  const QPointF press = art(tileOnPage0(2)).center();
  mouse(QEvent::MouseButtonPress, press);
  mouse(QEvent::MouseMove, press + QPointF(40, 80));
  ASSERT_TRUE(engine->tracking());
  mouse(QEvent::MouseMove, press + QPointF(60, 90), Qt::NoButton);
  EXPECT_FALSE(engine->tracking());
  EXPECT_FALSE(model().isDragging());
}

TEST(CarriedIcon, PileAndBadgeOnlyForTwoOrMore) {
  QImage one(200, 200, QImage::Format_ARGB32_Premultiplied);
  QImage three(200, 200, QImage::Format_ARGB32_Premultiplied);
  const HomeItem item = testing::app("com.example.a");
  struct NoIcons : IconSource {
    const QImage* phoneIcon(const std::string&) const override { return nullptr; }
    const std::string* sampleColor(const std::string&) const override { return nullptr; }
    const std::string* sampleSymbol(const std::string&) const override { return nullptr; }
    bool isSample() const override { return false; }
  } icons;
  for (auto* image : {&one, &three}) {
    image->fill(Qt::transparent);
    QPainter p(image);
    drawCarriedIcon(p, DragVisual{item, QSizeF(60, 60), image == &one ? 1 : 3}, QPointF(100, 100), CarriedLook{},
                    icons, DrawContext{}, nullptr);
  }
  QDir().mkpath(GRIDLOOM_TEST_ARTIFACTS);
  three.save(QDir(GRIDLOOM_TEST_ARTIFACTS).filePath("carried_icon_three.png"));
  // The badge (24 × 24 for one figure): its own top-trailing corner 10 right and 10 up from the artwork's (130, 70),
  // a capsule round (128, 72): nothing of it above y 60 or right of x 140.
  const QColor badge = three.pixelColor(125, 62);
  EXPECT_GT(badge.red(), 200);
  EXPECT_LT(badge.green(), 120);
  EXPECT_EQ(one.pixelColor(125, 62).alpha(), 0);
  EXPECT_EQ(three.pixelColor(138, 57).alpha(), 0);
  EXPECT_EQ(three.pixelColor(143, 70).alpha(), 0);
  // The pile plate shows 6 points right and below the artwork.
  EXPECT_GT(three.pixelColor(134, 110).alpha(), 0);
  EXPECT_EQ(one.pixelColor(134, 110).alpha(), 0);
  EXPECT_NEAR(carriedTilt(100, 120), 7, 1e-9);
  EXPECT_NEAR(carriedTilt(100, 95), -4.5, 1e-9);
}

// A carried page is the page's own picture, as its sidebar thumbnail draws it: the small phone at 0.14 with the page's
// icons on its wallpaper, not a flat dark card.
TEST_F(DragLayerTest, ACarriedPageIsItsOwnSmallPhone) {
  AppModel& m = model();
  const DeviceProfile profile = m.deviceProfile();
  const QSizeF size = miniPhoneSize(profile, 0.14);
  const QSize canvas = (size + QSizeF(40, 40)).toSize();
  const QPointF centre(canvas.width() / 2.0, canvas.height() / 2.0);
  const QPointF corner = centre - QPointF(size.width() / 2, size.height() / 2);
  ModelIconSource icons(m);
  QImage carried(canvas * 2, QImage::Format_ARGB32_Premultiplied);
  QImage thumbnail(canvas * 2, QImage::Format_ARGB32_Premultiplied);
  for (QImage* image : {&carried, &thumbnail}) {
    image->setDevicePixelRatio(2);
    image->fill(Qt::transparent);
  }
  {
    QPainter p(&carried);
    drawCarriedIcon(p, DragVisual{DragVisual::Page{1, profile}, QSizeF(60, 120), 1}, centre, CarriedLook{}, icons,
                    DrawContext{}, &*m.draft());
  }
  {
    QPainter p(&thumbnail);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(corner);
    drawMiniPhone(p, *m.draft(), {1}, profile, 0.14, icons, DrawContext{});
  }
  QDir().mkpath(GRIDLOOM_TEST_ARTIFACTS);
  carried.save(QDir(GRIDLOOM_TEST_ARTIFACTS).filePath("carried_page.png"));
  int differing = 0, flat = 0, drawn = 0;
  for (int y = 0; y < carried.height(); ++y)
    for (int x = 0; x < carried.width(); ++x) {
      const QColor a = carried.pixelColor(x, y), b = thumbnail.pixelColor(x, y);
      differing += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) +
                       std::abs(a.alpha() - b.alpha()) > 24;
      drawn += a.alpha() > 0;
      flat += a == QColor(0x1C, 0x22, 0x33);
    }
  EXPECT_GT(drawn, int(size.width() * size.height() * 4 * 0.8));
  EXPECT_LT(differing, drawn / 100) << "the carried page is the thumbnail's picture";
  EXPECT_LT(flat, drawn / 20) << "no flat dark card";
}

}  // namespace
}  // namespace gridloom
