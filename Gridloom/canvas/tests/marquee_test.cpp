#include "Gridloom/canvas/marquee.h"

#include <gtest/gtest.h>

#include "Gridloom/model/tests/model_fixture.h"

namespace gridloom {
namespace {

class MarqueeTest : public testing::ModelTest {
 protected:
  AppModel& m() {
    if (model_) return *model_;
    Layout l;
    l.pages = {testing::apps("a", 4)};
    AppModel& mm = holding(l);
    // a0..a3 in a row of 60-point tiles.
    std::map<ItemID, QRectF> frames;
    for (int i = 0; i < 4; ++i) frames[ItemID("a" + std::to_string(i))] = QRectF(i * 100, 0, 60, 60);
    mm.setTileFrames(frames);
    return mm;
  }
};

TEST_F(MarqueeTest, BandSelectsTouchedTilesAndModifiersKeepTheBase) {
  m().setSelection({"a3"});
  MarqueeGesture g(m());
  g.press({10, 70});
  EXPECT_FALSE(g.move({13, 70}, {}));  // under four points: no band
  EXPECT_FALSE(m().marquee());
  EXPECT_TRUE(g.move({230, 30}, {}));
  EXPECT_EQ(m().selection(), (std::set<ItemID>{"a0", "a1", "a2"}));
  g.end();
  EXPECT_FALSE(m().marquee());
  EXPECT_EQ(m().selection(), (std::set<ItemID>{"a0", "a1", "a2"}));

  m().setSelection({"a3"});
  g.press({10, 70});
  g.move({130, 30}, Qt::ShiftModifier);
  g.move({130, 20}, {});  // releasing Shift keeps the base taken at the start
  EXPECT_EQ(m().selection(), (std::set<ItemID>{"a0", "a1", "a3"}));
  g.end();
}

TEST_F(MarqueeTest, TinyBandKeepsOnlyTheBaseAndComparingSelectsNothing) {
  m().setSelection({"a3"});
  MarqueeGesture g(m());
  g.press({30, 30});
  g.move({34, 30}, {});
  g.move({31, 31}, {});  // 1 x 1 point over a0
  EXPECT_TRUE(m().selection().empty());
  g.move({32, 31}, {});  // 2 points wide: touches a0
  EXPECT_EQ(m().selection(), (std::set<ItemID>{"a0"}));
  g.end();

  m().setSelection({"a3"});
  m().setComparing(true);
  g.press({10, 70});
  g.move({330, 30}, {});
  EXPECT_EQ(m().selection(), (std::set<ItemID>{"a3"}));
  EXPECT_FALSE(m().marquee());
  g.end();
}

}  // namespace
}  // namespace gridloom

#include "Gridloom/canvas/canvas_overlays.h"
#include "Gridloom/canvas/tests/overlay_fixture.h"

namespace gridloom {
namespace {

// The band on the sample phone's real canvas, with every overlay installed as the editor does.
class MarqueeStageTest : public testing::CanvasFixture {
 protected:
  CanvasView& stage(StageMode mode) {
    AppModel& m = sample();
    m.setStageMode(mode);
    CanvasView& v = canvas();
    installCanvasOverlays(v, {});
    settle();
    return v;
  }
  // Drags a band between two stage points (the first on the empty stage).
  void band(QPointF from, QPointF to, Qt::KeyboardModifiers modifiers = {}) {
    const QPointF a = view->stageToWidget(from), b = view->stageToWidget(to);
    ASSERT_EQ(view->hitTest(a).kind, CanvasHit::Kind::none);
    mouse(QEvent::MouseButtonPress, a, Qt::LeftButton, modifiers);
    mouse(QEvent::MouseMove, (a + b) / 2, Qt::LeftButton, modifiers);
    mouse(QEvent::MouseMove, b, Qt::LeftButton, modifiers);
    EXPECT_TRUE(model().marquee());
  }
  void release(QPointF to) { mouse(QEvent::MouseButtonRelease, view->stageToWidget(to)); }
  // The items whose registered stage frames the rectangle touches.
  std::set<ItemID> touched(const QRectF& r) const {
    std::set<ItemID> out;
    for (const auto& [id, frame] : model_->tileFrames())
      if (frame.intersects(r)) out.insert(id);
    return out;
  }
  std::set<ItemID> dockIDs() const {
    std::set<ItemID> out;
    for (const auto& item : model_->draft()->dock) out.insert(item.id);
    return out;
  }
};

TEST_F(MarqueeStageTest, RowBandSelectsTheFirstDockOnly) {
  CanvasView& v = stage(StageMode::row);
  ASSERT_GE(v.stageLayout().columns.size(), 2u);
  const ColumnLayout& first = v.stageLayout().columns[0];
  const QRectF dock = first.dock.box;
  // From the stage left of the first phone across its whole dock.
  const QPointF from(first.phone.left() - 12, dock.top() + 2), to(dock.right() - 2, dock.bottom() - 2);
  band(from, to);
  EXPECT_EQ(model().selection(), dockIDs());
  EXPECT_EQ(model().selection(), touched(QRectF(from, to).normalized()));
  settle();
  render("marquee_row_dock");
  release(to);
  EXPECT_FALSE(model().marquee());
  EXPECT_EQ(model().selection(), dockIDs());

  // The copy of the dock under the second phone registers no stage frames: a band over it selects nothing there.
  const ColumnLayout& second = v.stageLayout().columns[1];
  const QPointF from2(second.phone.left() - 12, second.dock.box.top() + 2),
      to2(second.dock.box.right() - 2, second.dock.box.bottom() - 2);
  band(from2, to2);
  EXPECT_TRUE(model().selection().empty());
  release(to2);
}

TEST_F(MarqueeStageTest, FocusBandSelectsTheVisibleDockAndPageAndClosesTheFolder) {
  CanvasView& v = stage(StageMode::focus);
  model().showPage(2);
  settle();
  ASSERT_EQ(v.stageLayout().columns.size(), 1u);
  const ColumnLayout& column = v.stageLayout().columns[0];
  ASSERT_EQ(column.pages, std::vector<int>{2});
  // From the stage right of the phone, leftwards over the whole screen: the page's tiles and the dock.
  const QPointF from(column.phone.right() + 12, column.screen.top()), to(column.screen.left() + 1, column.screen.bottom());
  std::set<ItemID> expected = dockIDs();
  for (const auto& item : model().draft()->pages[2])
    if (!item.isUnknown()) expected.insert(item.id);
  band(from, to);
  EXPECT_EQ(model().selection(), expected);
  settle();
  render("marquee_focus", ColorScheme::dark);
  release(to);

  // Shift keeps what was selected; the band's first move closes an open folder.
  model().setOpenFolder(model().draft()->pages[0].back().id);
  const QPointF corner(column.phone.right() + 12, column.dock.box.top() + 2);
  band(corner, QPointF(column.dock.box.center().x(), column.dock.box.bottom() - 2), Qt::ShiftModifier);
  EXPECT_FALSE(model().openFolder());
  EXPECT_EQ(model().selection(), expected);
  release(corner);
}

}  // namespace
}  // namespace gridloom
