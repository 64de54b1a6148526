// Writing to the phone: progress one report at a time, late reports dropped, no overlapping writes, the read that
// follows, and edits refused while a write runs.
#include "Gridloom/model/tests/model_fixture.h"
#include "device/device_error.h"
#include "layout/layout_diff.h"

namespace gridloom::testing {
namespace {

using Apply = ModelTest;

BackupInfo backup(std::string id = "B1") { return {std::move(id), "PHONE-1", "Phone", {}, false, 3}; }

class ApplyTest : public ModelTest {
 protected:
  // An opened phone with one change in the draft, ready to apply.
  AppModel& ready(DeviceInfo device = phone()) {
    AppModel& m = opened({{}, {{app("a"), app("b")}}, {}}, device);
    m.applyEdits({edit::Swap{"a", "b"}});
    fake->setWriteSteps({ApplyStep::preflight, ApplyStep::freshRead});
    fake->setWriteResult(apply_result::Applied{backup()});
    m.setUntestedConfirmed(true);  // every phone is untested in this build
    return m;
  }
};

TEST_F(ApplyTest, ProgressArrivesStepByStepAndTheReadFollowsTheResult) {
  AppModel& m = ready();
  Usage usage{Usage::ManualRanking{}, {{"a", 60}, {"b", 40}}};
  m.setUsage(usage);
  fake->writeGate.hold();
  QSignalSpy phases(&m, &AppModel::applyPhaseChanged);
  auto write = m.apply();
  EXPECT_EQ(m.applyPhase(), ApplyPhase(apply_phase::Running{std::nullopt, false}));
  EXPECT_FALSE(m.lastWriteWasRestore());
  EXPECT_FALSE(m.showReview());  // apply never opens the sheet
  fake->writeGate.waitForArrivals(1);
  pumpUntil([&] { return m.applyPhase() == ApplyPhase(apply_phase::Running{ApplyStep::freshRead, false}); });
  EXPECT_EQ(phases.count(), 3);  // running, then one change per report

  // Edits, undo and reads are refused while the write runs.
  const Layout during = *m.draft();
  m.setPreviewLayout(Layout{});
  EXPECT_FALSE(m.applyEdits({edit::Swap{"a", "b"}}));
  EXPECT_TRUE(m.previewLayout());
  m.undo();
  EXPECT_EQ(*m.draft(), during);
  const int reads = fake->readCount();
  QCoro::waitFor(m.readLayout());
  EXPECT_EQ(fake->readCount(), reads);
  // A second write does not start.
  QCoro::waitFor(m.apply());
  QCoro::waitFor(m.restore(backup()));
  EXPECT_EQ(fake->applyCount(), 1);
  EXPECT_EQ(fake->restoreCount(), 0);
  // Closing the sheet leaves the running write's phase alone.
  m.closeReview();
  EXPECT_TRUE(isRunning(m.applyPhase()));

  fake->writeGate.release();
  QCoro::waitFor(std::move(write));
  EXPECT_EQ(m.applyPhase(), ApplyPhase(apply_phase::Finished{apply_result::Applied{backup()}}));
  EXPECT_EQ(fake->readCount(), reads + 1);
  EXPECT_TRUE(m.undoStack().empty());  // the read replaced the history
  EXPECT_EQ(m.usage(), usage);
}

TEST_F(ApplyTest, ReportedStepsKeepTheirOrderAndStartOverWithEachWrite) {
  AppModel& m = ready();
  const std::vector<ApplyStep> order{ApplyStep::preflight, ApplyStep::encode, ApplyStep::backup, ApplyStep::encode};
  fake->setWriteSteps(order);
  fake->writeGate.hold();
  auto write = m.apply();
  fake->writeGate.waitForArrivals(1);
  pumpUntil([&] { return m.reportedSteps().size() == order.size(); });
  EXPECT_EQ(m.reportedSteps(), order);  // in report order, the repeat included
  fake->writeGate.release();
  QCoro::waitFor(std::move(write));
  fake->setWriteSteps({ApplyStep::preflight});
  fake->setWriteResult(apply_result::Applied{backup("B2")});
  fake->writeGate.hold();
  auto restore = m.restore(backup());
  EXPECT_TRUE(m.reportedSteps().empty());  // a new write starts over
  fake->writeGate.waitForArrivals(1);
  pumpUntil([&] { return m.reportedSteps().size() == 1; });
  EXPECT_EQ(m.reportedSteps(), std::vector<ApplyStep>{ApplyStep::preflight});
  fake->writeGate.release();
  QCoro::waitFor(std::move(restore));
}

TEST_F(ApplyTest, AReportAfterTheOutcomeIsDropped) {
  AppModel& m = ready();
  QCoro::waitFor(m.apply());
  ASSERT_TRUE(std::holds_alternative<apply_phase::Finished>(m.applyPhase()));
  fake->reportLate(ApplyStep::verify);
  pump();
  EXPECT_TRUE(std::holds_alternative<apply_phase::Finished>(m.applyPhase()));
  m.closeReview();
  EXPECT_EQ(m.applyPhase(), ApplyPhase(apply_phase::Idle{}));
}

TEST_F(ApplyTest, AThrownErrorBecomesItsTextAndKeepsTheDraft) {
  AppModel& m = ready();
  fake->setWriteError(std::make_exception_ptr(DeviceError::backupFailed("disk full")));
  const int reads = fake->readCount();
  QCoro::waitFor(m.apply());
  EXPECT_EQ(m.applyPhase(),
            ApplyPhase(apply_phase::Failed{"The backup couldn’t be saved, so nothing was written. (disk full)"}));
  EXPECT_EQ(fake->readCount(), reads);
  EXPECT_EQ(m.undoStack().size(), 1u);
  fake->setWriteError(std::make_exception_ptr(std::runtime_error("boom")));
  QCoro::waitFor(m.apply());
  EXPECT_EQ(m.applyPhase(), ApplyPhase(apply_phase::Failed{"Something went wrong. Try again."}));
}

TEST_F(ApplyTest, NothingToApplyChangesNothing) {
  AppModel& m = opened({{}, {{app("a"), app("b")}}, {}});
  QSignalSpy phases(&m, &AppModel::applyPhaseChanged);
  QCoro::waitFor(m.apply());
  EXPECT_EQ(phases.count(), 0);
  EXPECT_EQ(fake->applyCount(), 0);
}

TEST_F(ApplyTest, AnUntestedPhoneNeedsTheUsersConfirmation) {
  AppModel& m = ready(phone("PHONE-1", "Phone", "27.2"));
  ASSERT_EQ(SupportMatrix::level(*m.selectedDevice()), DeviceInfo::SupportLevel::untested);
  m.setUntestedConfirmed(false);
  EXPECT_TRUE(m.canApply());
  QCoro::waitFor(m.apply());
  EXPECT_EQ(fake->applyCount(), 0);
  m.setUntestedConfirmed(true);
  QCoro::waitFor(m.apply());
  EXPECT_EQ(fake->applyCount(), 1);
  m.closeReview();
  EXPECT_FALSE(m.untestedConfirmed());
}

TEST_F(ApplyTest, RestoreOpensTheSheetAndReadsAfterwards) {
  AppModel& m = opened({{}, {{app("a")}}, {}});
  fake->setWriteResult(apply_result::FailedNeedsAttention{std::nullopt, "stuck"});
  const int reads = fake->readCount();
  QCoro::waitFor(m.restore(backup()));
  EXPECT_TRUE(m.showReview());
  EXPECT_TRUE(m.lastWriteWasRestore());
  EXPECT_EQ(m.applyPhase(), ApplyPhase(apply_phase::Finished{apply_result::FailedNeedsAttention{std::nullopt, "stuck"}}));
  EXPECT_EQ(fake->readCount(), reads + 1);
}

// The layout each write sends is kept for the result screen: the draft for an apply, the backup's own layout for a
// restore, and none when that backup cannot be read.
TEST_F(ApplyTest, TheLastWrittenLayoutIsWhatTheWriteSent) {
  AppModel& m = ready();
  const Layout draft = *m.draft();
  QCoro::waitFor(m.apply());
  EXPECT_EQ(m.lastWrittenLayout(), draft);
  const Layout stored{{app("b")}, {{app("a")}}, {}};
  fake->setBackupLayout("B1", stored);
  QCoro::waitFor(m.restore(backup("B1")));
  ASSERT_TRUE(std::holds_alternative<apply_phase::Finished>(m.applyPhase()));
  EXPECT_EQ(m.lastWrittenLayout(), stored);
  QCoro::waitFor(m.restore(backup("unreadable")));
  EXPECT_EQ(fake->restoreCount(), 2);  // the restore itself reports what is wrong with the backup
  EXPECT_EQ(m.lastWrittenLayout(), std::nullopt);
}

// A write that did not go through leaves the person's work as it was: the read that follows takes in only what the
// phone holds now, so the same changes show against it and Apply can be tried again.
TEST_F(ApplyTest, AWriteThatDidNotGoThroughKeepsTheDraftAndItsHistory) {
  const std::vector<std::pair<const char*, ApplyResult>> results{
      {"needs attention", apply_result::FailedNeedsAttention{backup(), "notApplied"}},
      {"needs attention without a backup", apply_result::FailedNeedsAttention{std::nullopt, "missing apps: 1"}},
      {"put back", apply_result::FailedAndRestored{backup(), "missing apps: 1"}}};
  const Layout read{{}, {{app("a"), app("b"), app("c")}}, {}};
  // Meanwhile the phone was rearranged: the read after the write brings that in.
  const Layout rearranged{{}, {{app("c"), app("a"), app("b")}}, {}};
  for (const bool restoring : {false, true}) {
    for (const auto& [name, result] : results) {
      SCOPED_TRACE(std::string(name) + (restoring ? ", restore" : ", apply"));
      model_.reset();
      AppModel& m = opened(read);
      ASSERT_TRUE(m.applyEdits({edit::Swap{"a", "b"}}, "first"));
      ASSERT_TRUE(m.applyEdits({edit::Swap{"a", "c"}}, "second"));
      m.undo();
      m.select(ItemID("b"), Qt::NoModifier);
      const Layout draft = *m.draft();
      const auto undo = m.undoStack(), redo = m.redoStack();
      const auto undoLabels = m.undoLabels(), redoLabels = m.redoLabels();
      fake->setSnapshot({phone(), IconStateCodec::encodedData(rearranged, installedFor(rearranged)),
                         installedFor(rearranged), DeviceProfile::phone("iPhone17,1"), {}, "after"});
      fake->setWriteResult(result);
      m.setUntestedConfirmed(true);
      const int reads = fake->readCount(), applies = fake->applyCount();
      QCoro::waitFor(restoring ? m.restore(backup()) : m.apply());
      EXPECT_EQ(m.applyPhase(), ApplyPhase(apply_phase::Finished{result}));
      EXPECT_EQ(fake->readCount(), reads + 1);
      EXPECT_EQ(m.baseline()->fingerprint, "after");
      EXPECT_EQ(IconStateCodec::outline(*m.baselineLayout()), IconStateCodec::outline(rearranged));
      EXPECT_EQ(*m.draft(), draft);
      EXPECT_EQ(m.undoStack(), undo);
      EXPECT_EQ(m.redoStack(), redo);
      EXPECT_EQ(m.undoLabels(), undoLabels);
      EXPECT_EQ(m.redoLabels(), redoLabels);
      EXPECT_EQ(m.selection(), std::set<ItemID>{ItemID("b")});
      // The changes are those from the phone as it is now, and Apply goes ahead with the same draft.
      EXPECT_EQ(m.diff(), std::optional(LayoutDiff(rearranged, draft)));
      m.closeReview();
      fake->setWriteResult(apply_result::Applied{backup("B2")});
      m.setUntestedConfirmed(true);
      QCoro::waitFor(m.apply());
      EXPECT_EQ(fake->applyCount(), applies + (restoring ? 1 : 2));
      EXPECT_EQ(fake->lastAppliedLayout(), draft);
      // A write that went through reads the phone into a fresh draft, as before.
      EXPECT_TRUE(m.undoStack().empty());
    }
  }
}

// Where the phone as read after a failed write no longer has an app the draft places, the problems say so and
// Apply waits until the draft fits again.
TEST_F(ApplyTest, AfterAFailedWriteTheProblemsFollowThePhoneAsReadNow) {
  AppModel& m = ready();
  const Layout draft = *m.draft();
  const Layout without{{}, {{app("a")}}, {}};
  fake->setSnapshot({phone(), IconStateCodec::encodedData(without, installedFor(without)), installedFor(without),
                     DeviceProfile::phone("iPhone17,1"), {}, "after"});
  fake->setWriteResult(apply_result::FailedNeedsAttention{backup(), "notApplied"});
  QCoro::waitFor(m.apply());
  EXPECT_EQ(*m.draft(), draft);
  const auto problems = m.problems();
  EXPECT_NE(std::find(problems.begin(), problems.end(), LayoutValidator::Problem(problem::NotInstalled{"b"})),
            problems.end());
  EXPECT_FALSE(m.canApply());
}

TEST_F(ApplyTest, TheSampleAppliesThroughItsOwnPipeline) {
  AppModel& m = model();
  QCoro::waitFor(m.openSample(std::chrono::milliseconds{0}));
  ASSERT_TRUE(m.applyEdits({edit::MovePage{0, 1}}));
  ASSERT_TRUE(m.canApply());
  QCoro::waitFor(m.apply());
  ASSERT_TRUE(std::holds_alternative<apply_phase::Finished>(m.applyPhase()));
  EXPECT_TRUE(std::holds_alternative<apply_result::Applied>(std::get<apply_phase::Finished>(m.applyPhase()).result));
  EXPECT_EQ(m.backups().size(), 1u);
  EXPECT_TRUE(m.undoStack().empty());
}

}  // namespace
}  // namespace gridloom::testing
