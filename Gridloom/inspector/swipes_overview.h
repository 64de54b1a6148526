#pragma once
// What the overview tab shows, decided from the model's figures: which cards, the headline and its colour, the
// change row, the usage-map insight and the detail lines. A plain value, rebuilt whenever the figures change.
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "layout/device_profile.h"
#include "layout/usage.h"

namespace gridloom {

struct SwipesOverviewInput {
  Usage::Source source = Usage::None{};
  bool hasWeights = false;  // the usage's weight map is not empty
  std::optional<SwipeEstimate> baseline;
  std::optional<SwipeEstimate> draft;
  bool hasDraft = false;
  std::int64_t changeCount = 0;  // the number of diff lines
  DeviceProfile::Form form = DeviceProfile::Form::phone;
  std::int64_t hardCount = 0;  // hard-to-reach items among the most used
  std::int64_t usedCount = 0;  // items with any use on the Dock and the pages
  bool heatOverlay = false;
  // The sample's activity period, dates already written for the locale.
  std::optional<std::pair<QString, QString>> sampleActivity;
};

struct SwipesOverview {
  static constexpr std::int64_t kTopCount = 10;

  enum class Kind { noUsage, estimate, blank };
  Kind kind = Kind::blank;

  // Estimate card (kind estimate) and empty-state card (kind noUsage).
  std::optional<double> relativeChange;
  QString headline;
  bool improved = false;  // headline in the success colour
  std::int64_t changeCount = 0;  // what changeCountText counts
  QString changeCountText;
  bool showSeeChanges = false;
  bool showBars = false;         // launch counts: before-and-after bars
  bool showRankingNote = false;  // manual ranking: the relative note instead

  // Usage-map card.
  bool showUsageMap = false;
  QString insight;
  QString heatButtonTitle;
  QString heatButtonHelp;

  // Details section (kind estimate): the reach strip when there is a draft, then these lines, then the method note.
  bool showReachStrip = false;
  std::vector<QString> detailLines;
};

// (draft − baseline) / baseline of the swipes; none when the baseline's swipes are not above 0.
std::optional<double> relativeSwipeChange(const std::optional<SwipeEstimate>& baseline,
                                          const std::optional<SwipeEstimate>& draft);

SwipesOverview swipesOverview(const SwipesOverviewInput& input);

// The address of the method note's link: the product site's "en/swipe-method/".
QString swipeMethodAddress();

}  // namespace gridloom
