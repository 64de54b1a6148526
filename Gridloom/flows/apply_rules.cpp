/*
 * Works out what the apply sheet shows from the model's state or a write's result, without
 * painting anything. The frame rules number the scenes, drive the cross-fade and size the small
 * phone. The review rules first copy what they need from the model into ReviewInputs, and
 * reviewPresentation then works from those inputs alone. The progress rules build the step track
 * from the steps reported so far and decide which layout the running phone shows. The result rules
 * choose the finished phone's layout and the symbol, tint, texts and backup chip for each outcome.
 */
#include "Gridloom/flows/apply_rules.h"

#include <algorithm>

#include "Gridloom/inspector/date_text.h"
#include "Gridloom/inspector/diff_lines.h"
#include "Gridloom/model/app_model.h"
#include "Gridloom/model/text_catalogue.h"
#include "layout/layout_diff.h"

namespace gridloom {

// ---- Frame ----

int applySceneNumber(const ApplyPhase& phase) noexcept {
  // Any phase other than these three maps to 3.
  if (std::holds_alternative<apply_phase::Idle>(phase)) return 0;
  if (std::holds_alternative<apply_phase::Running>(phase)) return 1;
  if (std::holds_alternative<apply_phase::Finished>(phase)) return 2;
  return 3;
}

SceneTransitionLook sceneTransitionLook(double t) noexcept {
  // At t = 0.5 this gives {0.99, 0.5, 0.99, 0.5}: the first value falls from 1 to 0.98, the second
  // from 1 to 0, the third rises from 0.98 to 1, and the fourth from 0 to 1.
  t = std::clamp(t, 0.0, 1.0);
  return {1 - 0.02 * t, 1 - t, 0.98 + 0.02 * t, t};
}

std::vector<int> sheetPages(const DeviceProfile& profile) {
  std::vector<int> pages;
  // Lists pages 0 to n − 1 and always at least page 0, even when pagesShownTogether is 0 or less;
  // a value of 2 gives {0, 1}.
  for (int i = 0; i < std::max<int>(1, int(profile.pagesShownTogether)); ++i) pages.push_back(i);
  return pages;
}

double sheetPhoneScale(const DeviceProfile& profile, double phone, double larger) noexcept {
  return profile.form == DeviceProfile::Form::phone ? phone : larger;
}

// ---- Review panel ----

ReviewInputs reviewInputs(const AppModel& model) {
  ReviewInputs in;
  // Change lines name items through the model's item names.
  in.changeLines = diffLines(model.diff(), [&](const ItemID& id) { return QString::fromStdString(model.itemName(id)); });
  in.device = model.selectedDevice();
  // The support level is only looked up when a device is selected.
  if (in.device) in.level = SupportMatrix::level(*in.device);
  in.hasDraft = model.draft().has_value();
  in.isSample = model.isSample();
  in.untestedConfirmed = model.untestedConfirmed();
  in.canApply = model.canApply();
  if (model.draft())
    for (const HomeItem& item : model.draft()->bank) in.bankNames.push_back(item.name);
  in.problems = model.problems();
  in.blockingProblems = model.blockingProblems();
  return in;
}

ReviewPresentation reviewPresentation(const ReviewInputs& in) {
  ReviewPresentation out;
  if (in.device) out.deviceLine = catalogue::text("review.device", {in.device->name});
  const std::size_t shown = std::min(in.changeLines.size(), ReviewPresentation::kChangeRowCap);
  // Keeps at most kChangeRowCap rows; any further lines are only counted in the "and more" text.
  out.changeRows.assign(in.changeLines.begin(), in.changeLines.begin() + std::ptrdiff_t(shown));
  if (in.changeLines.size() > ReviewPresentation::kChangeRowCap)
    out.andMore = catalogue::andMoreText(std::int64_t(in.changeLines.size() - ReviewPresentation::kChangeRowCap));
  out.nothingToApply = in.changeLines.empty();
  if (in.hasDraft && !in.bankNames.empty()) {
    QStringList names;
    for (const auto& name : in.bankNames) names << QString::fromStdString(name);
    out.bankNames = names.join(QStringLiteral(", "));
  }
  // The App Bank section stands for its own problem.
  for (const auto& problem : in.blockingProblems)
    if (!std::holds_alternative<problem::BankNotEmpty>(problem)) out.blocking.push_back(problem);
  // From all problems, only removed widgets and empty pages are listed as non-blocking.
  for (const auto& problem : in.problems)
    if (std::holds_alternative<problem::WidgetRemoved>(problem) || std::holds_alternative<problem::EmptyPage>(problem))
      out.nonBlocking.push_back(problem);
  out.sampleNote = in.isSample;
  // The untested checkbox applies only to a real device, not to the sample, while the unsupported
  // note shows either way. An untested device that has not been confirmed keeps Apply disabled.
  if (in.device && !in.isSample && in.level == DeviceInfo::SupportLevel::untested) {
    out.note = ReviewNote::untestedCheckbox;
    out.noteText = catalogue::untestedConfirmText(QString::fromStdString(in.device->osVersion));
    out.confirmationOutstanding = !in.untestedConfirmed;
  } else if (in.device && in.level == DeviceInfo::SupportLevel::unsupported) {
    out.note = ReviewNote::unsupported;
    out.noteText = catalogue::text("review.unsupported");
  }
  out.applyEnabled = in.canApply && !out.confirmationOutstanding;
  return out;
}

// ---- Progress ----

bool isMilestone(ApplyStep step) noexcept {
  // These four steps are the milestones with labels on the track; the other steps only appear as
  // captions.
  return step == ApplyStep::preflight || step == ApplyStep::backup || step == ApplyStep::write ||
         step == ApplyStep::verify;
}

// The order is the reported steps in first-seen order, followed by any steps of kExecutionOrder
// not yet reported. For example, reporting {preflight, backup} makes index 1 current, with
// preflight done and every later step pending.
StepTrackState stepTrack(const std::vector<ApplyStep>& reported) {
  StepTrackState out;
  std::vector<ApplyStep> order;
  for (ApplyStep step : reported)
    if (std::find(order.begin(), order.end(), step) == order.end()) order.push_back(step);
  for (ApplyStep step : kExecutionOrder)
    if (std::find(order.begin(), order.end(), step) == order.end()) order.push_back(step);
  // A repeated step is found at its first position, so reporting it again moves the current index
  // back to that position.
  if (!reported.empty())
    out.current = int(std::find(order.begin(), order.end(), reported.back()) - order.begin());
  const int write = int(std::find(order.begin(), order.end(), ApplyStep::write) - order.begin());
  for (int i = 0; i < int(order.size()); ++i) {
    const StepState state = i < out.current ? StepState::done : i == out.current ? StepState::current
                                                                                 : StepState::pending;
    out.steps.push_back({order[std::size_t(i)], state, isMilestone(order[std::size_t(i)])});
  }
  // Only a step that is not a milestone becomes the caption; with nothing reported there is none.
  if (out.current >= 0 && !isMilestone(reported.back())) out.caption = reported.back();
  // The write counts as passed only once a later step is current, not while the write itself is
  // current.
  out.writePassed = out.current > write;
  return out;
}

std::vector<ApplyStep> trackReports(const std::vector<ApplyStep>& reported, std::optional<ApplyStep> phaseStep) {
  // When nothing has been reported but the phase names a step, the list is filled with every step
  // of the execution order up to and including that step. A step that is not in the order yields
  // the whole order.
  if (!reported.empty() || !phaseStep) return reported;
  std::vector<ApplyStep> out;
  for (ApplyStep step : kExecutionOrder) {
    out.push_back(step);
    if (step == *phaseStep) break;
  }
  return out;
}

ShownLayout shownLayout(bool writePassed, bool restoring) noexcept {
  // The phone shows the draft when exactly one of the two flags is set: a write shows the layout
  // as read before it passes and the draft after, and a restore does the reverse.
  return writePassed == restoring ? ShownLayout::asRead : ShownLayout::draft;
}

// ---- Result ----

namespace {

QString backupChipText(const BackupInfo& backup, const std::string& locale) {
  return catalogue::text("result.backup", {abbreviatedDate(backup.createdAt, true, locale)});
}

QString reasonLine(const std::string& reason) { return catalogue::text("result.reason", {reason}); }

}  // namespace

ResultPhone resultPhone(const ApplyResult& result, bool readAfterWrite) noexcept {
  // A finished follow-up read, or a failure that was restored, shows the layout as read; otherwise
  // the phone shows the written layout if the write went through, and no phone if it did not.
  if (readAfterWrite || std::holds_alternative<apply_result::FailedAndRestored>(result)) return ResultPhone::asRead;
  return wentThrough(result) ? ResultPhone::written : ResultPhone::none;
}

ResultPresentation resultPresentation(const ApplyResult& result, bool lastWriteWasRestore,
                                      const std::string& localeIdentifier) {
  ResultPresentation out;
  if (const auto* r = std::get_if<apply_result::Applied>(&result)) {
    out.symbol = "checkmark.circle.fill";
    out.tint = Theme::success;
    // The same Applied result gets the restore wording when the last write was a restore.
    out.title = lastWriteWasRestore ? catalogue::text("apply.restored.title") : catalogue::text("result.applied");
    out.body = lastWriteWasRestore ? catalogue::text("apply.restored.body") : catalogue::text("result.applied.body");
    out.backup = r->backup;
  } else if (const auto* r = std::get_if<apply_result::AppliedWithDifferences>(&result)) {
    out.symbol = "exclamationmark.circle.fill";
    out.tint = Theme::warning;
    out.title = catalogue::text("result.differences");
    out.body = catalogue::text("result.differences.body");
    // Each difference becomes a bulleted line, up to kDifferenceCap of them; the rest are only
    // counted in the "and more" text.
    const std::size_t shown = std::min(r->differences.size(), ResultPresentation::kDifferenceCap);
    for (std::size_t i = 0; i < shown; ++i)
      out.lines.push_back(QStringLiteral("\u2022 ") + QString::fromStdString(r->differences[i]));
    if (r->differences.size() > ResultPresentation::kDifferenceCap)
      out.andMore = catalogue::andMoreText(std::int64_t(r->differences.size() - ResultPresentation::kDifferenceCap));
    out.backup = r->backup;
  } else if (const auto* r = std::get_if<apply_result::FailedAndRestored>(&result)) {
    out.symbol = "exclamationmark.circle.fill";
    out.tint = Theme::warning;
    out.title = catalogue::text("result.restored");
    out.body = catalogue::text("result.restored.body");
    out.lines.push_back(reasonLine(r->reason));
    out.backup = r->backup;
  } else if (const auto* r = std::get_if<apply_result::FailedNeedsAttention>(&result)) {
    out.symbol = "xmark.circle.fill";
    out.tint = Theme::danger;
    out.title = catalogue::text("result.attention");
    // Without a backup there is none to restore: point to History and Read Again instead.
    out.body = r->backup ? catalogue::text("result.attention.body") : catalogue::text("result.attention.noBackup.body");
    // Both failure results show the reason as a single line.
    out.lines.push_back(reasonLine(r->reason));
    out.backup = r->backup;
  }
  // The chip's text exists only with a backup, and its date is abbreviated for the given locale.
  if (out.backup) out.backupChip = backupChipText(*out.backup, localeIdentifier);
  return out;
}

}  // namespace gridloom
