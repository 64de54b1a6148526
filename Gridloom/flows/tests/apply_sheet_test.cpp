// The apply sheet on a model: the review panel's sections, tick and keys; the running scene's track and phone; each
// result and the failure, with their buttons; and the sample phone applied and restored through its own pipeline.
// Every scene is rendered into build/test-artifacts.
#include <QKeyEvent>
#include <QScrollArea>

#include "Gridloom/flows/apply_progress.h"
#include "Gridloom/flows/apply_result.h"
#include "Gridloom/flows/apply_sheet.h"
#include "Gridloom/flows/review_panel.h"
#include "Gridloom/flows/tests/flows_fixture.h"
#include "Gridloom/model/tests/model_fixture.h"
#include "Gridloom/style/chrome_controls.h"
#include "device/device_error.h"

using namespace gridloom;
using namespace gridloom::testing;
using flowstest::render;
using flowstest::saveArtifact;

namespace {

BackupInfo backup(std::string id = "B1") {
  return {std::move(id), "PHONE-1", "Phone", TimePoint(std::chrono::seconds(1772636820)), false, 12};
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
    sheet = std::make_unique<ApplySheet>(m);
    sheet->setReduceMotion(false);
    sheet->setClock([] { return 0.5; });
    sheet->resize(1280, 820);
    m.openReview();
    sheet->show();
    return *sheet;
  }
  template <class Scene>
  Scene* scene() {
    return qobject_cast<Scene*>(sheet->scene());
  }
  void snap(const QString& name) {
    sheet->settle();
    saveArtifact(render(*sheet), name);
  }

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
  snap(QStringLiteral("apply-review-many"));
}

TEST_F(ApplySheetTest, TheRunningTrackShowsOnlyReportedStepsDone) {
  ApplySheet& s = openSheet();
  fake->setWriteSteps({ApplyStep::preflight, ApplyStep::freshRead, ApplyStep::driftCheck, ApplyStep::encode});
  fake->setWriteResult(apply_result::Applied{backup()});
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
      {"apply-finished-differences", apply_result::AppliedWithDifferences{backup(), ten},
       QStringLiteral("Applied, with differences"), true},
      {"apply-finished-rolled-back", apply_result::FailedAndRestored{backup(), "missing apps: 1"},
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
    EXPECT_EQ(finished->restoreButton() != nullptr, outcome.restoreOffered);
    EXPECT_FALSE(finished->landed());  // lands 0.15 s after it came on screen
    scheduler->advance(std::chrono::milliseconds(149));
    EXPECT_FALSE(finished->landed());
    scheduler->advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(finished->landed());
    snap(QString::fromUtf8(outcome.artifact));
    press(s, Qt::Key_Return);  // Done
    EXPECT_FALSE(model().showReview());
    model().applyEdits({edit::Swap{"a", "b"}});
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

TEST_F(ApplySheetTest, AFailureSaysNothingWasWrittenAndReadAgainAsksFirst) {
  ApplySheet& s = openSheet();
  fake->setWriteError(std::make_exception_ptr(DeviceError::backupFailed("disk full")));
  model().setUntestedConfirmed(true);
  QCoro::waitFor(model().apply());
  pump();
  auto* failed = scene<FailedScene>();
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->message(), QStringLiteral("The backup couldn’t be saved, so nothing was written. (disk full)"));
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
  QObject::connect(&m, &AppModel::applyPhaseChanged, &s, [&] {
    auto* running = scene<RunningScene>();
    if (!running) return;
    ++runningFrames;
    const auto& reported = m.reportedSteps();
    for (const auto& step : running->track().steps)
      if (step.state == StepState::done)
        EXPECT_NE(std::find(reported.begin(), reported.end(), step.step), reported.end());
    // A restore shows the draft until its write has passed.
    if (running->restoring() && running->track().current < 0) {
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
  const Layout applied = *m.draft();

  scene<FinishedScene>()->restoreButton()->click();
  EXPECT_TRUE(m.lastWriteWasRestore());
  ASSERT_TRUE(gridloom::testing::pumpUntil([&] { return scene<FinishedScene>() != nullptr && !m.readStatus(); }));
  EXPECT_GE(restoringStarts, 1);
  EXPECT_EQ(scene<FinishedScene>()->texts().front(), QStringLiteral("Your Home Screen is restored"));
  EXPECT_NE(*m.draft(), applied);  // the phone shows the layout from before the apply again
  snap(QStringLiteral("apply-finished-restored"));
  scene<FinishedScene>()->doneButton()->click();
  EXPECT_FALSE(m.showReview());
  EXPECT_EQ(m.applyPhase(), ApplyPhase(apply_phase::Idle{}));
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

}  // namespace
