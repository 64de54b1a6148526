/*
 * Drives the inspector's panes against a model opened on the sample phone or on a held layout, and
 * checks what each pane shows and what its controls do to the model. InspectorTest keeps one INI
 * settings file per test, so the details flag written by one pane is read by the next pane in the
 * same test. Animated cases use an AnimationDriver whose clock is the local `now`: a test sets
 * `now` and calls tick() to step motion by hand. Reduce motion is switched with an environment
 * variable set around a single call.
 */
#include "Gridloom/inspector/inspector_view.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "Gridloom/inspector/bar_chart_view.h"
#include "Gridloom/inspector/changes_pane.h"
#include "Gridloom/inspector/history_pane.h"
#include "Gridloom/inspector/inspector_card.h"
#include "Gridloom/model/text_catalogue.h"
#include "Gridloom/style/numeric_text.h"
#include "Gridloom/inspector/swipes_pane.h"
#include "Gridloom/inspector/usage_pane.h"
#include "Gridloom/model/tests/model_fixture.h"
#include "Gridloom/style/chrome_buttons.h"
#include "Gridloom/style/numeric_text.h"
#include "Gridloom/style/tab_strip.h"

namespace gridloom {
namespace {

using namespace gridloom::testing;

// Every plain text shown in a widget tree.
std::vector<std::string> texts(const QWidget* root) {
  // Only labels visible relative to root are collected, so text inside a closed details section or
  // a hidden row does not count as shown.
  std::vector<std::string> out;
  for (const QLabel* label : root->findChildren<QLabel*>())
    if (label->isVisibleTo(root)) out.push_back(label->text().toStdString());
  return out;
}

// Matches whole label texts exactly; a label containing the text is not enough.
bool shows(const QWidget* root, const std::string& text) {
  const auto all = texts(root);
  return std::find(all.begin(), all.end(), text) != all.end();
}

// Renders the widget laid out at the inspector's width into build/test-artifacts/<name>.png.
QImage render(QWidget& widget, const QString& name, int height = 900) {
  // Laid out at the inspector's fixed width. The image is twice the widget size with device pixel
  // ratio 2, so pixel lookups on the returned image use doubled logical coordinates.
  widget.resize(InspectorView::kWidth, height);
  widget.show();
  // Wrapped texts settle their heights over a few layout passes.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  QImage image(widget.size() * 2, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(2);
  // Filled transparent first, so any area the widget leaves unpainted stays transparent instead of
  // holding stale data.
  image.fill(Qt::transparent);
  widget.render(&image);
  QDir().mkpath(GRIDLOOM_TEST_ARTIFACTS);
  image.save(QDir(GRIDLOOM_TEST_ARTIFACTS).filePath(name + ".png"));
  return image;
}

// Moves the first app of page 1 to its end: a real change every time.
bool rotate(AppModel& m) {
  // An absent position means the end of the target page. The result is applyEdits' own, which
  // callers assert.
  return m.applyEdits({edit::Move{m.draft()->pages[0].front().id, container::PageAt{0}, std::nullopt}});
}

class InspectorTest : public ModelTest {
 protected:
  // The INI file sits in the fixture's directory, so the details flag is shared by every pane
  // built within this test.
  InspectorTest() { settings = std::make_shared<QSettings>(dir.filePath("inspector.ini"), QSettings::IniFormat); }

  AppModel& sample() {
    AppModel& m = model();
    // A zero delay opens the sample at once; pump then lets the model finish handling it before
    // the test reads draft().
    QCoro::waitFor(m.openSample(std::chrono::milliseconds{0}));
    pump();
    return m;
  }

  std::shared_ptr<QSettings> settings;
};

TEST_F(InspectorTest, EachTabOfTheSamplePhoneInLightAndDark) {
  AppModel& m = sample();
  ASSERT_TRUE(m.draft());
  // A few edits so every pane has something to say.
  const Layout& draft = *m.draft();
  ASSERT_GE(draft.pages.size(), 2u);
  const ItemID last = draft.pages[1].back().id;
  // The last app of page 2 goes to the front of page 1, and then page 1's last item goes to the
  // App Bank. The Bank item is what makes the changes tab report "Needs attention".
  ASSERT_TRUE(m.applyEdits({edit::Move{last, container::PageAt{0}, 0}}));
  ASSERT_TRUE(m.applyEdits({edit::Move{draft.pages[0].back().id, container::Bank{}, std::nullopt}}));
  // With details open, the reach strip is visible, so the swipes case can find it.
  settings->setValue(SwipesPane::kDetailsOpenKey, true);
  for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
    for (InspectorTab tab : allInspectorTabs) {
      m.setInspectorTab(tab);
      InspectorView view(m, scheme, settings);
      ASSERT_EQ(view.shownTab(), tab);
      const QString name = QString("inspector-%1-%2").arg(QString::fromUtf8(toString(tab).data()),
                                                           scheme == ColorScheme::dark ? "dark" : "light");
      const QImage image = render(view, name, 1100);
      // The panel's surface colour fills the background.
      EXPECT_EQ(image.pixelColor(8, 2150), Theme::surface.resolve(scheme)) << name.toStdString();
      switch (tab) {
        case InspectorTab::swipes:
          EXPECT_TRUE(view.pane()->findChild<QWidget*>("estimateCard"));
          EXPECT_TRUE(view.pane()->findChild<QWidget*>("bars"));
          EXPECT_TRUE(view.pane()->findChild<QWidget*>("reachStrip"));
          // The change count label reads the number of flat diff lines followed by "changes".
          EXPECT_TRUE(shows(view.pane(), std::to_string(diffLines(m).size()) + " changes"));
          break;
        case InspectorTab::changes:
          EXPECT_TRUE(shows(view.pane(), "Needs attention"));  // the App Bank is not empty
          EXPECT_TRUE(view.pane()->findChild<QWidget*>("movedCard"));
          break;
        case InspectorTab::history:
          EXPECT_TRUE(shows(view.pane(), "Your layout now"));
          EXPECT_TRUE(shows(view.pane(), "Read from the iPhone"));
          break;
        case InspectorTab::usage:
          EXPECT_TRUE(shows(view.pane(), "Sample activity"));
          EXPECT_TRUE(view.pane()->findChild<QWidget*>("launchCounts"));
          break;
      }
    }
  }
}

TEST_F(InspectorTest, TabsFollowTheModelBothWays) {
  AppModel& m = sample();
  InspectorView view(m, ColorScheme::light, settings);
  InspectorPane* first = view.pane();
  // Choosing the tab already shown keeps the same pane object: nothing is rebuilt.
  m.setInspectorTab(InspectorTab::swipes);  // the same tab: nothing rebuilt
  EXPECT_EQ(view.pane(), first);
  // Tab strip indices follow the tab order: index 2 selects history and, below, changes maps back
  // to index 1.
  emit view.tabStrip()->selectedIndexChanged(2);
  EXPECT_EQ(m.inspectorTab(), InspectorTab::history);
  EXPECT_NE(dynamic_cast<HistoryPane*>(view.pane()), nullptr);
  m.setInspectorTab(InspectorTab::changes);
  EXPECT_NE(dynamic_cast<ChangesPane*>(view.pane()), nullptr);
  EXPECT_EQ(view.tabStrip()->selectedIndex(), 1);
  EXPECT_EQ(view.tabStrip()->accessibleName().toStdString(), "Inspector");
}

TEST_F(InspectorTest, ANewTabRisesIntoPlaceUnlessMotionIsReduced) {
  AppModel& m = sample();
  double now = 0;
  AnimationDriver driver([&] { return now; }, nullptr);
  InspectorView view(m, ColorScheme::light, settings, nullptr, driver);
  view.resize(InspectorView::kWidth, 700);
  view.show();
  // The first pane has no entrance animation and nothing leaving.
  EXPECT_EQ(view.paneEntrance(), 1);  // the first pane is simply there
  EXPECT_TRUE(view.leavingPicture().isNull());
  m.setInspectorTab(InspectorTab::changes);
  // On a switch the new pane starts with entrance 0 and a top margin of 22 instead of the resting
  // 16, so it rises 6 points into place as the entrance reaches 1.
  EXPECT_EQ(view.paneEntrance(), 0);
  EXPECT_EQ(view.pane()->contentsMargins().top(), 22);
  // The overview leaves in place and opaque, then sinks and fades as the changes rise.
  EXPECT_FALSE(view.leavingPicture().isNull());
  EXPECT_EQ(view.leavingPaneOffset(), 0);
  EXPECT_EQ(view.leavingPaneOpacity(), 1);
  now = 0.08;
  driver.tick();
  EXPECT_GT(view.leavingPaneOffset(), 0.5);
  EXPECT_LT(view.leavingPaneOffset(), 6);
  // The leaving picture fades as the new pane enters: its opacity stays at 1 − entrance
  // throughout.
  EXPECT_NEAR(view.leavingPaneOpacity(), 1 - view.paneEntrance(), 1e-9);
  render(view, "inspector-tab-switching", 700);
  now = 2;
  driver.tick();
  EXPECT_NEAR(view.paneEntrance(), 1, 1e-3);
  EXPECT_EQ(view.pane()->contentsMargins().top(), 16);
  // Two seconds of driver time is enough for the switch to be at rest; the snapshot of the old
  // pane is then dropped.
  EXPECT_TRUE(view.leavingPicture().isNull());  // gone once the switch is at rest

  // The variable is read during the switch itself, so setting it around one call makes only that
  // switch instant.
  qputenv("GRIDLOOM_REDUCE_MOTION", "1");
  m.setInspectorTab(InspectorTab::history);
  qunsetenv("GRIDLOOM_REDUCE_MOTION");
  EXPECT_EQ(view.paneEntrance(), 1);
  EXPECT_EQ(view.pane()->contentsMargins().top(), 16);
  EXPECT_TRUE(view.leavingPicture().isNull());
}

TEST_F(InspectorTest, HeadlineAndChangeCountRollWhenTheyChange) {
  AppModel& m = sample();
  double now = 0;
  AnimationDriver driver([&] { return now; }, nullptr);
  SwipesPane pane(m, ColorScheme::light, settings, nullptr, driver);
  auto count = [&] { return pane.findChild<NumericText*>("changeCount"); };
  auto headline = [&] { return pane.findChild<NumericText*>("headline"); };
  ASSERT_TRUE(count());
  // The first build has no earlier figure to roll from, so the figures appear as they are.
  EXPECT_FALSE(count()->rolling());  // the first build shows its figures as they are
  EXPECT_EQ(count()->text().toStdString(), "No changes");

  ASSERT_TRUE(rotate(m));
  pump();
  const std::string one = count()->text().toStdString();
  EXPECT_NE(one, "No changes");
  // The count rolls from the previous build's text: progress is 0 before any tick and past 0.1
  // after a tick at 0.1 s.
  EXPECT_TRUE(count()->rolling());
  EXPECT_EQ(count()->progress(), 0);
  now = 0.1;
  driver.tick();
  EXPECT_GT(count()->progress(), 0.1);
  render(pane, "inspector-count-rolling", 500);
  now = 3;
  driver.tick();
  EXPECT_FALSE(count()->rolling());
  EXPECT_EQ(count()->text().toStdString(), one);

  // A rebuild that changes neither figure rolls nothing.
  m.setHeatOverlay(true);
  pump();
  EXPECT_FALSE(count()->rolling());
  EXPECT_FALSE(headline()->rolling());

  // A new headline rolls too; with reduce motion nothing moves.
  const QString before = headline()->text();
  m.applyEdits({edit::Move{m.draft()->dock.front().id, container::PageAt{int(m.draft()->pages.size()) - 1},
                           std::nullopt}});
  pump();
  // The dock move may leave the estimate unchanged; the roll is only required when the headline
  // text differs.
  if (headline()->text() != before) EXPECT_TRUE(headline()->rolling());
  qputenv("GRIDLOOM_REDUCE_MOTION", "1");
  ASSERT_TRUE(rotate(m));
  pump();
  qunsetenv("GRIDLOOM_REDUCE_MOTION");
  EXPECT_FALSE(count()->rolling());
  EXPECT_FALSE(headline()->rolling());
}

// The spaced label must be the plain label's height plus the extra spacing once per gap between
// lines. At 120 points wide the text wraps to at least 3 lines, and at 2000 points it stays on one
// line with no extra spacing.
TEST_F(InspectorTest, WrappedTextsHaveOneAndAHalfPointsBetweenLines) {
  const QString text = "Rank your most-used apps in the Usage tab to see an estimate.";
  QLabel* plain = makeTextLabel(text, Theme::body, Theme::inkSecondary, ColorScheme::light, true);
  QLabel* spaced = makeSpacedTextLabel(text, Theme::body, Theme::inkSecondary, ColorScheme::light, kTextLineSpacing);
  const double line = QFontMetricsF(font(Theme::body)).height();
  const int lines = int(std::lround(plain->heightForWidth(120) / line));
  ASSERT_GE(lines, 3);
  EXPECT_NEAR(spaced->heightForWidth(120), plain->heightForWidth(120) + (lines - 1) * kTextLineSpacing, 1);
  EXPECT_NEAR(spaced->heightForWidth(2000), line, 1);  // one line: no spacing added
  EXPECT_EQ(spaced->text(), text);
  // Both labels are made without a parent, so the test deletes them itself.
  delete plain;
  delete spaced;
}

TEST_F(InspectorTest, OverviewLinksAndUsageMapButton) {
  AppModel& m = sample();
  m.applyEdits({edit::Move{m.draft()->pages[1].back().id, container::PageAt{0}, 0}});
  SwipesPane pane(m, ColorScheme::light, settings);
  auto* see = pane.findChild<QAbstractButton*>("seeChanges");
  ASSERT_TRUE(see);
  // "See changes" switches the model to the changes tab.
  see->click();
  EXPECT_EQ(m.inspectorTab(), InspectorTab::changes);
  auto* heat = pane.findChild<ChromeButton*>("heatButton");
  ASSERT_TRUE(heat);
  EXPECT_EQ(heat->text().toStdString(), "Show usage map");
  EXPECT_EQ(heat->toolTip().toStdString(),
            "See which apps you open most, and which are hard to reach with your thumb. (Ctrl+Shift+H)");
  // The heat button flips the model's overlay. Its text follows only after pump lets the pane
  // rebuild, which is why the button is looked up again.
  heat->click();
  EXPECT_TRUE(m.heatOverlay());
  pump();
  EXPECT_EQ(pane.findChild<ChromeButton*>("heatButton")->text().toStdString(), "Hide usage map");
  // The details flag lives in the settings and survives a new pane.
  EXPECT_FALSE(pane.findChild<QWidget*>("reachStrip")->isVisibleTo(&pane));
  pane.setDetailsOpen(true);
  pump();
  SwipesPane again(m, ColorScheme::light, settings);
  EXPECT_TRUE(again.detailsOpen());
  EXPECT_TRUE(again.findChild<QWidget*>("reachStrip")->isVisibleTo(&again));
  // A pane built with details already open shows them fully open at once: with no earlier state
  // there is nothing to animate from.
  EXPECT_EQ(again.findChild<DetailsDisclosure*>("details")->openAmount(), 1);  // a new pane opens it at once
}

TEST_F(InspectorTest, DetailsOpenAndCloseThroughTheDriver) {
  AppModel& m = sample();
  double now = 0;
  AnimationDriver driver([&] { return now; }, nullptr);
  SwipesPane pane(m, ColorScheme::light, settings, nullptr, driver);
  pane.resize(InspectorView::kWidth - 32, 900);
  auto details = [&] { return pane.findChild<DetailsDisclosure*>("details"); };
  ASSERT_TRUE(details());
  // Heights are read at one fixed width, 280, so closed and open can be compared.
  const int closedHeight = details()->heightForWidth(280);
  EXPECT_EQ(details()->openAmount(), 0);

  // Emitting the signal directly stands for a click on the header. The pane stores the new state
  // in the settings and rebuilds the section.
  details()->toggled(true);  // what a click on the header does
  EXPECT_TRUE(pane.detailsOpen());
  // The rebuilt section starts from the state that was shown, 0 open, and springs toward open as
  // the driver ticks; the height follows the same amount.
  EXPECT_EQ(details()->openAmount(), 0);  // the new section starts from what was shown
  EXPECT_EQ(details()->heightForWidth(280), closedHeight);
  now = 0.1;
  driver.tick();
  const double mid = details()->openAmount();
  EXPECT_GT(mid, 0.1);
  EXPECT_LT(mid, 1);
  EXPECT_GT(details()->heightForWidth(280), closedHeight);
  // The chevron turns in step with the section: 90 degrees times the amount open.
  EXPECT_NEAR(details()->chevronRotation(), 90 * mid, 1e-9);
  render(pane, "inspector-details-opening");
  now = 3;
  driver.tick();
  EXPECT_EQ(details()->openAmount(), 1);
  EXPECT_EQ(details()->chevronRotation(), 90);
  const int openHeight = details()->heightForWidth(280);
  // Fully open adds more than 100 points of height at width 280.
  EXPECT_GT(openHeight, closedHeight + 100);

  details()->toggled(false);
  EXPECT_EQ(details()->openAmount(), 1);  // closing shrinks from open
  now = 6;
  driver.tick();
  EXPECT_EQ(details()->openAmount(), 0);
  EXPECT_EQ(details()->heightForWidth(280), closedHeight);

  // With reduce motion the section jumps straight to open and starts no animation on the driver.
  qputenv("GRIDLOOM_REDUCE_MOTION", "1");
  details()->toggled(true);
  qunsetenv("GRIDLOOM_REDUCE_MOTION");
  EXPECT_EQ(details()->openAmount(), 1);
  EXPECT_FALSE(driver.isRunning());
}

TEST_F(InspectorTest, OverviewWithoutUsageShowsTheEmptyState) {
  // This held layout has no usage, so the pane shows the empty estimate. With no changes there is
  // no "see changes" link, but the method note link stays.
  AppModel& m = holding(Layout{{app("mail")}, {apps("a", 5)}, {}});
  SwipesPane pane(m, ColorScheme::light, settings);
  EXPECT_TRUE(pane.findChild<QWidget*>("emptyCard"));
  EXPECT_TRUE(shows(&pane, "No estimate yet"));
  EXPECT_TRUE(shows(&pane, "No changes"));
  EXPECT_FALSE(pane.findChild<QAbstractButton*>("seeChanges"));
  EXPECT_TRUE(pane.findChild<QAbstractButton*>("howWeEstimate"));
  render(pane, "inspector-swipes-empty-light", 400);
}

TEST_F(InspectorTest, ChangesPaneWithNothingChanged) {
  AppModel& m = holding(Layout{{app("mail")}, {apps("a", 5)}, {}});
  ChangesPane pane(m, ColorScheme::dark);
  // A layout with no edits and no problems shows the ready state and the nothing-changed card.
  EXPECT_TRUE(shows(&pane, "Ready to apply"));
  EXPECT_TRUE(shows(&pane, "No problems found."));
  EXPECT_TRUE(shows(&pane, "Nothing has changed yet. Drag an app, or try Organise."));
  EXPECT_TRUE(pane.findChild<QWidget*>("nothingChangedCard"));
}

TEST_F(InspectorTest, UndoToHereAndTheReadRow) {
  // Six apps on one page, rotated five times, give five undo steps. The rows are the current row
  // (step 4), four undo rows (steps 3 to 0) and the phone row.
  AppModel& m = holding(Layout{{}, {apps("a", 6)}, {}});
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(rotate(m));
  HistoryPane pane(m, ColorScheme::dark);
  auto rows = pane.findChildren<TimelineRow*>();
  ASSERT_EQ(rows.size(), 6);  // now, four undo rows, the phone
  // Only hovered rows with an action draw the button; it stays a Tab stop.
  EXPECT_FALSE(rows[1]->buttonShown());
  EXPECT_TRUE(rows[1]->actionButton()->isVisibleTo(rows[1]));
  rows[1]->setHovered(true);
  EXPECT_TRUE(rows[1]->buttonShown());
  EXPECT_EQ(rows[0]->actionButton(), nullptr);
  // Undo to the step second from the bottom: three undos.
  const TimelineEntry target = rows[3]->entry();
  EXPECT_EQ(target.step, 1);
  // Step 1 of five steps needs 5 − 1 − 1 = 3 undos, leaving 2 undo labels and 3 redo labels.
  rows[3]->actionButton()->click();
  EXPECT_EQ(m.undoLabels().size(), 2u);
  EXPECT_EQ(m.redoLabels().size(), 3u);
  pump();
  // The pane rebuilds after pump, so the rows are fetched again. The three undone steps now show
  // as hollow rows.
  rows = pane.findChildren<TimelineRow*>();
  int hollow = 0;
  for (auto* r : rows) hollow += r->entry().dot == TimelineEntry::Dot::hollow;
  EXPECT_EQ(hollow, 3);
  rows[4]->setHovered(true);  // an undo row under the pointer
  render(pane, "inspector-history-timeline-dark", 520);
  // The phone row undoes everything.
  pane.runAction(rows.back()->entry());
  EXPECT_TRUE(m.undoLabels().empty());
  EXPECT_EQ(m.draft(), m.baselineLayout());
}

// The keyboard reaches "Undo to Here" (the button shows while it has the focus), and after the undo the focus is
// on the "Undo to Here" of the row below, which now stands first under the present draft, not on a control far away.
TEST_F(InspectorTest, UndoToHereFromTheKeyboardKeepsTheFocusInTheTimeline) {
  // Five steps again. rows[2] holds step 2, so its "Undo to Here" undoes 5 − 1 − 2 = 2 steps,
  // leaving 3.
  AppModel& m = holding(Layout{{}, {apps("a", 6)}, {}});
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(rotate(m));
  QWidget window;
  auto* elsewhere = new QPushButton(QStringLiteral("Elsewhere"), &window);
  auto* pane = new HistoryPane(m, ColorScheme::light, &window);
  // A control placed after the pane, so a focus jump out of the timeline would be caught.
  auto* after = new QPushButton(QStringLiteral("After"), &window);  // next in the window's Tab chain
  auto* column = new QVBoxLayout(&window);
  column->addWidget(elsewhere);
  column->addWidget(pane);
  column->addWidget(after);
  window.resize(360, 700);
  window.show();
  QApplication::setActiveWindow(&window);
  auto rows = pane->findChildren<TimelineRow*>();
  ASSERT_EQ(rows.size(), 6);
  QAbstractButton* undoTo = rows[2]->actionButton();
  undoTo->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(undoTo->hasFocus());
  EXPECT_TRUE(rows[2]->buttonShown());
  QTest::keyClick(undoTo, Qt::Key_Space);
  EXPECT_EQ(m.undoLabels().size(), 3u);
  QWidget* focused = QApplication::focusWidget();
  ASSERT_TRUE(focused);
  EXPECT_TRUE(pane->isAncestorOf(focused));
  auto* button = qobject_cast<QAbstractButton*>(focused);
  ASSERT_TRUE(button);
  EXPECT_EQ(button->text(), catalogue::text("history.undoTo"));
  rows = pane->findChildren<TimelineRow*>();
  ASSERT_EQ(rows.size(), 6);
  // After the undo, the two undone rows sit above and rows[2] becomes the current row. rows[3],
  // the newest remaining undo step, now holds the focus on its button.
  EXPECT_EQ(rows[2]->entry().dot, TimelineEntry::Dot::current);
  EXPECT_EQ(button, rows[3]->actionButton()) << "the row below the one used";
  EXPECT_TRUE(rows[3]->buttonShown());
  pump();
  // The focus must survive the pane's later rebuild on pump as well.
  EXPECT_EQ(QApplication::focusWidget(), focused);
}

TEST_F(InspectorTest, ACutHistoryPutsTheReadLayoutBackAsOneStep) {
  AppModel& m = holding(Layout{{}, {apps("a", 6)}, {}});
  // Three rotations past the limit. The undo list stays at kUndoLimit, so the timeline can no
  // longer reach the read layout by undoing.
  for (int i = 0; i < AppModel::kUndoLimit + 3; ++i) ASSERT_TRUE(rotate(m));
  ASSERT_EQ(m.undoLabels().size(), std::size_t(AppModel::kUndoLimit));
  HistoryPane pane(m, ColorScheme::light);
  const auto rows = pane.findChildren<TimelineRow*>();
  // One current row, kUndoLimit − 1 undo rows and the phone row.
  ASSERT_EQ(rows.size(), AppModel::kUndoLimit + 1);
  EXPECT_EQ(rows.back()->entry().action, TimelineEntry::Action::backToRead);
  pane.runAction(rows.back()->entry());
  EXPECT_EQ(m.draft(), m.baselineLayout());
  // One step, undoable like any other.
  EXPECT_EQ(m.undoLabels().size(), std::size_t(AppModel::kUndoLimit));
  m.undo();
  EXPECT_NE(m.draft(), m.baselineLayout());
}

TEST_F(InspectorTest, RestoreAsksFirstAndGoesThroughTheModel) {
  AppModel& m = sample();
  ASSERT_TRUE(rotate(m));
  // Applying the sample makes it keep a backup. pumpUntil waits until the backup is listed, the
  // apply phase has stopped and no read is pending.
  m.apply();  // the sample phone keeps a backup first; waited on with a bound
  ASSERT_TRUE(pumpUntil([&] { return !m.backups().empty() && !isRunning(m.applyPhase()) && !m.readStatus(); }));
  HistoryPane pane(m, ColorScheme::light);
  pane.show();
  pump();
  EXPECT_TRUE(pane.findChild<QWidget*>("originalBadge"));
  render(pane, "inspector-history-backups-light", 600);

  const BackupInfo backup = m.backups().front();
  auto* restore = pane.findChild<QAbstractButton*>(QString::fromStdString("restore-" + backup.id));
  ASSERT_TRUE(restore);
  restore->click();
  ASSERT_TRUE(pane.pendingRestore());
  ASSERT_TRUE(pane.confirmationDialog());
  EXPECT_TRUE(pane.confirmationDialog()->text().startsWith("Restore the layout from "));
  // Cancelling clears the pending restore without writing anything.
  pane.cancelRestore();
  EXPECT_FALSE(pane.pendingRestore());
  pump();
  EXPECT_FALSE(m.lastWriteWasRestore());

  // The box's own Restore button, as a person presses it: the box finishes before the button's click is
  // handed on, and the restore must still start.
  int restores = 0;
  // Counts restores as they start: a running phase marked restoring with no step yet is seen once
  // per restore.
  QObject::connect(&m, &AppModel::applyPhaseChanged, &pane, [&] {
    const auto* running = std::get_if<apply_phase::Running>(&m.applyPhase());
    restores += running && running->restoring && !running->step;
  });
  pane.findChild<QAbstractButton*>(QString::fromStdString("restore-" + backup.id))->click();
  QAbstractButton* confirm = nullptr;
  for (QAbstractButton* b : pane.confirmationDialog()->buttons())
    if (b->text() == "Restore") confirm = b;
  ASSERT_TRUE(confirm);
  // The box's button is clicked the way a person would click it. The restore must start even
  // though the box finishes before the click is handed on.
  confirm->click();
  EXPECT_FALSE(pane.pendingRestore());
  ASSERT_EQ(restores, 1);
  // Waits for the restore to finish before the next one starts.
  pumpUntil([&] { return !std::holds_alternative<apply_phase::Running>(m.applyPhase()); });

  // Return presses the box's default button: Restore.
  m.closeReview();
  pane.findChild<QAbstractButton*>(QString::fromStdString("restore-" + m.backups().front().id))->click();
  ASSERT_TRUE(pane.confirmationDialog());
  // Return goes to the confirmation box, where its default button, Restore, takes it.
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QCoreApplication::sendEvent(pane.confirmationDialog(), &enter);
  EXPECT_FALSE(pane.pendingRestore());
  EXPECT_EQ(restores, 2);
  pumpUntil([&] { return !std::holds_alternative<apply_phase::Running>(m.applyPhase()); });
}

// A backup row (date, "Original" badge, Restore) fits the panel: both cards keep the pane's right margin.
TEST_F(InspectorTest, ABackupRowKeepsTheCardsInsideThePanel) {
  // One backup, marked original, holding 1234 items, so its row carries the date, the badge and
  // Restore together.
  fake->setBackups({BackupInfo{"B1", "PHONE-1", "Phone", std::chrono::system_clock::now(), true, 1234}});
  AppModel& m = opened(Layout{{}, {apps("a", 4)}, {}});
  ASSERT_TRUE(pumpUntil([&] { return m.backups().size() == 1; }));
  m.setInspectorTab(InspectorTab::history);
  InspectorView view(m, ColorScheme::light, settings);
  render(view, "inspector-history-backup-row", 700);
  for (const char* card : {"timelineCard", "backupsCard"}) {
    auto* w = view.pane()->findChild<QWidget*>(card);
    ASSERT_TRUE(w);
    // Maps each card into the view's coordinates. Both cards must keep the 16-point margin on the
    // left and on the right.
    const QRect r(w->mapTo(&view, QPoint()), w->size());
    EXPECT_EQ(r.left(), 16) << card;
    EXPECT_EQ(r.right() + 1, InspectorView::kWidth - 16) << card;
  }
}

// A damaged backup is marked in the list, says why in place of its item count, and cannot be restored from it; the
// intact one beside it keeps its ordinary row.
TEST_F(InspectorTest, ADamagedBackupIsMarkedWithWhyAndOffersNoRestore) {
  const auto now = std::chrono::system_clock::now();
  // One backup whose saved count (19) differs from what was found (0), one whose app list is not a
  // file, and one intact backup. B1 and B0 are originals.
  BackupInfo damaged{"B2", "PHONE-1", "Phone", now, false, 19};
  damaged.damage = BackupDamage{BackupDamage::Problem::itemCountDiffers, "iconstate.bplist", 19, 0};
  BackupInfo fifo{"B1", "PHONE-1", "Phone", now - std::chrono::hours(30), true, 19};
  fifo.damage = BackupDamage{BackupDamage::Problem::notAFile, "installed.json"};
  const BackupInfo intact{"B0", "PHONE-1", "Phone", now - std::chrono::hours(60), true, 19};
  fake->setBackups({damaged, fifo, intact});
  AppModel& m = opened(Layout{{}, {apps("a", 4)}, {}});
  ASSERT_TRUE(pumpUntil([&] { return m.backups().size() == 3; }));
  for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
    HistoryPane pane(m, scheme);
    const QImage image =
        render(pane, scheme == ColorScheme::light ? "inspector-history-damaged-light" : "inspector-history-damaged-dark",
               560);
    EXPECT_EQ(pane.findChildren<QLabel*>("damagedBadge").size(), 2);
    // B1 is both an original and damaged; it shows only the damaged badge, so exactly one original
    // badge remains.
    EXPECT_EQ(pane.findChildren<QLabel*>("originalBadge").size(), 1) << "a damaged original is shown damaged only";
    EXPECT_TRUE(shows(&pane, "Damaged"));
    EXPECT_TRUE(shows(&pane, "Its Home Screen holds 0 items where it was saved with 19 items."));
    EXPECT_TRUE(shows(&pane, "Its list of apps has been replaced by something that isn’t a file."));
    // The intact backup's detail is still its item count.
    EXPECT_EQ(pane.findChild<QLabel*>("backupDetail-B0")->text().toStdString(), "19 items");
    EXPECT_FALSE(pane.findChild<QAbstractButton*>("restore-B2")->isEnabled());
    EXPECT_FALSE(pane.findChild<QAbstractButton*>("restore-B1")->isEnabled());
    EXPECT_TRUE(pane.findChild<QAbstractButton*>("restore-B0")->isEnabled());
    // The reason wraps inside the card rather than widening the pane.
    for (const char* id : {"backupDetail-B2", "backupDetail-B1"}) {
      auto* detail = pane.findChild<QLabel*>(id);
      // The right edge of each damage reason stays within the pane's 16-point right margin.
      EXPECT_LE(detail->mapTo(&pane, QPoint(detail->width(), 0)).x(), InspectorView::kWidth - 16) << id;
    }
    // The badge is drawn in the danger colour.
    auto* badge = pane.findChildren<QLabel*>("damagedBadge").front();
    const QPoint centre = badge->mapTo(&pane, badge->rect().center());
    const QColor danger = Theme::danger.resolve(scheme);
    bool tinted = false;
    // Samples a row of pixels within 12 points either side of the badge centre. Coordinates are
    // doubled for the 2× image, and each channel may differ from the danger colour by less than
    // 40.
    for (int dx = -12; dx <= 12 && !tinted; ++dx) {
      const QColor c = image.pixelColor((centre.x() + dx) * 2, centre.y() * 2);
      tinted = std::abs(c.red() - danger.red()) < 40 && std::abs(c.green() - danger.green()) < 40 &&
               std::abs(c.blue() - danger.blue()) < 40;
    }
    EXPECT_TRUE(tinted);
  }
}

// Backups kept elsewhere (another window, the phone's last write) show up each time the pane is shown again.
TEST_F(InspectorTest, BackupsAreRefreshedEachTimeThePaneIsShown) {
  AppModel& m = opened(Layout{{}, {apps("a", 4)}, {}});
  QWidget inspector;
  auto* pane = new HistoryPane(m, ColorScheme::light, &inspector);
  inspector.show();
  pump();
  // The backup is added only after the pane was first shown, so it can only appear through a later
  // refresh.
  EXPECT_TRUE(m.backups().empty());
  fake->setBackups({BackupInfo{"B1", m.selectedDevice()->udid, "Phone", std::chrono::system_clock::now(), false, 4}});
  // Hiding and showing the same pane, as a tab shown again, must fetch the backups once more.
  pane->hide();
  pane->show();  // the same tab shown again
  EXPECT_TRUE(pumpUntil([&] { return m.backups().size() == 1; }));
}

TEST(BackupRows, ItemCounts) {
  EXPECT_EQ(catalogue::itemCountText(1).toStdString(), "1 item");
  EXPECT_EQ(catalogue::itemCountText(42).toStdString(), "42 items");
}

TEST_F(InspectorTest, UseThisOrderMakesTheRankingTheUsage) {
  AppModel& m = sample();
  UsagePane pane(m, ColorScheme::light);
  std::vector<std::string> ranking = m.ranking();
  ASSERT_GE(ranking.size(), 3u);
  const Usage before = m.usage();
  // Reordering the ranking alone leaves the usage as it was.
  m.setRanking(movedRanking(ranking, {2}, 0));
  EXPECT_EQ(m.usage(), before);  // reordering alone leaves the usage
  // "Use This Order" makes the ranking the usage. After the rebuild the source reads "My ranking",
  // launch counts disappear and the Screen Time switch is disabled.
  pane.findChild<QAbstractButton*>("useRanking")->click();
  EXPECT_TRUE(std::holds_alternative<Usage::ManualRanking>(m.usage().source));
  pump();
  EXPECT_EQ(pane.findChild<QLabel*>("sourceValue")->text().toStdString(), "My ranking");
  EXPECT_FALSE(pane.findChild<QWidget*>("launchCounts"));
  EXPECT_FALSE(pane.findChild<QWidget*>("screenTimeSwitch")->isEnabled());
  render(pane, "inspector-usage-ranked-light", 700);
}

// Qt's offscreen platform has no drag and drop (a drag ends at once, ignored), so this drives the list where its
// drop handler does: an internal move becomes one moveRow on the list's model.
TEST_F(InspectorTest, DraggingARankingRowReordersTheRankingButNotTheUsage) {
  AppModel& m = sample();
  UsagePane pane(m, ColorScheme::light);
  auto* list = pane.findChild<RankingList*>("rankingList");
  // The list is set up for internal moves, with its rows draggable.
  ASSERT_TRUE(list);
  EXPECT_EQ(list->dragDropMode(), QAbstractItemView::InternalMove);
  EXPECT_TRUE(list->dragEnabled());
  ASSERT_GE(list->count(), 3);
  EXPECT_TRUE(list->item(2)->flags() & Qt::ItemIsDragEnabled);
  const std::vector<std::string> ranking = m.ranking();
  const Usage usage = m.usage();
  int notices = 0;
  // Counts ranking notices, so each move must give exactly one.
  QObject::connect(&m, &AppModel::rankingChanged, [&] { ++notices; });

  // The third row dropped on the top edge of the first.
  ASSERT_TRUE(list->model()->moveRow(QModelIndex(), 2, QModelIndex(), 0));
  EXPECT_EQ(m.ranking(), movedRanking(ranking, {2}, 0));
  EXPECT_EQ(notices, 1);
  EXPECT_EQ(m.usage(), usage);  // only "Use This Order" changes the usage
  pump();
  // The pane rebuilds its list on pump, and the new list shows the model's order.
  auto* rebuilt = pane.findChild<RankingList*>("rankingList");
  EXPECT_EQ(rebuilt->shownOrder(), m.ranking());

  // The first row dropped below the last.
  ASSERT_TRUE(rebuilt->model()->moveRow(QModelIndex(), 0, QModelIndex(), rebuilt->count()));
  EXPECT_EQ(m.ranking(), movedRanking(movedRanking(ranking, {2}, 0), {0}, int(ranking.size())));
  EXPECT_EQ(notices, 2);
}

TEST(UsageRules, MovesAndSourceNames) {
  const std::vector<std::string> r = {"A", "B", "C", "D"};
  // The destination is an index in the original list, as with a Qt row move: {2} to 0 puts C
  // first, {0} to 4 puts A last, and {0, 1} to 3 places A and B just before D. An out-of-range row
  // leaves the list unchanged.
  EXPECT_EQ(movedRanking(r, {2}, 0), (std::vector<std::string>{"C", "A", "B", "D"}));
  EXPECT_EQ(movedRanking(r, {0}, 4), (std::vector<std::string>{"B", "C", "D", "A"}));
  EXPECT_EQ(movedRanking(r, {0, 1}, 3), (std::vector<std::string>{"C", "A", "B", "D"}));
  EXPECT_EQ(movedRanking(r, {9}, 0), r);
  EXPECT_EQ(usageSourceText(Usage::ScreenTime{}).toStdString(), "Screen Time");
  EXPECT_EQ(usageSourceText(Usage::None{}).toStdString(), "None yet");
  // The expected weights fit shares of 1, 1/2 and 1/3 scaled to sum to 100: A gets 6/11 ≈ 54.5 and
  // C gets 2/11 ≈ 18.2.
  const Usage u = Usage::fromRanking({"A", "B", "C"});
  EXPECT_NEAR(u.weight.at("A"), 54.5, 0.1);
  EXPECT_NEAR(u.weight.at("C"), 18.2, 0.1);
}

}  // namespace
}  // namespace gridloom

namespace gridloom {
namespace {

TEST(BeforeAfterBarsView, ValuesSpringFromWhatTheyShowedUnlessMotionIsReduced) {
  double now = 0;
  AnimationDriver driver([&] { return now; }, nullptr);
  // Built with before 12 and after 6 on the hand-ticked driver.
  BeforeAfterBars bars(12, 6, ColorScheme::light, nullptr, driver);
  // One accessibility element per row.
  EXPECT_EQ(bars.beforeRow()->accessibleName().toStdString(), "Before");
  EXPECT_EQ(bars.afterRow()->accessibleName().toStdString(), "After");
  EXPECT_EQ(bars.beforeRow()->accessibleDescription().toStdString(), "On the iPhone now: 12");
  EXPECT_EQ(bars.afterRow()->accessibleDescription().toStdString(), "With your changes: 6");
  bars.resize(240, bars.sizeHint().height());
  bars.show();
  // The two rows are stacked, with Before above After.
  EXPECT_LT(bars.beforeRow()->geometry().bottom(), bars.afterRow()->geometry().top());
  EXPECT_EQ(bars.shownBefore(), 12);
  // animateFrom shows the given values at once, then springs toward 12 and 6. Before rises from
  // 10, and after falls from 20.
  bars.animateFrom(10, 20);
  EXPECT_EQ(bars.shownBefore(), 10);
  EXPECT_EQ(bars.shownAfter(), 20);
  now = 0.1;
  driver.tick();
  EXPECT_GT(bars.shownBefore(), 10);
  EXPECT_LT(bars.shownAfter(), 20);
  now = 3;
  driver.tick();
  EXPECT_NEAR(bars.shownBefore(), 12, 1e-2);
  EXPECT_NEAR(bars.shownAfter(), 6, 1e-2);

  // With reduce motion, animateFrom leaves the bars at their targets and does not jump to the
  // given values.
  qputenv("GRIDLOOM_REDUCE_MOTION", "1");
  bars.animateFrom(0, 0);
  qunsetenv("GRIDLOOM_REDUCE_MOTION");
  EXPECT_EQ(bars.shownBefore(), 12);
  EXPECT_EQ(bars.shownAfter(), 6);
}

}  // namespace
}  // namespace gridloom
