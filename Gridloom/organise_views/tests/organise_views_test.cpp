// The palette window, the suggestions tray and the Organise gallery on the sample phone, rendered offscreen.
#include <QAccessible>
#include <QPointer>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QScrollArea>
#include <QScrollBar>
#include <QThreadPool>
#include <QWheelEvent>
#include <atomic>
#include <future>
#include <memory>
#include <utility>

#include "Gridloom/model/tests/model_fixture.h"
#include "tests/wait_until.h"
#include "Gridloom/organise_views/command_palette.h"
#include "Gridloom/organise_views/organise_gallery.h"
#include "Gridloom/organise_views/proposal_summary.h"
#include "Gridloom/model/text_catalogue.h"
#include "Gridloom/organise_views/proposals_tray.h"
#include "Gridloom/style/tests/shared_animations.h"
#include "Gridloom/style/chrome_buttons.h"
#include "Gridloom/style/elided_label.h"
#include "Gridloom/style/transition_picture.h"

namespace gridloom::testing {
namespace {

QImage render(QWidget& widget, const QString& name, const QColor& behind = QColor(0xE9, 0xEC, 0xF2)) {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  QImage image(widget.size() * 2, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(2);
  image.fill(behind);
  widget.render(&image, {}, {}, QWidget::DrawChildren);
  QDir().mkpath(GRIDLOOM_TEST_ARTIFACTS);
  image.save(QDir(GRIDLOOM_TEST_ARTIFACTS).filePath(name + ".png"));
  return image;
}

std::vector<std::string> labels(const QWidget& root) {
  std::vector<std::string> out;
  for (const QLabel* label : root.findChildren<QLabel*>())
    if (label->isVisibleTo(&root) && !label->text().isEmpty()) out.push_back(label->text().toStdString());
  return out;
}
bool shows(const QWidget& root, const std::string& text) {
  const auto all = labels(root);
  return std::find(all.begin(), all.end(), text) != all.end();
}

class ViewsTest : public ModelTest {
 protected:
  AppModel& sample() {
    AppModel& m = model();
    QCoro::waitFor(m.openSample(std::chrono::milliseconds{0}));
    pump();
    return m;
  }
};

TEST_F(ViewsTest, PaletteOpensWithItsSeedOnceAndRunsAfterClosing) {
  AppModel& m = sample();
  // The palette's entrance runs on this test's clock: renders show it at rest, not part way in.
  double now = 0;
  AnimationDriver driver([&] { return now; }, nullptr);
  QWidget host;
  host.resize(1000, 700);
  auto* palette = new CommandPalette(m, &host, driver);
  host.show();
  EXPECT_FALSE(palette->isVisible());

  m.setPaletteSeed("sort");
  m.setShowPalette(true);  // what the Ctrl+K menu command does
  ASSERT_TRUE(palette->isVisible());
  EXPECT_EQ(palette->query(), "sort");
  EXPECT_EQ(m.paletteSeed(), "");
  ASSERT_FALSE(palette->results().empty());
  EXPECT_EQ(palette->panelRect().left(), (1000 - 640) / 2.0);
  EXPECT_EQ(palette->panelRect().top(), 72);
  now += 2;
  driver.tick();
  const QImage seeded = render(host, "palette-seeded");
  // Backdrop: the stage colour darkened by black at 0.18.
  EXPECT_LT(seeded.pixelColor(10, 10).red(), 0xE9);
  palette->close();
  EXPECT_FALSE(palette->isEnabled()) << "leaving, it takes no more input while it fades";

  palette->open();
  EXPECT_EQ(palette->query(), "");
  const auto suggestions = palette->results();
  EXPECT_EQ(suggestions.size(), paletteSuggestions(m).size());
  render(host, "palette-suggestions");

  // Keys: the highlight stops at the ends and typing puts it back on the first row.
  palette->setQuery("organise");
  ASSERT_GE(palette->results().size(), 3u);
  for (int i = 0; i < 40; ++i) QTest::keyClick(palette->field(), Qt::Key_Down);
  EXPECT_EQ(palette->index(), int(palette->results().size()) - 1);
  QTest::keyClick(palette->field(), Qt::Key_Up);
  EXPECT_EQ(palette->index(), int(palette->results().size()) - 2);
  QTest::keyClicks(palette->field(), " ");
  EXPECT_EQ(palette->index(), 0);
  for (int i = 0; i < 3; ++i) QTest::keyClick(palette->field(), Qt::Key_Up);
  EXPECT_EQ(palette->index(), 0);

  // No match: 80 points of results, Return does nothing.
  palette->setQuery("zzzz nothing");
  EXPECT_TRUE(palette->results().empty());
  EXPECT_EQ(CommandPalette::resultsHeight(0), 80);
  QTest::keyClick(palette->field(), Qt::Key_Return);
  EXPECT_TRUE(m.showPalette());
  render(host, "palette-no-results");

  // Running closes first: the gallery opens with the palette already gone.
  palette->setQuery("gallery");
  bool paletteClosedFirst = false;
  QObject::connect(&m, &AppModel::showGalleryChanged, [&] { paletteClosedFirst = !m.showPalette(); });
  QTest::keyClick(palette->field(), Qt::Key_Return);
  EXPECT_TRUE(m.showGallery());
  EXPECT_TRUE(paletteClosedFirst);
  EXPECT_FALSE(palette->isEnabled());

  // Escape and a click on the backdrop close without running.
  m.setShowGallery(false);
  palette->open();
  QTest::keyClick(palette->field(), Qt::Key_Escape);
  EXPECT_FALSE(m.showPalette());
  palette->open();
  QTest::mouseClick(palette, Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_FALSE(m.showPalette());
  EXPECT_FALSE(m.showGallery());
}

// The palette searches an index built once per opening; every change the catalogue reads must still show.
TEST_F(ViewsTest, PaletteFollowsTheModelWhileOpen) {
  AppModel& m = sample();
  QWidget host;
  host.resize(1000, 700);
  auto* palette = new CommandPalette(m, &host);
  host.show();
  palette->open();
  palette->setQuery("usage map");
  ASSERT_FALSE(palette->results().empty());
  EXPECT_EQ(palette->results()[0].title, "Show usage map");
  m.setHeatOverlay(true);
  EXPECT_EQ(palette->results()[0].title, "Hide usage map");

  palette->setQuery("undo");
  EXPECT_TRUE(palette->results().empty());
  performPaletteAction(palette_action::AddPage{}, m);
  ASSERT_EQ(palette->results().size(), 1u);
  EXPECT_EQ(palette->results()[0].id, "undo");
  palette->setQuery("redo");
  EXPECT_TRUE(palette->results().empty());
  m.undo();
  ASSERT_EQ(palette->results().size(), 1u);
  EXPECT_EQ(palette->results()[0].id, "redo");

  // A new app name typed after an edit is found: the Find commands follow the draft.
  const std::string name = m.itemName(m.draft()->pages[0][0].id);
  palette->setQuery(QString::fromStdString("find " + name));
  const auto before = palette->results().size();
  ASSERT_GE(before, 1u);
  m.selectPage(0);
  performPaletteAction(palette_action::SendSelectionToBank{}, m);
  EXPECT_EQ(palette->results().size(), before);  // the app is in the bank now, still findable
  EXPECT_EQ(palette->results()[0].detail, "The App Bank");
}

// A screen reader finds the results as a list of items by title, the highlighted one selected.
TEST_F(ViewsTest, PaletteRowsAreAnAccessibleListWithTheHighlightSelected) {
  AppModel& m = sample();
  QWidget host;
  host.resize(1000, 700);
  auto* palette = new CommandPalette(m, &host);
  host.show();
  palette->open();
  palette->setQuery("page");
  ASSERT_GE(palette->results().size(), 2u);
  auto* rows = palette->findChild<QWidget*>(QStringLiteral("paletteRows"));
  ASSERT_TRUE(rows);
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(rows);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->role(), QAccessible::List);
  const auto names = [&] {
    QStringList out;
    for (int i = 0; i < list->childCount(); ++i) out << list->child(i)->text(QAccessible::Name);
    return out;
  };
  QStringList titles;
  for (const auto& row : palette->results()) titles << row.title;
  EXPECT_EQ(names(), titles);
  for (int i = 0; i < list->childCount(); ++i) {
    EXPECT_EQ(list->child(i)->role(), QAccessible::ListItem);
    EXPECT_EQ(list->child(i)->state().selected, i == 0) << i;
  }
  palette->setIndex(1);
  EXPECT_FALSE(list->child(0)->state().selected);
  EXPECT_TRUE(list->child(1)->state().selected);
  palette->setQuery("zzzz-nothing");
  EXPECT_EQ(list->childCount(), 0);
}

TEST_F(ViewsTest, PaletteHighlightFadesFromRowToRow) {
  AppModel& m = sample();
  double now = 0;
  AnimationDriver driver([&] { return now; }, nullptr);
  QWidget host;
  host.resize(1000, 700);
  auto* palette = new CommandPalette(m, &host, driver);
  host.show();
  palette->open();
  palette->setQuery("organise");
  ASSERT_GE(palette->results().size(), 3u);
  // New results start at rest: the first row lit, no fade.
  EXPECT_EQ(palette->rowHighlight(0), 1);
  EXPECT_EQ(palette->rowHighlight(1), 0);
  QTest::keyClick(palette->field(), Qt::Key_Down);
  EXPECT_EQ(palette->index(), 1);
  now = 0.05;
  driver.tick();
  EXPECT_GT(palette->rowHighlight(1), 0.2);
  EXPECT_LT(palette->rowHighlight(1), 1);
  EXPECT_LT(palette->rowHighlight(0), 0.8);
  render(host, "palette-highlight-moving");
  now = 2;
  driver.tick();
  EXPECT_NEAR(palette->rowHighlight(1), 1, 1e-3);
  EXPECT_NEAR(palette->rowHighlight(0), 0, 1e-3);
  EXPECT_FALSE(driver.isRunning());
  // Typing starts a new list at rest on its first row.
  QTest::keyClicks(palette->field(), " ");
  EXPECT_EQ(palette->rowHighlight(0), 1);
  EXPECT_EQ(palette->rowHighlight(1), 0);

  qputenv("GRIDLOOM_APPEARANCE", "dark");
  palette->setQuery("sort");
  render(host, "palette-seeded-dark");
  qunsetenv("GRIDLOOM_APPEARANCE");
}

// The palette comes in growing from 0.98 of its size at its top edge while it fades in, keeping the keyboard from
// the start, and leaves the same way before it hides.
TEST_F(ViewsTest, PaletteScalesAndFadesInAndOut) {
  AppModel& m = sample();
  double now = 0;
  AnimationDriver driver([&] { return now; }, nullptr);
  QWidget host;
  host.resize(1000, 700);
  auto* palette = new CommandPalette(m, &host, driver);
  host.show();
  QApplication::setActiveWindow(&host);
  m.setShowPalette(true);
  ASSERT_TRUE(palette->isVisible());
  EXPECT_TRUE(palette->field()->hasFocus()) << "typing goes to the field at once";
  auto look = [&] { return dynamic_cast<TransitionEffect*>(palette->graphicsEffect()); };
  ASSERT_TRUE(look());
  EXPECT_NEAR(look()->scale(), 0.98, 1e-6);
  EXPECT_NEAR(look()->opacity(), 0, 1e-6);
  now = 0.06;
  driver.tick();
  ASSERT_TRUE(look());
  EXPECT_GT(look()->opacity(), 0.2);
  EXPECT_LT(look()->opacity(), 1);
  EXPECT_GT(look()->scale(), 0.98);
  render(host, "palette-appearing");
  now = 2;
  driver.tick();
  EXPECT_EQ(look(), nullptr) << "at rest it draws itself";
  EXPECT_NEAR(palette->presence(), 1, 1e-6);

  m.setShowPalette(false);
  EXPECT_TRUE(palette->isVisible());
  EXPECT_FALSE(palette->field()->hasFocus());
  now = 2.06;
  driver.tick();
  ASSERT_TRUE(look());
  EXPECT_LT(look()->opacity(), 0.8);
  EXPECT_LT(look()->scale(), 1);
  EXPECT_TRUE(palette->isVisible());
  now = 4;
  driver.tick();
  EXPECT_FALSE(palette->isVisible());
  EXPECT_EQ(look(), nullptr);
}

// Each card is a Tab stop and, to assistive technology, a button named by its mode with Preview and Use: the keyboard
// on a card previews it, Return uses it; Tab goes from the close button through the cards in order; the wheel
// scrolls the strip sideways to the last cards, and the card then under the still pointer is the one previewed.
TEST_F(ViewsTest, GalleryCardsAreKeyboardControlsTheWheelReaches) {
  AppModel& m = sample();
  QWidget host;
  host.resize(720, 420);
  auto* gallery = new OrganiseGallery(m, &host);
  gallery->setGeometry(0, 0, 688, 400);  // the stage's width at the default window size
  host.show();
  QApplication::setActiveWindow(&host);
  ASSERT_TRUE(gridloom::testing::waitUntil([&] { return host.isActiveWindow(); }));
  gallery->open();
  pumpUntil([&] { return !gallery->computing(); });
  pump();  // the new cards show once the event loop comes round
  const auto cards = gallery->cards();
  ASSERT_EQ(cards.size(), 6u);
  for (GalleryCard* card : cards) ASSERT_TRUE(card->isVisible());

  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(cards[0]);
  ASSERT_TRUE(iface);
  EXPECT_EQ(iface->role(), QAccessible::Button);
  EXPECT_EQ(iface->text(QAccessible::Name), catalogue::organiseModeTitle(OrganiseMode::fewestSwipes));
  EXPECT_EQ(iface->text(QAccessible::Description), catalogue::organiseModeDetail(OrganiseMode::fewestSwipes));
  EXPECT_TRUE(iface->state().focusable);
  ASSERT_TRUE(iface->actionInterface());
  EXPECT_EQ(iface->actionInterface()->actionNames(),
            (QStringList{QAccessibleActionInterface::pressAction(), catalogue::text("gallery.action.preview"),
                         catalogue::text("gallery.action.use")}));
  iface->actionInterface()->doAction(catalogue::text("gallery.action.preview"));
  EXPECT_EQ(m.previewTitle(), cards[0]->title().toStdString());

  // Tab order: the close button, then the cards left to right (the strip itself is no stop); the keyboard on a
  // card previews it.
  // What Tab goes to next: the next widget of the focus chain that takes focus from Tab.
  const auto nextTabStop = [](QWidget* from) {
    QWidget* w = from->nextInFocusChain();
    while (w != from && !((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled()))
      w = w->nextInFocusChain();
    return w;
  };
  QWidget* previous = gallery->findChild<QPushButton*>("close");
  for (GalleryCard* card : cards) {
    EXPECT_EQ(nextTabStop(previous), card) << card->title().toStdString();
    previous = card;
  }
  auto* strip = gallery->findChild<QScrollArea*>("strip");
  ASSERT_TRUE(strip);
  EXPECT_EQ(strip->focusPolicy(), Qt::NoFocus);
  for (GalleryCard* card : cards) {
    card->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(card->hasFocus()) << card->title().toStdString();
    EXPECT_EQ(m.previewTitle().value_or(""), card->alreadyCurrent() ? "" : card->title().toStdString());
  }

  // Back to the first card with the wheel: a notch up at a time over the strip.
  cards.back()->clearFocus();
  const QPoint over = strip->viewport()->rect().center();
  for (int i = 0; i < 40 && strip->horizontalScrollBar()->value() > 0; ++i) {
    QWheelEvent up(QPointF(over), QPointF(strip->viewport()->mapToGlobal(over)), QPoint(), QPoint(0, 120),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(strip->viewport(), &up);
  }
  EXPECT_EQ(strip->horizontalScrollBar()->value(), 0);
  QWheelEvent down(QPointF(over), QPointF(strip->viewport()->mapToGlobal(over)), QPoint(), QPoint(0, -120 * 20),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(strip->viewport(), &down);
  EXPECT_EQ(strip->horizontalScrollBar()->value(), strip->horizontalScrollBar()->maximum());
  EXPECT_GT(strip->horizontalScrollBar()->maximum(), 0);

  // A still pointer over the strip: the card the scroll brings under it is hovered and previewed; pointing away
  // takes the preview away.
  const QPoint pointer = strip->viewport()->mapToGlobal(over);
  gallery->followPointer(pointer);
  GalleryCard* under = nullptr;
  for (GalleryCard* card : cards)
    if (card->rect().contains(card->mapFromGlobal(pointer))) under = card;
  ASSERT_TRUE(under);
  EXPECT_TRUE(under->hovered());
  if (!under->alreadyCurrent()) {
    EXPECT_EQ(m.previewTitle(), under->title().toStdString());
  }
  gallery->followPointer(QPoint(-5000, -5000));
  EXPECT_FALSE(under->hovered());
  EXPECT_FALSE(m.previewTitle()) << "the preview leaves with the pointer";

  // Return on a focused card uses it: one undoable step, the gallery closes.
  GalleryCard* usable = nullptr;
  for (GalleryCard* card : cards)
    if (!card->alreadyCurrent()) usable = card;
  ASSERT_TRUE(usable);
  usable->setFocus(Qt::TabFocusReason);
  const Layout before = *m.draft();
  QTest::keyClick(usable, Qt::Key_Return);
  EXPECT_FALSE(m.showGallery());
  EXPECT_NE(*m.draft(), before);
  EXPECT_EQ(m.undoStack().size(), 1u);
}

// The gallery's subtitle wraps to two lines at most; what does not fit ends in an ellipsis.
TEST_F(ViewsTest, GallerySubtitleStopsAtTwoLines) {
  AppModel& m = sample();
  QWidget host;
  host.resize(1280, 420);
  auto* gallery = new OrganiseGallery(m, &host);
  gallery->setGeometry(0, 0, 1180, 400);
  host.show();
  const QString subtitle = catalogue::text("gallery.subtitle");
  QLabel* label = nullptr;
  for (QLabel* l : gallery->findChildren<QLabel*>())
    if (l->text() == subtitle) label = l;
  ASSERT_TRUE(label);
  const double line = QFontMetricsF(label->font()).lineSpacing();
  EXPECT_LE(label->heightForWidth(90), std::ceil(2 * line));
  EXPECT_GT(label->heightForWidth(90), line);
  EXPECT_LE(label->heightForWidth(2000), std::ceil(line));
  gallery->setGeometry(0, 0, 420, 400);  // narrow: the subtitle wraps
  host.resize(420, 420);
  gallery->open();
  pumpUntil([&] { return !gallery->computing(); });
  render(host, "gallery-subtitle-narrow");
  EXPECT_LE(label->height(), std::ceil(2 * line) + 1);
}

TEST(PaletteHeight, FollowsTheRowCountUpToItsCap) {
  // One or two rows with their gaps are a little taller than the rule's 80 and 126: the area takes their height.
  const std::vector<std::pair<std::size_t, double>> cases = {{0, 80},   {1, 84},   {2, 128}, {3, 172},
                                                             {7, 356},  {8, 400},  {40, 400}};
  for (const auto& [n, h] : cases) EXPECT_EQ(CommandPalette::resultsHeight(n), h) << n;
}

// A scroll bar shows only when the rows do not fit the area: never for one result, always for forty.
TEST_F(ViewsTest, PaletteScrollsOnlyWhenItsRowsDoNotFit) {
  Page page;
  for (int i = 0; i < 60; ++i) page.push_back(app("a" + std::to_string(i), "App " + std::to_string(i)));
  page.push_back(app("zebra", "Zebrafish"));
  AppModel& m = holding({{}, {page}, {}});
  QWidget host;
  host.resize(900, 700);
  auto* palette = new CommandPalette(m, &host);
  host.show();
  palette->open();
  auto* scroll = palette->findChild<QScrollArea*>();
  ASSERT_TRUE(scroll);
  for (const char* query : {"zebrafish", "app 1", "zzzz nothing", "app"}) {
    palette->setQuery(QString::fromUtf8(query));
    QApplication::processEvents();
    const std::size_t n = palette->results().size();
    const bool scrolls = scroll->verticalScrollBar()->maximum() > 0;
    EXPECT_EQ(scrolls, n > 8) << query << ": " << n << " results";
    if (std::string(query) == "zebrafish") {
      EXPECT_EQ(n, 1u);
      EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
      render(host, "palette-one-result");
    }
  }
}

TEST_F(ViewsTest, PaletteListsAtMostFortyRows) {
  Page page;
  for (int i = 0; i < 60; ++i) page.push_back(app("a" + std::to_string(i), "App " + std::to_string(i)));
  AppModel& m = holding({{}, {page}, {}});
  QWidget host;
  host.resize(900, 700);
  auto* palette = new CommandPalette(m, &host);
  host.show();
  m.setPaletteSeed("app");
  palette->open();
  EXPECT_EQ(palette->results().size(), 40u);
  EXPECT_EQ(CommandPalette::resultsHeight(palette->results().size()), 400);
  // Clicking the fourth row runs the fourth command whatever was highlighted.
  palette->setQuery("find app 1");
  ASSERT_GE(palette->results().size(), 4u);
  const auto fourth = std::get<palette_action::Find>(palette->results()[3].action).id;
  palette->runRow(3);
  EXPECT_FALSE(m.showPalette());
  EXPECT_EQ(m.selection(), std::set<ItemID>{fourth});
}

Proposal proposalFrom(std::string id, Proposal::Origin origin, Layout layout, std::vector<std::string> why = {}) {
  return {std::move(id), std::move(origin), std::move(layout), std::move(why), {}};
}

// The tray over a shown host of 1000 x 200, its summaries on `pool` (the global one when none).
// Waits for every card's figures. The labels a summary adds show on the next turn of the event loop, as a layout
// shows what is added to it while it is on screen.
void summarised(const ProposalsTray& tray) {
  pumpUntil([&] { return !tray.summarising(); });
  pump();
}

struct TrayOnScreen {
  explicit TrayOnScreen(AppModel& m, QThreadPool* pool = nullptr) : tray(new ProposalsTray(m, &host, pool)) {
    host.resize(1000, 200);
    tray->setGeometry(0, 0, 1000, 180);
    host.show();
  }
  QWidget host;
  ProposalsTray* tray;
};

TEST_F(ViewsTest, TrayShowsEachProposalAndActsOnIt) {
  AppModel& m = sample();
  TrayOnScreen screen(m);
  QWidget& host = screen.host;
  ProposalsTray* tray = screen.tray;
  EXPECT_FALSE(tray->isVisible());  // no proposals

  Layout moved = *m.draft();
  std::swap(moved.pages[0][0], moved.pages[0][1]);
  m.receiveProposal(proposalFrom("SAME", Proposal::FromProfile{"Work"}, *m.draft()));
  m.receiveProposal(proposalFrom("A1", Proposal::FromAssistant{"<b>Claude</b>"}, moved,
                                 {"Your most used apps first.", "Second line.", "Third line."}));
  ASSERT_TRUE(tray->isVisible());
  pump();
  summarised(*tray);
  EXPECT_TRUE(shows(*tray, "From <b>Claude</b>"));  // verbatim, never markup
  EXPECT_TRUE(shows(*tray, "Your most used apps first."));
  EXPECT_FALSE(shows(*tray, "Second line."));
  EXPECT_TRUE(shows(*tray, "Same as your current arrangement."));
  EXPECT_TRUE(shows(*tray, catalogue::proposalChangesText(summariseProposal(m, moved).changes).toStdString()));
  // Discard is the style's ordinary button: its body is the surface colour of the appearance, dark in dark mode.
  for (ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
    const bool dark = scheme == ColorScheme::dark;
    qputenv("GRIDLOOM_APPEARANCE", dark ? "dark" : "light");
    tray->open();  // rebuilt in this appearance
    pump();
    const QImage image = render(host, dark ? "suggestions-tray-dark" : "suggestions-tray",
                                Theme::stageTop.resolve(scheme));
    const auto discards = tray->findChildren<QAbstractButton*>("discard");
    ASSERT_EQ(discards.size(), 2);
    const QPoint inside = discards[0]->mapTo(&host, QPoint(5, discards[0]->height() / 2)) * 2;
    EXPECT_NEAR(image.pixelColor(inside).lightnessF(), Theme::surface.resolve(scheme).lightnessF(), 0.06)
        << (dark ? "dark" : "light");
  }
  qunsetenv("GRIDLOOM_APPEARANCE");
  const auto uses = tray->findChildren<QAbstractButton*>("use");
  ASSERT_EQ(uses.size(), 2);
  EXPECT_TRUE(uses[0]->isEnabled());
  EXPECT_FALSE(uses[1]->isEnabled());

  uses[0]->click();
  EXPECT_EQ(*m.draft(), moved);
  EXPECT_EQ(m.proposals().size(), 1u);
  pump();
  tray->findChildren<QAbstractButton*>("discard").front()->click();
  EXPECT_TRUE(m.proposals().empty());
  pump();
  EXPECT_FALSE(tray->isVisible());

  m.receiveProposal(proposalFrom("B", Proposal::FromMode{OrganiseMode::alphabetical}, moved));
  EXPECT_TRUE(tray->isVisible());
  m.setShowGallery(true);
  EXPECT_FALSE(tray->isVisible());  // the gallery takes its place
}

// A long reason is laid out in the room the card has: below the buttons it runs to the card's padding, elided with
// "…", the whole reason its tooltip and accessible description.
TEST_F(ViewsTest, TrayReasonTakesTheRoomItHasAndKeepsTheWholeReason) {
  AppModel& m = sample();
  TrayOnScreen screen(m);
  Layout moved = *m.draft();
  std::swap(moved.pages[0][0], moved.pages[0][1]);
  const std::string reason =
      "Dock reversed so that the apps you open most often sit nearest your right thumb when you hold the phone";
  m.receiveProposal(proposalFrom("R", Proposal::FromAssistant{"Bot"}, moved, {reason}));
  pump();
  summarised(*screen.tray);
  pump();
  ElidedLabel* line = nullptr;
  for (auto* label : screen.tray->findChildren<ElidedLabel*>())
    if (label->text() == QString::fromStdString(reason)) line = label;
  ASSERT_TRUE(line);
  const QWidget* card = line->parentWidget();
  auto* use = card->findChild<ChromeButton*>("use");
  ASSERT_TRUE(use);
  EXPECT_GE(line->y(), use->drawnRect().translated(use->pos()).bottom()) << "the line lies below the buttons";
  EXPECT_GT(line->geometry().right(), use->x()) << "so it runs under them";
  EXPECT_EQ(line->geometry().right(), card->width() - 1 - 12) << "to the card's padding";
  const QStringList shown = line->shownLines();
  ASSERT_EQ(shown.size(), 1);
  EXPECT_TRUE(shown.front().endsWith(QChar(0x2026))) << shown.front().toStdString();
  EXPECT_GT(shown.front().size(), 50) << "more than the texts' column would hold";
  EXPECT_EQ(line->toolTip().toStdString(), reason);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(line)->text(QAccessible::Description).toStdString(), reason);
  render(screen.host, "suggestions-tray-long-reason");
}

// Use This from the keyboard: the used card goes and the keyboard lands on Use This of the card that takes its
// place (once its figures came), never on a control far away; using the last card hands it to whoever hosts the
// tray (here: the next Tab stop of the host, as the tray hides).
TEST_F(ViewsTest, TrayKeepsTheKeyboardOnTheCardThatTakesTheUsedOnesPlace) {
  AppModel& m = sample();
  TrayOnScreen screen(m);
  QApplication::setActiveWindow(&screen.host);
  ASSERT_TRUE(gridloom::testing::waitUntil([&] { return screen.host.isActiveWindow(); }));
  Layout first = *m.draft(), second = *m.draft();
  std::swap(first.pages[0][0], first.pages[0][1]);
  std::swap(second.pages[0][2], second.pages[0][3]);
  m.receiveProposal(proposalFrom("B", Proposal::FromAssistant{"Bot"}, second));
  m.receiveProposal(proposalFrom("A", Proposal::FromAssistant{"Bot"}, first));
  pump();
  summarised(*screen.tray);
  auto uses = screen.tray->findChildren<QAbstractButton*>("use");
  ASSERT_EQ(uses.size(), 2);
  QAbstractButton* useFirst = uses[0]->parentWidget()->x() < uses[1]->parentWidget()->x() ? uses[0] : uses[1];
  QAbstractButton* useSecond = useFirst == uses[0] ? uses[1] : uses[0];
  useFirst->setFocus(Qt::TabFocusReason);
  QTest::keyClick(useFirst, Qt::Key_Space);
  EXPECT_EQ(*m.draft(), first);
  ASSERT_EQ(m.proposals().size(), 1u);
  QWidget* focused = QApplication::focusWidget();
  ASSERT_TRUE(focused);
  EXPECT_EQ(focused->parentWidget(), useSecond->parentWidget()) << "on the card that took the used one's place";
  summarised(*screen.tray);
  EXPECT_EQ(QApplication::focusWidget(), useSecond) << "on its Use This once its figures came";
}

// A new proposal adds its own card and leaves the others alone: a flood costs the same for each proposal. The
// cards read the draft, so a new draft makes them again.
TEST_F(ViewsTest, ANewProposalAddsOneCardAndKeepsTheOthers) {
  AppModel& m = sample();
  TrayOnScreen screen(m);
  ProposalsTray* tray = screen.tray;
  Layout moved = *m.draft();
  std::swap(moved.pages[0][0], moved.pages[0][1]);
  const auto cards = [&] {
    std::vector<QWidget*> out;
    for (auto* use : tray->findChildren<QAbstractButton*>("use")) out.push_back(use->parentWidget());
    return out;
  };
  m.receiveProposal(proposalFrom("SAME", Proposal::FromProfile{"Work"}, *m.draft()));
  m.receiveProposal(proposalFrom("B", Proposal::FromAssistant{"Bot"}, moved));
  pump();
  const std::vector<QWidget*> before = cards();
  ASSERT_EQ(before.size(), 2u);
  std::vector<QPointer<QWidget>> kept(before.begin(), before.end());

  m.receiveProposal(proposalFrom("C", Proposal::FromAssistant{"Bot"}, moved));
  pump();
  const std::vector<QWidget*> after = cards();
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(after[1], before[0]);
  EXPECT_EQ(after[2], before[1]);
  // Newest first, on screen as in the list of children.
  EXPECT_LT(after[0]->x(), after[1]->x());
  EXPECT_LT(after[1]->x(), after[2]->x());

  // Two proposals with one id go together; the others stay.
  m.receiveProposal(proposalFrom("B", Proposal::FromAssistant{"Bot"}, moved));
  pump();
  m.discardProposal(m.proposals().front());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(cards().size(), 2u);
  EXPECT_EQ(cards()[1], before[1]);
  EXPECT_FALSE(kept[0]);
  EXPECT_TRUE(kept[1]);

  // The draft becomes the moved layout: "SAME" is a change now, "C" is not.
  const auto uses = [&] { return tray->findChildren<QAbstractButton*>("use"); };
  summarised(*tray);
  ASSERT_FALSE(uses()[1]->isEnabled());
  uses()[0]->click();
  pump();
  summarised(*tray);
  ASSERT_EQ(uses().size(), 1);
  EXPECT_TRUE(uses()[0]->isEnabled());
}

// A flood makes cards only for the proposals in view, newest first; scrolling to the far end makes the oldest
// one's card, filled in like any other.
TEST_F(ViewsTest, AFloodMakesCardsOnlyInViewAndFillsThemInOnScroll) {
  AppModel& m = sample();
  m.setUsage(Usage::fromRanking(m.draftRanking()));
  TrayOnScreen screen(m);
  ProposalsTray* tray = screen.tray;
  constexpr int kCount = 60;
  Layout moved = *m.draft();
  std::swap(moved.pages[0][0], moved.pages[0][1]);
  for (int i = 0; i < kCount; ++i)
    m.receiveProposal(proposalFrom("P" + std::to_string(i), Proposal::FromAssistant{"Bot"}, moved,
                                   {"Reason " + std::to_string(i)}));
  pump();
  summarised(*tray);
  // The cards on show (those gone out of view wait hidden to be filled again).
  const auto uses = [&] {
    QList<QAbstractButton*> out;
    for (auto* use : tray->findChildren<QAbstractButton*>("use"))
      if (use->isVisibleTo(tray)) out.push_back(use);
    return out;
  };
  EXPECT_LE(uses().size(), 5);
  EXPECT_TRUE(shows(*tray, "Reason 59"));
  EXPECT_FALSE(shows(*tray, "Reason 0"));
  const std::string changes = catalogue::proposalChangesText(summariseProposal(m, moved).changes).toStdString();
  const std::string swipes = summariseProposal(m, moved).swipeText->toStdString();
  EXPECT_TRUE(shows(*tray, changes));
  EXPECT_TRUE(shows(*tray, swipes));
  render(screen.host, "suggestions-tray-flood");

  auto* scroll = tray->findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  // The row is as wide as every card would make it.
  EXPECT_EQ(scroll->widget()->width(), kCount * (ProposalsTray::kCardWidth + ProposalsTray::kCardSpacing) -
                                           ProposalsTray::kCardSpacing);
  scroll->horizontalScrollBar()->setValue(scroll->horizontalScrollBar()->maximum());
  pump();
  summarised(*tray);
  render(screen.host, "suggestions-tray-flood-end");
  EXPECT_TRUE(shows(*tray, "Reason 0"));
  EXPECT_FALSE(shows(*tray, "Reason 59"));
  EXPECT_LE(uses().size(), 5);
  for (QAbstractButton* use : uses()) EXPECT_TRUE(use->isEnabled());
  // The oldest card stands at the row's far end, inside the view.
  QWidget* oldest = uses().back()->parentWidget();
  EXPECT_EQ(oldest->geometry().right() + 1, scroll->widget()->width());
  EXPECT_TRUE(scroll->viewport()->rect().contains(oldest->mapTo(scroll->viewport(), oldest->rect().center())));
  // Discarding it there: the card goes, the one before takes its place.
  oldest->findChild<QAbstractButton*>("discard")->click();
  EXPECT_EQ(int(m.proposals().size()), kCount - 1);
  pump();
  summarised(*tray);
  EXPECT_TRUE(shows(*tray, "Reason 1"));
  EXPECT_FALSE(shows(*tray, "Reason 0"));
}

// A pool of one thread whose work waits behind gates: summaries come back when a test says. The first gate stands
// from the start.
struct HeldPool {
  struct Gate {
    std::promise<void> promise;
    std::shared_future<void> opened = promise.get_future().share();
    std::atomic<bool> reached = false;
    bool isOpen = false;
  };
  HeldPool() {
    pool.setMaxThreadCount(1);
    hold();
  }
  ~HeldPool() {
    for (std::size_t i = 0; i < gates.size(); ++i) open(i);
    pool.waitForDone();
  }
  // What is queued from now on waits until this gate opens; what was queued before runs first.
  void hold() {
    auto gate = std::make_shared<Gate>();
    gates.push_back(gate);
    pool.start([gate] {
      gate->reached = true;
      gate->opened.wait();
    });
  }
  void open(std::size_t i = 0) {
    if (std::exchange(gates[i]->isOpen, true)) return;
    gates[i]->promise.set_value();
  }
  std::vector<std::shared_ptr<Gate>> gates;
  QThreadPool pool;
};

// A summary comes back after what it raced: it lands on its own card and for the current draft, or nowhere; and a
// tray whose model is gone touches it no more.
TEST_F(ViewsTest, LateSummariesLandOnlyWhereTheyStillBelong) {
  AppModel& m = sample();
  Layout moved = *m.draft();
  std::swap(moved.pages[0][0], moved.pages[0][1]);
  Layout other = *m.draft();
  std::swap(other.pages[0][2], other.pages[0][4]);
  const auto changesOf = [&](const Layout& l) {
    return catalogue::proposalChangesText(summariseProposal(m, l).changes).toStdString();
  };
  const auto bot = Proposal::FromAssistant{"Bot"};
  {
    SCOPED_TRACE("the other card was discarded meanwhile");
    HeldPool held;
    TrayOnScreen screen(m, &held.pool);
    m.receiveProposal(proposalFrom("A", bot, moved, {"First"}));
    m.receiveProposal(proposalFrom("B", bot, other, {"Second"}));
    pump();
    ASSERT_TRUE(screen.tray->summarising());
    m.discardProposal(m.proposals().front());
    held.open();
    summarised(*screen.tray);
    const auto uses = screen.tray->findChildren<QAbstractButton*>("use");
    ASSERT_EQ(uses.size(), 1);
    EXPECT_TRUE(uses[0]->isEnabled());
    EXPECT_TRUE(shows(*screen.tray, "First"));
    EXPECT_TRUE(shows(*screen.tray, changesOf(moved)));
    EXPECT_FALSE(shows(*screen.tray, "Second"));
    m.discardProposal(m.proposals().front());
  }
  {
    SCOPED_TRACE("the draft changed meanwhile");
    HeldPool held;
    TrayOnScreen screen(m, &held.pool);
    m.receiveProposal(proposalFrom("A", bot, moved, {"First"}));
    pump();
    ASSERT_TRUE(screen.tray->summarising());
    const std::string stale = changesOf(moved);
    held.hold();  // the new draft's summary waits here
    m.useProposal(proposalFrom("C", bot, moved));  // the draft becomes A's arrangement
    ASSERT_EQ(*m.draft(), moved);
    pump();
    held.open(0);
    // The earlier draft's summary has come back: it shows nothing and the card still waits.
    pumpUntil([&] { return held.gates[1]->reached.load(); });
    pump();
    const auto use = [&] { return screen.tray->findChildren<QAbstractButton*>("use").front(); };
    EXPECT_TRUE(screen.tray->summarising());
    EXPECT_FALSE(shows(*screen.tray, stale));
    EXPECT_FALSE(use()->isEnabled());
    held.open(1);
    summarised(*screen.tray);
    EXPECT_TRUE(shows(*screen.tray, "Same as your current arrangement."));
    EXPECT_FALSE(shows(*screen.tray, stale));
    EXPECT_FALSE(use()->isEnabled());
    m.discardProposal(m.proposals().front());
  }
  {
    SCOPED_TRACE("the model went away meanwhile");
    HeldPool held;
    TrayOnScreen screen(m, &held.pool);
    m.receiveProposal(proposalFrom("A", bot, moved, {"First"}));
    pump();
    m.receiveProposal(proposalFrom("B", bot, other, {"Second"}));  // its card is still to be made
    model_.reset();
    pump();
    held.open();
    held.pool.waitForDone();
    pump();
    // Its buttons do nothing now.
    for (QAbstractButton* button : screen.tray->findChildren<QAbstractButton*>()) button->click();
    pump();
  }
}

TEST_F(ViewsTest, GalleryComputesOffTheGuiThreadOnlyWhenTheDraftChanges) {
  AppModel& m = sample();
  m.setUsage(Usage::fromRanking(m.draftRanking()));
  std::atomic<int> runs = 0;
  auto counting = [&runs](const AppModel& model) {
    auto job = model.organiseProposalsJob();
    return std::function<OrganiseGallery::Proposals()>([job, &runs] {
      ++runs;
      return job();
    });
  };
  double now = 0;
  AnimationDriver driver([&] { return now; }, nullptr);
  QWidget host;
  host.resize(1280, 420);
  auto* gallery = new OrganiseGallery(m, &host, counting, driver);
  gallery->setGeometry(0, 0, 1180, 400);
  host.show();
  EXPECT_FALSE(gallery->isVisible());
  gallery->open();
  ASSERT_TRUE(gallery->isVisible());
  pumpUntil([&] { return !gallery->computing(); });
  EXPECT_EQ(runs, 1);
  auto cards = gallery->cards();
  ASSERT_EQ(cards.size(), 6u);
  EXPECT_EQ(cards[0]->mode(), OrganiseMode::fewestSwipes);

  // Hovering from card A to B leaves B's preview whatever order enter and leave come in.
  std::vector<GalleryCard*> live;
  for (auto* card : cards)
    if (!card->alreadyCurrent()) live.push_back(card);
  ASSERT_GE(live.size(), 2u);
  GalleryCard* a = live[0];
  GalleryCard* b = live[1];
  a->hoverChanged(true);
  b->hoverChanged(true);
  a->hoverChanged(false);
  EXPECT_EQ(m.previewTitle(), b->title().toStdString());
  b->hoverChanged(false);
  a->hoverChanged(true);
  EXPECT_EQ(m.previewTitle(), a->title().toStdString());
  // The hover look eases in through the driver (quickAnimation), and out again on leaving.
  now = 0.04;
  driver.tick();
  EXPECT_GT(a->hoverAmount(), 0.1);
  EXPECT_LT(a->hoverAmount(), 0.95);
  now = 2;
  driver.tick();
  EXPECT_NEAR(a->hoverAmount(), 1, 1e-3);
  EXPECT_NEAR(b->hoverAmount(), 0, 1e-3);
  render(host, "organise-gallery");
  qputenv("GRIDLOOM_APPEARANCE", "dark");
  render(host, "organise-gallery-dark");
  qunsetenv("GRIDLOOM_APPEARANCE");
  // The longest title wraps to two lines above both figure lines: a card that changes something keeps them apart.
  {
    const Proposal& changing = gallery->proposals().at(OrganiseMode::fewestSwipes);
    QWidget cardHost;
    cardHost.resize(200, 400);
    const IconSourceMaps noIcons;
    GalleryCard keep(m, OrganiseMode::keepPages, changing, noIcons, &cardHost, driver);
    ASSERT_FALSE(keep.alreadyCurrent());
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
      const char* appearance = scheme == ColorScheme::dark ? "dark" : "light";
      qputenv("GRIDLOOM_APPEARANCE", appearance);
      // On the gallery's own surface.
      render(keep, QStringLiteral("organise-gallery-card-keep-pages-%1").arg(appearance), Theme::surface.resolve(scheme));
    }
    qunsetenv("GRIDLOOM_APPEARANCE");
    std::vector<GalleryCard*> all = gallery->cards();
    all.push_back(&keep);
    for (GalleryCard* card : all) {
      const GalleryCardTextLayout texts = card->textLayout();
      EXPECT_FALSE(texts.title.intersects(texts.figures)) << card->title().toStdString();
      EXPECT_LE(texts.block.bottom(), card->height()) << card->title().toStdString();
    }
  }
  EXPECT_EQ(runs, 1);  // previews are no reason to compute again

  // A new draft value computes again; closing clears the preview.
  m.undoSteps(0);
  EXPECT_EQ(runs, 1);
  const auto steps = m.undoStack().size();
  a->use();
  EXPECT_EQ(m.undoStack().size(), steps + 1);
  EXPECT_FALSE(m.showGallery());
  EXPECT_FALSE(m.previewTitle());
  pumpUntil([&] { return runs == 2; });  // the used card's draft, seen just before the gallery closed
  m.undo();                              // closed: nothing to compute
  gallery->open();
  pumpUntil([&] { return !gallery->computing(); });
  EXPECT_EQ(runs, 3);
  m.redo();
  pumpUntil([&] { return !gallery->computing(); });
  EXPECT_EQ(runs, 4);
  gallery->cards()[1]->hoverChanged(true);
  QTest::keyClick(gallery, Qt::Key_Escape);
  EXPECT_FALSE(m.showGallery());
  EXPECT_FALSE(m.previewLayout());
  // Cards replaced by a rebuild go once control returns to the event loop; they animate on this test's driver.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A title that wraps (two lines at the card width, three when narrower) grows the text block rather than running
// into the figure lines; the block never shrinks below its 62 points.
TEST(GalleryCardText, TitleAndFiguresNeverOverlap) {
  const GalleryCardFonts fonts = GalleryCardFonts::forDevice();
  const QString longest = catalogue::organiseModeTitle(OrganiseMode::keepPages);
  const double line = QFontMetricsF(fonts.title).height();
  for (double width : {double(OrganiseGallery::kCardWidth), 150.0, 120.0}) {
    const GalleryCardTextLayout texts = galleryCardTextLayout(width, 100, longest, fonts);
    EXPECT_GT(texts.title.height(), 1.5 * line) << width;  // wrapped
    EXPECT_FALSE(texts.title.intersects(texts.figures)) << width;
    EXPECT_GE(texts.block.height(), 62) << width;
    EXPECT_TRUE(texts.block.contains(texts.title) && texts.block.contains(texts.figures)) << width;
    EXPECT_LE(texts.block.right(), width) << width;
    // One height for every mode, so the cards of a strip line up.
    EXPECT_EQ(galleryCardTextLayout(width, 100, catalogue::organiseModeTitle(OrganiseMode::alphabetical), fonts)
                  .block,
              texts.block);
  }
}

TEST_F(ViewsTest, GalleryCardsFollowTheDeviceForm) {
  EXPECT_EQ(OrganiseGallery::cardScale(DeviceProfile::phone("iPhone17,1")), 0.2);
  DeviceProfile tablet;
  tablet.form = DeviceProfile::Form::tablet;
  EXPECT_EQ(OrganiseGallery::cardScale(tablet), 0.11);
  // Without a draft the strip stays empty while the header shows.
  AppModel& m = model();
  QWidget host;
  host.resize(1200, 400);
  OrganiseGallery gallery(m, &host);
  host.show();
  gallery.open();
  pumpUntil([&] { return !gallery.computing(); });
  EXPECT_TRUE(gallery.cards().empty());
  EXPECT_TRUE(shows(gallery, "Organise"));
}

}  // namespace
}  // namespace gridloom::testing
