// The apply sheet's presentation rules as tables: the review panel per model state, the progress track for reports in
// list order, in execution order and going back, the layout the running phone shows, and the result per outcome.
#include <gtest/gtest.h>

#include <functional>

#include "Gridloom/flows/apply_rules.h"

using namespace gridloom;

namespace {

using Problem = LayoutValidator::Problem;
using Level = DeviceInfo::SupportLevel;

// The os parameter lets a row swap the iOS version, which appears in the note text.
DeviceInfo adasPhone(std::string os = "18.2") { return {"UDID-1", "Ada’s iPhone", "iPhone17,1", std::move(os), "iPhone"}; }

std::vector<QString> lines(int n) {
  std::vector<QString> out;
  for (int i = 0; i < n; ++i) out.push_back(QStringLiteral("line %1").arg(i + 1));
  return out;
}

// A real untested phone, one change, ticked, nothing blocking: Apply on.
ReviewInputs ready() {
  // Every table row starts from this state and changes only what its name says.
  ReviewInputs in;
  in.changeLines = lines(1);
  in.device = adasPhone();
  in.level = Level::untested;
  in.hasDraft = true;
  in.untestedConfirmed = true;
  in.canApply = true;
  return in;
}

// Expected output per row: rows counts the visible change rows, andMore is the overflow text, and
// bank is the joined App Bank names or none.
struct ReviewRow {
  const char* name;
  std::function<void(ReviewInputs&)> setup;
  std::size_t rows;
  std::optional<QString> andMore;
  std::optional<QString> bank;
  std::size_t blocking, nonBlocking;
  ReviewNote note;
  bool sampleNote;
  bool applyEnabled;
};

// Shows at most 14 change rows. With 15 lines the panel shows 14 rows plus "and 1 more", and with
// 40 lines it shows 14 rows plus "and 26 more".
TEST(ReviewPresentationTest, Table) {
  const ReviewRow table[] = {
      {"ready", [](ReviewInputs&) {}, 1, {}, {}, 0, 0, ReviewNote::untestedCheckbox, false, true},
      {"nothing to apply", [](ReviewInputs& in) { in.changeLines.clear(); in.canApply = false; },
       0, {}, {}, 0, 0, ReviewNote::untestedCheckbox, false, false},
      {"14 lines: all shown", [](ReviewInputs& in) { in.changeLines = lines(14); },
       14, {}, {}, 0, 0, ReviewNote::untestedCheckbox, false, true},
      {"15 lines: one more", [](ReviewInputs& in) { in.changeLines = lines(15); },
       14, QStringLiteral("and 1 more"), {}, 0, 0, ReviewNote::untestedCheckbox, false, true},
      {"40 lines", [](ReviewInputs& in) { in.changeLines = lines(40); },
       14, QStringLiteral("and 26 more"), {}, 0, 0, ReviewNote::untestedCheckbox, false, true},
      {"App Bank: its own section, not a blocking row",
       [](ReviewInputs& in) {
         in.bankNames = {"Maps", "Notes"};
         // BankNotEmpty is a blocking problem, yet the row expects zero blocking rows: the App
         // Bank shows as its own section, with names joined by ", ".
         in.problems = in.blockingProblems = {Problem(problem::BankNotEmpty{2})};
         in.canApply = false;
       },
       1, {}, QStringLiteral("Maps, Notes"), 0, 0, ReviewNote::untestedCheckbox, false, false},
      {"App Bank without a draft: no section", [](ReviewInputs& in) { in.hasDraft = false; in.bankNames = {"Maps"}; },
       1, {}, {}, 0, 0, ReviewNote::untestedCheckbox, false, true},
      {"blocking and non-blocking problems",
       [](ReviewInputs& in) {
         // DockOverflow is in both lists, so there is one blocking row; the other two problems are
         // only in problems, giving two non-blocking rows.
         in.problems = {Problem(problem::DockOverflow{5, 4}), Problem(problem::WidgetRemoved{"w"}),
                        Problem(problem::EmptyPage{2})};
         in.blockingProblems = {Problem(problem::DockOverflow{5, 4})};
         in.canApply = false;
       },
       1, {}, {}, 1, 2, ReviewNote::untestedCheckbox, false, false},
      {"only non-blocking problems keep Apply on",
       [](ReviewInputs& in) { in.problems = {Problem(problem::WidgetRemoved{"w"}), Problem(problem::EmptyPage{1})}; },
       1, {}, {}, 0, 2, ReviewNote::untestedCheckbox, false, true},
      {"untested and not ticked", [](ReviewInputs& in) { in.untestedConfirmed = false; },
       1, {}, {}, 0, 0, ReviewNote::untestedCheckbox, false, false},
      {"the sample never needs the tick",
       [](ReviewInputs& in) { in.isSample = true; in.untestedConfirmed = false; },
       1, {}, {}, 0, 0, ReviewNote::none, true, true},
      {"unsupported", [](ReviewInputs& in) { in.device = adasPhone("16.7"); in.level = Level::unsupported; in.canApply = false; },
       1, {}, {}, 0, 0, ReviewNote::unsupported, false, false},
      {"tested: no note, no tick", [](ReviewInputs& in) { in.level = Level::tested; in.untestedConfirmed = false; },
       1, {}, {}, 0, 0, ReviewNote::none, false, true},
      {"no phone: Apply follows canApply", [](ReviewInputs& in) { in.device.reset(); in.untestedConfirmed = false; },
       1, {}, {}, 0, 0, ReviewNote::none, false, true},
  };
  for (const auto& row : table) {
    // Tags any failure inside this iteration with the row's name.
    SCOPED_TRACE(row.name);
    ReviewInputs in = ready();
    row.setup(in);
    const ReviewPresentation p = reviewPresentation(in);
    EXPECT_EQ(p.changeRows.size(), row.rows);
    EXPECT_EQ(p.andMore, row.andMore);
    // nothingToApply is expected exactly when no change row is shown.
    EXPECT_EQ(p.nothingToApply, row.rows == 0);
    EXPECT_EQ(p.bankNames, row.bank);
    EXPECT_EQ(p.blocking.size(), row.blocking);
    EXPECT_EQ(p.nonBlocking.size(), row.nonBlocking);
    EXPECT_EQ(p.note, row.note);
    EXPECT_EQ(p.sampleNote, row.sampleNote);
    EXPECT_EQ(p.applyEnabled, row.applyEnabled);
    // A device line is expected exactly when a device is given.
    EXPECT_EQ(p.deviceLine.has_value(), in.device.has_value());
  }
}

TEST(ReviewPresentationTest, Texts) {
  ReviewInputs in = ready();
  const ReviewPresentation p = reviewPresentation(in);
  // The note names the device's iOS version, here the default 18.2.
  EXPECT_EQ(p.deviceLine, QStringLiteral("Applying to Ada’s iPhone"));
  EXPECT_EQ(p.noteText, QStringLiteral("I understand iOS 18.2 hasn’t been tested with this app yet. A backup is still "
                                       "saved first."));
  // An unsupported version replaces the tick-box note with an explanation that Apply is off.
  in.device = adasPhone("16.7");
  in.level = Level::unsupported;
  EXPECT_EQ(reviewPresentation(in).noteText,
            QStringLiteral("This device isn’t supported, so Apply is off. Reading and arranging still work."));
}

// ---- Progress ----

using S = ApplyStep;
using St = StepState;

// The track as "step:state" words, e.g. "preflight:done encode:current backup:pending …".
std::string describe(const StepTrackState& t) {
  std::string out;
  for (const auto& s : t.steps) {
    if (!out.empty()) out += ' ';
    // Three states map to three words, so a row's expected string captures order and state in one
    // comparison.
    out += std::string(toString(s.step)) + ':' +
           (s.state == St::done ? "done" : s.state == St::current ? "current" : "pending");
  }
  return out;
}

// reported is the sequence of step reports in arrival order; track is the describe() text the
// track should produce.
struct TrackRow {
  const char* name;
  std::vector<ApplyStep> reported;
  std::string track;
  std::optional<ApplyStep> caption;
  bool writePassed;
};

// The track always lists all nine steps. Reported steps move to the front in report order, so
// backup reported before encode is drawn before it. Reporting an earlier step again makes it
// current and resets every later step to pending. Steps skipped over, like freshRead in
// preflight→write, stay pending.
TEST(StepTrackTest, Table) {
  const TrackRow table[] = {
      {"before the first report", {},
       "preflight:pending freshRead:pending driftCheck:pending encode:pending validate:pending backup:pending "
       "write:pending settle:pending verify:pending",
       {}, false},
      {"execution order: encode reported, backup still pending",
       {S::preflight, S::freshRead, S::driftCheck, S::encode},
       "preflight:done freshRead:done driftCheck:done encode:current validate:pending backup:pending write:pending "
       "settle:pending verify:pending",
       S::encode, false},
      {"execution order: backup after validate is a milestone, no caption",
       {S::preflight, S::freshRead, S::driftCheck, S::encode, S::validate, S::backup},
       "preflight:done freshRead:done driftCheck:done encode:done validate:done backup:current write:pending "
       "settle:pending verify:pending",
       {}, false},
      {"execution order: settle passes the write",
       {S::preflight, S::freshRead, S::driftCheck, S::encode, S::validate, S::backup, S::write, S::settle},
       "preflight:done freshRead:done driftCheck:done encode:done validate:done backup:done write:done "
       "settle:current verify:pending",
       S::settle, true},
      {"list order: the track follows the reports",
       {S::preflight, S::freshRead, S::driftCheck, S::backup, S::encode},
       "preflight:done freshRead:done driftCheck:done backup:done encode:current validate:pending write:pending "
       "settle:pending verify:pending",
       S::encode, false},
      {"list order: write is current, not passed",
       {S::preflight, S::freshRead, S::driftCheck, S::backup, S::encode, S::validate, S::write},
       "preflight:done freshRead:done driftCheck:done backup:done encode:done validate:done write:current "
       "settle:pending verify:pending",
       {}, false},
      {"going back moves the marker back",
       {S::preflight, S::freshRead, S::driftCheck, S::encode, S::validate, S::freshRead},
       "preflight:done freshRead:current driftCheck:pending encode:pending validate:pending backup:pending "
       "write:pending settle:pending verify:pending",
       S::freshRead, false},
      {"a skipped step is never shown done", {S::preflight, S::write},
       "preflight:done write:current freshRead:pending driftCheck:pending encode:pending validate:pending "
       "backup:pending settle:pending verify:pending",
       {}, false},
      {"verify", {S::preflight, S::freshRead, S::driftCheck, S::encode, S::validate, S::backup, S::write, S::settle,
                  S::verify},
       "preflight:done freshRead:done driftCheck:done encode:done validate:done backup:done write:done settle:done "
       "verify:current",
       {}, true},
  };
  // The rows also show that backup, write and verify get no caption, while encode, settle and
  // freshRead do.
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    const StepTrackState t = stepTrack(row.reported);
    EXPECT_EQ(describe(t), row.track);
    EXPECT_EQ(t.caption, row.caption);
    EXPECT_EQ(t.writePassed, row.writePassed);
    // The current index is expected to be -1 when nothing was reported. Otherwise it is the
    // position of the single current step, and -2 stands in for none so a missing marker fails.
    EXPECT_EQ(t.current, row.reported.empty() ? -1 : [&] {
      for (int i = 0; i < int(t.steps.size()); ++i)
        if (t.steps[std::size_t(i)].state == St::current) return i;
      return -2;
    }());
  }
  int milestones = 0;
  // Adds up the bool milestone flags of the untouched track; four of the nine steps are
  // milestones.
  for (const auto& s : stepTrack({}).steps) milestones += s.milestone;
  EXPECT_EQ(milestones, 4);
}

TEST(StepTrackTest, ShownLayoutSwapsWhenTheWriteHasPassed) {
  // The result acts as an exclusive or: either flag alone shows the draft, while both or neither
  // show the layout as read.
  EXPECT_EQ(shownLayout(false, false), ShownLayout::asRead);
  EXPECT_EQ(shownLayout(true, false), ShownLayout::draft);
  EXPECT_EQ(shownLayout(false, true), ShownLayout::draft);
  EXPECT_EQ(shownLayout(true, true), ShownLayout::asRead);
}

TEST(ApplyFrameTest, SceneNumbersPagesAndScales) {
  // Running maps to scene 1 whatever its step and flag, including a default-constructed one.
  EXPECT_EQ(applySceneNumber(apply_phase::Idle{}), 0);
  EXPECT_EQ(applySceneNumber(apply_phase::Running{S::write, true}), 1);
  EXPECT_EQ(applySceneNumber(apply_phase::Running{}), 1);
  EXPECT_EQ(applySceneNumber(apply_phase::Finished{}), 2);
  EXPECT_EQ(applySceneNumber(apply_phase::Failed{"x"}), 3);
  DeviceProfile p;
  // A profile showing zero pages together still gives page 0, so the sheet always draws at least
  // one page.
  p.pagesShownTogether = 0;
  EXPECT_EQ(sheetPages(p), std::vector<int>{0});
  p.pagesShownTogether = 2;
  p.form = DeviceProfile::Form::foldableOpen;
  EXPECT_EQ(sheetPages(p), (std::vector<int>{0, 1}));
  // An open foldable takes the third argument as its scale, and a phone takes the second.
  EXPECT_EQ(sheetPhoneScale(p, 0.5, 0.3), 0.3);
  p.form = DeviceProfile::Form::phone;
  EXPECT_EQ(sheetPhoneScale(p, 0.5, 0.3), 0.5);
  // The scene change: whole old scene, then halfway, then whole new scene; a spring's overshoot draws as the end.
  const auto near = [](const SceneTransitionLook& a, const SceneTransitionLook& b) {
    // Scales are compared within 1e-12 because they are interpolated, while opacities must match
    // exactly.
    return std::abs(a.outgoingScale - b.outgoingScale) < 1e-12 && std::abs(a.incomingScale - b.incomingScale) < 1e-12 &&
           a.outgoingOpacity == b.outgoingOpacity && a.incomingOpacity == b.incomingOpacity;
  };
  // The outgoing scale falls linearly from 1 to 0.98 as the incoming scale rises from 0.98 to 1,
  // and the opacities cross from 1 to 0 and from 0 to 1.
  EXPECT_TRUE(near(sceneTransitionLook(0), {1, 1, 0.98, 0}));
  EXPECT_TRUE(near(sceneTransitionLook(0.5), {0.99, 0.5, 0.99, 0.5}));
  EXPECT_TRUE(near(sceneTransitionLook(1), {0.98, 0, 1, 1}));
  // Progress past either end clamps, so 1.004 draws as 1 and -0.1 draws as 0.
  EXPECT_EQ(sceneTransitionLook(1.004), sceneTransitionLook(1));
  EXPECT_EQ(sceneTransitionLook(-0.1), sceneTransitionLook(0));
}

// ---- Result ----

BackupInfo backup() {
  // 2026-03-04 15:07 UTC
  return {"B1", "UDID-1", "Ada’s iPhone", TimePoint(std::chrono::seconds(1772636820)), false, 30};
}

// restore selects the restore wording; backup says whether a backup and its chip are expected.
struct ResultRow {
  const char* name;
  ApplyResult result;
  bool restore;
  std::string symbol;
  AdaptiveColor tint;
  QString title;
  std::vector<QString> lines;
  std::optional<QString> andMore;
  bool backup;
};

TEST(ResultPresentationTest, Table) {
  // Ten differences exceed the eight-line cap: lines are bulleted "• orderChanged:1" to ":8",
  // followed by "and 2 more".
  std::vector<std::string> ten;
  for (int i = 1; i <= 10; ++i) ten.push_back("orderChanged:" + std::to_string(i));
  const ResultRow table[] = {
      {"applied", apply_result::Applied{backup()}, false, "checkmark.circle.fill", Theme::success,
       QStringLiteral("Your Home Screen is updated"), {}, {}, true},
      {"restored", apply_result::Applied{backup()}, true, "checkmark.circle.fill", Theme::success,
       QStringLiteral("Your Home Screen is restored"), {}, {}, true},
      {"differences: eight lines, then and 2 more", apply_result::AppliedWithDifferences{backup(), ten}, false,
       "exclamationmark.circle.fill", Theme::warning, QStringLiteral("Applied, with differences"),
       {QStringLiteral("• orderChanged:1"), QStringLiteral("• orderChanged:2"), QStringLiteral("• orderChanged:3"),
        QStringLiteral("• orderChanged:4"), QStringLiteral("• orderChanged:5"), QStringLiteral("• orderChanged:6"),
        QStringLiteral("• orderChanged:7"), QStringLiteral("• orderChanged:8")},
       QStringLiteral("and 2 more"), true},
      {"exactly eight differences", apply_result::AppliedWithDifferences{backup(), {ten.begin(), ten.begin() + 8}},
       true, "exclamationmark.circle.fill", Theme::warning, QStringLiteral("Applied, with differences"),
       {QStringLiteral("• orderChanged:1"), QStringLiteral("• orderChanged:2"), QStringLiteral("• orderChanged:3"),
        QStringLiteral("• orderChanged:4"), QStringLiteral("• orderChanged:5"), QStringLiteral("• orderChanged:6"),
        QStringLiteral("• orderChanged:7"), QStringLiteral("• orderChanged:8")},
       {}, true},
      {"rolled back", apply_result::FailedAndRestored{backup(), "missing apps: 1"}, false,
       "exclamationmark.circle.fill", Theme::warning, QStringLiteral("Not applied — your layout was put back"),
       {QStringLiteral("Reason: missing apps: 1")}, {}, true},
      {"needs attention", apply_result::FailedNeedsAttention{backup(), "notApplied"}, false, "xmark.circle.fill",
       Theme::danger, QStringLiteral("This needs your attention"), {QStringLiteral("Reason: notApplied")}, {}, true},
      {"needs attention, no backup", apply_result::FailedNeedsAttention{std::nullopt, "stuck"}, true,
       "xmark.circle.fill", Theme::danger, QStringLiteral("This needs your attention"),
       {QStringLiteral("Reason: stuck")}, {}, false},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    // A fixed locale keeps the chip text the same on every machine.
    const ResultPresentation p = resultPresentation(row.result, row.restore, "en_US");
    EXPECT_EQ(p.symbol, row.symbol);
    EXPECT_EQ(p.tint, row.tint);
    EXPECT_EQ(p.title, row.title);
    EXPECT_EQ(p.lines, row.lines);
    EXPECT_EQ(p.andMore, row.andMore);
    EXPECT_EQ(p.backup.has_value(), row.backup);
    if (row.backup) EXPECT_EQ(*p.backup, backup());
    // The chip text is empty exactly when there is no backup.
    EXPECT_EQ(p.backupChip.isEmpty(), !row.backup);
  }
}

// The result's phone shows the layout the phone has after the write, never one the write took back.
TEST(ResultPresentationTest, ThePhoneShowsTheLayoutThePhoneHas) {
  // The backups and reasons are left empty because the shown phone depends only on the kind of
  // outcome and the flag.
  const ApplyResult applied = apply_result::Applied{}, rolledBack = apply_result::FailedAndRestored{{}, "r"},
                    attention = apply_result::FailedNeedsAttention{std::nullopt, "r"};
  const ApplyResult differences = apply_result::AppliedWithDifferences{{}, {"d"}};
  // Before the follow-up read, both applied outcomes show the written layout, a rollback shows the
  // layout as read, and attention shows no phone.
  EXPECT_EQ(resultPhone(applied, false), ResultPhone::written);
  EXPECT_EQ(resultPhone(differences, false), ResultPhone::written);
  EXPECT_EQ(resultPhone(rolledBack, false), ResultPhone::asRead);
  EXPECT_EQ(resultPhone(attention, false), ResultPhone::none);  // known once read
  // The read that follows: the phone as read, also when it did not take the draft.
  for (const ApplyResult& r : {applied, differences, rolledBack, attention})
    EXPECT_EQ(resultPhone(r, true), ResultPhone::asRead);
}

TEST(ResultPresentationTest, BodiesAndTheLocaleDate) {
  // The restore flag changes the Applied wording to that of a restore.
  EXPECT_EQ(resultPresentation(apply_result::Applied{backup()}, true).body,
            QStringLiteral("The iPhone is back to the saved layout. What it looked like a moment ago is saved in "
                           "History too."));
  // With a backup the body says to restore it; without one it points to Read Again and History.
  EXPECT_TRUE(resultPresentation(apply_result::FailedNeedsAttention{backup(), "x"}, false).body.contains(
      QStringLiteral("Restore the backup")));
  // Without a backup the body drops the restore advice and points to Read Again and History
  // instead.
  const QString none = resultPresentation(apply_result::FailedNeedsAttention{std::nullopt, "x"}, false).body;
  EXPECT_FALSE(none.contains(QStringLiteral("Restore the backup")));
  EXPECT_TRUE(none.contains(QStringLiteral("Read Again")) && none.contains(QStringLiteral("History")));
  // The abbreviated month and short time of the locale.
  const QString us = resultPresentation(apply_result::Applied{backup()}, false, "en_US").backupChip;
  EXPECT_TRUE(us.startsWith(QStringLiteral("Backup saved Mar 4, 2026"))) << us.toStdString();
  const QString de = resultPresentation(apply_result::Applied{backup()}, false, "de_DE").backupChip;
  EXPECT_TRUE(de.startsWith(QStringLiteral("Backup saved 04.03.2026"))) << de.toStdString();
}

}  // namespace
