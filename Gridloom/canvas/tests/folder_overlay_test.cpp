#include "Gridloom/canvas/folder_overlay.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QTest>

#include "Gridloom/canvas/tests/overlay_fixture.h"
#include "Gridloom/canvas/tests/paint_spy.h"

namespace gridloom {
namespace {

using testing::app;
using testing::apps;
using testing::folder;

class FolderOverlayTest : public testing::CanvasFixture {
 protected:
  // The sample phone in the row arrangement with its "Utilities" folder (page 1, two folder pages) open.
  FolderOverlay& openUtilities() {
    sample();
    CanvasView& v = canvas();
    overlay = new FolderOverlay(v);
    m().setOpenFolder(utilities());
    settle();
    return *overlay;
  }
  AppModel& m() { return model(); }
  ItemID utilities() {
    for (const auto& item : m().draft()->pages.front())
      if (item.isFolder()) return item.id;
    ADD_FAILURE() << "no folder on the sample's first page";
    return ItemID("none");
  }
  // The folder's name in the draft; empty once it is gone, so a failed check never ends the run.
  std::string utilitiesName() {
    const HomeItem* folder = m().draft() ? m().draft()->item(utilities()) : nullptr;
    EXPECT_TRUE(folder);
    return folder ? folder->name : std::string();
  }
  FolderOverlayLayout shown() {
    auto layout = overlay->currentLayout();
    EXPECT_TRUE(layout);
    return layout.value_or(FolderOverlayLayout{});
  }
  FolderOverlay* overlay = nullptr;
};

TEST_F(FolderOverlayTest, OnlyTheColumnHoldingTheFolderShowsIt) {
  Layout l;
  l.dock = {folder("dockFolder", {apps("d", 2)})};
  l.pages = {apps("a", 2), apps("b", 2), apps("c", 2), {folder("pageFolder", {apps("f", 2)})}};
  AppModel& model = holding(l);
  model.setOpenFolder(ItemID("pageFolder"));
  EXPECT_FALSE(folderOverlayShownHere(model, {0, 1}, true));
  EXPECT_TRUE(folderOverlayShownHere(model, {2, 3}, false));
  model.setOpenFolder(ItemID("dockFolder"));
  EXPECT_TRUE(folderOverlayShownHere(model, {0, 1}, true));
  EXPECT_FALSE(folderOverlayShownHere(model, {2, 3}, false));
  model.setOpenFolder(ItemID("gone"));  // not in the shown layout: nowhere, and the model keeps the id
  EXPECT_FALSE(folderOverlayShownHere(model, {0, 1}, true));
  EXPECT_EQ(model.openFolder(), ItemID("gone"));
}

TEST_F(FolderOverlayTest, LayoutClampsThePageAndKeepsThreeRows) {
  const PhoneGeometry g(DeviceProfile::phone("iPhone17,1"));
  const QRectF screen(QPointF(100, 50), g.screen);
  const double R = g.icon + g.labelGap + g.labelHeight + 22;

  const FolderOverlayLayout empty = layoutFolderOverlay(g, 1, screen, folder("f", {}), 0, 30);
  EXPECT_EQ(empty.pageCount, 0);
  EXPECT_EQ(empty.current, 0);
  EXPECT_EQ(empty.dots.size(), 1u);
  EXPECT_TRUE(empty.tiles.empty());
  EXPECT_DOUBLE_EQ(empty.panel.width(), std::min(g.screen.width() - 74, 330.0));
  EXPECT_DOUBLE_EQ(empty.panel.height(), 44 + 3 * R);
  EXPECT_NEAR(empty.panel.center().x(), screen.center().x(), 1e-9);

  // Page 5 of a two-page folder draws the last page; ten items run below the panel's three rows.
  const FolderOverlayLayout many = layoutFolderOverlay(g, 2, screen, folder("f", {apps("a", 2), apps("b", 10)}), 5, 30);
  EXPECT_EQ(many.current, 1);
  ASSERT_EQ(many.tiles.size(), 10u);
  EXPECT_EQ(many.tiles[9].id, ItemID("b9"));
  EXPECT_DOUBLE_EQ(many.tiles[4].art.top() - many.tiles[1].art.top(), many.rowHeight);
  EXPECT_DOUBLE_EQ(many.tiles[1].art.left() - many.tiles[0].art.left(), many.cellWidth);
  EXPECT_GT(many.tiles[9].art.top(), many.panel.bottom() - many.rowHeight);
  EXPECT_DOUBLE_EQ(many.panel.height(), 2 * 44 + 3 * many.rowHeight);
  EXPECT_EQ(many.dots.size(), 2u);
  EXPECT_LT(many.dots.back().right(), many.plus.left());
}

TEST_F(FolderOverlayTest, RenameTrimsSpacesAndNeverAppliesABlankName) {
  const struct {
    QString typed, trimmed;
  } cases[] = {
      {"  Games  ", "Games"},
      {"\tWork\u00A0", "Work"},       // tab and no-break space
      {"\u2003Tools\u3000", "Tools"},  // em and ideographic spaces
      {"Line\n", "Line\n"},           // line breaks stay
      {" \t ", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(trimFolderName(c.typed), c.trimmed) << c.typed.toStdString();

  Layout l;
  l.pages = {{folder("f", {apps("a", 2)}, "Old")}};
  AppModel& model = holding(l);
  EXPECT_TRUE(commitFolderName(model, ItemID("f"), "  New  "));
  EXPECT_EQ(model.draft()->item(ItemID("f"))->name, "New");
  ASSERT_EQ(model.undoLabels().size(), 1u);
  EXPECT_EQ(model.undoLabels().back(), "Rename folder");
  EXPECT_FALSE(commitFolderName(model, ItemID("f"), "New "));  // the current name again: no step
  EXPECT_FALSE(commitFolderName(model, ItemID("f"), "   "));
  EXPECT_EQ(model.undoLabels().size(), 1u);
  EXPECT_EQ(model.draft()->item(ItemID("f"))->name, "New");
}

TEST_F(FolderOverlayTest, OpenFolderRegistersItsZonesAboveThePage) {
  FolderOverlay& o = openUtilities();
  const FolderOverlayLayout layout = shown();
  EXPECT_EQ(layout.pageCount, 2);
  EXPECT_EQ(o.name(), QString("Utilities"));
  const QRectF panel = view->stageToWindow(layout.panel);
  const QRectF plus = view->stageToWindow(layout.plus);
  const QRectF tile = view->stageToWindow(layout.tiles.front().art);
  const auto hit = [&](QPointF p) { return registry.bestDropZone(true, false, p); };
  // An empty spot of the panel (below the last row) is the panel, not the page under it.
  const QPointF panelSpot(panel.center().x(), panel.bottom() - 4);
  EXPECT_EQ(hit(panelSpot), (DropTarget{drop_target::InContainer{container::Folder{utilities(), 0}}}));
  EXPECT_EQ(hit(plus.center()), (DropTarget{drop_target::InContainer{container::Folder{utilities(), 2}}}));
  EXPECT_EQ(hit(tile.center()), (DropTarget{drop_target::Item{layout.tiles.front().id}}));
  EXPECT_EQ(registry.itemFrames.at(layout.tiles.front().id).at("folder/" + layout.tiles.front().id.raw()), tile);

  // The second dot shows the second page, and the panel's zone follows it.
  ASSERT_EQ(layout.dots.size(), 2u);
  click(widgetPoint(layout.dots[1]));
  EXPECT_EQ(o.folderPage(), 1);
  EXPECT_EQ(shown().current, 1);
  EXPECT_EQ(hit(panelSpot), (DropTarget{drop_target::InContainer{container::Folder{utilities(), 1}}}));

  // Closed: every zone and frame of the overlay is gone.
  m().setOpenFolder(std::nullopt);
  for (const auto& [key, zone] : registry.dropZones) EXPECT_EQ(zone.priority, 0) << key;
  EXPECT_FALSE(registry.itemFrames.at(layout.tiles.front().id).contains("folder/" + layout.tiles.front().id.raw()));
}

TEST_F(FolderOverlayTest, FolderLosingAPageDrawsTheLastOne) {
  FolderOverlay& o = openUtilities();
  click(widgetPoint(shown().dots[1]));
  ASSERT_EQ(shown().current, 1);
  // Take out every item of the second page: the folder keeps one page, drawn with its dot as current.
  std::vector<ItemID> second;
  for (const auto& tile : shown().tiles) second.push_back(tile.id);
  m().moveItems(second, container::Bank{});
  EXPECT_EQ(shown().pageCount, 1);
  EXPECT_EQ(shown().current, 0);
  EXPECT_EQ(shown().dots.size(), 1u);
  EXPECT_FALSE(shown().tiles.empty());
  EXPECT_EQ(o.folderPage(), 1);  // the stored page is kept
}

TEST_F(FolderOverlayTest, VeilClickCommitsTheTypedNameAndOtherClosesDropIt) {
  FolderOverlay& o = openUtilities();
  const FolderOverlayLayout layout = shown();
  click(widgetPoint(layout.header));
  ASSERT_TRUE(o.editingName());
  ASSERT_TRUE(o.nameField());
  EXPECT_TRUE(o.nameField()->isVisible());
  o.nameField()->clear();
  QTest::keyClicks(o.nameField(), "  Tools  ");
  render("folder_overlay_renaming");
  // A click on the veil (below the page row) commits, then closes.
  click(view->stageToWidget(QPointF(layout.screen.center().x(), layout.screen.bottom() - 30)));
  EXPECT_FALSE(m().openFolder());
  EXPECT_EQ(utilitiesName(), "Tools");
  ASSERT_FALSE(m().undoLabels().empty());
  EXPECT_EQ(m().undoLabels().back(), "Rename folder");

  // Reopened: the header starts from the folder's name; Return commits, and the header shows the trimmed name.
  m().setOpenFolder(utilities());
  EXPECT_EQ(o.name(), QString("Tools"));
  EXPECT_FALSE(o.editingName());
  click(widgetPoint(shown().header));
  ASSERT_TRUE(o.nameField());
  o.nameField()->clear();
  QTest::keyClicks(o.nameField(), " Kit ");
  QTest::keyClick(o.nameField(), Qt::Key_Return);
  EXPECT_FALSE(o.editingName());
  EXPECT_EQ(utilitiesName(), "Kit");
  EXPECT_EQ(o.name(), QString("Kit"));

  // A cleared field commits nothing and the header shows the folder's name.
  click(widgetPoint(shown().header));
  ASSERT_TRUE(o.nameField());
  o.nameField()->clear();
  QTest::keyClick(o.nameField(), Qt::Key_Return);
  EXPECT_EQ(utilitiesName(), "Kit");
  EXPECT_EQ(o.name(), QString("Kit"));

  // An undo renames the folder back; the header follows, and a veil click does not rename it again.
  m().undo();
  EXPECT_EQ(o.name(), QString("Tools"));
  m().redo();
  EXPECT_EQ(o.name(), QString("Kit"));

  // Closing any other way while editing drops the text.
  click(widgetPoint(shown().header));
  ASSERT_TRUE(o.nameField());
  QTest::keyClicks(o.nameField(), "Dropped");
  m().setOpenFolder(std::nullopt);  // Escape on the canvas, the empty stage, a band, the drag timer
  EXPECT_FALSE(o.editingName());
  EXPECT_FALSE(o.nameField()->isVisible());
  EXPECT_EQ(utilitiesName(), "Kit");
  EXPECT_EQ(m().undoLabels().size(), 2u);
}

TEST_F(FolderOverlayTest, EscapeInTheFieldCancelsTheRename) {
  FolderOverlay& o = openUtilities();
  click(widgetPoint(shown().header));
  QTest::keyClicks(o.nameField(), "Nope");
  QTest::keyClick(o.nameField(), Qt::Key_Escape);
  EXPECT_FALSE(o.editingName());
  EXPECT_EQ(o.name(), QString("Utilities"));
  EXPECT_TRUE(m().openFolder());
  click(view->stageToWidget(QPointF(shown().screen.center().x(), shown().screen.bottom() - 30)));
  EXPECT_EQ(m().draft()->item(utilities())->name, "Utilities");
  EXPECT_TRUE(m().undoLabels().empty());
}

TEST_F(FolderOverlayTest, TilesSelectAndStartDragsAndTheVeilHidesThePage) {
  openUtilities();
  const FolderOverlayLayout layout = shown();
  const TileLayout& first = layout.tiles.front();
  click(widgetPoint(first.art));
  EXPECT_EQ(m().selection(), (std::set<ItemID>{first.id}));

  std::vector<ItemID> drags;
  QObject::connect(view.get(), &CanvasView::tileDragThresholdCrossed, view.get(),
                   [&](const TileLayout& tile, const QRectF&, const QPointF&, const QPointF&) { drags.push_back(tile.id); });
  const QPointF start = widgetPoint(first.art);
  mouse(QEvent::MouseButtonPress, start);
  mouse(QEvent::MouseMove, start + QPointF(2, 0));
  EXPECT_EQ(drags.size(), 0u);  // under 3 points
  mouse(QEvent::MouseMove, start + QPointF(3, 0));
  EXPECT_EQ(drags, std::vector<ItemID>{first.id});
  mouse(QEvent::MouseButtonRelease, start + QPointF(3, 0));

  // A click in the veil never reaches a page tile beneath it.
  const TileLayout* beneath = nullptr;  // a dock tile of the folder's column
  for (const TileLayout& tile : view->stageLayout().tiles)
    if (!tile.page && tile.column == 0 && layout.screen.contains(tile.bounds())) beneath = &tile;
  ASSERT_TRUE(beneath);
  m().setSelection({});
  mouse(QEvent::MouseButtonPress, widgetPoint(beneath->art));
  EXPECT_TRUE(m().selection().empty());
  EXPECT_TRUE(m().openFolder());
}

TEST_F(FolderOverlayTest, RendersOpenAndHoveredInLightAndDark) {
  openUtilities();
  const FolderOverlayLayout layout = shown();
  for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
    const QImage image = render("folder_overlay", scheme);
    // The veil darkens the screen outside the panel; the panel's glass is lighter than the veil beside it.
    const QPointF veil(layout.screen.left() + 6, layout.panel.center().y());
    const QPointF glass(layout.panel.left() + 8, layout.panel.center().y());
    EXPECT_GT(at(image, view->stageToWidget(glass)).lightness(), at(image, view->stageToWidget(veil)).lightness());
  }
  // A drag over the plus: fully opaque; over the panel: highlighted glass.
  m().liftItem(layout.tiles.front().id);
  m().hoverEnter(drop_target::InContainer{container::Folder{utilities(), 2}});
  const QImage plusLit = render("folder_overlay_plus_hovered");
  const QColor plus = at(plusLit, view->stageToWidget(layout.plus.center()));
  m().hoverExit(drop_target::InContainer{container::Folder{utilities(), 2}});
  const QImage plusDim = render("folder_overlay_plain");
  EXPECT_GT(plus.lightness(), at(plusDim, view->stageToWidget(layout.plus.center())).lightness());
  m().hoverEnter(drop_target::InContainer{container::Folder{utilities(), 0}});
  render("folder_overlay_panel_hovered");
  render("folder_overlay_panel_hovered", ColorScheme::dark);
}

TEST_F(FolderOverlayTest, TilesGlideToNewPlacesAndRingsEaseInAndOut) {
  FolderOverlay& o = openUtilities();
  const FolderOverlayLayout before = shown();
  const ItemID mover = before.tiles[1].id;
  const QRectF from = before.tiles[1].art;
  // The first item leaves: the second slides into its cell with the reflow spring.
  m().moveItems({before.tiles[0].id}, container::Bank{});
  ASSERT_EQ(shown().tiles[0].id, mover);
  const QRectF to = shown().tiles[0].art;
  EXPECT_EQ(o.tileArt(mover), from);
  advance(0.08);
  const QRectF mid = *o.tileArt(mover);
  EXPECT_LT(mid.left(), from.left() - 1);
  EXPECT_GT(mid.left(), to.left() + 1);
  // Drop zones and item frames follow the tile where it is drawn.
  EXPECT_EQ(registry.itemFrames.at(mover).at("folder/" + mover.raw()), view->stageToWindow(mid));
  saveCrop(render("folder_overlay_reflow_mid"), view->stageToWidget(before.screen), "folder_overlay_reflow_mid-crop");
  settle();
  EXPECT_EQ(o.tileArt(mover), to);
  EXPECT_EQ(registry.itemFrames.at(mover).at("folder/" + mover.raw()), view->stageToWindow(to));

  // Selected: the ring grows to its width on the quick spring, and shrinks away when the selection goes.
  const double w = tileStyle(shown().tiles[0].item, to.size(), TileState{}, std::nullopt, false).ringWidth;
  click(widgetPoint(to));
  ASSERT_EQ(m().selection(), std::set<ItemID>{mover});
  EXPECT_EQ(o.tileFrame(mover)->ringWidth, 0);
  advance(1.0 / 60);
  EXPECT_GT(o.tileFrame(mover)->ringWidth, 0);
  EXPECT_LT(o.tileFrame(mover)->ringWidth, w);
  EXPECT_GT(o.tileFrame(mover)->scale, 1);
  EXPECT_LT(o.tileFrame(mover)->scale, 1.04);
  advance(0.03);
  ASSERT_LT(o.tileFrame(mover)->ringWidth, w);
  saveCrop(render("folder_overlay_ring_mid"), view->stageToWidget(before.screen), "folder_overlay_ring_mid-crop");
  settle();
  EXPECT_DOUBLE_EQ(o.tileFrame(mover)->ringWidth, w);
  EXPECT_DOUBLE_EQ(o.tileFrame(mover)->scale, 1.04);
  m().setSelection({});
  advance(1.0 / 60);
  EXPECT_GT(o.tileFrame(mover)->ringWidth, 0);
  settle();
  EXPECT_EQ(o.tileFrame(mover)->ringWidth, 0);
}

TEST_F(FolderOverlayTest, ReduceMotionMovesAndRingsAtOnce) {
  FolderOverlay& o = openUtilities();
  view->setReduceMotion(true);
  const FolderOverlayLayout before = shown();
  const ItemID mover = before.tiles[1].id;
  m().moveItems({before.tiles[0].id}, container::Bank{});
  EXPECT_EQ(o.tileArt(mover), shown().tiles[0].art);
  m().setSelection({mover});
  EXPECT_DOUBLE_EQ(o.tileFrame(mover)->ringWidth, 2.5 * std::max(shown().tiles[0].art.width() / 64, 0.6));
  EXPECT_DOUBLE_EQ(o.tileFrame(mover)->scale, 1.04);
  // A targeted tile does not wobble, so nothing keeps the driver running.
  m().liftItem(before.tiles[2].id);
  m().hoverEnter(drop_target::Item{mover});
  EXPECT_EQ(o.tileFrame(mover)->angle, 0);
  EXPECT_FALSE(driver.isRunning());
}

TEST_F(FolderOverlayTest, FoundItemComesUpOnItsFolderPageAndPops) {
  FolderOverlay& o = openUtilities();
  click(widgetPoint(shown().dots[1]));
  const ItemID first = shown().tiles.front().id;  // on the second folder page
  m().setOpenFolder(std::nullopt);
  // Revealed: the folder opens on the page that holds the item, which is selected and glows.
  m().reveal(first);
  EXPECT_EQ(m().openFolder(), utilities());
  EXPECT_EQ(o.folderPage(), 1);
  ASSERT_TRUE(o.tileFrame(first));
  settle();
  EXPECT_EQ(o.tileFrame(first)->glow, 1);
  EXPECT_DOUBLE_EQ(o.tileFrame(first)->scale, 1.04);  // selection wins over the pop

  // Flashed alone, it pops three times and rests at the flash scale.
  scheduler->advance(std::chrono::seconds(10));  // the reveal's flash ends
  ASSERT_FALSE(m().flash());
  m().setSelection({});
  settle();
  m().flashItem(first);
  std::vector<double> scales;
  for (int i = 0; i < 42; ++i) {
    advance(1.0 / 60);
    scales.push_back(o.tileFrame(first)->scale);
  }
  const auto popped = std::find_if(scales.begin(), scales.end(), [](double k) { return k > 1.1; });
  ASSERT_NE(popped, scales.end());
  EXPECT_LT(*std::min_element(popped, scales.end()), 1.02);  // down again after the first pop
  settle();
  EXPECT_NEAR(o.tileFrame(first)->scale, 1.12, 1e-9);

  // With reduce motion there is no pop; the glow stays.
  scheduler->advance(std::chrono::seconds(10));  // the flash ends
  ASSERT_FALSE(m().flash());
  settle();
  view->setReduceMotion(true);
  m().flashItem(first);
  EXPECT_DOUBLE_EQ(o.tileFrame(first)->scale, 1);
  EXPECT_EQ(o.tileFrame(first)->glow, 1);
}

TEST_F(FolderOverlayTest, WobbleRunsOnTheDriverAndRepaintsOnlyItsTile) {
  FolderOverlay& o = openUtilities();
  const FolderOverlayLayout layout = shown();
  const TileLayout& target = layout.tiles[4];
  testing::PaintSpy spy(*view);
  m().liftItem(layout.tiles[0].id);
  m().hoverEnter(drop_target::Item{target.id});
  settle();  // the shrink to 0.92 comes to rest; the wobble keeps the driver going
  ASSERT_TRUE(driver.isRunning());
  const double a0 = o.tileFrame(target.id)->angle;
  const QRegion painted = spy.during([&] { advance(0.05); });
  EXPECT_NE(o.tileFrame(target.id)->angle, a0);
  ASSERT_FALSE(painted.isEmpty());
  const QRect reach = view->stageToWidget(target.bounds().adjusted(-24, -24, 24, 24)).toAlignedRect();
  EXPECT_TRUE(reach.contains(painted.boundingRect())) << painted.boundingRect().x() << "," << painted.boundingRect().y();
  saveCrop(render("folder_overlay_wobble"), view->stageToWidget(layout.screen), "folder_overlay_wobble-crop");

  // The pointer moves on to the panel: the tile comes to rest and the driver stops; the glass lights up, and only
  // the panel and the tile are repainted.
  const QRegion lit = spy.during([&] {
    m().hoverEnter(drop_target::InContainer{container::Folder{utilities(), 0}});
    settle();
  });
  EXPECT_FALSE(driver.isRunning());
  EXPECT_EQ(o.tileFrame(target.id)->angle, 0);
  const QRect around = view->stageToWidget(layout.panel.adjusted(-40, -40, 40, 40)).toAlignedRect();
  EXPECT_TRUE(around.contains(lit.boundingRect()));
  EXPECT_LT(lit.boundingRect().width(), view->width() / 2);
}

TEST_F(FolderOverlayTest, PartialRepaintsLeaveNothingStale) {
  FolderOverlay& o = openUtilities();
  const FolderOverlayLayout layout = shown();
  // What the screen shows after each change, repainted piece by piece, equals a fresh drawing of the whole canvas.
  const std::pair<const char*, std::function<void()>> steps[] = {
      {"drag starts", [&] { m().liftItem(layout.tiles[0].id); }},
      {"plus lit", [&] { m().hoverEnter(drop_target::InContainer{container::Folder{utilities(), 2}}); }},
      {"panel lit", [&] { m().hoverEnter(drop_target::InContainer{container::Folder{utilities(), 0}}); }},
      {"tile targeted", [&] { m().hoverEnter(drop_target::Item{layout.tiles[4].id}); }},
      {"drag ends", [&] { m().clearDragState(); }},
      {"selected", [&] { m().setSelection({layout.tiles[2].id}); }},
      {"item leaves", [&] { m().moveItems({layout.tiles[0].id}, container::Bank{}); }},
      {"second page", [&] { click(widgetPoint(shown().dots[1])); }},
      {"renaming", [&] { click(widgetPoint(shown().header)); }},
      {"renamed", [&] {
         o.nameField()->setText("Kit");
         QTest::keyClick(o.nameField(), Qt::Key_Return);
       }},
      {"closed", [&] { m().setOpenFolder(std::nullopt); }},
  };
  for (const auto& [name, step] : steps) {
    step();
    settle();
    EXPECT_EQ(testing::stalePixels(*view), 0) << name;
  }
}

}  // namespace
}  // namespace gridloom
