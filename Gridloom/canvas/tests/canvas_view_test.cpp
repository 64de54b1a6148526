#include "Gridloom/canvas/canvas_view.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QPaintEvent>

#include "Gridloom/canvas/canvas_accessibility.h"
#include "Gridloom/canvas/marquee.h"
#include "Gridloom/canvas/tests/overlay_fixture.h"
#include "Gridloom/canvas/tests/paint_spy.h"
#include "Gridloom/model/text_catalogue.h"

namespace gridloom {
namespace {

using testing::app;
using testing::apps;
using testing::folder;
using testing::webClip;
using testing::widget;

// The canvas on the sample phone or a hand-built layout; checks the drop registry against the drawn nodes.
class CanvasViewTest : public testing::CanvasFixture {
 protected:
  // Every tile's registered item frame and zone equal its node's current frames in window coordinates.
  void expectRegistryMatchesNodes() {
    const StageLayout& layout = view->stageLayout();
    ASSERT_FALSE(layout.tiles.empty());
    for (const TileLayout& tile : layout.tiles) {
      const QRectF art = view->stageToWindow(*view->tileArt(tile.key()));
      const auto& frames = registry.itemFrames.at(tile.id);
      ASSERT_TRUE(frames.contains(tile.key())) << tile.key();
      EXPECT_EQ(frames.at(tile.key()), art) << tile.key();
      EXPECT_EQ(registry.dropZones.at("zone/" + tile.key()).rect, view->stageToWindow(*view->tileBounds(tile.key())));
    }
    EXPECT_EQ(registry.dropRegions.at(kStageRegion), QRectF(0, 0, view->width(), view->height()));
  }

  QPointF widgetCentre(const std::string& key) { return widgetPoint(*view->tileArt(key)); }
};

TEST_F(CanvasViewTest, SamplePhoneInRowMode) {
  AppModel& m = sample();
  CanvasView& v = canvas();
  const StageLayout& layout = v.stageLayout();
  ASSERT_EQ(layout.columns.size(), m.draft()->pages.size());
  EXPECT_GT(layout.scale, 0.3);
  const QImage image = render("canvas-row-sample");
  const QImage plain = backdrop(v.size());
  // The first phone's screen is drawn; the gap after it and the space under the phones show the backdrop.
  const ColumnLayout& first = layout.columns[0];
  EXPECT_NE(at(image, first.screen.center()), at(plain, first.screen.center()));
  const QPointF gap(first.phone.right() + 28, first.phone.top() + 30);
  EXPECT_EQ(at(image, gap), at(plain, gap));
  // The trailing edge fades the next phone out.
  const QPointF edge(v.width() - 1, first.screen.center().y());
  if (layout.content.width() > v.width()) {
    const QColor drawn = at(image, edge), ground = at(plain, edge);
    EXPECT_LT(std::abs(drawn.red() - ground.red()) + std::abs(drawn.green() - ground.green()), 40);
  }
  expectRegistryMatchesNodes();
  // Every visible tile registers its stage frame; the dock of the first column does too.
  EXPECT_TRUE(m.tileFrames().contains(m.draft()->dock.front().id));
}

TEST_F(CanvasViewTest, SamplePhoneInFocusModeWithHeat) {
  AppModel& m = sample();
  m.setStageMode(StageMode::focus);
  m.setInspectorTab(InspectorTab::history);
  CanvasView& v = canvas();
  const QImage cold = render("canvas-focus-sample");
  m.setHeatOverlay(true);
  EXPECT_EQ(m.inspectorTab(), InspectorTab::swipes);
  settle();
  const StageLayout& layout = v.stageLayout();
  ASSERT_EQ(layout.columns.size(), 1u);
  EXPECT_EQ(layout.thumbnails.size(), m.draft()->pages.size());
  ASSERT_TRUE(v.heatContext());
  EXPECT_GT(v.heatContext()->peak, 0);
  const QImage image = render("canvas-focus-sample-heat");
  const QImage plain = backdrop(v.size());
  EXPECT_NE(at(image, layout.columns[0].screen.center()), at(plain, layout.columns[0].screen.center()));
  EXPECT_NE(at(image, layout.thumbnails[0].rect.center()), at(plain, layout.thumbnails[0].rect.center()));
  // The reach shading darkens the screen's top-left corner and lightens its lower right.
  const QRectF screen = layout.columns[0].screen;
  const QPointF topLeft = screen.topLeft() + QPointF(8, 50);
  const QPointF lowerRight = QPointF(screen.right() - 12, screen.top() + screen.height() * 0.7);
  EXPECT_LT(at(image, topLeft).lightness() + 15, at(cold, topLeft).lightness());
  EXPECT_GE(at(image, lowerRight).lightness(), at(cold, lowerRight).lightness());
  m.setHeatOverlay(false);
  EXPECT_EQ(m.inspectorTab(), InspectorTab::swipes);
  EXPECT_FALSE(v.heatContext());
}

TEST_F(CanvasViewTest, OpenFoldableInBothArrangements) {
  AppModel& m = sample(SampleDevice::iPhoneDuo);
  ASSERT_EQ(m.deviceProfile().form, DeviceProfile::Form::foldableOpen);
  CanvasView& v = canvas(QSize(1500, 900));
  const StageLayout& row = v.stageLayout();
  ASSERT_FALSE(row.columns.empty());
  EXPECT_EQ(row.columns[0].pages.size(), 2u);
  ASSERT_TRUE(row.columns[0].widgetColumn);
  const QImage image = render("canvas-row-foldable");
  const QImage plain = backdrop(v.size());
  EXPECT_NE(at(image, row.columns[0].widgetColumn->center()), at(plain, row.columns[0].widgetColumn->center()));
  m.setStageMode(StageMode::focus);
  settle();
  EXPECT_EQ(v.stageLayout().columns.size(), 1u);
  render("canvas-focus-foldable");
  expectRegistryMatchesNodes();
}

TEST_F(CanvasViewTest, EveryPhoneFormDrawsItsColumns) {
  // Notch, home button and tablet (the island and the foldable have their own renders above).
  for (SampleDevice device : {SampleDevice::iPhone16e, SampleDevice::iPhoneSE, SampleDevice::iPadAir11}) {
    AppModel& m = sample(device);
    CanvasView& v = canvas();
    const StageLayout& layout = v.stageLayout();
    ASSERT_FALSE(layout.columns.empty()) << toString(device);
    EXPECT_EQ(layout.columns[0].pages.size(), static_cast<std::size_t>(std::max<std::int64_t>(
                                                  m.deviceProfile().pagesShownTogether, 1)));
    const QImage image = render(QStringLiteral("canvas-row-%1").arg(QString::fromUtf8(toString(device))));
    const QImage plain = backdrop(v.size());
    EXPECT_NE(at(image, layout.columns[0].screen.center()), at(plain, layout.columns[0].screen.center()))
        << toString(device);
    expectRegistryMatchesNodes();
    view.reset();
    model_.reset();
  }
}

TEST_F(CanvasViewTest, RegistryFollowsScrollZoomAndAnimations) {
  AppModel& m = sample();
  CanvasView& v = canvas();
  expectRegistryMatchesNodes();

  v.scrollTo(QPointF(300, 0), false);
  EXPECT_EQ(v.scrollOffset(), QPointF(300, 0));
  expectRegistryMatchesNodes();

  m.setZoom(1.4);
  EXPECT_TRUE(v.stageLayout().scrollsVertically);
  expectRegistryMatchesNodes();

  // A reflow: moving the first app of page 1 to its end slides the others; mid-spring the registry follows.
  m.setZoom(1.0);
  const Page& page = m.draft()->pages[0];
  const ItemID moved = page.front().id;
  const std::string secondKey = "tile/page-0/" + page[1].id.raw();
  const QRectF before = *v.tileArt(secondKey);
  ASSERT_TRUE(m.applyEdits({edit::Move{moved, container::PageAt{0}, std::nullopt}}));
  const QRectF target = v.stageLayout().tile(secondKey)->art;
  ASSERT_NE(before, target);
  advance(0.05);
  const QRectF mid = *v.tileArt(secondKey);
  EXPECT_NE(mid, before);
  EXPECT_NE(mid, target);
  expectRegistryMatchesNodes();
  settle();
  EXPECT_EQ(*v.tileArt(secondKey), target);
  expectRegistryMatchesNodes();
}

// Records the region of every paint the canvas receives.
class CanvasPaintSpy : public QObject {
 public:
  explicit CanvasPaintSpy(QWidget& w) { w.installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) regions.push_back(static_cast<QPaintEvent*>(event)->region());
    return false;
  }
  static std::string text(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
  }
  QRect painted() const {
    QRegion all;
    for (const QRegion& r : regions) all += r;
    return all.boundingRect();
  }
  std::vector<QRegion> regions;
};

TEST_F(CanvasViewTest, AReflowRepaintsOnlyThePageItMoves) {
  AppModel& m = sample();
  CanvasView& v = canvas();
  QCoreApplication::processEvents();
  CanvasPaintSpy spy(v);
  const Page& page = m.draft()->pages[0];
  ASSERT_TRUE(m.applyEdits({edit::Move{page.front().id, container::PageAt{0}, std::nullopt}}));
  const QRectF phone = v.stageToWidget(v.stageLayout().columns[0].phone);
  for (int frame = 0; frame < 4; ++frame) {
    spy.regions.clear();
    advance(1.0 / 60);
    QCoreApplication::processEvents();
    ASSERT_FALSE(spy.regions.empty()) << frame;
    // Each tick repaints the moving tiles' old and new places: inside the first phone, never the whole stage.
    EXPECT_TRUE(phone.adjusted(-40, -40, 40, 40).contains(QRectF(spy.painted()))) << frame << " " << CanvasPaintSpy::text(spy.painted());
  }
  const QImage mid = render("canvas-reflow-mid");
  settle();
  const QImage rest = render("canvas-reflow-rest");
  // Mid-flight the tiles are between their places; at rest they are where the layout puts them.
  const std::string secondKey = "tile/page-0/" + m.draft()->pages[0].front().id.raw();
  const QPointF centre = v.stageLayout().tile(secondKey)->art.center();
  EXPECT_EQ(*v.tileArt(secondKey), v.stageLayout().tile(secondKey)->art);
  EXPECT_NE(at(mid, centre), at(rest, centre));
}

// A reflow as the window shows it, a paint per frame: the sliding tiles look as they do at rest (white labels on the
// wallpaper, the phone's folder glass), and once the page rests the screen equals a fresh drawing, also where tiles
// stopped before the last one did. (Settling the clock with no paint between frames, as other tests do, shows only
// the end and never the tiles drawn over the page while they slide.)
TEST_F(CanvasViewTest, AReflowPaintedFrameByFrameLeavesNothingStale) {
  AppModel& m = sample();
  CanvasView& v = canvas(QSize(1000, 700));
  const auto frame = [&] {
    advance(1.0 / 60);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
  };
  // The label's mean brightness where the tile is drawn now.
  const auto labelBrightness = [&](const QImage& image, const TileLayout& tile) {
    const QRectF art = *v.tileArt(tile.key());
    const QRect box = v.stageToWidget(tile.label.translated(art.topLeft() - tile.art.topLeft())).toAlignedRect();
    double sum = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
      for (int x = box.left(); x <= box.right(); ++x) sum += qGray(image.pixel(x, y));
    return sum / (box.width() * box.height());
  };
  const Page page = m.draft()->pages[0];
  const TileLayout sliding = *v.stageLayout().tile("tile/page-0/" + page[2].id.raw());
  ASSERT_TRUE(sliding.showName);
  const double atRest = labelBrightness(v.grab().toImage(), sliding);
  ASSERT_TRUE(m.applyEdits({edit::Move{page[1].id, container::PageAt{0}, std::nullopt}}));
  for (int k = 0; k < 6; ++k) frame();
  const TileLayout moving = *v.stageLayout().tile(sliding.key());
  ASSERT_NE(*v.tileArt(moving.key()), moving.art);  // mid-slide
  EXPECT_NEAR(labelBrightness(v.grab().toImage(), moving), atRest, 12);
  for (int k = 0; k < 200 && driver.isRunning(); ++k) frame();
  EXPECT_EQ(testing::stalePixels(v), 0);
}

TEST_F(CanvasViewTest, ATargetedTileWobblesOnTheDriverAndRepaintsAlone) {
  AppModel& m = holding(Layout{{app("d")}, {{app("a"), app("b"), app("c")}}, {}});
  CanvasView& v = canvas();
  m.liftItem(ItemID("c"));
  m.hoverEnter(drop_target::Item{ItemID("a")});
  settle();  // the target scale settles; the wobble keeps the driver running
  EXPECT_TRUE(driver.isRunning());
  QCoreApplication::processEvents();
  CanvasPaintSpy spy(v);
  advance(0.03);
  QCoreApplication::processEvents();
  ASSERT_FALSE(spy.regions.empty());
  const QRectF tile = v.stageToWidget(*v.tileBounds("tile/page-0/a"));
  EXPECT_TRUE(tile.adjusted(-40, -40, 40, 40).contains(QRectF(spy.painted()))) << CanvasPaintSpy::text(spy.painted());
  EXPECT_FALSE(QRectF(spy.painted()).intersects(v.stageToWidget(*v.tileArt("tile/page-0/c"))));
  render("canvas-jiggle");
  m.clearDragState();
  settle();
  EXPECT_FALSE(driver.isRunning());
}

TEST_F(CanvasViewTest, AnOpenFolderBlursAndDimsItsPage) {
  AppModel& m = holding(Layout{{app("d")}, {{app("a"), app("b"), app("c"), folder("f", {{app("x")}})}, {app("e")}}, {}});
  CanvasView& v = canvas();
  const QImage sharp = render("canvas-folder-closed");
  m.setOpenFolder(ItemID("f"));
  settle();
  const QImage open = render("canvas-folder-open");
  // Across a tile's edge the sharp page changes abruptly; blurred and dimmed, it barely changes.
  const QRectF art = *v.tileArt("tile/page-0/a");
  const auto step = [&](const QImage& image) {
    const QPointF inside = art.center(), outside(art.right() + 6, art.center().y());
    return std::abs(at(image, inside).lightness() - at(image, outside).lightness());
  };
  EXPECT_GT(step(sharp), 40);
  EXPECT_LT(step(open), 12);
  // The other page stays sharp.
  const QRectF other = *v.tileArt("tile/page-1/e");
  EXPECT_EQ(at(open, other.center()), at(sharp, other.center()));
}

TEST(TileAccessActions, WhatEachKindOffers) {
  using A = TileAccessAction;
  const struct {
    HomeItem item;
    std::vector<A> actions;
  } cases[] = {
      {app("a"), {A::moveToPage, A::moveToFolder, A::sendToBank, A::sendToLibrary}},
      {webClip("w"), {A::moveToPage, A::moveToFolder, A::sendToBank}},
      {folder("f", {{app("x")}}), {A::moveToPage, A::sendToBank}},
      {widget("g"), {A::moveToPage, A::sendToBank}},
      {testing::unknownItem("u"), {}},
  };
  for (const auto& c : cases) EXPECT_EQ(tileAccessActions(c.item), c.actions) << c.item.id;
}

QAccessibleInterface* findNamed(QAccessibleInterface* in, const QString& name) {
  if (!in) return nullptr;
  if (in->text(QAccessible::Name) == name) return in;
  for (int i = 0; i < in->childCount(); ++i)
    if (QAccessibleInterface* found = findNamed(in->child(i), name)) return found;
  return nullptr;
}

TEST_F(CanvasViewTest, TilesAndPagesSpeakThroughAccessibility) {
  AppModel& m = holding(Layout{{app("d")}, {{app("a"), folder("f", {{app("x")}}), testing::unknownItem("u")}, {app("e")}}, {}});
  CanvasView& v = canvas();
  QAccessibleInterface* root = QAccessible::queryAccessibleInterface(&v);
  ASSERT_TRUE(root);
  // One group per phone, named by its page, holding the phone's tiles and its dock.
  ASSERT_GE(root->childCount(), 2);
  QAccessibleInterface* first = root->child(0);
  EXPECT_EQ(first->role(), QAccessible::Grouping);
  EXPECT_EQ(first->text(QAccessible::Name), catalogue::pageTitle(1));
  EXPECT_EQ(first->childCount(), 4);
  EXPECT_EQ(first->child(0)->parent(), first);
  EXPECT_EQ(first->indexOfChild(first->child(2)), 2);
  // The second phone's dock is a copy: hidden with its tile.
  EXPECT_EQ(root->child(1)->text(QAccessible::Name), catalogue::pageTitle(2));
  EXPECT_EQ(root->child(1)->childCount(), 1);

  const QString labelA = QString::fromStdString(m.accessibilityLabel(ItemID("a")));
  QAccessibleInterface* a = findNamed(root, labelA);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->role(), QAccessible::Button);
  const QRect art = v.stageToWidget(*v.tileBounds("tile/page-0/a")).toAlignedRect();
  EXPECT_EQ(a->rect(), QRect(v.mapToGlobal(art.topLeft()), art.size()));
  QAccessibleActionInterface* actions = a->actionInterface();
  ASSERT_TRUE(actions);
  EXPECT_EQ(actions->actionNames(),
            (QStringList{QAccessibleActionInterface::pressAction(), catalogue::text("action.moveToPage"),
                         catalogue::text("action.moveToFolder"), catalogue::text("action.sendToBank"),
                         catalogue::text("action.sendToLibrary")}));
  // Press selects the item alone and anchors there; a running drag ends first.
  m.setSelection({ItemID("e")});
  m.liftItem(ItemID("e"));
  actions->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_FALSE(m.isDragging());
  EXPECT_EQ(m.selection(), std::set<ItemID>{ItemID("a")});
  EXPECT_EQ(m.anchor(), ItemID("a"));
  EXPECT_TRUE(a->state().selected);
  // Named actions act on the item alone, whatever else is selected.
  m.setSelection({ItemID("a"), ItemID("e")});
  actions->doAction(catalogue::text("action.moveToPage"));
  ASSERT_TRUE(m.moveRequest());
  EXPECT_EQ(m.moveRequest()->items, std::vector<ItemID>{ItemID("a")});
  EXPECT_FALSE(m.moveRequest()->toFolder);
  actions->doAction(catalogue::text("action.sendToBank"));
  const auto inPage = [&](const char* id) {
    const auto slot = m.draft()->slot(ItemID(id));
    return slot && std::holds_alternative<container::PageAt>(slot->container);
  };
  EXPECT_FALSE(inPage("a"));
  EXPECT_TRUE(inPage("e"));

  // A locked item explains itself and offers only the press.
  QAccessibleInterface* locked = findNamed(root, QString::fromStdString(m.accessibilityLabel(ItemID("u"))));
  ASSERT_TRUE(locked);
  EXPECT_EQ(locked->text(QAccessible::Description), catalogue::text("tile.unknown"));
  EXPECT_EQ(locked->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});

  // Focus: step buttons and thumbnails are buttons that show their page.
  m.setStageMode(StageMode::focus);
  QAccessibleInterface* next = findNamed(root, catalogue::text("stage.nextPage"));
  QAccessibleInterface* previous = findNamed(root, catalogue::text("stage.previousPage"));
  ASSERT_TRUE(next && previous);
  EXPECT_TRUE(previous->state().disabled);
  next->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(m.focusedPage(), 1);
  // The first thumbnail follows the shown phone's group, the step buttons and the other thumbnail.
  QAccessibleInterface* thumb = root->child(root->childCount() - 2);
  EXPECT_EQ(thumb->role(), QAccessible::Button);
  EXPECT_EQ(thumb->text(QAccessible::Name), catalogue::pageTitle(1));
  thumb->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(m.focusedPage(), 0);
}

TEST_F(CanvasViewTest, LeavingTilesDropTheirFrames) {
  AppModel& m = sample();
  CanvasView& v = canvas();
  const ItemID lastPageItem = m.draft()->pages.back().front().id;
  ASSERT_TRUE(m.tileFrames().contains(lastPageItem));
  // Focus shows one spread: the other pages' tiles leave, their frames and zones with them; the dock registers.
  m.setStageMode(StageMode::focus);
  EXPECT_FALSE(m.tileFrames().contains(lastPageItem));
  EXPECT_TRUE(m.tileFrames().contains(m.draft()->dock.front().id));
  EXPECT_TRUE(registry.itemFrames[lastPageItem].empty());
  for (const auto& [key, zone] : registry.dropZones)
    EXPECT_NE(zone.target, DropTarget{drop_target::Item{lastPageItem}});
  (void)v;
}

TEST_F(CanvasViewTest, ClicksSelectAndOpenFolders) {
  AppModel& m = holding(Layout{{app("d")}, {{app("a"), app("b"), app("c"), folder("f", {{app("x")}})}}, {}});
  CanvasView& v = canvas();
  click(widgetCentre("tile/page-0/a"));
  EXPECT_EQ(m.selection(), std::set<ItemID>{ItemID("a")});
  click(widgetCentre("tile/page-0/c"), Qt::ShiftModifier);
  EXPECT_EQ(m.selection().size(), 3u);
  click(widgetCentre("tile/page-0/b"), Qt::ControlModifier);
  EXPECT_FALSE(m.selection().contains(ItemID("b")));
  doubleClick(widgetCentre("tile/page-0/a"));  // a double-click on an app only selects
  EXPECT_FALSE(m.openFolder());
  EXPECT_EQ(v.toolTipAt(widgetCentre("tile/page-0/a")), QStringLiteral("a"));
  doubleClick(widgetCentre("tile/page-0/f"));
  EXPECT_EQ(m.openFolder(), ItemID("f"));
  EXPECT_EQ(m.selection(), std::set<ItemID>{ItemID("f")});
  // Empty page space clears the selection, the anchor and the open folder.
  const PageLayout* page = v.stageLayout().page(0);
  click(v.stageToWidget(page->area.bottomLeft() + QPointF(10, -10)));
  EXPECT_TRUE(m.selection().empty());
  EXPECT_FALSE(m.anchor());
  EXPECT_FALSE(m.openFolder());
}

TEST_F(CanvasViewTest, StepButtonsAndThumbnailsShowPages) {
  AppModel& m = sample();
  m.setStageMode(StageMode::focus);
  CanvasView& v = canvas();
  const StageLayout& layout = v.stageLayout();
  click(layout.next->rect.center());
  EXPECT_EQ(m.focusedPage(), 1);
  click(v.stageLayout().thumbnails.back().rect.center());
  EXPECT_EQ(m.focusedPage(), static_cast<int>(m.draft()->pages.size()) - 1);
  EXPECT_FALSE(v.stageLayout().next->enabled);
}

TEST_F(CanvasViewTest, ScrollTargetsCentreAndAreCleared) {
  AppModel& m = sample();
  CanvasView& v = canvas(QSize(900, 800));
  const int last = static_cast<int>(m.draft()->pages.size()) - 1;
  m.showPage(last);
  EXPECT_FALSE(m.scrollTarget());
  settle();
  EXPECT_EQ(v.scrollOffset(), *scrollOffsetFor(v.stageLayout(), "page-" + std::to_string(last)));
  m.setScrollTarget("bank");  // lies in the shelf: nothing scrolls, the target is still cleared
  EXPECT_FALSE(m.scrollTarget());
  m.setStageMode(StageMode::focus);
  m.setScrollTarget("page-0");  // the focus stage leaves it alone
  EXPECT_TRUE(m.scrollTarget());
}

TEST_F(CanvasViewTest, PinchStartsFromTheZoomOfItsStart) {
  AppModel& m = sample();
  CanvasView& v = canvas();
  v.pinchChanged(1.5);
  v.pinchChanged(2.0);
  EXPECT_DOUBLE_EQ(m.zoom(), 1.6);
  v.pinchEnded();
  v.pinchChanged(0.5);
  EXPECT_DOUBLE_EQ(m.zoom(), 0.8);
  v.pinchEnded();
}

TEST_F(CanvasViewTest, CtrlWheelZoomsAnywhereAndNeverScrolls) {
  AppModel& m = sample();
  CanvasView& v = canvas();
  QWheelEvent plain(QPointF(10, 10), v.mapToGlobal(QPointF(10, 10)), QPoint(0, -200), QPoint(0, -240), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&v, &plain);
  EXPECT_GT(v.scrollOffset().x(), 0);
  const double scrolled = v.scrollOffset().x();
  QWheelEvent wheel(QPointF(10, 10), v.mapToGlobal(QPointF(10, 10)), QPoint(0, 30), QPoint(0, 0), Qt::NoButton,
                    Qt::ControlModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&v, &wheel);
  EXPECT_DOUBLE_EQ(m.zoom(), 1.1);
  EXPECT_DOUBLE_EQ(v.scrollOffset().x(), scrolled);
  // The pause after the wheel snaps a column to the leading padding.
  scheduler->advance(std::chrono::milliseconds(200));
  settle();
  EXPECT_DOUBLE_EQ(v.scrollOffset().x(), snappedScroll(v.stageLayout(), v.scrollOffset().x()));
}

TEST_F(CanvasViewTest, CompareEndsWhenTheStageLosesFocusOrThePaletteOpens) {
  AppModel& m = sample();
  CanvasView& v = canvas();
  QWidget other;
  other.show();
  v.setFocus();
  m.startComparing();
  ASSERT_TRUE(m.comparing());
  QFocusEvent out(QEvent::FocusOut);
  QApplication::sendEvent(&v, &out);
  EXPECT_FALSE(m.comparing());
  m.startComparing();
  m.setShowPalette(true);
  EXPECT_FALSE(m.comparing());
  // Held Space: the auto-repeated release never ends the comparison.
  m.setShowPalette(false);
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
  QApplication::sendEvent(&v, &press);
  EXPECT_TRUE(m.comparing());
  QKeyEvent repeatRelease(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QString(" "), true);
  QApplication::sendEvent(&v, &repeatRelease);
  EXPECT_TRUE(m.comparing());
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier);
  QApplication::sendEvent(&v, &release);
  EXPECT_FALSE(m.comparing());
}

}  // namespace
}  // namespace gridloom

namespace gridloom {
namespace {

TEST_F(CanvasViewTest, MarqueeLayerDrawsABandFromTheEmptyStage) {
  AppModel& m = sample();
  CanvasView& v = canvas();
  MarqueeLayer layer(m);
  v.addLayer(&layer);
  settle();
  ASSERT_EQ(v.hitTest({5, 5}).kind, CanvasHit::Kind::none);
  ASSERT_FALSE(m.tileFrames().empty());
  const auto& [id, frame] = *m.tileFrames().begin();
  const QPointF end = v.stageToWidget(frame.center());
  mouse(QEvent::MouseButtonPress, {5, 5});
  mouse(QEvent::MouseMove, end);
  EXPECT_TRUE(m.marquee());
  EXPECT_TRUE(m.selection().count(id)) << id;
  render("canvas_marquee");
  mouse(QEvent::MouseButtonRelease, end);
  EXPECT_FALSE(m.marquee());
  EXPECT_TRUE(m.selection().count(id));
  settle();
  view.reset();  // layers must outlive the canvas
}

}  // namespace
}  // namespace gridloom
