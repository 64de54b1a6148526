#include "Gridloom/canvas/drag_engine.h"

#include <gtest/gtest.h>

#include "Gridloom/model/tests/model_fixture.h"

namespace gridloom {
namespace {

using namespace std::chrono_literals;
using testing::app;
using testing::apps;
using testing::folder;
using testing::itemTarget;
using testing::pageTarget;

std::vector<std::string> names(const Page& page) {
  std::vector<std::string> out;
  for (const auto& i : page) out.push_back(i.id.raw());
  return out;
}

// A stand-in for the canvas: pages side by side in a 1000 x 700 stage, four 60-point tiles a row. It registers the
// zones and frames of the layout on screen (the preview while one is shown) after every change, as the canvas does.
class DragEngineTest : public testing::ModelTest {
 protected:
  static QRectF pageRect(int i) { return QRectF(100 + i * 400, 100, 320, 480); }
  static QRectF tileRect(int page, int index) {
    return QRectF(pageRect(page).topLeft() + QPointF(10 + (index % 4) * 80, 10 + (index / 4) * 90), QSizeF(60, 60));
  }
  QRectF frameOf(const char* id) const { return registry.itemFrames.at(ItemID(id)).begin()->second; }

  AppModel& start(const Layout& layout) {
    AppModel& m = holding(layout);
    engine = std::make_unique<DragEngine>(m, registry);
    engine->setModifiersSource([this] { return modifiers; });
    for (auto signal : {&AppModel::draftChanged, &AppModel::dragPreviewChanged, &AppModel::openFolderChanged})
      QObject::connect(&m, signal, engine.get(), [this] { sync(); });
    sync();
    return m;
  }

  void sync() {
    AppModel& m = model();
    registry.dropZones.clear();
    for (auto& [id, frames] : registry.itemFrames) frames.clear();
    registry.setRegion(kStageRegion, QRectF(0, 0, 1000, 700));
    const auto shown = m.dragPreview() ? m.dragPreview() : m.draft();
    if (!shown) return;
    for (int p = 0; p < static_cast<int>(shown->pages.size()); ++p) {
      const std::string region = kStageRegion;
      registry.setZone("page-" + std::to_string(p), DropZone{pageTarget(p), pageRect(p), region, 0});
      for (int i = 0; i < static_cast<int>(shown->pages[p].size()); ++i) {
        const HomeItem& item = shown->pages[p][i];
        registry.setZone("tile-" + item.id.raw(), DropZone{drop_target::Item{item.id}, tileRect(p, i), region, 0});
        registry.setItemFrame(item.id, "tile-" + item.id.raw(), tileRect(p, i));
      }
    }
    if (m.openFolder())
      registry.setZone("folder", DropZone{drop_target::InContainer{container::Folder{*m.openFolder(), 0}},
                                          QRectF(300, 200, 300, 300), std::string(kStageRegion), 1});
  }

  // The developer tools' direct drag: lift, begin at the tile's centre, 16 moves 16 ms apart, hold, move again.
  void probeDrag(const char* id, QPointF target, std::chrono::milliseconds hold) {
    const QRectF r = frameOf(id);
    const QPointF from = r.center();
    model().liftItem(ItemID(id));
    engine->beginDrag(DragVisual{*model().draft()->item(ItemID(id)), r.size(), 1}, from, from, r);
    for (int k = 1; k <= 16; ++k) {
      engine->dragMoved(from + (target - from) * (k / 16.0));
      scheduler->advance(16ms);
    }
    scheduler->advance(hold);
    engine->dragMoved(target);
    engine->endDrag();
  }
  // Until the flight has ended.
  void land() { scheduler->advance(1000ms); }

  Layout twoPages() {
    Layout l;
    l.pages = {apps("a", 8), apps("b", 4)};
    return l;
  }

  DropRegistry registry;
  std::unique_ptr<DragEngine> engine;
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

TEST_F(DragEngineTest, BetweenCommitsThePreviewAndFliesToTheTile) {
  AppModel& m = start(twoPages());
  const QRectF a1 = frameOf("a1");
  probeDrag("a5", QPointF(a1.left() + 4, a1.center().y()), 500ms);
  EXPECT_EQ(names(m.draft()->pages[0]), (std::vector<std::string>{"a0", "a5", "a1", "a2", "a3", "a4", "a6", "a7"}));
  EXPECT_EQ(m.undoLabels().size(), 1u);
  EXPECT_EQ(m.landingIDs(), std::set<ItemID>{ItemID("a5")});
  EXPECT_FALSE(engine->dragFlight());  // settling: one 16 ms look for the tile
  scheduler->advance(16ms);
  ASSERT_TRUE(engine->dragFlight());
  EXPECT_EQ(engine->dragFlight()->centre, tileRect(0, 1).center());
  EXPECT_EQ(engine->dragFlight()->opacity, 1);
  land();
  EXPECT_FALSE(engine->dragVisual());
  EXPECT_TRUE(m.landingIDs().empty());
  EXPECT_FALSE(m.dragPreview());
}

TEST_F(DragEngineTest, ForwardLandsExactlyAtTheTargetsPlace) {
  AppModel& m = start(twoPages());
  const QRectF a6 = frameOf("a6");
  probeDrag("a5", QPointF(a6.right() - 4, a6.center().y()), 500ms);
  land();
  EXPECT_EQ(names(m.draft()->pages[0]), (std::vector<std::string>{"a0", "a1", "a2", "a3", "a4", "a6", "a5", "a7"}));
}

TEST_F(DragEngineTest, ToAnotherPageAppendsThere) {
  AppModel& m = start(twoPages());
  const QRectF page1 = registry.dropZones.at("page-1").rect;
  probeDrag("a0", QPointF(page1.center().x(), page1.bottom() - 30), 500ms);
  land();
  EXPECT_EQ(names(m.draft()->pages[1]), (std::vector<std::string>{"b0", "b1", "b2", "b3", "a0"}));
  EXPECT_EQ(m.draft()->pages[0].size(), 7u);
}

TEST_F(DragEngineTest, CancelledOverNoTargetFliesBackUnchanged) {
  AppModel& m = start(twoPages());
  const Layout before = *m.draft();
  const QRectF b0 = frameOf("b0");
  probeDrag("b0", QPointF(500, 4), 200ms);  // the stage's top edge: no zone
  EXPECT_EQ(*m.draft(), before);
  ASSERT_TRUE(engine->dragFlight());
  EXPECT_EQ(*engine->dragFlight(), (DragFlight{b0.center(), 1, 1}));
  EXPECT_EQ(m.landingIDs(), std::set<ItemID>{ItemID("b0")});  // hidden until the icon is back
  scheduler->advance(329ms);
  EXPECT_TRUE(engine->dragVisual());
  scheduler->advance(1ms);
  EXPECT_FALSE(engine->dragVisual());
  EXPECT_TRUE(m.landingIDs().empty());
  EXPECT_TRUE(m.undoLabels().empty());
}

TEST_F(DragEngineTest, IntoAFolderArmsAfterSevenTenthsAndOpensTheNewFolderSheet) {
  AppModel& m = start(twoPages());
  const QRectF b2 = frameOf("b2");
  probeDrag("b1", b2.center(), 900ms);
  EXPECT_TRUE(m.folderDraft().has_value());
  EXPECT_FALSE(m.dragPreview());  // the centre of an app shows no reflow
  ASSERT_TRUE(engine->dragFlight());
  EXPECT_EQ(*engine->dragFlight(), (DragFlight{b2.center(), 0.3, 0}));  // swallowed by the armed tile
  scheduler->advance(220ms);
  EXPECT_FALSE(engine->dragVisual());
}

TEST_F(DragEngineTest, ReflowAndArmingTimings) {
  AppModel& m = start(twoPages());
  const QRectF a5 = frameOf("a5");
  const QRectF a1 = frameOf("a1");
  m.liftItem(ItemID("a5"));
  engine->beginDrag(DragVisual{*m.draft()->item(ItemID("a5")), a5.size(), 1}, a5.center(), a5.center(), a5);
  // The outer band of a1: the preview comes 130 ms after the pointer arrived, not before, and moving on within the
  // same target does not start the wait again.
  engine->dragMoved(QPointF(a1.left() + 4, a1.center().y()));
  EXPECT_EQ(m.hoverTarget(), itemTarget("a1"));
  scheduler->advance(100ms);
  engine->dragMoved(QPointF(a1.left() + 8, a1.center().y() + 6));
  EXPECT_EQ(m.hoverTarget(), itemTarget("a1"));
  scheduler->advance(29ms);
  EXPECT_FALSE(m.dragPreview());
  scheduler->advance(1ms);
  ASSERT_TRUE(m.dragPreview());
  EXPECT_EQ(m.dragPreview()->pages[0][1].id, ItemID("a5"));
  // Wandering over the same target does not compute again while the key stands.
  EXPECT_EQ(engine->reflowKey(), "i:a1");
  // Off every target the preview is withdrawn at once.
  engine->dragMoved(QPointF(500, 4));
  EXPECT_FALSE(m.dragPreview());
  EXPECT_FALSE(engine->reflowKey());
  // The centre of an app: no reflow; arming after 0.7 s.
  const QRectF a2 = frameOf("a2");
  engine->dragMoved(a2.center());
  scheduler->advance(699ms);
  EXPECT_FALSE(m.armedFolderTarget());
  scheduler->advance(1ms);
  EXPECT_EQ(m.armedFolderTarget(), ItemID("a2"));
  EXPECT_FALSE(m.dragPreview());
  // The empty area of another page reflows after 110 ms and disarms.
  const QRectF page1 = registry.dropZones.at("page-1").rect;
  engine->dragMoved(QPointF(page1.center().x(), page1.bottom() - 30));
  scheduler->advance(110ms);
  ASSERT_TRUE(m.dragPreview());
  EXPECT_EQ(m.dragPreview()->pages[1].back().id, ItemID("a5"));
  EXPECT_FALSE(m.armedFolderTarget());
  // Escape: the preview goes, the draft stays, the icon flies back.
  const Layout before = *m.draft();
  engine->cancelDrag();
  EXPECT_FALSE(m.dragPreview());
  EXPECT_EQ(*m.draft(), before);
  EXPECT_EQ(engine->dragFlight()->centre, a5.center());
}

TEST_F(DragEngineTest, OwnPageReflowsOnlyPastTheLastItem) {
  AppModel& m = start(twoPages());
  const QRectF a0 = frameOf("a0");
  const QRectF last = frameOf("a7");
  m.liftItem(ItemID("a0"));
  engine->beginDrag(DragVisual{*m.draft()->item(ItemID("a0")), a0.size(), 1}, a0.center(), a0.center(), a0);
  engine->dragMoved(QPointF(last.right() + 6, last.center().y()));  // beside, not past
  scheduler->advance(200ms);
  EXPECT_FALSE(m.dragPreview());
  engine->dragMoved(QPointF(last.right() + 7, last.center().y()));
  scheduler->advance(110ms);
  ASSERT_TRUE(m.dragPreview());
  EXPECT_EQ(m.dragPreview()->pages[0].back().id, ItemID("a0"));
}

TEST_F(DragEngineTest, OptionSwapsWithoutAPreview) {
  AppModel& m = start(twoPages());
  const QRectF a1 = frameOf("a1");
  modifiers = Qt::AltModifier;
  m.liftItem(ItemID("a3"));
  const QRectF a3 = frameOf("a3");
  engine->beginDrag(DragVisual{*m.draft()->item(ItemID("a3")), a3.size(), 1}, a3.center(), a3.center(), a3);
  engine->dragMoved(QPointF(a1.left() + 4, a1.center().y()));
  engine->endDrag();  // before the preview's pause is over
  EXPECT_EQ(names(m.draft()->pages[0]), (std::vector<std::string>{"a0", "a3", "a2", "a1", "a4", "a5", "a6", "a7"}));
}

TEST_F(DragEngineTest, FolderClosesAfterTheGraceTimeAndTheResterIsHitAgain) {
  Layout l = twoPages();
  l.pages[0].push_back(folder("f", {{app("x0"), app("x1")}}));
  AppModel& m = start(l);
  m.setOpenFolder(ItemID("f"));
  m.liftItem(ItemID("a0"));
  const QRectF a0 = frameOf("a0");
  engine->beginDrag(DragVisual{*m.draft()->item(ItemID("a0")), a0.size(), 1}, QPointF(400, 300), QPointF(400, 300),
                    a0);
  EXPECT_EQ(m.hoverTarget(), (DropTarget{drop_target::InContainer{container::Folder{ItemID("f"), 0}}}));
  // Leaving and coming back within 14 points before 0.32 s keeps it open.
  engine->dragMoved(QPointF(250, 300));
  scheduler->advance(300ms);
  engine->dragMoved(QPointF(286, 300));
  scheduler->advance(100ms);
  EXPECT_TRUE(m.openFolder());
  // The page beneath takes no drop while the folder is open.
  const QRectF a4 = frameOf("a4");
  engine->dragMoved(a4.center());
  EXPECT_FALSE(m.hoverTarget());
  scheduler->advance(319ms);
  EXPECT_TRUE(m.openFolder());
  scheduler->advance(1ms);
  EXPECT_FALSE(m.openFolder());
  EXPECT_FALSE(m.hoverTarget());
  scheduler->advance(60ms);
  EXPECT_EQ(m.hoverTarget(), itemTarget("a4"));
}

TEST_F(DragEngineTest, EdgePagingTurnsAfterTheWaitAndThenEveryNinetyHundredths) {
  Layout l = twoPages();
  l.pages.push_back(apps("c", 2));
  l.pages.push_back(apps("e", 2));
  AppModel& m = start(l);
  m.liftItem(ItemID("a0"));
  const QRectF a0 = frameOf("a0");
  engine->beginDrag(DragVisual{*m.draft()->item(ItemID("a0")), a0.size(), 1}, a0.center(), a0.center(), a0);
  engine->dragMoved(QPointF(948, 300));  // exactly max x - 52: not in the band
  EXPECT_EQ(engine->dragEdge(), 0);
  engine->dragMoved(QPointF(960, 300));
  EXPECT_EQ(engine->dragEdge(), 1);
  scheduler->advance(519ms);
  EXPECT_FALSE(m.scrollTarget());
  scheduler->advance(1ms);
  EXPECT_EQ(m.scrollTarget(), "page-2");  // pages 0 and 1 in view
  m.setScrollTarget(std::nullopt);
  scheduler->advance(899ms);
  EXPECT_FALSE(m.scrollTarget());
  scheduler->advance(1ms);
  EXPECT_EQ(m.scrollTarget(), "page-2");  // the stand-in stage never scrolls: the same page again
  // Straight to the left band: the wait starts afresh; the first page has nothing left of it.
  engine->dragMoved(QPointF(20, 300));
  EXPECT_EQ(engine->dragEdge(), -1);
  m.setScrollTarget(std::nullopt);
  scheduler->advance(520ms);
  EXPECT_FALSE(m.scrollTarget());
  EXPECT_TRUE(engine->edgeRunning());  // keeps running at the end of the pages
  // The focus stage turns a spread at a time.
  m.setStageMode(StageMode::focus);
  m.setFocusedPage(2);
  scheduler->advance(900ms);
  EXPECT_EQ(m.focusedPage(), 1);
  engine->endDrag();
  EXPECT_EQ(engine->dragEdge(), 0);
  EXPECT_FALSE(engine->edgeRunning());
}

TEST_F(DragEngineTest, ANewDragDuringALandingIsUntouched) {
  AppModel& m = start(twoPages());
  const QRectF a1 = frameOf("a1");
  probeDrag("a5", QPointF(a1.left() + 4, a1.center().y()), 500ms);
  scheduler->advance(16ms);
  ASSERT_TRUE(engine->dragFlight());
  // A new drag while the first flies: the old flight ends at once and its end clears nothing of the new drag.
  const QRectF b0 = frameOf("b0");
  m.liftItem(ItemID("b0"));
  engine->beginDrag(DragVisual{*m.draft()->item(ItemID("b0")), b0.size(), 1}, b0.center(), b0.center(), b0);
  EXPECT_FALSE(engine->dragFlight());
  EXPECT_TRUE(m.landingIDs().empty());
  scheduler->advance(400ms);
  ASSERT_TRUE(engine->dragVisual());
  EXPECT_FALSE(engine->dragFlight());
  EXPECT_EQ(m.dragIDs(), std::vector<ItemID>{ItemID("b0")});
  // Also in the settling state, before the old landing found its tile.
  engine->dragMoved(QPointF(500, 4));
  engine->endDrag();
  m.liftItem(ItemID("b1"));
  const QRectF b1 = frameOf("b1");
  engine->beginDrag(DragVisual{*m.draft()->item(ItemID("b1")), b1.size(), 1}, b1.center(), b1.center(), b1);
  scheduler->advance(1000ms);
  EXPECT_TRUE(engine->dragVisual());
  EXPECT_FALSE(engine->dragFlight());
}

TEST_F(DragEngineTest, NoDragWhileComparingOrForALockedItem) {
  Layout l = twoPages();
  l.pages[0].push_back(testing::unknownItem("u"));
  AppModel& m = start(l);
  engine->beginItemDrag(ItemID("u"), frameOf("u"), {0, 0}, {0, 0});
  EXPECT_FALSE(engine->dragVisual());
  m.setComparing(true);
  engine->beginItemDrag(ItemID("a0"), frameOf("a0"), {0, 0}, {0, 0});
  EXPECT_FALSE(engine->dragVisual());
  EXPECT_TRUE(m.dragIDs().empty());
}

TEST_F(DragEngineTest, PageDragReordersAndFadesAtTheDropPoint) {
  AppModel& m = start(twoPages());
  engine->beginPageDrag(0, QRectF(0, 0, 80, 20), {40, 10}, {40, 10});
  const QPointF over(pageRect(1).center());
  engine->dragMoved(over);
  EXPECT_EQ(m.hoverTarget(), (DropTarget{drop_target::PageHeader{1}}));  // a page's body reads as its header
  scheduler->advance(300ms);
  EXPECT_FALSE(m.dragPreview());  // page drags get no preview
  engine->endDrag();
  EXPECT_EQ(m.draft()->pages[0].front().id, ItemID("b0"));
  ASSERT_TRUE(engine->dragFlight());
  EXPECT_EQ(*engine->dragFlight(), (DragFlight{over, 0.6, 0}));
}

TEST(DragStartTracker, FiresOnceAtThreePoints) {
  DragStartTracker t;
  EXPECT_FALSE(t.move({5, 5}));  // no press
  t.press({10, 10});
  EXPECT_FALSE(t.move({12.9, 10}));
  EXPECT_TRUE(t.move({13, 10}));
  EXPECT_FALSE(t.move({20, 10}));
  t.release();
  EXPECT_FALSE(t.move({30, 10}));
}

}  // namespace
}  // namespace gridloom
