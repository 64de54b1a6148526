/*
 * Checks which message the stage pill shows and how the pill on the canvas animates and draws.
 * stagePillContent derives the content from AppModel state alone. The first test sets states one
 * after another, and each later state that takes over shows its precedence over the earlier ones.
 * The layer tests build a real StagePill on the fixture's canvas view, step time with advance and
 * settle, and read its presence, rect and rendered pixels, saving crops for both colour schemes.
 */
#include "Gridloom/canvas/stage_pill.h"

#include <gtest/gtest.h>

#include "Gridloom/model/tests/model_fixture.h"
#include "layout/layout_edit.h"

namespace gridloom {
namespace {

using K = StagePillContent::Kind;

// ModelTest supplies holding(), which puts a layout into an AppModel as its draft.
class StagePillTest : public testing::ModelTest {};

TEST_F(StagePillTest, FirstStateThatAppliesWins) {
  Layout l;
  l.pages = {testing::apps("a", 3)};
  AppModel& m = holding(l);
  // A draft that still matches what was held gives no pill; one Move edit is enough to bring up
  // the compare hint.
  EXPECT_FALSE(stagePillContent(m));  // unchanged draft
  m.applyEdits({edit::Move{"a0", container::Dock{}, std::nullopt}}, "Move");
  ASSERT_TRUE(stagePillContent(m));
  EXPECT_EQ(stagePillContent(m)->kind, K::compareHint);
  EXPECT_EQ(stagePillContent(m)->text, QString("Hold Space to compare with your iPhone"));
  // Showing the gallery hides the hint entirely, but turning on the heat overlay brings the pill
  // back with the heat key, so the heat key ranks above the gallery.
  m.setShowGallery(true);
  EXPECT_FALSE(stagePillContent(m));
  m.setHeatOverlay(true);
  EXPECT_EQ(stagePillContent(m)->kind, K::heatKey);
  // The preview title is inserted verbatim after "Preview · ", ampersand included; comparing then
  // ranks above the preview.
  m.setPreviewTitle("Tidy & Co");
  EXPECT_EQ(stagePillContent(m)->text, QString("Preview · Tidy & Co"));
  m.setComparing(true);
  EXPECT_EQ(stagePillContent(m)->kind, K::comparing);
  EXPECT_EQ(stagePillContent(m)->text, QString("Before · the iPhone as it is now"));
}

}  // namespace
}  // namespace gridloom

#include "Gridloom/canvas/heat_key.h"
#include "Gridloom/canvas/tests/overlay_fixture.h"

namespace gridloom {
namespace {

class StagePillLayerTest : public testing::CanvasFixture {
 protected:
  // The pill is built on the canvas view together with the fixture's driver, and settle() runs any
  // pending animation before the reference is returned, so each test starts from a resting pill.
  StagePill& pill() {
    Layout l;
    l.pages = {testing::apps("a", 6), testing::apps("b", 2)};
    holding(l);
    CanvasView& v = canvas();
    auto* p = new StagePill(v, driver);
    settle();
    return *p;
  }
};

// Comparing fades in on a spring: 0.1 s after the switch the presence lies between 0.2 and 0.99,
// and only after settling does it reach 1.
TEST_F(StagePillLayerTest, ComparingFadesInWithTheSpringOrTheShortEase) {
  StagePill& p = pill();
  AppModel& m = model();
  EXPECT_FALSE(p.pillRect());  // unchanged draft: nothing

  m.setComparing(true);
  ASSERT_TRUE(p.shown());
  EXPECT_EQ(p.shown()->kind, StagePillContent::Kind::comparing);
  advance(0.1);
  EXPECT_GT(p.presence(), 0.2);
  EXPECT_LT(p.presence(), 0.99);  // the spring is still on its way
  settle();
  EXPECT_NEAR(p.presence(), 1, 1e-3);
  const QRectF rect = *p.pillRect();
  // At rest the pill is centred horizontally and its bottom sits 12 points above the view's bottom
  // edge.
  EXPECT_NEAR(rect.center().x(), view->width() / 2.0, 0.5);
  EXPECT_NEAR(rect.bottom(), view->height() - 12, 0.5);
  for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
    const QImage image = render("stage_pill_comparing", scheme);
    saveCrop(image, rect.adjusted(-20, -20, 20, 10),
             scheme == ColorScheme::dark ? "stage_pill_comparing-crop-dark" : "stage_pill_comparing-crop-light");
    // Accent glass: the padding left of the symbol leans blue.
    const QColor c = at(image, QPointF(rect.left() + 8, rect.center().y()));
    // The sample is taken 8 points inside the pill's left edge, at mid-height, so it falls in the
    // padding and not on the symbol.
    EXPECT_GT(c.blue(), c.red()) << int(scheme);
  }

  // With reduce motion the pill leaves and enters on a 0.1 s ease-out.
  view->setReduceMotion(true);
  // With reduce motion the exit is a 0.1 s ease-out: halfway through, the presence is strictly
  // between 0 and 1; at the end it is 0, and re-entering takes the same 0.1 s.
  m.setComparing(false);
  advance(0.05);
  EXPECT_GT(p.presence(), 0);
  EXPECT_LT(p.presence(), 1);
  advance(0.05);
  EXPECT_NEAR(p.presence(), 0, 1e-9);
  m.setComparing(true);
  advance(0.1);
  EXPECT_NEAR(p.presence(), 1, 1e-9);
}

TEST_F(StagePillLayerTest, HintPreviewAndHeatKeyRender) {
  StagePill& p = pill();
  AppModel& m = model();
  m.applyEdits({edit::Move{"a0", container::PageAt{1}, std::nullopt}}, "Move");
  ASSERT_TRUE(p.shown());
  EXPECT_EQ(p.shown()->kind, StagePillContent::Kind::compareHint);
  // The hint appears at full presence at once, with no advance needed.
  EXPECT_NEAR(p.presence(), 1, 1e-9);  // not animated: only comparing and previews are
  // The crop is a 70-point strip across the full width at the bottom, so it holds the pill in
  // every state that follows.
  const QRectF strip(0, view->height() - 70, view->width(), 70);
  saveCrop(render("stage_pill_hint"), strip, "stage_pill_hint-crop-light");
  saveCrop(render("stage_pill_hint", ColorScheme::dark), strip, "stage_pill_hint-crop-dark");

  m.setHeatOverlay(true);
  EXPECT_EQ(p.shown()->kind, StagePillContent::Kind::heatKey);
  // The heat key pill takes its size from heatKeySize for the view's form, not from its text.
  EXPECT_EQ(p.pillRect()->size(), heatKeySize(view->geometry().form, view.get()));
  saveCrop(render("stage_pill_heat"), strip, "stage_pill_heat-crop-light");
  saveCrop(render("stage_pill_heat", ColorScheme::dark), strip, "stage_pill_heat-crop-dark");

  m.setPreviewTitle("Tidy <b>& Co</b>");  // outside text shows as typed
  // Previews animate, so the test settles before rendering; the markup in the title must come back
  // as literal characters.
  settle();
  EXPECT_EQ(p.shown()->text, QString("Preview · Tidy <b>& Co</b>"));
  saveCrop(render("stage_pill_preview"), strip, "stage_pill_preview-crop-light");
  saveCrop(render("stage_pill_preview", ColorScheme::dark), strip, "stage_pill_preview-crop-dark");
}

}  // namespace
}  // namespace gridloom
