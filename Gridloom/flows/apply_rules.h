#pragma once
// What the apply sheet shows, decided from model values alone: the scene for a phase, the review panel's sections,
// footer note and Apply button, the progress track's steps, and the result scene's texts. The widgets only draw
// these; tests read them as tables.
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "Gridloom/model/app_model_types.h"
#include "Gridloom/style/theme.h"
#include "device/device_model.h"
#include "layout/device_profile.h"
#include "layout/layout_validator.h"

namespace gridloom {

class AppModel;

// ---- Frame ----

// Keys the scene transition: idle 0, running 1, finished 2, failed 3. A new step inside running keeps 1.
int applySceneNumber(const ApplyPhase& phase) noexcept;

// How the two scenes of a scene change look `t` of the way through (0 → 1, clamped: the spring's overshoot is not
// drawn): the old one shrinks to 98 % and fades out, the new one grows from 98 % and fades in, both about the
// scene's centre.
struct SceneTransitionLook {
  double outgoingScale = 1, outgoingOpacity = 0;
  double incomingScale = 1, incomingOpacity = 1;
  bool operator==(const SceneTransitionLook&) const = default;
};
SceneTransitionLook sceneTransitionLook(double t) noexcept;

// The pages a small phone of the sheet shows: 0 … pagesShownTogether − 1, at least page 0.
std::vector<int> sheetPages(const DeviceProfile& profile);
// The small phones' scale: the first value for a phone, the second for a foldable or a tablet.
double sheetPhoneScale(const DeviceProfile& profile, double phone, double larger) noexcept;

// ---- Review panel ----

// The model values the panel reads, gathered once per build.
struct ReviewInputs {
  std::vector<QString> changeLines;
  std::optional<DeviceInfo> device;
  DeviceInfo::SupportLevel level = DeviceInfo::SupportLevel::untested;  // of `device`
  bool hasDraft = false;
  bool isSample = false;
  bool untestedConfirmed = false;
  bool canApply = false;
  std::vector<std::string> bankNames;  // in App Bank order
  std::vector<LayoutValidator::Problem> problems;
  std::vector<LayoutValidator::Problem> blockingProblems;
};
ReviewInputs reviewInputs(const AppModel& model);

enum class ReviewNote { none, untestedCheckbox, unsupported };

struct ReviewPresentation {
  static constexpr std::size_t kChangeRowCap = 14;

  std::optional<QString> deviceLine;  // "Applying to …"
  std::vector<QString> changeRows;    // at most kChangeRowCap
  std::optional<QString> andMore;     // "and N more" past the cap
  bool nothingToApply = false;
  std::optional<QString> bankNames;   // joined by ", "; none: no App Bank section
  std::vector<LayoutValidator::Problem> blocking;     // without bankNotEmpty
  std::vector<LayoutValidator::Problem> nonBlocking;  // widgetRemoved and emptyPage
  bool sampleNote = false;
  ReviewNote note = ReviewNote::none;
  QString noteText;  // the checkbox label or the unsupported note
  bool confirmationOutstanding = false;
  bool applyEnabled = false;
  bool operator==(const ReviewPresentation&) const = default;
};
ReviewPresentation reviewPresentation(const ReviewInputs& in);

// ---- Progress ----

enum class StepState { pending, current, done };

struct TrackStep {
  ApplyStep step = ApplyStep::preflight;
  StepState state = StepState::pending;
  bool milestone = false;  // preflight, backup, write, verify: labelled on the track
  bool operator==(const TrackStep&) const = default;
};

struct StepTrackState {
  std::vector<TrackStep> steps;  // all nine, in track order
  int current = -1;              // position of the latest report in `steps`; −1 before the first
  std::optional<ApplyStep> caption;  // the current step when it is not a milestone
  bool writePassed = false;          // the write lies behind the current step
  bool operator==(const StepTrackState&) const = default;
};

// The order the pipelines run their steps in; steps not reported yet are expected in this order.
inline constexpr std::array<ApplyStep, 9> kExecutionOrder = {
    ApplyStep::preflight, ApplyStep::freshRead, ApplyStep::driftCheck, ApplyStep::encode, ApplyStep::validate,
    ApplyStep::backup,    ApplyStep::write,     ApplyStep::settle,     ApplyStep::verify};
bool isMilestone(ApplyStep step) noexcept;

// The track for the reports of one write, in report order: reported steps in the order of their first report, then
// the others in execution order. The latest report is current, what stands before it is done, the rest pending; a
// report of an earlier step moves the marker back. So a step is never shown done before it was reported.
StepTrackState stepTrack(const std::vector<ApplyStep>& reported);
// The reports the track is drawn from when the phase is at `phaseStep`: the model's reports, or, for a phase set
// without any (a scene built directly), the steps the pipeline runs up to that one, so the track keeps its order.
std::vector<ApplyStep> trackReports(const std::vector<ApplyStep>& reported, std::optional<ApplyStep> phaseStep);

// Which layout the running scene's phone shows: the phone as read until the write has passed (a restore: the
// draft), then the other one.
enum class ShownLayout { asRead, draft };
ShownLayout shownLayout(bool writePassed, bool restoring) noexcept;

// ---- Result ----

struct ResultPresentation {
  static constexpr std::size_t kDifferenceCap = 8;

  std::string symbol;
  AdaptiveColor tint;
  QString title;
  QString body;
  std::vector<QString> lines;          // "• " difference lines, or the reason line
  std::optional<QString> andMore;      // past eight differences
  std::optional<BackupInfo> backup;    // the chip and "Restore Previous Layout"
  QString backupChip;                  // "Backup saved …"
  bool operator==(const ResultPresentation&) const = default;
};
// Which layout the result's phone shows: the layout the phone has after the write. Once the read that follows
// the write has landed that is the phone as read; before it (and when it fails), the layout written when the write
// went through, the layout as read before a write that was put back, and nothing when the write needs attention
// (what the phone shows is known once read).
enum class ResultPhone { none, written, asRead };
ResultPhone resultPhone(const ApplyResult& result, bool readAfterWrite) noexcept;

// `localeIdentifier` empty: the user's locale, for the backup's date.
ResultPresentation resultPresentation(const ApplyResult& result, bool lastWriteWasRestore,
                                      const std::string& localeIdentifier = {});

}  // namespace gridloom
