// AppModel: the derived state the views read, memoised where a view reads it every frame; the coach marks and the
// notice.
#include "Gridloom/model/app_model.h"
#include "Gridloom/model/app_model_internal.h"
#include "Gridloom/model/app_model_memo.h"

#include <QSettings>
#include <algorithm>

#include "Gridloom/model/thumb_reach.h"
#include "layout/name_collation.h"

namespace gridloom {

using namespace app_model_detail;

// Returns a copy of the installed list, which is empty before any read.
std::vector<InstalledApp> AppModel::installedApps() const { return baseline_ ? baseline_->installed : std::vector<InstalledApp>{}; }

// A sample device other than iPhone17Pro uses its own profile. The sample as iPhone17Pro and real
// phones use the profile read with the baseline.
DeviceProfile AppModel::deviceProfile() const {
  if (isSample_ && sampleDevice_ != SampleDevice::iPhone17Pro) return sampleDeviceProfile(sampleDevice_);
  if (baseline_) return baseline_->profile;
  return DeviceProfile::phone("");  // the default 4 × 6 phone with a dynamic island
}

// While comparing, the view shows the baseline, or nothing if there is no baseline, even when a
// draft exists. Otherwise the preview comes first, then the drag preview, then the draft. The
// pointer stays valid only until the chosen member changes.
const Layout* AppModel::displayedLayoutRef() const {
  if (comparing_) return baselineLayout_ ? &*baselineLayout_ : nullptr;
  if (previewLayout_) return &*previewLayout_;
  if (dragPreview_) return &*dragPreview_;
  if (draft_) return &*draft_;
  return nullptr;
}

std::optional<Layout> AppModel::displayedLayout() const {
  if (const Layout* l = displayedLayoutRef()) return *l;
  return std::nullopt;
}

bool AppModel::isPreviewing() const { return comparing_ || previewLayout_.has_value(); }

// Returns "sample" for the sample, the udid for a selected phone, and "unknown" when there is
// neither.
std::string AppModel::deviceKey() const {
  if (isSample_) return "sample";
  if (selectedDevice_) return selectedDevice_->udid;
  return "unknown";
}

// Validates the draft only when derivedGeneration_ differs from the one cached. The returned
// reference stays valid until the next recompute replaces the value.
const std::vector<LayoutValidator::Problem>& AppModel::problems() const {
  auto& slot = memo_->problems;
  if (slot.generation != derivedGeneration_) {
    // The installed apps by reference: a copy of every app's record cost more than the checks themselves.
    static const std::vector<InstalledApp> kNoApps;
    slot.value = draft_ ? LayoutValidator::validate(*draft_, deviceProfile(), baseline_ ? baseline_->installed : kNoApps,
                                                    baselineLayout_ ? &*baselineLayout_ : nullptr)
                        : std::vector<LayoutValidator::Problem>{};
    slot.generation = derivedGeneration_;
  }
  return slot.value;
}

std::vector<LayoutValidator::Problem> AppModel::blockingProblems() const {
  std::vector<LayoutValidator::Problem> out;
  for (const auto& p : problems())
    if (isBlocking(p)) out.push_back(p);
  return out;
}

// Uses the same generation memo as problems(). The result is nullopt unless both a baseline layout
// and a draft exist.
const std::optional<LayoutDiff>& AppModel::diff() const {
  auto& slot = memo_->diff;
  if (slot.generation != derivedGeneration_) {
    slot.value = (baselineLayout_ && draft_) ? std::optional<LayoutDiff>(LayoutDiff(*baselineLayout_, *draft_))
                                             : std::nullopt;
    slot.generation = derivedGeneration_;
  }
  return slot.value;
}

// Apply needs a draft, a non-empty diff and no blocking problem. With no phone selected, that is
// enough. With a phone selected, its support level must also not be unsupported.
bool AppModel::canApply() const {
  if (!draft_) return false;
  const auto& d = diff();
  if (!d || d->isEmpty()) return false;
  for (const auto& p : problems())
    if (isBlocking(p)) return false;
  if (!selectedDevice_) return true;
  return SupportMatrix::level(*selectedDevice_) != DeviceInfo::SupportLevel::unsupported;
}

// This memo is keyed by memo_->baselineEstimateInputs instead of derivedGeneration_. As a result,
// editing the draft alone never recomputes the baseline estimate.
const std::optional<SwipeEstimate>& AppModel::baselineEstimate() const {
  auto& slot = memo_->baselineEstimate;
  if (slot.generation != memo_->baselineEstimateInputs) {
    slot.value = baselineLayout_ ? std::optional(SwipeEstimate::estimate(*baselineLayout_, usage_)) : std::nullopt;
    slot.generation = memo_->baselineEstimateInputs;
  }
  return slot.value;
}

const std::optional<SwipeEstimate>& AppModel::draftEstimate() const {
  auto& slot = memo_->draftEstimate;
  if (slot.generation != derivedGeneration_) {
    slot.value = draft_ ? std::optional(SwipeEstimate::estimate(*draft_, usage_)) : std::nullopt;
    slot.generation = derivedGeneration_;
  }
  return slot.value;
}

// Lists installed apps that the draft does not place as App items, leaving out type other and
// hidden services. They are sorted by collated name, and the stable sort keeps apps with equal
// names in installed order.
std::vector<InstalledApp> AppModel::libraryApps() const {
  std::vector<InstalledApp> out;
  if (!draft_) return out;
  std::set<std::string> placed;
  for (const auto& item : draft_->allItems())
    if (const auto* app = std::get_if<kind::App>(&item.kind)) placed.insert(app->bundleID);
  for (const auto& app : installedApps())
    if (app.type != InstalledApp::AppType::other && !app.isHiddenService && !placed.count(app.bundleID))
      out.push_back(app);
  const NameCollation names;
  std::stable_sort(out.begin(), out.end(), [&](const InstalledApp& a, const InstalledApp& b) {
    return names.standardCompare(a.name, b.name) < 0;
  });
  return out;
}

// Counts only non-empty pages before the given one. With pages [A, empty, B], index 2 gives 1. An
// empty page or an out-of-range index gives nullopt.
std::optional<int> AppModel::visiblePageIndex(int pageIndex) const {
  if (!draft_ || pageIndex < 0 || pageIndex >= static_cast<int>(draft_->pages.size())) return std::nullopt;
  if (draft_->pages[pageIndex].empty()) return std::nullopt;
  int n = 0;
  for (int i = 0; i < pageIndex; ++i)
    if (!draft_->pages[i].empty()) ++n;
  return n;
}

// Looks the name up in the draft, then the baseline layout, then the installed apps, and finally
// falls back to the raw id.
std::string AppModel::itemName(const ItemID& id) const {
  if (draft_)
    if (const HomeItem* item = draft_->item(id)) return item->name;
  if (baselineLayout_)
    if (const HomeItem* item = baselineLayout_->item(id)) return item->name;
  if (baseline_)
    for (const auto& app : baseline_->installed)
      if (app.bundleID == id.raw()) return app.name;
  return id.raw();
}

// Adds up widgetCells over the page and compares the sum with columns × rows. On a 4 × 6 profile,
// 25 cells overflow and 24 do not. An index out of range counts 0 cells and never overflows.
bool AppModel::pageOverflows(int pageIndex) const {
  int used = 0;
  if (draft_ && pageIndex >= 0 && pageIndex < static_cast<int>(draft_->pages.size()))
    for (const auto& item : draft_->pages[pageIndex]) used += widgetCells(item);
  const DeviceProfile profile = deviceProfile();
  return used > profile.columns * profile.rows;
}

PageUsageShares AppModel::pageUsageShares(const std::vector<HomeItem>& dock, const std::vector<Page>& pages) const {
  return gridloom::pageUsageShares(dock, pages, usage_);
}

void AppModel::startCoachMarks() {
  if (mode_ != AppMode::editor) return;
  if (settings_->value(QStringLiteral("coachMarksSeen"), false).toBool()) return;
  setCoachStep(0);
}

// The steps run 0, 1 and 2. Advancing past 2 finishes the coach marks and records them as seen.
void AppModel::advanceCoachMark() {
  if (!coachStep_) return;
  const int next = *coachStep_ + 1;
  if (next > 2)
    finishCoachMarks();
  else
    setCoachStep(next);
}

void AppModel::finishCoachMarks() {
  setCoachStep(std::nullopt);
  settings_->setValue(QStringLiteral("coachMarksSeen"), true);
}

// A new notice replaces the old one and restarts the timer. Cancelling the old timer first keeps
// it from clearing the new text early.
void AppModel::showNotice(const std::string& text) {
  setNotice(text);
  noticeTask_.cancel();
  TimerHandle timer = scheduler_->schedule(context_.timing.notice, this, [this] { setNotice(std::nullopt); });
  setNoticeTask(timer);
}

}  // namespace gridloom
