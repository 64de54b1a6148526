/*
 * Checks the editor's plain rules (library chips and lists, device status, starter profiles, zoom
 * steps, profile names, stored section state) and then its widgets, built on a sample AppModel.
 * The widget fixture owns a fake clock `now` that its AnimationDriver reads; run() moves that
 * clock in 1/60 s frames and ticks the driver, so every slide, fade and roll reaches a known
 * point. Timed model events, such as a notice ending or the review button settling, move only when
 * the model's scheduler is advanced. Most widget tests open the sample, build an EditorView with
 * openEditor, change model properties, then check geometry, visibility, accessibility interfaces,
 * focus or rendered pixels. The environment variables GRIDLOOM_REDUCE_MOTION and
 * GRIDLOOM_APPEARANCE switch motion and colour scheme, and renders at 2x are saved into
 * GRIDLOOM_TEST_ARTIFACTS.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <map>

#include "Gridloom/canvas/canvas_view.h"
#include "Gridloom/editor/editor_rules.h"
#include "Gridloom/editor/editor_toolbar.h"
#include "Gridloom/editor/editor_view.h"
#include "Gridloom/editor/sheets.h"
#include "Gridloom/editor/shelf_view.h"
#include "Gridloom/editor/sidebar_view.h"
#include "Gridloom/model/tests/model_fixture.h"
#include "Gridloom/model/text_catalogue.h"
#include "Gridloom/organise_views/organise_gallery.h"
#include "Gridloom/organise_views/proposals_tray.h"
#include "Gridloom/style/chrome_buttons.h"
#include "Gridloom/style/control_accessibility.h"
#include "Gridloom/style/focus_ring.h"

namespace gridloom {
namespace {

// Builds an InstalledApp with only the fields the filter rules look at; by default it is a visible
// user app with no category, which the chip rules never turn into a chip.
InstalledApp installed(std::string id, std::string name, std::optional<std::string> category = std::nullopt,
                       InstalledApp::AppType type = InstalledApp::AppType::user, bool hidden = false) {
  InstalledApp app;
  app.bundleID = std::move(id);
  app.name = std::move(name);
  app.category = std::move(category);
  app.type = type;
  app.isHiddenService = hidden;
  return app;
}

// Each filter's chip title with a count of 0, which is why the expected Not on Home chip always
// reads "· 0".
std::vector<QString> titles(const std::vector<LibraryFilter>& filters) {
  std::vector<QString> out;
  for (const auto& f : filters) out.push_back(chipTitle(f, 0));
  return out;
}

// Renders into an image twice the widget's size with a device pixel ratio of 2, so the widget
// paints at logical coordinates and a logical point maps to pixel point × 2, as the pixel checks
// below assume. The image is also saved under `name` for inspection, and the folder is created
// first if it does not exist.
QImage renderAt2x(QWidget& view, const QString& name) {
  QImage image(view.size() * 2, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(2);
  // Starting from transparent keeps alpha at 0 wherever the widget paints nothing, which the alpha
  // checks on rendered pixels rely on.
  image.fill(Qt::transparent);
  view.render(&image);
  QDir().mkpath(GRIDLOOM_TEST_ARTIFACTS);
  image.save(QDir(GRIDLOOM_TEST_ARTIFACTS).filePath(name));
  return image;
}

std::vector<std::string> names(const std::vector<InstalledApp>& apps) {
  std::vector<std::string> out;
  for (const auto& a : apps) out.push_back(a.name);
  return out;
}

// Five Social, five Games, two Music and one lowercase "games" app give four category chips after
// the two fixed ones. Games and Social tie at 5, so plain text order puts Games first; "games"
// counts as its own category with 1. The "other" app type, the hidden system service and the app
// with no category add no chip.
TEST(LibraryFilterRules, ChipsByCountThenPlainTextOrder) {
  std::vector<InstalledApp> apps;
  for (int i = 0; i < 5; ++i) apps.push_back(installed("s" + std::to_string(i), "S", "Social"));
  for (int i = 0; i < 5; ++i) apps.push_back(installed("g" + std::to_string(i), "G", "Games"));
  for (int i = 0; i < 2; ++i) apps.push_back(installed("m" + std::to_string(i), "M", "Music"));
  apps.push_back(installed("l", "L", "games"));
  apps.push_back(installed("o", "O", "Other", InstalledApp::AppType::other));
  apps.push_back(installed("h", "H", "Hidden", InstalledApp::AppType::system, true));
  apps.push_back(installed("n", "N"));
  EXPECT_EQ(titles(libraryFilters(apps)), (std::vector<QString>{"Not on Home Screen · 0", "All Apps", "Games",
                                                                "Social", "Music", "games"}));
  // With no apps only the two fixed chips remain.
  EXPECT_EQ(titles(libraryFilters({})), (std::vector<QString>{"Not on Home Screen · 0", "All Apps"}));
  // The count passed in is what follows the separator.
  EXPECT_EQ(chipTitle(library_filter::NotOnHome{}, 7), "Not on Home Screen · 7");
}

// The hidden system service appears in no list. In the All results "App 9" comes before "App 10",
// so names are ordered with numbers taken by value. A query of only whitespace matches everything,
// " maps " is trimmed before matching, and "gm" finds nothing even though it is an identifier.
// Category names must match exactly: "travel" finds nothing.
TEST(LibraryFilterRules, ListsSearchAndSort) {
  const std::vector<InstalledApp> all{installed("a10", "App 10", "Tools"), installed("maps", "Maps", "Travel"),
                                      installed("a9", "App 9", "Tools"), installed("gm", "Google Maps", "Travel"),
                                      installed("dup2", "Same", "Tools"), installed("dup1", "Same", "Tools"),
                                      installed("x", "Hidden", "Tools", InstalledApp::AppType::system, true)};
  struct Case {
    LibraryFilter filter;
    std::string query;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases{
      {library_filter::All{}, "", {"App 9", "App 10", "Google Maps", "Maps", "Same", "Same"}},
      {library_filter::All{}, "  \t ", {"App 9", "App 10", "Google Maps", "Maps", "Same", "Same"}},
      {library_filter::All{}, " maps ", {"Google Maps", "Maps"}},
      {library_filter::All{}, "gm", {}},  // a bundle identifier is never searched
      {library_filter::Category{"Travel"}, "", {"Google Maps", "Maps"}},
      {library_filter::Category{"travel"}, "", {}},
      {library_filter::NotOnHome{}, "", {"App 9"}},
  };
  // The third argument here holds only App 9, and the NotOnHome case lists exactly that app; for
  // the other filters it changes nothing in the expected lists.
  for (const Case& c : cases)
    EXPECT_EQ(names(libraryItems(c.filter, c.query, {all[2]}, all)), c.expected) << c.query;
  // Equal names keep the source order.
  const auto same = libraryItems(library_filter::Category{"Tools"}, "same", {}, all);
  ASSERT_EQ(same.size(), 2u);
  EXPECT_EQ(same[0].bundleID, "dup2");
}

TEST(LibraryFilterRules, EmptyMessage) {
  // The empty Not on Home list with a count of 0 shows the checkmark, while a non-zero count with
  // no match gets the plain no-match text.
  EXPECT_EQ(libraryEmptyMessage(library_filter::NotOnHome{}, 0).symbol, "checkmark.circle");
  EXPECT_EQ(libraryEmptyMessage(library_filter::NotOnHome{}, 3).text, "No app matches.");
  EXPECT_EQ(libraryEmptyMessage(library_filter::All{}, 0).symbol, "magnifyingglass");
}

// Each row gives whether the sample is open, whether a device is known, its support level, and the
// expected status dot and text. In the sample the dot is absent and "Sample" replaces the
// connection word. A known device always prefixes the text with "iOS <version> ·".
TEST(SidebarRules, DeviceStatusTable) {
  DeviceInfo device;
  device.osVersion = "18.2";
  using L = DeviceInfo::SupportLevel;
  struct Case {
    bool sample;
    bool hasDevice;
    std::optional<L> level;
    std::optional<AdaptiveColor> dot;
    QString text;
  };
  const std::vector<Case> cases{
      {true, false, std::nullopt, std::nullopt, "Sample"},
      {true, true, L::tested, std::nullopt, "iOS 18.2 · Sample"},
      {false, true, L::tested, Theme::success, "iOS 18.2 · Connected"},
      {false, true, L::untested, Theme::warning, "iOS 18.2 · Untested iOS"},
      {false, true, L::unsupported, Theme::danger, "iOS 18.2 · Not supported"},
      // No phone outside the sample is not connected, never a green "Connected".
      {false, false, std::nullopt, Theme::inkTertiary, "Not connected"},
  };
  for (const Case& c : cases) {
    // With no device the level is still passed, so deviceStatus has to go by whether a device is
    // present and not by the level alone.
    const DeviceStatus s = deviceStatus(c.sample, c.hasDevice ? std::optional(device) : std::nullopt, c.level);
    EXPECT_EQ(s.dot, c.dot) << c.text.toStdString();
    EXPECT_EQ(s.text, c.text);
  }
}

// The helper builds a SavedProfile that only has a name, because starterNames looks at names
// alone.
TEST(SidebarRules, StartersZoomAndNames) {
  auto profile = [](std::string name) {
    SavedProfile p;
    p.name = std::move(name);
    return p;
  };
  EXPECT_EQ(starterNames({}), (std::vector<QString>{"Work", "Weekend", "Travel"}));
  // Saved "Weekend" and "work" remove the Weekend and Work starters, so names are compared
  // ignoring case, and the rest keep their order.
  EXPECT_EQ(starterNames({profile("Weekend"), profile("work")}), (std::vector<QString>{"Work", "Travel"}));
  EXPECT_TRUE(starterNames({profile("Work"), profile("Weekend"), profile("Travel")}).empty());

  struct Zoom {
    double zoom, delta;
    std::optional<double> next;
  };
  // From 1.0, +0.2 gives 1.2 and from 1.4 gives 1.6, while at 1.6 there is no step up and at 0.6
  // no step down. The off-grid 1.05 lands on 1.3 going up and 0.9 going down, and 1.55 + 0.2 stops
  // at 1.6.
  for (const Zoom& z : {Zoom{1.0, 0.2, 1.2}, Zoom{1.4, 0.2, 1.6}, Zoom{1.6, 0.2, std::nullopt}, Zoom{1.05, 0.2, 1.3},
                        Zoom{1.05, -0.2, 0.9}, Zoom{1.55, 0.2, 1.6}, Zoom{0.6, -0.2, std::nullopt}}) {
    const auto next = zoomStep(z.zoom, z.delta);
    // Whether a step exists is asserted before `*next` is read, so a missing value ends the case
    // rather than being dereferenced.
    ASSERT_EQ(next.has_value(), z.next.has_value()) << z.zoom;
    if (next) {
      // The zoom values are doubles built by adding, so they are compared within 1e-9 instead of
      // exactly.
      EXPECT_NEAR(*next, *z.next, 1e-9);
    }
  }
  // Profile names are trimmed, and a name that is blank or empty gives no name at all.
  EXPECT_EQ(profileName("  Work  "), "Work");
  EXPECT_FALSE(profileName("   ").has_value());
  EXPECT_FALSE(profileName("").has_value());
}

TEST(SidebarRules, SectionStateDefaultsAndPersists) {
  QTemporaryDir dir;
  // A fresh ini file in a temporary folder holds no keys, so the two reads below show the
  // first-launch values.
  QSettings settings(dir.filePath("s.ini"), QSettings::IniFormat);
  EXPECT_TRUE(sectionOpen(settings, kProfilesOpenKey));
  EXPECT_FALSE(sectionOpen(settings, kHistoryOpenKey));
  settings.setValue(kHistoryOpenKey, true);
  // sync() writes the value to the file, so the second QSettings reading the same file sees
  // `true`.
  settings.sync();
  QSettings again(dir.filePath("s.ini"), QSettings::IniFormat);
  EXPECT_TRUE(sectionOpen(again, kHistoryOpenKey));
}

class EditorWidgetTest : public testing::ModelTest {
 protected:
  // Tests that set GRIDLOOM_REDUCE_MOTION never unset it themselves; clearing it here keeps it
  // from reaching the next test.
  void TearDown() override {
    qunsetenv("GRIDLOOM_REDUCE_MOTION");
    testing::ModelTest::TearDown();
  }
  // Moves the animation clock on in frames of 1/60 s.
  void run(double seconds) {
    // `end` is fixed once, the last frame is clamped to it, and the 1e-9 margin keeps rounding
    // from adding an extra frame. For example, run(0.08) from 0 ticks at 1/60, 2/60, 3/60 and 4/60
    // (about 0.067), then once more at 0.08: five ticks.
    for (double end = now + seconds; now < end - 1e-9;) {
      now = std::min(end, now + 1.0 / 60);
      driver.tick();
    }
  }
  double now = 0;
  // The driver reads its time from `now`, so animations move only when run() changes it.
  AnimationDriver driver{[this] { return now; }, nullptr};
  // The visible panel, without the room for its shadows.
  static QRect visible(QWidget* panel) { return panel->geometry().marginsRemoved(panel->contentsMargins()); }
  AppModel& sample() {
    AppModel& m = model();
    // The sample opens with no delay; the coroutine is awaited and events are pumped, so the
    // model's signals have been delivered before the test reads anything.
    QCoro::waitFor(m.openSample(std::chrono::milliseconds{0}));
    testing::pump();
    return m;
  }
  std::shared_ptr<QSettings> settings() {
    // Every call makes a new QSettings on the same file in the test's folder, so every editor in
    // one test reads and writes the same stored section state.
    return std::make_shared<QSettings>(dir.filePath("editor.ini"), QSettings::IniFormat);
  }
  // The editor on screen on the test's animation clock.
  std::unique_ptr<EditorView> openEditor(QSize size = {1400, 900}) {
    auto view = std::make_unique<EditorView>(model(), EditorHooks{}, settings(), nullptr, &driver);
    view->resize(size);
    view->show();
    // Lets the show, layout and resize work that was queued run, so the editor's geometry is final
    // when the test measures it.
    QCoreApplication::processEvents();
    return view;
  }
};

TEST_F(EditorWidgetTest, MoveDestinationsAndFind) {
  AppModel& m = sample();
  const int pages = int(m.draft()->pages.size());
  // The request has no items, so the list shows every destination.
  const auto list = moveDestinations(m, MoveRequest{QUuid::createUuid(), {}, false});
  // The destinations are the Dock first, one entry per page, an entry for a new page past the
  // last, and the App Bank last: pages + 3 in all.
  ASSERT_EQ(int(list.size()), pages + 3);
  EXPECT_EQ(list.front().title, "Dock");
  // The entry at pages + 1 comes after the Dock and the existing pages, and it points at page
  // index `pages`, one past the last existing page.
  EXPECT_EQ(list[std::size_t(pages + 1)].container, Container(container::PageAt{pages}));
  EXPECT_EQ(list.back().title, "App Bank");
  // findRows caps its rows at kFindRowLimit, and a query of only whitespace gives no rows.
  EXPECT_LE(findRows(m, "a").size(), kFindRowLimit);
  EXPECT_TRUE(findRows(m, "   ").empty());
}

TEST_F(EditorWidgetTest, SaveSheetTrimsAndDisablesBlank) {
  AppModel& m = sample();
  SaveProfileSheet sheet(m);
  // With an empty name field the button starts disabled, and a name of only spaces keeps it
  // disabled.
  EXPECT_FALSE(sheet.saveButton()->isEnabled());
  sheet.nameField()->setText("   ");
  EXPECT_FALSE(sheet.saveButton()->isEnabled());
  sheet.nameField()->setText("  Work  ");
  EXPECT_TRUE(sheet.saveButton()->isEnabled());
  // save() stores the trimmed name, so "  Work  " becomes "Work".
  sheet.save();
  ASSERT_FALSE(m.profiles().empty());
  EXPECT_EQ(m.profiles().front().name, "Work");
}

TEST_F(EditorWidgetTest, FindReturnRevealsFirst) {
  AppModel& m = sample();
  FindSheet sheet(m);
  // The query is the first two characters of the first item on page 1, so at least one row
  // matches.
  sheet.field()->setText(QString::fromStdString(m.draft()->pages.front().front().name.substr(0, 2)));
  ASSERT_GT(sheet.rowCount(), 0);
  EXPECT_LE(sheet.rowCount(), int(kFindRowLimit));
  // The expected pick is the first row that findRows gives for the same query, the order the sheet
  // shows.
  const ItemID first = findRows(m, sheet.field()->text().toStdString()).front().id;
  QTest::keyClick(sheet.field(), Qt::Key_Return);
  EXPECT_EQ(m.selection(), std::set<ItemID>{first});
}

TEST_F(EditorWidgetTest, HistoryActionUndoesAndOpensTab) {
  AppModel& m = sample();
  // Three page moves leave three undo entries.
  for (int i = 0; i < 3; ++i) m.movePage(0, 1);
  ASSERT_EQ(m.undoLabels().size(), 3u);
  m.setInspectorShown(false);
  // Two steps undo two of the three entries; the inspector, hidden just before, is shown on its
  // History tab.
  SidebarView::historyAction(m, 2);
  EXPECT_EQ(m.undoLabels().size(), 1u);
  EXPECT_EQ(m.inspectorTab(), InspectorTab::history);
  EXPECT_TRUE(m.inspectorShown());
}

TEST_F(EditorWidgetTest, DrawerToggleAndShortcutPaths) {
  AppModel& m = sample();
  auto editor = openEditor();
  EditorView& view = *editor;
  ShelfView* shelf = view.content()->shelf();
  EXPECT_FALSE(m.drawerExpanded());
  // The toggle's tooltip reads as the action it will take, so it flips once the drawer is open.
  EXPECT_EQ(shelf->drawerToggle()->toolTip(), "Show App Library");
  shelf->drawerToggle()->click();
  EXPECT_TRUE(m.drawerExpanded());
  EXPECT_EQ(shelf->drawerToggle()->toolTip(), "Hide App Library");
  shelf->searchField()->setText("zzz-no-such-app");
  m.setDrawerExpanded(false);
  m.setDrawerExpanded(true);
  // Collapsing and reopening the drawer leaves the search text as it was.
  EXPECT_EQ(shelf->searchField()->text(), "zzz-no-such-app");  // kept while the shelf lives
  m.setSidebarShown(false);
  m.setInspectorShown(false);
  // The panels slide out, so they stay visible until the clock has run past their animation.
  run(1);
  EXPECT_FALSE(view.sidebarPanel()->isVisible());
  EXPECT_FALSE(view.inspectorPanel()->isVisible());
  m.setShowReview(true);
  // In review mode the toolbar is hidden right away, with no clock run.
  EXPECT_FALSE(view.toolbar()->isVisible());
}

// On a shelf too narrow for everything with the drawer open, the App Library search field gives up its width first;
// only once it is at its narrowest does the App Bank card shrink.
TEST_F(EditorWidgetTest, ANarrowShelfNarrowsTheSearchBeforeTheBankCard) {
  // The shelf is narrowed in 4 px steps from 1200 to 360. `narrowest` holds the smallest search
  // width seen so far. Whenever the bank card is below its full width, the search must already be
  // at that smallest width, meaning it has stopped narrowing. The last three checks make sure both
  // phases really happened within the range.
  AppModel& m = sample();
  m.setDrawerExpanded(true);
  DropRegistry registry;
  ShelfView shelf(m, registry, EditorHooks{}, nullptr, driver);
  shelf.resize(1200, ShelfView::kStripHeight);
  shelf.show();
  const int fullSearch = shelf.searchField()->width();
  const double fullBank = shelf.bankCardRect().width();
  int narrowest = fullSearch;
  bool searchNarrowedAlone = false, bankShrank = false;
  for (int width = 1200; width >= 360; width -= 4) {
    shelf.resize(width, ShelfView::kStripHeight);
    const int search = shelf.searchField()->width();
    const double bank = shelf.bankCardRect().width();
    narrowest = std::min(narrowest, search);
    // A step where the search is narrower while the bank card still has its full width shows the
    // search giving up width first.
    if (search < fullSearch && bank == fullBank) searchNarrowedAlone = true;
    if (bank < fullBank) {
      bankShrank = true;
      EXPECT_EQ(search, narrowest) << "at " << width << " the bank card shrank while the search could still narrow";
    }
  }
  EXPECT_TRUE(searchNarrowedAlone);
  EXPECT_TRUE(bankShrank);
  EXPECT_LT(narrowest, fullSearch);
}

TEST_F(EditorWidgetTest, SheetsFromModelPropertiesClearOnClose) {
  AppModel& m = sample();
  EditorView view(m, {}, settings());
  view.resize(1200, 800);
  view.show();
  // Setting the flag in the model is enough to present the sheet, once queued events have run.
  m.setShowFind(true);
  QCoreApplication::processEvents();
  ASSERT_NE(view.presentedSheet(), nullptr);
  EXPECT_NE(qobject_cast<FindSheet*>(view.presentedSheet()), nullptr);
  // The sheets are dialogs, and reject() is their cancel path, which has to clear the model flag
  // that opened them.
  static_cast<QDialog*>(view.presentedSheet())->reject();
  QCoreApplication::processEvents();
  EXPECT_FALSE(m.showFind());
  FolderDraft draft;
  draft.items = {m.draft()->pages.front()[0].id, m.draft()->pages.front()[1].id};
  // A draft holding the first two items of page 1 presents the new-folder sheet.
  m.setFolderDraft(draft);
  QCoreApplication::processEvents();
  ASSERT_NE(qobject_cast<CreateFolderSheet*>(view.presentedSheet()), nullptr);
  static_cast<QDialog*>(view.presentedSheet())->reject();
  QCoreApplication::processEvents();
  // Cancelling the folder sheet drops the draft and records no edit.
  EXPECT_FALSE(m.folderDraft().has_value());
  EXPECT_TRUE(m.undoLabels().empty());
}

TEST_F(EditorWidgetTest, OutsideTextIsPlain) {
  ProfileReport report;
  // The name and the dropped app names contain markup and ampersands, and they must come out as
  // the same characters.
  report.name = "<b>R&D</b>";
  report.dropped = {"A & B", "<i>C</i>"};
  ProfileReportSheet sheet(report);
  const auto labels = sheet.findChildren<QLabel*>();
  ASSERT_GE(labels.size(), 2);
  // Every label uses plain text, so "<b>" is shown as written rather than read as markup.
  for (QLabel* label : labels) EXPECT_EQ(label->textFormat(), Qt::PlainText);
  // These checks read the labels in the order findChildren returns them: the title first, then the
  // list of apps left out.
  EXPECT_EQ(labels[0]->text(), "Loaded profile “<b>R&D</b>”");
  EXPECT_EQ(labels[1]->text(), "No longer installed, left out: A & B, <i>C</i>");
  // Buttons read "&" as a mnemonic: the text carries it doubled so that it shows as itself.
  const auto buttons = sheet.findChildren<QPushButton*>();
  ASSERT_EQ(buttons.size(), 1);
  EXPECT_EQ(buttons[0]->text(), "Done");
}

// Side panels slide out to their edges while the stage takes their room; with reduce motion the short ease.
TEST_F(EditorWidgetTest, PanelsSlideAndStageTakesTheirRoom) {
  // Each pass sets reduce motion and opens a new editor with both panels shown. At rest the
  // sidebar starts at the 10 px inset and is 248 wide, and its height leaves 44 px plus the two 10
  // px insets. The stage starts after the sidebar and a 10 px gap, at 268. The inspector ends 10
  // px from the right edge; QRect::right() counts inclusively, hence 1389. It is 312 wide.
  AppModel& m = sample();
  for (bool reduce : {false, true}) {
    qputenv("GRIDLOOM_REDUCE_MOTION", reduce ? "1" : "0");
    m.setSidebarShown(true);
    m.setInspectorShown(true);
    auto editor = openEditor();
    EditorView& view = *editor;
    QWidget* sidebar = view.sidebarPanel();
    QWidget* stage = view.content();
    EXPECT_EQ(visible(sidebar), QRect(10, 10, 248, view.height() - 44 - 20));
    EXPECT_EQ(view.sidebar()->width(), 248);
    EXPECT_EQ(stage->x(), 10 + 248 + 10);
    EXPECT_EQ(visible(view.inspectorPanel()).right(), 1400 - 10 - 1);
    EXPECT_EQ(visible(view.inspectorPanel()).width(), 312);
    m.setSidebarShown(false);
    // At 0.08 s the sidebar is partway out: its left edge lies between the inset and one full
    // width plus gap to the left (10 − 258), and the stage has started to move left.
    run(0.08);
    EXPECT_TRUE(sidebar->isVisible()) << reduce;
    EXPECT_LT(visible(sidebar).x(), 10);
    EXPECT_GT(visible(sidebar).x(), 10 - 258);
    EXPECT_LT(stage->x(), 10 + 258);
    // In the reduced pass the clock reaches 0.17 s, just past the 0.16 s ease; the spring pass
    // gets 1.5 s. In both, the hidden sidebar leaves the stage starting at the inset.
    run(reduce ? 0.09 : 1.5);  // the ease ends at 0.16 s
    EXPECT_FALSE(sidebar->isVisible());
    EXPECT_EQ(stage->x(), 10);
    m.setInspectorShown(false);
    run(1.5);
    // With both panels hidden the stage fills the window less the two 10 px insets: 1380.
    EXPECT_EQ(stage->width(), 1400 - 20);  // the stage alone inside the inset
    m.setInspectorShown(true);
    run(0.05);
    EXPECT_TRUE(view.inspectorPanel()->isVisible());
    // After 0.05 s of showing, the inspector is still to the right of its resting x, 1400 − 10 −
    // 312 = 1078, where it settles.
    EXPECT_GT(visible(view.inspectorPanel()).x(), 1400 - 10 - 312);
    run(1.5);
    EXPECT_EQ(visible(view.inspectorPanel()).x(), 1400 - 10 - 312);
  }
}

// The App Bank's tiles drawn on the closed shelf are named for a screen reader, as the drawer's tiles are.
TEST_F(EditorWidgetTest, TheClosedShelfNamesTheBanksTiles) {
  // The closed shelf draws the App Bank's tiles itself, so they appear to a screen reader as
  // Graphic children of the shelf's interface. Before any item is in the bank there are none.
  AppModel& m = sample();
  auto editor = openEditor();
  ShelfView* shelf = editor->content()->shelf();
  const auto graphics = [&] {
    QStringList names;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(shelf);
    for (int i = 0; i < iface->childCount(); ++i)
      if (iface->child(i)->role() == QAccessible::Graphic) names << iface->child(i)->text(QAccessible::Name);
    return names;
  };
  EXPECT_TRUE(graphics().isEmpty());
  const auto& page = m.draft()->pages[0];
  // The first app on page 1, found with isApp(), so that other kinds of item on the page are
  // skipped.
  const ItemID first = std::find_if(page.begin(), page.end(), [](const HomeItem& i) { return i.isApp(); })->id;
  ASSERT_TRUE(m.applyEdits({edit::SendToBank{{first}}}));
  // The tile is named with the model's label for that item, the same label used elsewhere, and it
  // ends by saying the item is in the App Bank.
  EXPECT_EQ(graphics(), QStringList{QString::fromStdString(m.accessibilityLabel(first))});
  EXPECT_TRUE(graphics().front().endsWith(QStringLiteral(", in the App Bank"))) << graphics().front().toStdString();
}

// The drawer: the shelf grows while the drawer moves up; closing keeps its content until it is out.
TEST_F(EditorWidgetTest, DrawerSlidesWithTheShelf) {
  AppModel& m = sample();
  auto editor = openEditor();
  ShelfView* shelf = editor->content()->shelf();
  // Closed, the shelf is only the strip and the drawer is hidden.
  EXPECT_EQ(shelf->height(), ShelfView::kStripHeight);
  EXPECT_FALSE(shelf->drawer()->isVisible());
  m.setDrawerExpanded(true);
  run(0.1);
  EXPECT_TRUE(shelf->drawer()->isVisible());
  // After 0.1 s the shelf is taller than the strip but short of its full height, and the drawer is
  // still below its resting y, moving up.
  EXPECT_GT(shelf->height(), ShelfView::kStripHeight);
  EXPECT_LT(shelf->height(), ShelfView::kStripHeight + ShelfView::kDrawerHeight + 1);
  EXPECT_GT(shelf->drawer()->y(), ShelfView::kStripHeight);
  run(1.5);
  // Fully open, the shelf is the strip plus the drawer plus 1 px, and the drawer sits right under
  // the strip.
  EXPECT_EQ(shelf->height(), ShelfView::kStripHeight + ShelfView::kDrawerHeight + 1);
  EXPECT_EQ(shelf->drawer()->y(), ShelfView::kStripHeight);
  m.setDrawerExpanded(false);
  run(0.1);
  EXPECT_TRUE(shelf->drawer()->isVisible());
  // While the drawer closes it still holds its library tiles; it hides only when the motion ends,
  // and the shelf is back to the strip.
  EXPECT_FALSE(shelf->findChildren<LibraryTile*>().empty());
  run(1.5);
  EXPECT_FALSE(shelf->drawer()->isVisible());
  EXPECT_EQ(shelf->height(), ShelfView::kStripHeight);
}

// A section grows open with its content moving down from the top edge, and drops its rows once closed.
TEST_F(EditorWidgetTest, SectionOpensAndClosesByMotion) {
  AppModel& m = sample();
  bool open = false;
  int builds = 0;
  // The section's open state lives in the local `open` through the getter and setter, and the
  // content callback counts its builds in `builds`.
  CollapsibleSection section(
      "History", [&] { return open; }, [&](bool value) { open = value; },
      [&](QVBoxLayout& rows) {
        ++builds;
        for (int i = 0; i < 3; ++i)
          rows.addWidget(new SidebarRow("circle", Theme::accent, QString::number(i), std::nullopt, [] {}));
      },
      nullptr, driver);
  section.resize(216, 200);
  section.show();
  // Closed from the start, the section builds no body.
  EXPECT_EQ(section.body(), nullptr);
  section.header()->click();
  EXPECT_TRUE(open);
  // Clicking the header sets the owner's state and builds the content once, right away.
  EXPECT_EQ(builds, 1);
  run(0.1);
  ASSERT_NE(section.body(), nullptr);
  // Three rows of SidebarRow's 28 px size hint with two 2 px gaps: 3 × 28 + 2 × 2 = 88.
  const int full = 3 * 28 + 2 * 2;
  EXPECT_GT(section.bodySlot(), 0);
  EXPECT_LT(section.bodySlot(), full);
  // Midway the slot is smaller than the content and the body sits above the top edge, so it moves
  // down into view.
  EXPECT_LT(section.body()->y(), 0);  // still partly above the top edge
  run(1.5);
  EXPECT_EQ(section.bodySlot(), full);
  EXPECT_EQ(section.body()->y(), 0);
  section.header()->click();
  EXPECT_FALSE(open);
  run(0.1);
  // Closing keeps the rows it already had, without building again, until the motion ends; then the
  // body is dropped.
  EXPECT_NE(section.body(), nullptr);  // the rows it had while it closes
  EXPECT_EQ(builds, 1);
  run(1.5);
  EXPECT_EQ(section.body(), nullptr);
  (void)m;
}

// A screen reader hears every timed notice: the pill is a notification named by its text, which shows when a notice
// comes and says it again when another text replaces the one it shows.
TEST_F(EditorWidgetTest, NoticePillIsANotificationForAssistiveTechnology) {
  AppModel& m = sample();
  auto editor = openEditor();
  QWidget* pill = editor->content()->noticePill();
  // The announcer records each event's type and object into this local vector.
  std::vector<std::pair<QAccessible::Event, QObject*>> announced;
  setControlAnnouncer([&](QAccessibleEvent& e) { announced.emplace_back(e.type(), e.object()); });
  m.showNotice("Saved profile “Work”");
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(pill);
  ASSERT_TRUE(iface);
  EXPECT_EQ(iface->role(), QAccessible::Notification);
  EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Saved profile “Work”"));
  // The first notice shows the pill, whose interface is a Notification named by its text and not
  // invisible.
  EXPECT_FALSE(iface->state().invisible);
  EXPECT_TRUE(announced.empty()) << "showing the pill is the announcement";
  m.showNotice("The profile couldn’t be saved: No space left on device.");
  EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("The profile couldn’t be saved: No space left on device."));
  // Replacing the text on a pill that is already shown sends exactly one ObjectShow for the pill,
  // so the new text is read out too.
  EXPECT_EQ(announced, (std::vector<std::pair<QAccessible::Event, QObject*>>{{QAccessible::ObjectShow, pill}}));
  // Resetting the announcer means the lambda, which refers to this test's local vector, is no
  // longer called after the test ends.
  setControlAnnouncer({});
}

// At the default window size with the drawer open, the App Library card keeps its title on one line with its whole
// hint below it (the search field narrows for it), and the chips that do not fit are announced by a fade with a
// chevron at the edge they continue past, which scrolls them, as the wheel does.
TEST_F(EditorWidgetTest, TheOpenShelfFitsItsHeaderAndShowsWhereMoreChipsAre) {
  AppModel& m = sample();
  // 1320 × 860 is the editor size this check is meant for, and the drawer is given time to open
  // fully.
  auto editor = openEditor({1320, 860});
  m.setDrawerExpanded(true);
  run(1.5);
  ShelfView* shelf = editor->content()->shelf();
  // shelfCardLines splits the card's title and hint into lines for the width of the text
  // rectangle.
  const ShelfCardLines lines = shelfCardLines(catalogue::text("shelf.library"), catalogue::text("drawer.libraryHint"),
                                              shelf->libraryTextRect().width(), shelf);
  EXPECT_EQ(lines.title, QStringList{catalogue::text("shelf.library")});
  // Joined again, the hint lines equal the whole hint, so nothing was cut.
  EXPECT_EQ(lines.subtitle.join(QLatin1Char(' ')), catalogue::text("drawer.libraryHint")) << "not cut";
  EXPECT_LE(lines.subtitle.size(), 2);
  EXPECT_GE(shelf->searchField()->width(), 120);
  EXPECT_GE(shelf->libraryTextRect().left(), shelf->libraryCardRect().left());

  // The chips are found by the scroll area's object name, and the fades by the child named
  // "edgeFades".
  auto* chips = shelf->findChild<QScrollArea*>("libraryChips");
  ASSERT_TRUE(chips);
  QScrollBar* bar = chips->horizontalScrollBar();
  // A positive maximum means the chips are wider than their column.
  ASSERT_GT(bar->maximum(), 0) << "more chips than the column shows";
  auto* fades = chips->findChild<QWidget*>("edgeFades");
  ASSERT_TRUE(fades);
  EXPECT_TRUE(fades->isVisible());
  const QPoint rightEdge(fades->width() - 6, fades->height() / 2), leftEdge(6, fades->height() / 2);
  // The fades' mask takes clicks only where a fade is drawn. At the start that is the right edge
  // only, 6 px in; the middle is left free so the chips themselves get clicks.
  EXPECT_TRUE(fades->mask().contains(rightEdge));
  EXPECT_FALSE(fades->mask().contains(leftEdge)) << "nothing lies before the first chip";
  EXPECT_FALSE(fades->mask().contains(QPoint(fades->width() / 2, fades->height() / 2))) << "the chips take clicks";
  renderAt2x(*editor, QStringLiteral("shelf-open-default-size"));
  // A click on the right fade scrolls the chips forward, after which the left fade appears.
  QTest::mouseClick(fades, Qt::LeftButton, Qt::NoModifier, rightEdge);
  EXPECT_GT(bar->value(), 0);
  EXPECT_TRUE(fades->mask().contains(leftEdge)) << "now chips lie before the first one shown";
  // The arguments are the position, the global position, no pixel delta, an angle delta of 20
  // notches up (120 × 20), no buttons or modifiers, no scroll phase, not inverted. A vertical
  // wheel turn scrolls the chips' horizontal bar back to the start.
  QWheelEvent up(QPointF(20, 10), QPointF(chips->viewport()->mapToGlobal(QPoint(20, 10))), QPoint(),
                 QPoint(0, 120 * 20), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(chips->viewport(), &up);
  EXPECT_EQ(bar->value(), 0) << "the wheel scrolls the chips back";
}

// When the focused control goes away, the keyboard goes to its nearest sensible neighbour: the zoom button at its
// limit hands it to its partner, Undo with nothing left to Redo, a chosen App Library chip to its new self, a
// profile saved from its chip to the profile's row, and an Organise card used to the stage; never to the toolbar's
// sidebar or inspector toggle.
TEST_F(EditorWidgetTest, FocusStaysNearAControlThatGoesAway) {
  AppModel& m = sample();
  auto editor = openEditor({1320, 860});
  // QApplication::focusWidget() only reports focus inside the active window, so the editor is made
  // active first.
  QApplication::setActiveWindow(editor.get());
  EditorToolbar* toolbar = editor->toolbar();
  // Gives the accessible name of whatever has focus for failure messages, or "none" when nothing
  // has it.
  const auto focusName = [] {
    QWidget* w = QApplication::focusWidget();
    return w ? QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name).toStdString() : std::string("none");
  };
  QAbstractButton* zoomIn = toolbar->button("zoomIn");
  zoomIn->setFocus(Qt::TabFocusReason);
  // Space presses zoom in until the button turns disabled at its limit; the cap of 10 keeps the
  // loop finite if it never does.
  for (int i = 0; i < 10 && zoomIn->isEnabled(); ++i) QTest::keyClick(zoomIn, Qt::Key_Space);
  EXPECT_FALSE(zoomIn->isEnabled());
  EXPECT_EQ(QApplication::focusWidget(), toolbar->button("zoomOut")) << focusName();

  // One swap leaves exactly one step to undo, so after Undo the undo button turns disabled while
  // Redo becomes enabled.
  ASSERT_TRUE(m.applyEdits({edit::Swap{m.draft()->pages[0][1].id, m.draft()->pages[0][2].id}}));
  QAbstractButton* undo = toolbar->button("undo");
  undo->setFocus(Qt::TabFocusReason);
  QTest::keyClick(undo, Qt::Key_Space);
  EXPECT_EQ(QApplication::focusWidget(), toolbar->button("redo")) << focusName();

  m.setDrawerExpanded(true);
  run(1.5);
  ShelfView* shelf = editor->content()->shelf();
  ChipButton* allApps = nullptr;
  for (ChipButton* chip : shelf->findChildren<ChipButton*>())
    if (chip->text() == catalogue::text("drawer.chip.all")) allApps = chip;
  ASSERT_TRUE(allApps);
  allApps->setFocus(Qt::TabFocusReason);
  QTest::keyClick(allApps, Qt::Key_Space);
  // Choosing the chip builds the chips again, so focus has to move to the new chip with the same
  // name, not stay on the old widget.
  EXPECT_TRUE(std::holds_alternative<library_filter::All>(shelf->filter()));
  ASSERT_TRUE(QApplication::focusWidget());
  EXPECT_EQ(focusName(), catalogue::text("drawer.chip.all").toStdString());
  EXPECT_NE(QApplication::focusWidget(), allApps) << "the chips were made anew";

  ChipButton* work = nullptr;
  for (ChipButton* chip : editor->sidebar()->findChildren<ChipButton*>())
    if (chip->text() == catalogue::text("profiles.starter.work")) work = chip;
  ASSERT_TRUE(work);
  work->setFocus(Qt::TabFocusReason);
  // Saving the Work starter removes its chip, and the new profile appears as a SidebarRow with the
  // same name, which takes the keyboard.
  QTest::keyClick(work, Qt::Key_Space);
  ASSERT_EQ(m.profiles().size(), 1u);
  EXPECT_TRUE(qobject_cast<SidebarRow*>(QApplication::focusWidget())) << focusName();
  EXPECT_EQ(focusName(), catalogue::text("profiles.starter.work").toStdString());

  m.setShowGallery(true);
  OrganiseGallery* gallery = editor->content()->gallery();
  testing::pumpUntil([&] { return !gallery->computing() && !gallery->cards().empty(); });
  GalleryCard* card = nullptr;
  // A card that is already the current layout is skipped, so that using the card changes something
  // and closes the gallery.
  for (GalleryCard* c : gallery->cards())
    if (!c->alreadyCurrent()) card = c;
  ASSERT_TRUE(card);
  card->setFocus(Qt::TabFocusReason);
  QTest::keyClick(card, Qt::Key_Return);
  EXPECT_FALSE(m.showGallery());
  EXPECT_EQ(QApplication::focusWidget(), editor->content()->canvas()) << focusName();

  // The last suggestion, used from the keyboard: its tray leaves, and the stage has the keyboard.
  Proposal proposal;
  proposal.id = "0B5E2D3A-6C1F-4E8B-9A7D-2F4C6E8A0B1D";
  proposal.origin = Proposal::FromAssistant{"Helper"};
  proposal.layout = *m.draft();
  // Swapping the first two items of page 1 makes the proposal differ from the current draft.
  std::swap(proposal.layout.pages[0][0], proposal.layout.pages[0][1]);
  m.receiveProposal(proposal);
  ProposalsTray* tray = editor->content()->tray();
  QAbstractButton* use = nullptr;
  // The tray is built as the clock runs, so each poll moves the clock 0.05 s and then looks for an
  // enabled "use" button.
  ASSERT_TRUE(testing::waitUntil([&] {
    run(0.05);
    use = tray->findChild<QAbstractButton*>("use");
    return use && use->isEnabled();
  }));
  use->setFocus(Qt::TabFocusReason);
  QTest::keyClick(use, Qt::Key_Space);
  EXPECT_TRUE(m.proposals().empty());
  run(1.5);
  // After its leaving animation the tray is hidden, and the keyboard is on the canvas.
  EXPECT_FALSE(tray->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), editor->content()->canvas()) << focusName();
}

// The notice pill comes down from the top edge and goes back up with the text it showed.
TEST_F(EditorWidgetTest, NoticePillEntersFromTheTop) {
  AppModel& m = sample();
  auto editor = openEditor();
  EditorView& view = *editor;
  QWidget* pill = view.content()->noticePill();
  EXPECT_FALSE(pill->isVisible());
  // The capsule's top inside the stage content; it rests at y = 8.
  const auto top = [&] { return view.content()->noticePillCapsule().y(); };
  m.showNotice("Saved profile “Work”");
  EXPECT_TRUE(pill->isVisible());
  // Shown at once, the capsule starts above its resting place and comes down.
  EXPECT_LT(top(), 8);
  run(1.5);
  EXPECT_EQ(top(), 8);
  // At rest the capsule is 34 px tall.
  EXPECT_EQ(view.content()->noticePillCapsule().height(), 34);
  // The glass's shadows have room around the capsule: in dark they are what sets the pill apart from the stage.
  qputenv("GRIDLOOM_APPEARANCE", "dark");
  QImage image(pill->size() * 2, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(2);
  image.fill(Qt::transparent);
  // Only DrawChildren is passed, so no window background is drawn, and any alpha outside the
  // capsule comes from what the pill paints itself.
  pill->render(&image, {}, {}, QWidget::DrawChildren);
  qunsetenv("GRIDLOOM_APPEARANCE");
  const QRect capsule = view.content()->noticePillCapsule().translated(-pill->pos());
  // 6 px below the capsule and 4 px left of it, the shadows still give clearly non-zero alpha; the
  // points are doubled for the 2x image.
  EXPECT_GT(image.pixelColor(QPoint(capsule.center().x(), capsule.bottom() + 6) * 2).alphaF(), 0.15);
  EXPECT_GT(image.pixelColor(QPoint(capsule.left() - 4, capsule.center().y()) * 2).alphaF(), 0.1);
  // Thirty seconds on the scheduler end the model's notice; the pill keeps showing the old text
  // while it moves back up and hides once the motion is done.
  scheduler->advance(std::chrono::seconds(30));  // the model's timed notice ends
  ASSERT_FALSE(m.notice().has_value());
  run(0.1);
  EXPECT_TRUE(pill->isVisible());
  EXPECT_LT(top(), 8);
  run(1.5);
  EXPECT_FALSE(pill->isVisible());
}

// The review button grows when changes appear and settles 0.18 s later on the model's scheduler; never with
// reduce motion, and not when it is created with changes already there.
TEST_F(EditorWidgetTest, ReviewButtonPops) {
  // Each pass undoes every change first, so the button starts disabled and the next move is the
  // one that makes changes appear.
  AppModel& m = sample();
  for (bool reduce : {false, true}) {
    qputenv("GRIDLOOM_REDUCE_MOTION", reduce ? "1" : "0");
    while (!m.undoLabels().empty()) m.undo();
    QWidget host;
    host.resize(240, 60);
    ReviewButton button(m, &host, driver);
    button.move(40, 14);
    host.show();
    EXPECT_FALSE(button.isEnabled());
    m.movePage(0, 1);
    EXPECT_TRUE(button.isEnabled());
    // The pop starts with the first change only when motion is not reduced.
    EXPECT_EQ(button.popping(), !reduce);
    run(0.15);
    if (reduce) {
      EXPECT_EQ(button.popScale(), 1);
    } else {
      // At 0.15 s the button is still grown beyond 3 %; with reduce motion its scale stays at 1.
      EXPECT_GT(button.popScale(), 1.03);
      button.adjustSize();
      const QImage image = renderAt2x(host, QStringLiteral("review_button_pop.png"));
      // Grown beyond its own frame: accent fill just outside the capsule's resting left edge.
      EXPECT_GT(image.pixelColor(2 * (button.x() + 5), 2 * (button.y() + button.height() / 2 - 2)).blue(), 150);
    }
    // 180 ms on the model's scheduler ends the pop; the clock run then lets the scale settle back
    // to 1.
    scheduler->advance(std::chrono::milliseconds(180));
    EXPECT_FALSE(button.popping());
    run(1.5);
    EXPECT_DOUBLE_EQ(button.popScale(), 1);
    // A button created while changes already exist is enabled but does not pop.
    ReviewButton later(m, nullptr, driver);
    later.show();
    EXPECT_TRUE(later.isEnabled());
    EXPECT_FALSE(later.popping());
  }
}

// The review button's count and the shelf's App Bank count roll on the view's driver: mid-roll the old figure is
// still there beside the new one; with reduce motion the new figure stands at once.
TEST_F(EditorWidgetTest, CountsRollOnTheirDriver) {
  AppModel& m = sample();
  QWidget host;
  host.resize(260, 60);
  ReviewButton button(m, &host, driver);
  button.move(20, 14);
  host.show();
  // The first change and its settled pop leave the title idle, so the next change starts a roll
  // from a known text.
  m.movePage(0, 1);
  scheduler->advance(std::chrono::milliseconds(180));
  run(1.5);
  const QString before = button.text();
  ASSERT_FALSE(button.titleRoll().active());
  m.movePage(1, 2);
  ASSERT_NE(button.text(), before);
  // The review button's shortcut is Ctrl+Return.
  EXPECT_EQ(button.shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Return));
  // The roll starts from the text shown before the change.
  EXPECT_EQ(button.titleRoll().from, before);
  run(0.08);
  const TextRoll mid = button.titleRoll();
  // At 0.08 s the roll is somewhere in its middle, with both the old and new figures on screen.
  EXPECT_GT(mid.progress, 0.1);
  EXPECT_LT(mid.progress, 0.9);
  button.adjustSize();
  renderAt2x(host, QStringLiteral("review_button_roll.png"));
  run(1.5);
  EXPECT_FALSE(button.titleRoll().active());

  auto editor = openEditor();
  ShelfView* shelf = editor->content()->shelf();
  const auto& page = m.draft()->pages.back();
  // Moving one item from the last page into the bank takes the bank's count from 0 up.
  m.moveItems({page[0].id}, container::Bank{});
  EXPECT_EQ(shelf->bankCountRoll().from, QStringLiteral("0"));
  // `grew` is true because the count went up.
  EXPECT_TRUE(shelf->bankCountRoll().grew);
  run(0.08);
  EXPECT_GT(shelf->bankCountRoll().progress, 0.1);
  EXPECT_LT(shelf->bankCountRoll().progress, 0.9);
  QImage strip(shelf->size() * 2, QImage::Format_ARGB32_Premultiplied);
  strip.setDevicePixelRatio(2);
  strip.fill(Qt::transparent);
  shelf->render(&strip);
  // The artifacts folder already exists here, because renderAt2x above created it.
  strip.save(QDir(GRIDLOOM_TEST_ARTIFACTS).filePath(QStringLiteral("shelf_count_roll.png")));
  run(1.5);
  EXPECT_FALSE(shelf->bankCountRoll().active());

  // With reduce motion set, the next bank move and the next change to the review title show their
  // new figures without any roll.
  qputenv("GRIDLOOM_REDUCE_MOTION", "1");
  m.moveItems({m.draft()->pages.back()[0].id}, container::Bank{});
  EXPECT_FALSE(shelf->bankCountRoll().active());
  m.movePage(0, 1);
  EXPECT_FALSE(button.titleRoll().active());
}

// The stage's top band: the Organise gallery slides in while shown, else the suggestions tray while proposals wait.
TEST_F(EditorWidgetTest, GalleryAndTrayAboveTheStage) {
  AppModel& m = sample();
  auto editor = openEditor();
  EditorView& view = *editor;
  EditorContent* content = view.content();
  EXPECT_FALSE(content->galleryHost()->isVisible());
  // With no proposal and no gallery, neither is shown.
  EXPECT_FALSE(content->tray()->isVisible());
  Proposal proposal;
  proposal.id = "6F9619FF-8B86-D011-B42D-00CF4FC964FF";
  proposal.origin = Proposal::FromAssistant{"Helper"};
  proposal.layout = *m.draft();
  m.receiveProposal(proposal);
  QCoreApplication::processEvents();
  EXPECT_TRUE(content->tray()->isVisible());
  // The tray sits above the canvas, its bottom edge above the canvas's top.
  EXPECT_LT(content->tray()->geometry().bottom(), content->canvas()->y());
  m.setShowGallery(true);
  run(0.1);
  EXPECT_TRUE(content->gallery()->isVisible());
  // Showing the gallery hides the tray at once, and the gallery comes in from above its resting y
  // of 12.
  EXPECT_FALSE(content->tray()->isVisible());
  EXPECT_LT(content->gallery()->y(), 12);
  run(1.5);
  QCoreApplication::processEvents();
  EXPECT_EQ(content->gallery()->y(), 12);
  // At rest the gallery sits 12 px down and 16 px in, and its host is exactly the 12 px plus the
  // gallery's height.
  EXPECT_EQ(content->galleryHost()->height(), 12 + content->gallery()->height());
  EXPECT_EQ(content->gallery()->x(), 16);
  m.setShowGallery(false);
  run(0.1);
  // While the gallery slides out its host stays visible; after that the host hides and the waiting
  // proposal brings the tray back.
  EXPECT_TRUE(content->galleryHost()->isVisible());  // sliding out
  run(1.5);
  EXPECT_FALSE(content->galleryHost()->isVisible());
  EXPECT_TRUE(content->tray()->isVisible());
}

// The whole editor on the sample phone, light and dark, drawer open and closed; and one frame halfway through the
// sidebar leaving while the drawer comes up.
TEST_F(EditorWidgetTest, RendersWholeEditor) {
  AppModel& m = sample();
  // Each appearance and drawer state gets a new editor, opened after the environment variable and
  // model flags are set.
  for (const char* appearance : {"light", "dark"}) {
    qputenv("GRIDLOOM_APPEARANCE", appearance);
    for (bool open : {false, true}) {
      m.setDrawerExpanded(open);
      m.setSidebarShown(true);
      auto editor = openEditor({1600, 1000});
      EditorView& view = *editor;
      // Several event passes let queued layout and painting finish before the render.
      for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
      const QImage image = renderAt2x(
          view, QStringLiteral("editor_%1_%2.png").arg(appearance, open ? "drawer_open" : "drawer_closed"));
      // Pixel (1600, 1940) in the 2x image is logical (800, 970): the middle of the window, 30 px
      // above its bottom edge, where the shelf must be painted.
      const QColor shelfPixel = image.pixelColor(QPoint(1600, 2 * (1000 - 30)));
      EXPECT_GT(shelfPixel.alpha(), 0);
      // The search field follows the scheme: dark in dark, light in light.
      QLineEdit* search = view.content()->shelf()->searchField();
      EXPECT_EQ(search->isVisible(), open);
      if (open) {
        // A point 40 px from the search field's right end at mid height, mapped into the editor
        // and doubled, is dark in the dark scheme and light in the light one.
        const QPoint inside = search->mapTo(&view, QPoint(search->width() - 40, search->height() / 2)) * 2;
        EXPECT_EQ(image.pixelColor(inside).lightness() < 128, QByteArray(appearance) == "dark") << appearance;
      } else {
        // On the closed-drawer pass, the sidebar hides and the drawer opens together, and a frame
        // is rendered 0.12 s in.
        m.setSidebarShown(false);
        m.setDrawerExpanded(true);
        run(0.12);
        renderAt2x(view, QStringLiteral("editor_%1_midway.png").arg(appearance));
        run(1.5);
      }
    }
  }
  qunsetenv("GRIDLOOM_APPEARANCE");
  // The appearance variable is cleared and the sidebar shown again, so state from the loop does
  // not carry further.
  m.setSidebarShown(true);
}

// The sidebar's thumbnails on the wide sample devices: spreads of two pages on the open foldable, one page each
// on the tablet, two to a row.
TEST_F(EditorWidgetTest, RendersWideDeviceThumbnails) {
  AppModel& m = sample();
  for (SampleDevice device : {SampleDevice::iPhoneDuo, SampleDevice::iPadAir11}) {
    // Changing the sample device takes effect asynchronously, so events are pumped until the
    // profile is no longer a phone.
    m.setSampleDevice(device);
    ASSERT_TRUE(testing::pumpUntil([&] { return m.deviceProfile().form != DeviceProfile::Form::phone; }));
    testing::pump();
    auto editor = openEditor({1600, 1000});
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    renderAt2x(*editor->sidebar(), QStringLiteral("editor_sidebar_%1.png")
                                       .arg(QString::fromUtf8(std::string(toString(device)).c_str())));
    // One thumbnail per spread, two to a row, each within the sidebar.
    std::vector<QWidget*> thumbs;
    // Thumbnails are found by their reorder hint tooltip, and only those visible are counted.
    for (QWidget* w : editor->sidebar()->findChildren<QWidget*>())
      if (w->toolTip() == catalogue::text("sidebar.reorderHint") && w->isVisible()) thumbs.push_back(w);
    const auto spread = std::max<std::int64_t>(1, m.deviceProfile().pagesShownTogether);
    const auto pages = std::int64_t(m.draft()->pages.size());
    // One thumbnail per spread, rounded up, with a spread of at least 1; for example 5 pages shown
    // 2 together give (5 + 1) / 2 = 3 thumbnails.
    ASSERT_EQ(std::int64_t(thumbs.size()), (pages + spread - 1) / spread);
    ASSERT_GE(thumbs.size(), 2u);
    const QRect first(thumbs[0]->mapTo(editor->sidebar(), QPoint()), thumbs[0]->size());
    const QRect second(thumbs[1]->mapTo(editor->sidebar(), QPoint()), thumbs[1]->size());
    // The first two thumbnails share a top edge, do not overlap, and the second ends within the
    // sidebar's width: two to a row.
    EXPECT_EQ(first.top(), second.top());
    EXPECT_LT(first.right(), second.left());
    EXPECT_LE(second.right(), editor->sidebar()->width());
    // The phone is restored at the end of each pass, so the next device starts from the same
    // state.
    m.setSampleDevice(SampleDevice::iPhone17Pro);
    ASSERT_TRUE(testing::pumpUntil([&] { return m.deviceProfile().form == DeviceProfile::Form::phone; }));
  }
}

// The busy editor: items in the App Bank (drawn as canvas tiles), a proposal waiting, a notice; then the Organise
// gallery in the tray's place; light and dark.
TEST_F(EditorWidgetTest, RendersBankTrayNoticeAndGallery) {
  AppModel& m = sample();
  const auto& page = m.draft()->pages.back();
  std::vector<ItemID> ids;
  // Takes at most four items from the last page, fewer if the page has fewer.
  for (std::size_t i = 0; i < page.size() && ids.size() < 4; ++i) ids.push_back(page[i].id);
  m.moveItems(ids, container::Bank{});
  ASSERT_EQ(m.draft()->bank.size(), ids.size());
  Proposal proposal;
  proposal.id = "6F9619FF-8B86-D011-B42D-00CF4FC964FF";
  proposal.origin = Proposal::FromAssistant{"Helper"};
  proposal.layout = *m.draft();
  proposal.rationale = {"Puts what you open most within reach."};
  m.receiveProposal(proposal);
  m.setDrawerExpanded(true);
  for (const char* appearance : {"light", "dark"}) {
    qputenv("GRIDLOOM_APPEARANCE", appearance);
    for (bool gallery : {false, true}) {
      m.setShowGallery(gallery);
      // The notice is shown before each editor is opened, so the pill has to appear for a notice
      // that already exists.
      m.showNotice("Moved 4 items to the App Bank");
      auto editor = openEditor({1600, 1000});
      EditorView& view = *editor;
      run(1.5);
      // The gallery works out its cards asynchronously, so the render waits until it has finished.
      if (gallery) testing::pumpUntil([&] { return !view.content()->gallery()->computing(); });
      for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
      run(1.5);
      renderAt2x(view, QStringLiteral("editor_%1_%2.png").arg(appearance, gallery ? "gallery" : "bank_tray"));
      EXPECT_TRUE(view.content()->noticePill()->isVisible()) << view.content()->noticePill()->geometry().y() << " " << m.notice().value_or("-");
      // With the gallery shown the tray stays hidden; without it the waiting proposal shows the
      // tray.
      EXPECT_EQ(view.content()->tray()->isVisible(), !gallery);
      EXPECT_EQ(view.content()->gallery()->isVisible(), gallery);
    }
  }
  qunsetenv("GRIDLOOM_APPEARANCE");
}

// The apply overlay fades in over the editor and out again on the panel spring, or on the short ease with reduce
// motion on. The toolbar hides once the overlay covers it and is back as the overlay starts to leave; leaving, the
// overlay takes no clicks and hands the keyboard to the canvas.
TEST_F(EditorWidgetTest, TheApplyOverlayFadesInAndOutOverTheEditor) {
  AppModel& m = sample();
  // A layer that paints solid magenta (255, 0, 255), so the blend at any point can be worked out
  // from the opacity alone.
  class SolidLayer : public QWidget {
   public:
    using QWidget::QWidget;
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(255, 0, 255)); }
  };
  QWidget* overlay = nullptr;
  EditorHooks hooks;
  // The hook makes the overlay on the host it is given, and the test keeps a pointer to it to
  // inspect.
  hooks.makeApplyOverlay = [&](QWidget* host) {
    overlay = new SolidLayer(host);
    overlay->setAttribute(Qt::WA_OpaquePaintEvent);
    overlay->setFocusPolicy(Qt::StrongFocus);
    return overlay;
  };
  EditorView view(m, hooks, settings(), nullptr, &driver);
  view.resize(1200, 800);
  view.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(overlay, nullptr);  // made when first shown: the first frame has no use for it
  const QPoint probe(600, 400);  // over the canvas
  // The overlay's opacity while a fade effect is on it; once the effect is removed the overlay is
  // drawn at full opacity, counted as 1.0.
  const auto opacity = [&] {
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(overlay->graphicsEffect());
    return effect ? effect->opacity() : 1.0;
  };
  // The probe in a frame is the overlay's magenta over the editor's colour there, at the overlay's opacity.
  const auto expectBlend = [&](const QImage& frame, const QColor& under) {
    // With opacity a over the colour underneath, red and blue are a·255 + (1−a)·under and green is
    // (1−a)·under; for example a = 0.5 over red 200 gives 227.5. A tolerance of 3 absorbs
    // rounding.
    const double a = opacity();
    const QColor seen = frame.pixelColor(probe);
    EXPECT_NEAR(seen.red(), a * 255 + (1 - a) * under.red(), 3);
    EXPECT_NEAR(seen.green(), (1 - a) * under.green(), 3);
    EXPECT_NEAR(seen.blue(), a * 255 + (1 - a) * under.blue(), 3);
  };
  const auto frame = [&] { return view.grab().toImage().convertToFormat(QImage::Format_RGB32); };
  // The editor's colour at the probe, taken before any overlay exists.
  const QColor editor = frame().pixelColor(probe);

  m.setShowReview(true);
  ASSERT_NE(overlay, nullptr);
  EXPECT_TRUE(overlay->isVisible());
  EXPECT_TRUE(view.toolbar()->isVisible());  // not yet covered
  // 0.08 s into the fade the opacity is between 0.2 and 0.9, and the grabbed frame matches the
  // blend at that opacity.
  run(0.08);
  EXPECT_GT(opacity(), 0.2);
  EXPECT_LT(opacity(), 0.9);
  const QImage arriving = frame();
  expectBlend(arriving, editor);
  QDir().mkpath(GRIDLOOM_TEST_ARTIFACTS);
  arriving.save(QDir(GRIDLOOM_TEST_ARTIFACTS).filePath(QStringLiteral("editor_apply_overlay_arriving.png")));
  run(1);
  // Fully in, the effect is gone, the toolbar is hidden, and the probe is pure magenta.
  EXPECT_EQ(overlay->graphicsEffect(), nullptr);  // fully in: drawn directly again
  EXPECT_FALSE(view.toolbar()->isVisible());
  EXPECT_EQ(frame().pixelColor(probe), QColor(255, 0, 255));

  // Focus is put on the overlay so the check below shows focus being handed from it to the canvas.
  overlay->setFocus();
  m.setShowReview(false);
  EXPECT_TRUE(view.toolbar()->isVisible());
  EXPECT_TRUE(overlay->isVisible());
  // Leaving, the toolbar is back at once, and the overlay stays visible but lets clicks through
  // until its fade ends.
  EXPECT_TRUE(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_EQ(view.window()->focusWidget(), view.content()->canvas());
  run(0.08);
  EXPECT_GT(opacity(), 0.1);
  EXPECT_LT(opacity(), 0.8);
  run(1);
  EXPECT_FALSE(overlay->isVisible());

  // Reduce motion: the 0.16 s ease-in-out, halfway at 0.08 s.
  qputenv("GRIDLOOM_REDUCE_MOTION", "1");
  m.setShowReview(true);
  // Showing again removes the click-through attribute set while it left.
  EXPECT_FALSE(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
  run(0.08);
  EXPECT_NEAR(opacity(), 0.5, 0.01);
  run(0.08);
  // At 0.16 s the ease is over, so the effect is removed and the toolbar hidden.
  EXPECT_EQ(overlay->graphicsEffect(), nullptr);
  EXPECT_FALSE(view.toolbar()->isVisible());
}

}  // namespace
}  // namespace gridloom

namespace gridloom {
namespace {

// Returns the first descendant that has the accessible name and is also an AccessibleElement, or
// nullptr if none matches; the dynamic_cast keeps other widgets with the same name from matching.
QWidget* widgetNamed(QWidget& root, const QString& name) {
  for (QWidget* w : root.findChildren<QWidget*>())
    if (w->accessibleName() == name && dynamic_cast<AccessibleElement*>(w)) return w;
  return nullptr;
}

// A page thumbnail is one button, selected while its page is in view, whose named actions move its page by one.
TEST_F(EditorWidgetTest, PageThumbnailsAreButtonsThatMoveTheirPage) {
  AppModel& m = sample();
  // Focus mode, with the clock run so the first page is in view and its thumbnail selected.
  m.setStageMode(StageMode::focus);
  auto editor = openEditor();
  run(1);
  // catalogue::pageTitle takes 1-based numbers, while focusedPage() and draft pages are counted
  // from 0.
  QWidget* first = widgetNamed(*editor, catalogue::pageTitle(1));
  QWidget* second = widgetNamed(*editor, catalogue::pageTitle(2));
  ASSERT_TRUE(first && second);
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(first);
  QAccessibleInterface* b = QAccessible::queryAccessibleInterface(second);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->role(), QAccessible::Button);
  // The thumbnail is a single button with no accessible children.
  EXPECT_EQ(a->childCount(), 0);
  EXPECT_TRUE(a->state().selected);
  EXPECT_FALSE(b->state().selected);
  const QStringList actions = a->actionInterface()->actionNames();
  EXPECT_TRUE(actions.contains("Move Page Earlier"));
  EXPECT_TRUE(actions.contains("Move Page Later"));

  b->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  // Pressing the second thumbnail brings page index 1 into view, and the selection moves to it.
  EXPECT_EQ(m.focusedPage(), 1);
  EXPECT_TRUE(b->state().selected);
  EXPECT_FALSE(a->state().selected);

  const std::size_t undoDepth = m.undoStack().size();
  a->actionInterface()->doAction("Move Page Earlier");  // the first page has nowhere earlier to go
  // The first page has nowhere earlier to go, so the action adds no undo entry.
  EXPECT_EQ(m.undoStack().size(), undoDepth);
  const auto pageOne = m.draft()->pages[0];
  const auto pageTwo = m.draft()->pages[1];
  // Moving the first page later swaps pages 0 and 1, and that is recorded as one undo entry.
  a->actionInterface()->doAction("Move Page Later");
  EXPECT_EQ(m.draft()->pages[0], pageTwo);
  EXPECT_EQ(m.draft()->pages[1], pageOne);
  EXPECT_EQ(m.undoStack().size(), undoDepth + 1);
}

// Both named actions are on every library tile; on a placed app they change nothing.
TEST_F(EditorWidgetTest, LibraryTilesOfferPlaceAndSendAlways) {
  AppModel& m = sample();
  std::vector<std::unique_ptr<LibraryTile>> tiles;
  // One tile per installed app; the loop below keeps the last placed tile and the last unplaced
  // one.
  for (const InstalledApp& app : m.installedApps()) tiles.push_back(std::make_unique<LibraryTile>(m, app, EditorHooks{}));
  LibraryTile* unplaced = nullptr;
  LibraryTile* placed = nullptr;
  for (const auto& t : tiles) (t->placed() ? placed : unplaced) = t.get();
  ASSERT_TRUE(unplaced && placed);
  for (LibraryTile* t : {placed, unplaced}) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(t);
    ASSERT_TRUE(iface);
    EXPECT_EQ(iface->role(), QAccessible::Button);
    const QStringList actions = iface->actionInterface()->actionNames();
    EXPECT_TRUE(actions.contains("Place on Page 1")) << t->app().name;
    EXPECT_TRUE(actions.contains("Send to App Bank")) << t->app().name;
  }
  const auto before = *m.draft();
  const std::size_t undoDepth = m.undoStack().size();
  // Send to App Bank on an app that is already placed leaves the draft equal and adds no undo
  // entry.
  QAccessible::queryAccessibleInterface(placed)->actionInterface()->doAction("Send to App Bank");
  EXPECT_EQ(*m.draft(), before);
  EXPECT_EQ(m.undoStack().size(), undoDepth);
  const std::string id = unplaced->app().bundleID;
  QAccessible::queryAccessibleInterface(unplaced)->actionInterface()->doAction("Place on Page 1");
  const auto slot = m.draft()->slot(ItemID{id});
  ASSERT_TRUE(slot);
  // "Place on Page 1" puts the app on page index 0.
  EXPECT_EQ(slot->container, Container{container::PageAt{0}});
}

// A tile says where its app is now: placing it names its place, and moving the placed app to another page (which
// keeps the tile) names the new page, for a screen reader and in the tooltip.
TEST_F(EditorWidgetTest, ALibraryTileFollowsItsAppAcrossPages) {
  AppModel& m = sample();
  ASSERT_GE(m.draft()->pages.size(), 2u);
  // An app from the library list, which this test expects to be unplaced at the start.
  const auto libraryOnly = m.libraryApps();
  ASSERT_FALSE(libraryOnly.empty());
  LibraryTile tile(m, libraryOnly.front(), EditorHooks{});
  const ItemID id{tile.app().bundleID};
  const auto name = [&] { return QAccessible::queryAccessibleInterface(&tile)->text(QAccessible::Name); };
  // Unplaced, the tile is named with the library label for its app name.
  EXPECT_EQ(name(), catalogue::tileLibraryLabel(QString::fromStdString(tile.app().name)));
  tile.placeOnPage1();
  ASSERT_TRUE(tile.placed());
  // Once placed, the tile is named with the model's accessibility label for the item, which names
  // page 1.
  EXPECT_EQ(name().toStdString(), m.accessibilityLabel(id));
  EXPECT_TRUE(name().contains(QStringLiteral("page 1"))) << name().toStdString();
  EXPECT_EQ(tile.toolTip(), QStringLiteral("Already on the Home Screen — click to find it"));
  // Moving the item to page index 1, slot 0 changes the label to "page 2, position 1", both
  // counted from 1, while the same tile stays.
  ASSERT_TRUE(m.applyEdits({edit::Move{id, container::PageAt{1}, 0}}));
  EXPECT_EQ(name().toStdString(), m.accessibilityLabel(id));
  EXPECT_TRUE(name().contains(QStringLiteral("page 2, position 1"))) << name().toStdString();
  // Two undos reverse the move and the placing, and the tile's name and tooltip return to the
  // unplaced ones.
  m.undo();
  m.undo();
  EXPECT_EQ(name(), catalogue::tileLibraryLabel(QString::fromStdString(tile.app().name)));
  EXPECT_EQ(tile.toolTip(), QString::fromStdString(tile.app().name));
}

// The View picker and the zoom pair are titled groups; the Tab order still runs along the toolbar.
TEST_F(EditorWidgetTest, ToolbarGroupsAreTitled) {
  sample();
  auto editor = openEditor();
  EditorToolbar* toolbar = editor->findChild<EditorToolbar*>();
  ASSERT_TRUE(toolbar);
  std::map<QString, ControlGroup*> groups;
  // Groups are keyed by accessible name so they can be looked up as "View" and "Zoom".
  for (ControlGroup* g : toolbar->findChildren<ControlGroup*>()) groups[g->accessibleName()] = g;
  ASSERT_TRUE(groups.count("View") && groups.count("Zoom"));
  EXPECT_EQ(groups["View"]->toolTip(), "Switch between one large page and every page in a row");
  QAccessibleInterface* view = QAccessible::queryAccessibleInterface(groups["View"]);
  EXPECT_EQ(view->role(), QAccessible::Grouping);
  EXPECT_EQ(view->text(QAccessible::Description), "Switch between one large page and every page in a row");
  // The View group is a Grouping whose description is its tooltip, holding its two choices.
  EXPECT_EQ(view->childCount(), 2);
  QAccessibleInterface* zoom = QAccessible::queryAccessibleInterface(groups["Zoom"]);
  EXPECT_EQ(zoom->text(QAccessible::Name), "Zoom");
  ASSERT_EQ(zoom->childCount(), 2);
  // The zoom pair is ordered zoom out then zoom in.
  EXPECT_EQ(zoom->child(0)->object()->objectName(), "zoomOut");
  EXPECT_EQ(zoom->child(1)->object()->objectName(), "zoomIn");

  QStringList order;
  QWidget* w = toolbar->findChild<QWidget*>("sidebarToggle");
  // Twelve steps along the focus chain from the sidebar toggle; the loop stops early if the chain
  // ends.
  for (int i = 0; i < 12 && w; ++i, w = w->nextInFocusChain()) order << w->objectName();
  EXPECT_EQ(order, (QStringList{"sidebarToggle", "undo", "redo", "stageRow", "stageFocus", "organise", "usageMap",
                                "commands", "zoomOut", "zoomIn", "inspectorToggle", "review"}));
}

// Every Tab stop of the assembled editor shows where the keyboard is: focus by Tab changes the rendered pixels
// around the widget.
TEST_F(EditorWidgetTest, EveryTabStopShowsKeyboardFocus) {
  // Focus rings are installed before the editor is built, and every panel and the drawer are shown
  // so that all stops exist.
  installFocusRings();
  AppModel& m = sample();
  m.setDrawerExpanded(true);
  m.setSidebarShown(true);
  m.setInspectorShown(true);
  auto editor = openEditor({1500, 950});
  QApplication::setActiveWindow(editor.get());
  run(1.5);
  std::vector<QWidget*> stops;
  for (QWidget* w : editor->findChildren<QWidget*>())
    if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy()) stops.push_back(w);
  ASSERT_GT(stops.size(), 15u);
  auto grab = [&] {
    QImage image(editor->size(), QImage::Format_ARGB32_Premultiplied);
    // Each grab starts from white, so areas the editor leaves unpainted compare equal between
    // grabs.
    image.fill(Qt::white);
    editor->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
  };
  QStringList unseen;
  for (QWidget* w : stops) {
    editor->setFocus(Qt::OtherFocusReason);
    // Setting focus on the editor and clearing it leaves no child with focus in the "before"
    // image.
    editor->clearFocus();
    // Tab scrolls a stop into view; focus set from code does not.
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
      if (auto* area = qobject_cast<QScrollArea*>(p)) area->ensureWidgetVisible(w);
    // Each grab follows a one-second clock run, so focus animations have settled before pixels are
    // compared.
    run(1);
    const QImage before = grab();
    w->setFocus(Qt::TabFocusReason);
    run(1);
    const QImage after = grab();
    // The widget's rectangle in editor coordinates, grown by 6 px on every side because a ring can
    // be drawn outside the widget, and clamped to the image in the loops.
    const QRect area = QRect(w->mapTo(editor.get(), QPoint(0, 0)), w->size()).adjusted(-6, -6, 6, 6);
    int changed = 0;
    for (int y = std::max(0, area.top()); y <= std::min(after.height() - 1, area.bottom()); ++y)
      for (int x = std::max(0, area.left()); x <= std::min(after.width() - 1, area.right()); ++x)
        changed += before.pixel(x, y) != after.pixel(x, y);
    // Fewer than 20 changed pixels counts as showing no focus, and the stop is listed with its
    // class, object name, accessible name, position, whether it has focus and the change count.
    if (changed < 20)
      unseen << QStringLiteral("%1 \"%2\" %3 %4 focus=%5 changed=%6")
                    .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), w->accessibleName(),
                         QString::number(area.x()) + "," + QString::number(area.y()), QString::number(w->hasFocus()),
                         QString::number(changed));
  }
  EXPECT_TRUE(unseen.isEmpty()) << unseen.join("\n").toStdString();
}

}  // namespace
}  // namespace gridloom
