// The apply sheet on a model: the review panel's sections, tick and keys; the running scene's track and phone; each
// result and the failure, with their buttons; and the sample phone applied and restored through its own pipeline.
// Every scene is rendered into build/test-artifacts.
#include <QAccessible>
#include <QKeyEvent>
#include <QScrollArea>
#include <set>

#include "Gridloom/flows/apply_progress.h"
#include "Gridloom/flows/apply_result.h"
#include "Gridloom/flows/apply_sheet.h"
#include "Gridloom/flows/review_panel.h"
#include "Gridloom/flows/tests/flows_fixture.h"
#include "Gridloom/model/tests/model_fixture.h"
#include "Gridloom/style/chrome_buttons.h"
#include "Gridloom/style/transition_picture.h"
#include "device/device_error.h"
#include "layout/layout_diff.h"

using namespace gridloom;
using namespace gridloom::testing;
using flowstest::render;
using flowstest::saveArtifact;

namespace {

BackupInfo sheetBackup(std::string id = "B1") {
  return {std::move(id), "PHONE-1", "Phone", TimePoint(std::chrono::seconds(1772636820)), false, 12};
}

// The names of a widget's accessible children, in order.
QStringList accessibleNames(QWidget& widget) {
  QStringList names;
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&widget);
  for (int i = 0; iface && i < iface->childCount(); ++i)
    if (QAccessibleInterface* child = iface->child(i)) names << child->text(QAccessible::Name);
  return names;
}

void press(QWidget& widget, int key) {
  QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
  QCoreApplication::sendEvent(&widget, &down);
}

class ApplySheetTest : public ModelTest {
 protected:
  // A phone on the fake service with one change in the draft; the sheet open on it.
  ApplySheet& openSheet(DeviceInfo device = phone(), Layout layout = {{app("a"), app("b")}, {apps("p", 10)}, {}}) {
    AppModel& m = opened(layout, device);
    m.applyEdits({edit::Swap{"a", "b"}});
    return sheetFor(m);
  }
  ApplySheet& sheetFor(AppModel& m) {
    sheet = std::make_unique<ApplySheet>(m, nullptr, &driver);
    sheet->setReduceMotion(false);
    sheet->setClock([] { return 0.5; });
    sheet->resize(1280, 820);
    m.openReview();
    sheet->show();
    render(*sheet);  // on screen: the user sees a scene before acting on it
    return *sheet;
  }
  // Moves the animation clock on in frames of 1/60 s.
  void run(double seconds) {
    for (double end = now + seconds; now < end - 1e-9;) {
      now = std::min(end, now + 1.0 / 60);
      driver.tick();
    }
  }
  template <class Scene>
  Scene* scene() {
    return qobject_cast<Scene*>(sheet->scene());
  }
  void snap(const QString& name) {
    sheet->settle();
    saveArtifact(render(*sheet), name);
  }

  double now = 0;
  AnimationDriver driver{[this] { return now; }, nullptr};
  std::unique_ptr<ApplySheet> sheet;
};

TEST_F(ApplySheetTest, AnUntestedPhoneNeedsTheTickAndTheKeysFollowTheButtons) {
  ApplySheet& s = openSheet();
  auto* review = scene<ReviewScene>();
  ASSERT_NE(review, nullptr);
  ReviewContent& panel = *review->content();
  EXPECT_TRUE(panel.confirmCheck()->isVisibleTo(&panel));
  EXPECT_EQ(panel.confirmCheck()->text(), QStringLiteral("I understand iOS 27.2 hasn’t been tested with this app yet. "
                                                         "A backup is still saved first."));
  EXPECT_TRUE(panel.texts().contains(QStringLiteral("Applying to Phone")));
  EXPECT_FALSE(panel.applyButton()->isEnabled());
  press(s, Qt::Key_Return);  // a disabled Apply ignores Return
  pump();
  EXPECT_EQ(fake->applyCount(), 0);
  EXPECT_TRUE(review->phones()->isVisibleTo(review));
  snap(QStringLiteral("apply-review-untested"));

  panel.confirmCheck()->click();
  EXPECT_TRUE(model().untestedConfirmed());
  EXPECT_TRUE(panel.applyButton()->isEnabled());
  panel.confirmCheck()->click();
  EXPECT_FALSE(panel.applyButton()->isEnabled());
  panel.confirmCheck()->click();
  // Escape cancels and forgets the tick; the next review starts unticked.
  press(s, Qt::Key_Escape);
  EXPECT_FALSE(model().showReview());
  EXPECT_FALSE(model().untestedConfirmed());
  model().openReview();
  EXPECT_FALSE(scene<ReviewScene>()->content()->confirmCheck()->isChecked());
}

// The After phone's shadow fades out inside the pair's own widget: nothing of it lies on the widget's top, right or
// bottom edge, where the widget would cut it into a visible box. (The Before phone starts at the left edge.)
TEST_F(ApplySheetTest, TheAfterPhonesShadowIsNotCutByThePairsEdges) {
  openSheet();
  PhonePair& pair = *scene<ReviewScene>()->phones();
  QImage image(pair.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  pair.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  int edge = 0;
  for (int x = 0; x < image.width(); ++x)
    edge = std::max({edge, qAlpha(image.pixel(x, 0)), qAlpha(image.pixel(x, image.height() - 1))});
  for (int y = 0; y < image.height(); ++y)
    edge = std::max(edge, qAlpha(image.pixel(image.width() - 1, y)));
  EXPECT_LE(edge, 2);
  // The shadow is there: below the After phone's label the widget is not empty.
  int below = 0;
  for (int x = 0; x < image.width(); ++x) below = std::max(below, qAlpha(image.pixel(x, image.height() - 30)));
  EXPECT_GT(below, 0);
}

TEST_F(ApplySheetTest, TheAppBankSectionEmptiesThroughItsButton) {
  AppModel& m = opened({{app("a")}, {apps("p", 4)}, {}});
  ASSERT_TRUE(m.applyEdits({edit::Move{"p0", container::Bank{}, std::nullopt},
                            edit::Move{"p1", container::Bank{}, std::nullopt}}));
  ApplySheet& s = sheetFor(m);
  (void)s;
  ReviewContent& panel = *scene<ReviewScene>()->content();
  ASSERT_TRUE(panel.presentation().bankNames);
  EXPECT_EQ(*panel.presentation().bankNames, QStringLiteral("p0, p1"));
  EXPECT_TRUE(panel.texts().contains(QStringLiteral("The App Bank isn’t empty")));
  EXPECT_FALSE(panel.texts().contains(QStringLiteral("Fix these before applying")));
  EXPECT_FALSE(panel.applyButton()->isEnabled());
  snap(QStringLiteral("apply-review-bank"));
  panel.toLibraryButton()->click();
  EXPECT_FALSE(panel.presentation().bankNames);
  EXPECT_FALSE(panel.toLibraryButton()->isVisibleTo(&panel));
  EXPECT_EQ(m.undoStack().size(), 2u);  // one step for both apps
}

TEST_F(ApplySheetTest, ManyChangesEndInAndMoreAndTheFormScrolls) {
  Layout before{{}, {apps("p", 24), apps("q", 24)}, {}};
  AppModel& m = opened(before);
  ASSERT_TRUE(m.applyEdits({edit::MovePage{0, 1}}));
  sheetFor(m);
  ReviewContent& panel = *scene<ReviewScene>()->content();
  const auto& shown = panel.presentation();
  ASSERT_EQ(shown.changeRows.size(), ReviewPresentation::kChangeRowCap);
  ASSERT_TRUE(shown.andMore);
  EXPECT_TRUE(shown.andMore->startsWith(QStringLiteral("and ")));
  EXPECT_LE(panel.form()->height(), ReviewContent::kFormMaxHeight);
  EXPECT_GE(panel.form()->height(), ReviewContent::kFormMinHeight);
  pump();  // laid out: the form's scroll bar shows
  snap(QStringLiteral("apply-review-many"));
}

TEST_F(ApplySheetTest, TheRunningTrackShowsOnlyReportedStepsDone) {
  ApplySheet& s = openSheet();
  fake->setWriteSteps({ApplyStep::preflight, ApplyStep::freshRead, ApplyStep::driftCheck, ApplyStep::encode});
  fake->setWriteResult(apply_result::Applied{sheetBackup()});
  fake->writeGate.hold();
  model().setUntestedConfirmed(true);
  ReviewContent& panel = *scene<ReviewScene>()->content();
  panel.applyButton()->click();
  EXPECT_FALSE(panel.applyButton()->isEnabled());  // off at once: no second press
  EXPECT_EQ(s.sceneNumber(), 1);
  EXPECT_TRUE(s.isTransitioning());  // review → running fades
  fake->writeGate.waitForArrivals(1);
  ASSERT_TRUE(gridloom::testing::pumpUntil([&] { return model().reportedSteps().size() == 4; }));
  pump();
  auto* running = scene<RunningScene>();
  ASSERT_NE(running, nullptr);
  const StepTrackState& t = running->track();
  EXPECT_EQ(t.steps[std::size_t(t.current)].step, ApplyStep::encode);
  EXPECT_EQ(t.caption, ApplyStep::encode);
  for (const auto& step : t.steps)
    if (step.step == ApplyStep::backup) EXPECT_EQ(step.state, StepState::pending);
  EXPECT_FALSE(t.writePassed);
  EXPECT_EQ(running->shownLayoutNow(), model().baselineLayout());  // the phone as read until the write passes
  EXPECT_TRUE(running->isCableRunning());
  snap(QStringLiteral("apply-running"));
  fake->writeGate.release();
  ASSERT_TRUE(gridloom::testing::pumpUntil([&] { return scene<FinishedScene>() != nullptr; }));
}

// A phase set at the write without any report (the screenshot scene does so) keeps the execution order: the labels
// read "Checking · Saving a backup · Writing · Reading back", never with the write in front.
TEST_F(ApplySheetTest, APhaseSetWithoutReportsKeepsTheTrackInExecutionOrder) {
  openSheet();
  model().setApplyPhase(apply_phase::Running{ApplyStep::write, false});
  pump();
  auto* running = scene<RunningScene>();
  ASSERT_NE(running, nullptr);
  std::vector<ApplyStep> order;
  for (const auto& step : running->track().steps) order.push_back(step.step);
  EXPECT_EQ(order, std::vector<ApplyStep>(kExecutionOrder.begin(), kExecutionOrder.end()));
  const auto& t = running->track();
  ASSERT_GE(t.current, 0);
  EXPECT_EQ(t.steps[std::size_t(t.current)].step, ApplyStep::write);
  EXPECT_EQ(t.steps.front().state, StepState::done);
  EXPECT_EQ(t.steps.back().state, StepState::pending);
}

// The phone shows the layout as read through the write itself; once a later step is reported the draft comes in while
// the layout as read fades out, and then the old one is gone.
TEST_F(ApplySheetTest, ThePhoneChangesOnlyOnceTheWriteHasPassed) {
  openSheet();
  AppModel& m = model();
  for (const ApplyStep step : {ApplyStep::preflight, ApplyStep::backup, ApplyStep::write}) {
    m.setApplyPhase(apply_phase::Running{step, false});
    pump();
    auto* running = scene<RunningScene>();
    ASSERT_NE(running, nullptr);
    run(2);
    EXPECT_EQ(running->shownLayoutNow(), m.baselineLayout()) << int(step);
    EXPECT_FALSE(running->outgoingLayout()) << int(step);
  }
  ASSERT_NE(m.baselineLayout(), m.draft());
  m.setApplyPhase(apply_phase::Running{ApplyStep::settle, false});
  pump();
  auto* running = scene<RunningScene>();
  ASSERT_NE(running, nullptr);
  run(0.1);
  EXPECT_EQ(running->shownLayoutNow(), m.draft());
  EXPECT_EQ(running->outgoingLayout(), m.baselineLayout()) << "the layout before the write fades out";
  run(0.1);
  saveArtifact(render(*sheet), QStringLiteral("apply-running-phone-changing"));
  run(2);
  EXPECT_FALSE(running->outgoingLayout());
  EXPECT_EQ(running->shownLayoutNow(), m.draft());
}

struct Outcome {
  const char* artifact;
  ApplyResult result;
  QString title;
  bool restoreOffered;
};

TEST_F(ApplySheetTest, EachResultHasItsSceneAndButtons) {
  std::vector<std::string> ten;
  for (int i = 1; i <= 10; ++i) ten.push_back("orderChanged:" + std::to_string(i));
  const Outcome outcomes[] = {
      {"apply-finished-differences", apply_result::AppliedWithDifferences{sheetBackup(), ten},
       QStringLiteral("Applied, with differences"), true},
      {"apply-finished-rolled-back", apply_result::FailedAndRestored{sheetBackup(), "missing apps: 1"},
       QStringLiteral("Not applied — your layout was put back"), true},
      {"apply-finished-attention", apply_result::FailedNeedsAttention{std::nullopt, "notVerified: timeout"},
       QStringLiteral("This needs your attention"), false},
  };
  ApplySheet& s = openSheet();
  for (const auto& outcome : outcomes) {
    SCOPED_TRACE(outcome.artifact);
    fake->setWriteResult(outcome.result);
    model().setUntestedConfirmed(true);
    QCoro::waitFor(model().apply());
    pump();
    auto* finished = scene<FinishedScene>();
    ASSERT_NE(finished, nullptr);
    EXPECT_EQ(finished->texts().front(), outcome.title);
    // A screen reader reads every drawn text: title, body, reasons, the backup.
    const QStringList names = accessibleNames(*finished);
    for (const QString& text : finished->texts()) EXPECT_TRUE(names.contains(text)) << text.toStdString();
    EXPECT_EQ(finished->restoreButton() != nullptr, outcome.restoreOffered);
    EXPECT_FALSE(finished->landed());  // lands 0.15 s after it came on screen
    scheduler->advance(std::chrono::milliseconds(149));
    EXPECT_FALSE(finished->landed());
    scheduler->advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(finished->landed());
    snap(QString::fromUtf8(outcome.artifact));
    press(s, Qt::Key_Return);  // Done
    EXPECT_FALSE(model().showReview());
    // A write that went through reads the phone into the draft; one that did not keeps the change to apply.
    if (model().diff()->isEmpty()) model().applyEdits({edit::Swap{"a", "b"}});
    model().openReview();
  }
  // Eight difference lines, then the rest counted.
  fake->setWriteResult(outcomes[0].result);
  model().setUntestedConfirmed(true);
  QCoro::waitFor(model().apply());
  pump();
  const QStringList texts = scene<FinishedScene>()->texts();
  EXPECT_EQ(texts.filter(QStringLiteral("• ")).size(), 8);
  EXPECT_TRUE(texts.contains(QStringLiteral("and 2 more")));
}

// After a restore the result's phone shows the layout written while the phone is read again, and keeps showing it
// when that read fails; it never waits empty for the read.
TEST_F(ApplySheetTest, ARestoresPhoneShowsTheLayoutWrittenUntilThePhoneIsRead) {
  openSheet();
  AppModel& m = model();
  const Layout stored{{app("b"), app("a")}, {apps("p", 3)}, {}};
  fake->setBackupLayout("B1", stored);
  fake->setWriteResult(apply_result::Applied{sheetBackup("B2")});
  const int reads = fake->readGate.arrivals();
  fake->readGate.hold();
  auto restore = m.restore(sheetBackup("B1"));
  ASSERT_TRUE(gridloom::testing::pumpUntil(
      [&] { return scene<FinishedScene>() != nullptr && fake->readGate.arrivals() == reads + 1; }));
  EXPECT_TRUE(m.readStatus());  // the read that follows the write is under way
  EXPECT_EQ(scene<FinishedScene>()->phoneLayout(), stored);
  snap(QStringLiteral("apply-finished-restored-reading"));
  fake->setReadError(std::make_exception_ptr(DeviceError::noDevice()));
  fake->readGate.release();
  QCoro::waitFor(std::move(restore));
  pump();
  ASSERT_TRUE(m.readError());
  EXPECT_EQ(scene<FinishedScene>()->phoneLayout(), stored);
  snap(QStringLiteral("apply-finished-restored-read-failed"));
}

TEST_F(ApplySheetTest, AFailureSaysNothingWasWrittenAndReadAgainAsksFirst) {
  ApplySheet& s = openSheet();
  fake->setWriteError(std::make_exception_ptr(DeviceError::backupFailed("disk full")));
  model().setUntestedConfirmed(true);
  QCoro::waitFor(model().apply());
  pump();
  auto* failed = scene<FailedScene>();
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->message(), QStringLiteral("The backup couldn’t be saved, so nothing was written. (disk full)"));
  const QStringList names = accessibleNames(*failed);
  EXPECT_TRUE(names.contains(failed->message()));
  EXPECT_TRUE(names.contains(QStringLiteral("Nothing was written"))) << names.join(u'|').toStdString();
  snap(QStringLiteral("apply-failed"));
  int asked = 0;
  bool answer = false;
  s.setConfirmReadAgain([&](QWidget*) {
    ++asked;
    return answer;
  });
  // The sheet hands its context to scenes it makes: fail again for a scene that has the hook.
  press(s, Qt::Key_Return);  // Back to Editing keeps the draft
  EXPECT_FALSE(model().showReview());
  EXPECT_EQ(model().undoStack().size(), 1u);
  model().openReview();
  model().setUntestedConfirmed(true);
  QCoro::waitFor(model().apply());
  pump();
  const int reads = fake->readCount();
  scene<FailedScene>()->readAgainButton()->click();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(model().showReview());  // declined: nothing happens
  answer = true;
  scene<FailedScene>()->readAgainButton()->click();
  EXPECT_FALSE(model().showReview());
  ASSERT_TRUE(gridloom::testing::pumpUntil([&] { return fake->readCount() == reads + 1; }));
}

TEST_F(ApplySheetTest, TheSamplePhoneIsAppliedAndRestoredThroughItsPipeline) {
  AppModel& m = model();
  QCoro::waitFor(m.openSample(std::chrono::milliseconds{0}));
  ASSERT_TRUE(m.applyEdits({edit::MovePage{0, 1}}));
  ApplySheet& s = sheetFor(m);
  ReviewContent& panel = *scene<ReviewScene>()->content();
  EXPECT_FALSE(panel.confirmCheck()->isVisibleTo(&panel));  // the sample never needs the tick
  EXPECT_TRUE(panel.texts().contains(
      QStringLiteral("Sample mode: Apply runs against the made-up iPhone, so you can see every step.")));
  EXPECT_TRUE(panel.applyButton()->isEnabled());
  snap(QStringLiteral("apply-review-sample"));

  // Every track the running scene shows marks done only steps already reported. The sample's pipeline may end
  // before control returns to the event loop, so the scenes are watched as the phase changes.
  int runningFrames = 0;
  int restoringStarts = 0;
  std::optional<Layout> applied;
  int restoredResults = 0;
  QObject::connect(&m, &AppModel::applyPhaseChanged, &s, [&] {
    // The restored result never shows the layout the restore took back, not even before the phone is read again.
    if (auto* finished = scene<FinishedScene>(); finished && m.lastWriteWasRestore()) {
      ++restoredResults;
      EXPECT_NE(finished->phoneLayout(), applied);
    }
    auto* running = scene<RunningScene>();
    if (!running) return;
    ++runningFrames;
    const auto& reported = m.reportedSteps();
    for (const auto& step : running->track().steps)
      if (step.state == StepState::done)
        EXPECT_NE(std::find(reported.begin(), reported.end(), step.step), reported.end());
    // A restore shows the draft until its write has passed.
    if (running && running->restoring() && running->track().current < 0) {
      ++restoringStarts;
      EXPECT_EQ(running->shownLayoutNow(), m.draft());
    }
  });
  press(s, Qt::Key_Return);
  ASSERT_TRUE(gridloom::testing::pumpUntil([&] { return scene<FinishedScene>() != nullptr; }));
  EXPECT_GT(runningFrames, 0);
  EXPECT_EQ(scene<FinishedScene>()->texts().front(), QStringLiteral("Your Home Screen is updated"));
  ASSERT_TRUE(gridloom::testing::pumpUntil([&] { return !m.readStatus(); }));
  snap(QStringLiteral("apply-finished-applied"));
  ASSERT_EQ(m.backups().size(), 1u);
  applied = *m.draft();

  scene<FinishedScene>()->restoreButton()->click();
  EXPECT_TRUE(m.lastWriteWasRestore());
  ASSERT_TRUE(gridloom::testing::pumpUntil([&] { return scene<FinishedScene>() != nullptr && !m.readStatus(); }));
  EXPECT_GE(restoringStarts, 1);
  EXPECT_EQ(scene<FinishedScene>()->texts().front(), QStringLiteral("Your Home Screen is restored"));
  EXPECT_NE(m.draft(), applied);  // the phone shows the layout from before the apply again
  EXPECT_EQ(restoredResults, 1);
  EXPECT_EQ(scene<FinishedScene>()->phoneLayout(), m.draft());  // once read: the phone's own layout
  snap(QStringLiteral("apply-finished-restored"));
  scene<FinishedScene>()->doneButton()->click();
  EXPECT_FALSE(m.showReview());
  EXPECT_EQ(m.applyPhase(), ApplyPhase(apply_phase::Idle{}));
}

// Frame by frame on the manual clock through the sample's apply: a frame shows either the live scene in place or
// the two pictures of a scene change, never a live scene beside the pictures, nor two live scenes.
TEST_F(ApplySheetTest, NoFrameOfTheSamplesApplyShowsTwoScenesAtOnce) {
  AppModel& m = model();
  QCoro::waitFor(m.openSample(std::chrono::milliseconds{0}));
  ASSERT_TRUE(m.applyEdits({edit::MovePage{0, 1}}));
  ApplySheet& s = sheetFor(m);
  std::vector<std::string> faults;
  int frames = 0;
  std::set<int> scenesSeen;
  const auto checkFrame = [&](const char* when) {
    ++frames;
    render(s);
    scenesSeen.insert(s.sceneNumber());
    int liveInPlace = 0;
    for (ApplyScene* scene : s.findChildren<ApplyScene*>(QString(), Qt::FindDirectChildrenOnly))
      if (scene->isVisible() && s.rect().intersects(scene->geometry())) ++liveInPlace;
    if (s.isTransitioning() ? liveInPlace != 0 : liveInPlace != 1)
      faults.push_back(std::string(when) + " frame " + std::to_string(frames) + ": " + std::to_string(liveInPlace) +
                       " live scenes in place" + (s.isTransitioning() ? " during a scene change" : ""));
  };
  QObject::connect(&m, &AppModel::applyPhaseChanged, &s, [&] { checkFrame("phase change"); });
  press(s, Qt::Key_Return);
  for (int i = 0; i < 600 && !(scene<FinishedScene>() && !s.isTransitioning() && !m.readStatus()); ++i) {
    QCoreApplication::processEvents();
    run(1.0 / 60);
    checkFrame("tick");
  }
  ASSERT_NE(scene<FinishedScene>(), nullptr);
  EXPECT_GT(scenesSeen.size(), 1u);
  EXPECT_TRUE(faults.empty()) << faults.front();
}

TEST_F(ApplySheetTest, SceneChangesAnimateOnTheSpringOrTheShortCurve) {
  ApplySheet& s = openSheet();
  EXPECT_EQ(s.sceneAnimation(), Animation(Spring{0.42, 0.88}));
  s.setReduceMotion(true);
  EXPECT_EQ(s.sceneAnimation(), Animation(EaseCurve{EaseCurve::Kind::easeInOut, 0.16}));
  // A click on the backdrop stops at the sheet.
  QMouseEvent click(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(&s, &click);
  EXPECT_TRUE(click.isAccepted());
  // With a light system appearance, the sheet is still dark.
  qputenv("GRIDLOOM_APPEARANCE", "light");
  s.settle();
  const QImage image = render(s);
  qunsetenv("GRIDLOOM_APPEARANCE");
  EXPECT_LT(qGray(image.pixel(4, 4)), 60);
  EXPECT_LT(qGray(image.pixel(image.width() - 4, image.height() - 4)), 60);
}

// How much of `from` (a frame of one scene alone) `frame` still shows: over the pixels in the middle of flat areas
// where `from` stands out from the bare backdrop and `other` (the other scene alone) does not, the median share of
// `from`'s difference from the backdrop that `frame` keeps. 1: drawn whole; 0: gone.
double shareShown(const QImage& frame, const QImage& from, const QImage& other, const QImage& ground) {
  const auto diff = [](QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
  };
  std::vector<double> shares;
  for (int y = 10; y < from.height() - 10; y += 3)
    for (int x = 10; x < from.width() - 10; x += 3) {
      const QRgb f = from.pixel(x, y), g = ground.pixel(x, y);
      if (diff(f, g) < 60) continue;
      bool flat = true;  // the 98 % scale moves edges by a few pixels, never the middle of an area
      for (const QPoint d : {QPoint(-10, 0), QPoint(10, 0), QPoint(0, -10), QPoint(0, 10), QPoint(0, 0)})
        flat = flat && diff(from.pixel(x + d.x(), y + d.y()), f) < 12 &&
               diff(other.pixel(x + d.x(), y + d.y()), ground.pixel(x + d.x(), y + d.y())) < 8;
      if (flat) shares.push_back(double(diff(frame.pixel(x, y), g)) / diff(f, g));
    }
  if (shares.size() < 50) {
    ADD_FAILURE() << "too few pixels to compare: " << shares.size();
    return -1;
  }
  std::nth_element(shares.begin(), shares.begin() + std::ptrdiff_t(shares.size() / 2), shares.end());
  return shares[shares.size() / 2];
}

TEST(TransitionPicture, DrawnScaledAboutItsAnchorAndFaded) {
  QWidget square;
  square.resize(100, 100);
  square.setAutoFillBackground(true);
  square.setPalette(QPalette(Qt::red));
  const QPixmap picture = widgetPicture(square, 2);
  EXPECT_EQ(picture.size(), QSize(200, 200));
  EXPECT_EQ(picture.devicePixelRatio(), 2);
  QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    // Shrunk to 90 % about its centre (100, 100): it covers 55 … 145.
    drawTransitionPicture(p, picture, QPointF(50, 50), QPointF(100, 100), 0.9, 0.5);
  }
  EXPECT_EQ(qAlpha(image.pixel(52, 100)), 0);
  EXPECT_EQ(qAlpha(image.pixel(147, 100)), 0);
  EXPECT_NEAR(qAlpha(image.pixel(57, 100)), 128, 2);
  EXPECT_NEAR(qAlpha(image.pixel(100, 143)), 128, 2);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    drawTransitionPicture(p, picture, QPointF(50, 50), QPointF(100, 100), 1, 0);  // gone: nothing drawn
  }
  EXPECT_EQ(qAlpha(image.pixel(100, 100)), 0);
}

TEST_F(ApplySheetTest, ASceneChangeShrinksTheOldSceneOutWhileTheNewOneGrowsIn) {
  ApplySheet& s = openSheet();
  QImage ground(s.size(), QImage::Format_ARGB32_Premultiplied);
  {
    QPainter p(&ground);
    drawApplyBackdrop(p, QRectF(ground.rect()));
  }
  fake->setWriteSteps({ApplyStep::preflight});
  fake->setWriteResult(apply_result::Applied{sheetBackup()});
  fake->writeGate.hold();
  model().setUntestedConfirmed(true);
  pump();
  const QImage review = render(s);
  scene<ReviewScene>()->content()->applyButton()->click();
  fake->writeGate.waitForArrivals(1);
  pump();
  auto* running = scene<RunningScene>();
  ASSERT_NE(running, nullptr);
  ASSERT_TRUE(s.isTransitioning());
  // The new scene is alive from the start (its track follows the steps), parked outside the sheet and drawn from
  // pictures; the first frame is the review whole.
  EXPECT_FALSE(s.rect().intersects(running->geometry()));
  EXPECT_TRUE(running->isVisible());
  const QImage first = render(s);

  // On the spring, a tenth of a second in: both scenes partly there.
  run(0.1);
  const double t = s.transitionValue();
  EXPECT_GT(t, 0.2);
  EXPECT_LT(t, 0.95);
  const QImage middle = render(s);
  saveArtifact(middle, QStringLiteral("apply-scene-change-review-to-running-middle"));
  run(1.5);
  EXPECT_FALSE(s.isTransitioning());
  EXPECT_EQ(s.transitionValue(), 1);
  EXPECT_EQ(running->geometry(), s.sceneRect());
  const QImage end = render(s);
  EXPECT_NEAR(shareShown(first, review, end, ground), 1, 0.02);
  EXPECT_NEAR(shareShown(first, end, review, ground), 0, 0.02);
  EXPECT_NEAR(shareShown(middle, review, end, ground), 1 - t, 0.06);
  EXPECT_NEAR(shareShown(middle, end, review, ground), t, 0.06);
  // At rest the live scene draws exactly what the settled sheet draws.
  s.settle();
  EXPECT_EQ(render(s), end);

  // A new step inside running changes the scene's own track, not the scene.
  fake->reportLate(ApplyStep::freshRead);
  pump();
  EXPECT_FALSE(s.isTransitioning());
  EXPECT_EQ(scene<RunningScene>(), running);

  // With reduce motion the same change runs on the 0.16 s ease-in-out curve: halfway at 0.08 s, done at 0.16 s.
  s.setReduceMotion(true);
  fake->writeGate.release();
  ASSERT_TRUE(gridloom::testing::pumpUntil([&] { return scene<FinishedScene>() != nullptr; }));
  ASSERT_TRUE(s.isTransitioning());
  run(0.08);
  EXPECT_NEAR(s.transitionValue(), 0.5, 1e-6);
  saveArtifact(render(s), QStringLiteral("apply-scene-change-running-to-finished-middle"));
  run(0.08);
  EXPECT_FALSE(s.isTransitioning());
  EXPECT_EQ(scene<FinishedScene>()->geometry(), s.sceneRect());
}

TEST_F(ApplySheetTest, ClosedTheSheetKeepsItsSceneAndOpensOnThePhaseAsItIs) {
  ApplySheet& s = openSheet();
  fake->setWriteResult(apply_result::Applied{sheetBackup()});
  model().setUntestedConfirmed(true);
  QCoro::waitFor(model().apply());
  pump();
  run(1);
  auto* finished = scene<FinishedScene>();
  ASSERT_NE(finished, nullptr);
  // Done: the phase is idle again, but the closing sheet still shows the result while it fades away.
  finished->doneButton()->click();
  EXPECT_EQ(model().applyPhase(), ApplyPhase(apply_phase::Idle{}));
  EXPECT_EQ(scene<FinishedScene>(), finished);
  EXPECT_FALSE(s.isTransitioning());
  // A restore opens the sheet straight on the running scene: no scene change plays.
  fake->writeGate.hold();
  model().restore(sheetBackup());
  EXPECT_NE(scene<RunningScene>(), nullptr);
  EXPECT_FALSE(s.isTransitioning());
  fake->writeGate.release();
  ASSERT_TRUE(gridloom::testing::pumpUntil([&] { return scene<FinishedScene>() != nullptr; }));
  model().closeReview();
  // Opened again for a review: the review scene at once.
  model().openReview();
  EXPECT_NE(scene<ReviewScene>(), nullptr);
  EXPECT_FALSE(s.isTransitioning());
}

TEST_F(ApplySheetTest, TheLandingSymbolBouncesOnceWithAndWithoutReduceMotion) {
  ApplySheet& s = openSheet();
  fake->setWriteResult(apply_result::Applied{sheetBackup()});
  for (const bool reduce : {false, true}) {
    SCOPED_TRACE(reduce);
    s.setReduceMotion(reduce);
    model().setUntestedConfirmed(true);
    QCoro::waitFor(model().apply());
    pump();
    run(1);  // the scene change, not the landing: that waits on the scheduler
    auto* finished = scene<FinishedScene>();
    ASSERT_NE(finished, nullptr);
    EXPECT_FALSE(finished->landed());
    EXPECT_EQ(finished->symbolScale(), 1);
    scheduler->advance(std::chrono::milliseconds(150));
    ASSERT_TRUE(finished->landed());
    run(0.06);
    EXPECT_GT(finished->symbolScale(), 1.1);
    saveArtifact(render(s), reduce ? QStringLiteral("apply-finished-bounce-reduce-motion")
                                   : QStringLiteral("apply-finished-bounce"));
    // Up to a fifth larger, back down a little past rest, and still.
    double largest = 0, smallest = 2;
    for (int frame = 0; frame < 90; ++frame) {
      run(1.0 / 60);
      largest = std::max(largest, finished->symbolScale());
      smallest = std::min(smallest, finished->symbolScale());
    }
    EXPECT_NEAR(largest, 1.2, 0.01);
    EXPECT_LT(smallest, 0.99);
    EXPECT_GT(smallest, 0.9);
    EXPECT_EQ(finished->symbolScale(), 1);
    finished->doneButton()->click();
    model().applyEdits({edit::Swap{"a", "b"}});
    model().openReview();
  }
}

}  // namespace
