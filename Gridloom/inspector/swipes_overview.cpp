/*
 * Derives the overview tab's plain value from the model's figures. relativeSwipeChange gives the
 * fractional change in swipes. swipesOverview first settles the kind, staying blank when usage is
 * present but either estimate is missing. It then fills the change row for both shown kinds, and
 * for estimates only the headline, the bars or ranking note, the usage-map texts and the detail
 * lines.
 */
#include "Gridloom/inspector/swipes_overview.h"

#include <algorithm>
#include <cmath>

#include "Gridloom/inspector/bar_chart.h"
#include "Gridloom/model/text_catalogue.h"
#include "layout/brand.h"

namespace gridloom {

std::optional<double> relativeSwipeChange(const std::optional<SwipeEstimate>& baseline,
                                          const std::optional<SwipeEstimate>& draft) {
  // The negated comparison also rejects zero and NaN baselines, so there is never a division by
  // zero. Worked example: a baseline of 200 and a draft of 170 give −0.15.
  if (!baseline || !draft || !(baseline->swipes > 0)) return std::nullopt;
  return (draft->swipes - baseline->swipes) / baseline->swipes;
}

SwipesOverview swipesOverview(const SwipesOverviewInput& in) {
  SwipesOverview o;
  const bool usagePresent = !std::holds_alternative<Usage::None>(in.source) && in.hasWeights;
  if (usagePresent && (!in.baseline || !in.draft)) return o;  // blank
  o.kind = usagePresent ? SwipesOverview::Kind::estimate : SwipesOverview::Kind::noUsage;

  o.changeCount = in.changeCount;
  o.changeCountText = in.changeCount > 0 ? catalogue::changesCountText(in.changeCount)
                                         : catalogue::text("sidebar.status.noChanges");
  o.showSeeChanges = in.changeCount >= 1;
  if (o.kind == SwipesOverview::Kind::noUsage) {
    o.headline = catalogue::text("swipes.noBaseline");
    return o;
  }

  o.relativeChange = relativeSwipeChange(in.baseline, in.draft);
  o.headline = catalogue::swipeChangeText(o.relativeChange);
  // Only a drop of more than half a percent counts as improved, so −0.003 stays in ink.
  o.improved = o.relativeChange && *o.relativeChange < -0.005;
  const bool launches = isLaunchCounts(in.source);
  o.showBars = launches;
  o.showRankingNote = std::holds_alternative<Usage::ManualRanking>(in.source);

  o.showUsageMap = in.form == DeviceProfile::Form::phone && in.hasDraft;
  if (o.showUsageMap) {
    // Out of ten, or of the used apps when fewer than ten are used.
    const std::int64_t top = std::clamp<std::int64_t>(in.usedCount, 1, SwipesOverview::kTopCount);
    o.insight = in.hardCount > 0 ? catalogue::heatInsightText(in.hardCount, top) : catalogue::text("heat.insight.none");
    o.heatButtonTitle = catalogue::text(in.heatOverlay ? "cmd.heatOff" : "cmd.heatOn");
    o.heatButtonHelp = catalogue::helpWithShortcut(catalogue::text("heat.note"), QStringLiteral("⇧⌘H"));
  }

  o.showReachStrip = in.hasDraft;
  if (launches) {
    // The figure is a locale text; its singular follows the whole number it shows.
    auto figure = [](const char* key, double value) {
      const QString shown = wholeNumberText(value);
      // nearbyint picks the key, so 1.2 takes the ".one" key while 1.6, rounding to 2, does not.
      return std::nearbyint(value) == 1 ? catalogue::text(std::string(key) + ".one", {shown})
                                        : catalogue::text(key, {shown});
    };
    // Folder opens are listed whenever launches are counted, even at zero. Library launches are
    // listed only when some weight is unplaced.
    o.detailLines.push_back(figure("swipes.folderOpens", in.draft->extraTaps));
    if (in.draft->unplacedWeight > 0) o.detailLines.push_back(figure("swipes.libraryLaunches", in.draft->unplacedWeight));
  }
  if (std::holds_alternative<Usage::Sample>(in.source) && in.sampleActivity)
    o.detailLines.push_back(catalogue::usagePeriodText(in.sampleActivity->first, in.sampleActivity->second));
  return o;
}

QString swipeMethodAddress() { return QString::fromStdString(Brand::swipeMethodLink()); }

}  // namespace gridloom
