#include "Gridloom/window/drag_hooks.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTest>
#include <QWindow>

#include "Gridloom/canvas/canvas_view.h"
#include "Gridloom/canvas/drag_engine.h"
#include "Gridloom/canvas/drag_layer.h"
#include "Gridloom/editor/editor_view.h"
#include "Gridloom/editor/sheets.h"
#include "Gridloom/editor/shelf_view.h"
#include "Gridloom/editor/sidebar_view.h"
#include "Gridloom/model/tests/model_fixture.h"
#include "Gridloom/style/chrome_buttons.h"
#include "Gridloom/style/tests/shared_animations.h"
#include "Gridloom/window/central_view.h"

namespace gridloom {
namespace {

using namespace std::chrono_literals;

// The whole editor on the sample phone, with the drag hooks the application installs; the mouse goes through the
// window as the platform delivers it (implicit grab, enter and leave). Motion is reduced so the canvas's tiles sit
// where the model puts them without a running clock; the model's timers run on the fake scheduler.
class EditorDragTest : public testing::ModelTest {
 public:
  void SetUp() override {
    qputenv("GRIDLOOM_REDUCE_MOTION", "1");
    AppModel& m = model();
    QCoro::waitFor(m.openSample(0ms));
    testing::pump();
    m.setDrawerExpanded(true);
    EditorHooks hooks;
    installDragHooks(m, hooks);
    // Placed below a strip, as under the main window's menu bar: window and editor coordinates differ.
    window = std::make_unique<QWidget>();
    view = new EditorView(m, std::move(hooks),
                          std::make_shared<QSettings>(dir.filePath("e.ini"), QSettings::IniFormat), window.get());
    view->setGeometry(0, 30, 1600, 1000);
    window->resize(1600, 1030);
    window->show();
    testing::pump();
  }
  void TearDown() override {
    window.reset();
    qunsetenv("GRIDLOOM_REDUCE_MOTION");
  }

  CanvasView& canvas() const { return *view->content()->canvas(); }
  DragEngine& engine() const { return *view->findChild<DragEngine*>(); }
  const DropRegistry& registry() const { return view->registry(); }

  // Where a tile's artwork is drawn now, window coordinates.
  QRectF art(const ItemID& id) const {
    for (const TileLayout& t : canvas().stageLayout().tiles)
      if (t.id == id && t.registersStageFrame) return canvas().stageToWindow(*canvas().tileArt(t.key()));
    ADD_FAILURE() << "no tile " << id.raw();
    return {};
  }
  // A zone's rect, clipped to its region: where the mouse can reach it.
  QRectF zone(const DropTarget& target) const {
    for (const auto& [key, z] : registry().dropZones) {
      if (z.target != target) continue;
      QRectF r = z.rect;
      if (z.region)
        if (auto region = registry().dropRegions.find(*z.region); region != registry().dropRegions.end())
          r = r.intersected(region->second);
      if (!r.isEmpty()) return r;
    }
    ADD_FAILURE() << "no visible zone";
    return {};
  }
  QWidget* thumbnail(const QString& title) const {
    for (QWidget* w : view->sidebar()->findChildren<QWidget*>())
      if (w->accessibleName() == title) return w;
    ADD_FAILURE() << "no thumbnail " << title.toStdString();
    return view->sidebar();
  }
  QRectF widgetRect(const QWidget* w) const { return QRectF(w->mapTo(window.get(), QPoint()), w->size()); }

  void press(QPointF p) { QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, p.toPoint()); }
  void moveTo(QPointF p) { QTest::mouseMove(window->windowHandle(), p.toPoint()); }
  void release(QPointF p) { QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, p.toPoint()); }
  // 16 ms of the model's timers, then what the event loop has queued (the canvas syncs its zones there).
  void frame() {
    scheduler->advance(16ms);
    QCoreApplication::processEvents();
  }
  // Press, twelve moves 16 ms apart, rest at the destination for `hold`, then `last` before the release.
  void carry(QPointF from, QPointF to, std::chrono::milliseconds hold, const std::function<void()>& last = {}) {
    press(from);
    for (int k = 1; k <= 12; ++k) {
      moveTo(from + (to - from) * (k / 12.0));
      frame();
    }
    for (auto held = 0ms; held < hold; held += 16ms) frame();
    moveTo(to);
    if (last) last();
    release(to);
    scheduler->advance(1000ms);  // the landing flight
    testing::pump();
  }

  AppModel& sample() { return model(); }
  ItemID utilities() {
    for (const HomeItem& item : model().draft()->pages[0])
      if (item.isFolder()) return item.id;
    ADD_FAILURE() << "no folder on page 1";
    return ItemID("");
  }
  void openUtilities() {
    model().setOpenFolder(utilities());
    testing::pump();
  }
  ItemID carried{""};  // what a case carries, when it finds it itself
  std::optional<Container> containerOf(const std::string& id) {
    const auto slot = model().draft()->slot(ItemID(id));
    if (!slot) return std::nullopt;
    return slot->container;
  }

  std::unique_ptr<QWidget> window;
  EditorView* view = nullptr;
};

// The main window's content makes its editor with the engine and the layer.
TEST_F(EditorDragTest, TheApplicationsEditorHasTheEngine) {
  QWidget host;
  makeCentralView(model(), &host);
  host.show();  // the root view makes its screen when it first shows
  testing::pump();
  auto* editor = host.findChild<EditorView*>();
  ASSERT_NE(editor, nullptr);
  auto* layer = qobject_cast<DragLayer*>(editor->dragLayer());
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->parentWidget(), editor);
  ASSERT_EQ(editor->findChildren<DragEngine*>().size(), 1);
  EXPECT_EQ(&editor->findChild<DragEngine*>()->registry(), &editor->registry());
}

// Source, destination and what the draft shows after one drag; every drag is one undo step.
struct DragCase {
  const char* name;
  std::function<QPointF(EditorDragTest&)> from;
  std::function<QPointF(EditorDragTest&)> to;
  std::chrono::milliseconds hold;
  std::function<void(EditorDragTest&)> check;
};

void PrintTo(const DragCase& c, std::ostream* os) { *os << c.name; }

QPointF tileCentre(EditorDragTest& t, const char* id);
QPointF belowPage(EditorDragTest& t, int page);

std::function<QPointF(EditorDragTest&)> tile(const char* id) {
  return [id](EditorDragTest& t) { return tileCentre(t, id); };
}
std::function<void(EditorDragTest&)> landsIn(const char* id, Container c);

class EditorDragCases : public EditorDragTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(EditorDragCases, OneMouseDragIsOneUndoStep) {
  const DragCase& c = GetParam();
  AppModel& m = model();
  const QPointF from = c.from(*this), to = c.to(*this);
  const std::size_t steps = m.undoStack().size();
  carry(from, to, c.hold);
  // Onto an app, the drop asks for the new folder's name; the sheet's default creates it.
  if (auto* sheet = qobject_cast<CreateFolderSheet*>(view->presentedSheet())) sheet->create();
  testing::pump();
  c.check(*this);
  EXPECT_EQ(m.undoStack().size(), steps + 1);
  EXPECT_FALSE(m.isDragging());
  EXPECT_FALSE(engine().dragVisual());
}

INSTANTIATE_TEST_SUITE_P(
    Sample, EditorDragCases,
    ::testing::Values(
        DragCase{"TileToAnotherPage", tile("com.apple.Maps"), [](EditorDragTest& t) { return belowPage(t, 1); },
                 300ms, landsIn("com.apple.Maps", container::PageAt{1})},
        DragCase{"TileIntoTheDock", tile("com.apple.Maps"),
                 [](EditorDragTest& t) {
                   const QRectF dock = t.zone(drop_target::InContainer{container::Dock{}});
                   const QRectF last = t.art(t.sample().draft()->dock.back().id);
                   return QPointF(std::min(last.right() + 12, dock.right() - 4), last.center().y());
                 },
                 300ms, landsIn("com.apple.Maps", container::Dock{})},
        DragCase{"TileOntoAnotherAppMakesAFolder", tile("com.apple.Maps"), tile("com.apple.mobilenotes"), 800ms,
                 [](EditorDragTest& t) {
                   const auto folder = t.containerOf("com.apple.Maps");
                   ASSERT_TRUE(folder && std::holds_alternative<container::Folder>(*folder));
                   EXPECT_EQ(t.containerOf("com.apple.mobilenotes"), folder);
                 }},
        DragCase{"TileOntoASidebarPage", tile("com.apple.Maps"),
                 [](EditorDragTest& t) { return t.widgetRect(t.thumbnail("Page 3")).center(); }, 100ms,
                 landsIn("com.apple.Maps", container::PageAt{2})},
        DragCase{"TileIntoAnOpenFolder",
                 [](EditorDragTest& t) {
                   t.openUtilities();
                   t.carried = t.sample().draft()->pages[1][0].id;
                   return t.art(t.carried).center();
                 },
                 [](EditorDragTest& t) {
                   return t.zone(drop_target::InContainer{container::Folder{t.utilities(), 0}}).center();
                 },
                 300ms,
                 [](EditorDragTest& t) {
                   EXPECT_EQ(t.containerOf(t.carried.raw()), std::optional<Container>(container::Folder{t.utilities(), 0}));
                 }},
        DragCase{"ItemOutOfAnOpenFolderOntoAPage",
                 [](EditorDragTest& t) {
                   t.openUtilities();
                   const ItemID first = t.sample().draft()->item(t.utilities())->folderPages().front().front().id;
                   t.carried = first;
                   return t.registry().nearestFrame(first, QPointF())->center();
                 },
                 [](EditorDragTest& t) { return belowPage(t, 1); }, 800ms,
                 [](EditorDragTest& t) {
                   EXPECT_EQ(t.containerOf(t.carried.raw()), std::optional<Container>(container::PageAt{1}));
                   EXPECT_FALSE(t.sample().openFolder());
                 }},
        DragCase{"TileIntoTheAppBank", tile("com.apple.Maps"),
                 [](EditorDragTest& t) { return t.zone(drop_target::Bank{}).center(); }, 100ms,
                 landsIn("com.apple.Maps", container::Bank{})},
        DragCase{"AppBankTileOntoAPage",
                 [](EditorDragTest& t) {
                   t.sample().moveItems({ItemID("com.apple.Maps")}, container::Bank{});
                   testing::pump();
                   for (QWidget* w : t.view->content()->shelf()->findChildren<QWidget*>())
                     if (w->toolTip() == "Maps") return t.widgetRect(w).center() - QPointF(0, 10);
                   ADD_FAILURE() << "no bank tile";
                   return QPointF();
                 },
                 [](EditorDragTest& t) { return belowPage(t, 1); }, 300ms,
                 landsIn("com.apple.Maps", container::PageAt{1})},
        DragCase{"LibraryAppOntoAPage",
                 [](EditorDragTest& t) {
                   for (auto* tile : t.view->findChildren<LibraryTile*>())
                     if (tile->app().bundleID == "com.apple.stocks") return t.widgetRect(tile).center() - QPointF(0, 10);
                   ADD_FAILURE() << "no library tile";
                   return QPointF();
                 },
                 [](EditorDragTest& t) { return belowPage(t, 1); }, 300ms,
                 landsIn("com.apple.stocks", container::PageAt{1})}),
    [](const ::testing::TestParamInfo<DragCase>& info) { return std::string(info.param.name); });

QPointF tileCentre(EditorDragTest& t, const char* id) { return t.art(ItemID(id)).center(); }
// Under the page's last row: the page takes the drop at its end.
QPointF belowPage(EditorDragTest& t, int page) {
  const QRectF zone = t.zone(drop_target::InContainer{container::PageAt{page}});
  return QPointF(zone.center().x(), zone.bottom() - 40);
}
std::function<void(EditorDragTest&)> landsIn(const char* id, Container c) {
  return [id, c](EditorDragTest& t) { EXPECT_EQ(t.containerOf(id), std::optional<Container>(c)) << id; };
}

// Drags from the shelf, with the window away from the screen's corner. On its way the drag rests over page 1 until
// the preview shows there, which makes the shelf anew under the hand (the tile that was pressed goes); the carried
// picture keeps the offset at which it was grabbed all the way, and the app lands on page 2 where the pointer lets go.
TEST_F(EditorDragTest, ShelfDragsFollowThePointerWhereverTheWindowStands) {
  window->move(137, 61);
  testing::pump();
  AppModel& m = model();
  m.moveItems({ItemID("com.apple.Maps")}, container::Bank{});
  testing::pump();
  auto* layer = qobject_cast<DragLayer*>(view->dragLayer());
  ASSERT_NE(layer, nullptr);
  const auto sources = std::vector<std::pair<const char*, std::function<QWidget*()>>>{
      {"com.apple.stocks",
       [&]() -> QWidget* {
         for (auto* tile : view->findChildren<LibraryTile*>())
           if (tile->app().bundleID == "com.apple.stocks") return tile;
         return nullptr;
       }},
      {"com.apple.Maps", [&]() -> QWidget* {
         for (QWidget* w : view->content()->shelf()->findChildren<QWidget*>())
           if (w->toolTip() == "Maps") return w;
         return nullptr;
       }}};
  for (const auto& [id, find] : sources) {
    SCOPED_TRACE(id);
    QWidget* source = find();
    ASSERT_NE(source, nullptr);
    const QRectF rect = widgetRect(source);
    const QPointF from = rect.center() + QPointF(-7, -12);  // off the middle: the offset must hold
    const QPointF over = belowPage(*this, 0), to = belowPage(*this, 1);
    const std::size_t dock = m.draft()->dock.size();
    press(from);
    const auto glide = [&](QPointF a, QPointF b) {
      for (int k = 1; k <= 12; ++k) {
        const QPointF p = a + (b - a) * (k / 12.0);
        moveTo(p);
        frame();
        ASSERT_TRUE(engine().dragVisual());
        EXPECT_EQ(engine().dragPoint(), QPointF(p.toPoint()));
        EXPECT_LT(QLineF(layer->pictureCentre(), QPointF(p.toPoint()) + engine().dragGrab()).length(), 0.5);
      }
    };
    glide(from, over);
    for (int k = 0; k < 30; ++k) frame();
    ASSERT_TRUE(m.dragPreview());
    glide(over, to);
    const QPointF grab = engine().dragGrab();
    EXPECT_LT(QLineF(grab, QPointF(7, 12)).length(), 10) << grab.x() << " " << grab.y();
    for (int k = 0; k < 30; ++k) frame();
    release(to);
    scheduler->advance(1000ms);
    testing::pump();
    EXPECT_EQ(containerOf(id), std::optional<Container>(container::PageAt{1}));
    EXPECT_EQ(m.draft()->dock.size(), dock);
  }
}

// A panel may make its widgets anew while a drag that started in one of them runs; Qt then hands the moves to no
// widget at all. The drag still follows the pointer and drops where it lets go.
TEST_F(EditorDragTest, ADragOutlivesTheWidgetItStartedIn) {
  window->move(90, 45);
  testing::pump();
  LibraryTile* source = nullptr;
  for (auto* tile : view->findChildren<LibraryTile*>())
    if (tile->app().bundleID == "com.apple.stocks") source = tile;
  ASSERT_NE(source, nullptr);
  const QPointF from = widgetRect(source).center(), to = belowPage(*this, 1);
  press(from);
  for (int k = 1; k <= 3; ++k) {
    moveTo(from + (to - from) * (k / 12.0));
    frame();
  }
  ASSERT_TRUE(engine().dragVisual());
  delete source;
  for (int k = 4; k <= 12; ++k) {
    const QPointF p = from + (to - from) * (k / 12.0);
    moveTo(p);
    frame();
    EXPECT_EQ(engine().dragPoint(), QPointF(p.toPoint()));
  }
  for (int k = 0; k < 20; ++k) frame();
  release(to);
  scheduler->advance(1000ms);
  testing::pump();
  EXPECT_EQ(containerOf("com.apple.stocks"), std::optional<Container>(container::PageAt{1}));
}

// The App Library's chips are drawn whatever the drag does: while it runs from the drawer, after the drop, after
// Escape and after undo.
TEST_F(EditorDragTest, LibraryChipsStayThroughDrags) {
  ShelfView* shelf = view->content()->shelf();
  const auto chipsShown = [&] {
    int shown = 0;
    for (auto* chip : shelf->findChildren<ChipButton*>()) {
      const QRect inParent = chip->geometry();
      if (chip->isVisible() && chip->parentWidget()->rect().contains(inParent)) ++shown;
    }
    return shown;
  };
  const int chips = static_cast<int>(shelf->libraryFilters().size());
  ASSERT_GT(chips, 2);
  ASSERT_EQ(chipsShown(), chips);
  const auto tileOf = [&](const std::string& id) {
    for (auto* tile : view->findChildren<LibraryTile*>())
      if (tile->app().bundleID == id) return widgetRect(tile).center();
    ADD_FAILURE() << "no library tile " << id;
    return QPointF();
  };
  // Mid-drag, over page 1 once the preview shows.
  const QPointF from = tileOf("com.apple.stocks"), over = belowPage(*this, 0);
  press(from);
  for (int k = 1; k <= 12; ++k) {
    moveTo(from + (over - from) * (k / 12.0));
    frame();
  }
  for (int k = 0; k < 30; ++k) frame();
  ASSERT_TRUE(model().dragPreview());
  EXPECT_EQ(chipsShown(), chips) << "mid-drag";
  release(over);
  scheduler->advance(1000ms);
  testing::pump();
  ASSERT_TRUE(model().draft()->slot(ItemID("com.apple.stocks")));
  EXPECT_EQ(chipsShown(), chips) << "dropped";
  model().undo();
  testing::pump();
  EXPECT_EQ(chipsShown(), chips) << "undone";
  // Escape during a drag over page 1.
  const QPointF again = tileOf("com.apple.stocks");
  press(again);
  for (int k = 1; k <= 12; ++k) {
    moveTo(again + (over - again) * (k / 12.0));
    frame();
  }
  for (int k = 0; k < 30; ++k) frame();
  QTest::keyClick(view->content()->canvas(), Qt::Key_Escape);
  release(over);
  scheduler->advance(1000ms);
  testing::pump();
  EXPECT_FALSE(model().draft()->slot(ItemID("com.apple.stocks")));
  EXPECT_EQ(chipsShown(), chips) << "escaped";
}

// A page thumbnail in the sidebar dropped on another page of the stage, or on another thumbnail, moves the page.
TEST_F(EditorDragTest, PageThumbnailReordersPages) {
  AppModel& m = model();
  const Page first = m.draft()->pages[0];
  carry(widgetRect(thumbnail("Page 1")).center(), zone(drop_target::InContainer{container::PageAt{1}}).center(),
        100ms);
  EXPECT_EQ(m.draft()->pages[1], first);
  m.undo();
  testing::pump();
  ASSERT_EQ(m.draft()->pages[0], first);
  carry(widgetRect(thumbnail("Page 1")).center(), widgetRect(thumbnail("Page 3")).center(), 100ms);
  EXPECT_EQ(m.draft()->pages[2], first);
  EXPECT_EQ(m.undoStack().size(), 1);

  // While a proposal's preview shows, a thumbnail starts no drag.
  m.setPreviewLayout(*m.draft());
  testing::pump();
  const Layout before = *m.draft();
  carry(widgetRect(thumbnail("Page 1")).center(), widgetRect(thumbnail("Page 3")).center(), 100ms,
        [&] { EXPECT_FALSE(m.isDragging()); });
  EXPECT_EQ(*m.draft(), before);
}

// One frame mid-drag, as the window shows it: the carried icon over the reflowed page.
TEST_F(EditorDragTest, RendersAFrameMidDrag) {
  const QRectF from = art(ItemID("com.apple.Maps"));
  const QRectF to = art(ItemID("com.apple.mobilecal"));
  const QPointF drop(to.left() + 3, to.center().y());
  carry(from.center(), drop, 400ms, [&] {
    ASSERT_TRUE(model().dragPreview());
    // The stage's tiles glide to the preview on the window's own clock; then the hand moves a point.
    testing::settleSharedAnimations();
    moveTo(drop + QPointF(1, 0));
    EXPECT_EQ(model().hoverTarget(), (DropTarget{drop_target::Item{ItemID("com.apple.Maps")}}));
    QImage image(window->size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    window->render(&image);
    QDir().mkpath(GRIDLOOM_TEST_ARTIFACTS);
    image.save(QDir(GRIDLOOM_TEST_ARTIFACTS).filePath("editor_drag_mid.png"));
    auto* layer = qobject_cast<DragLayer*>(view->dragLayer());
    ASSERT_TRUE(layer->pictureShown());
    // The carried icon and the page reflowed under it, close up.
    const QPoint centre = (layer->pictureCentre() * 2).toPoint();
    image.copy(QRect(centre - QPoint(360, 300), QSize(720, 600))).save(
        QDir(GRIDLOOM_TEST_ARTIFACTS).filePath("editor_drag_mid_closeup.png"));
    EXPECT_GT(image.pixelColor((layer->pictureCentre() * 2).toPoint()).alpha(), 200);
  });
}

}  // namespace
}  // namespace gridloom
