#pragma once
// The inspector's two small charts as values: the before-and-after swipe bars and the reach strip (the share of use
// on the Dock and on each page), and the locale-aware numbers they show.
#include <QLocale>
#include <QString>
#include <optional>
#include <vector>

#include "layout/model.h"
#include "layout/usage.h"

namespace gridloom {

// A whole number in the locale, with its digit grouping: rounded to nearest, a half going to the even neighbour.
QString wholeNumberText(double value, const QLocale& locale = QLocale());
// A fraction as whole per cent in the locale (0.254 → "25%"), rounded the same way.
QString percentText(double fraction, const QLocale& locale = QLocale());

// ---- Before and after ----
inline constexpr double kBeforeAfterBarHeight = 7;
inline constexpr double kBeforeAfterMinBar = 7;

// The common scale: the larger value, never below 1 (values below 1 are drawn against 1).
double beforeAfterScale(double before, double after) noexcept;
// The filled width of a bar on a track `trackWidth` wide, never narrower than 7 points.
double beforeAfterBarWidth(double value, double scale, double trackWidth) noexcept;

// ---- Reach strip ----
inline constexpr double kReachBarHeight = 6;
inline constexpr double kReachMinBar = 4;
inline constexpr double kReachLabelWidth = 56;
inline constexpr double kReachPercentWidth = 38;

struct ReachRow {
  QString label;
  double share = 0;
  bool operator==(const ReachRow&) const = default;
};
// The Dock row, then one row per page that holds an item, numbered by the page's own index.
std::vector<ReachRow> reachRows(const std::vector<Page>& pages, const std::vector<double>& pageShares,
                                double dockShare);
// The largest share among the rows, at least 0.0001.
double reachScale(const std::vector<ReachRow>& rows) noexcept;
double reachBarWidth(double share, double scale, double trackWidth) noexcept;
double reachBarOpacity(double share, double scale) noexcept;
// "Where your app opens land" for launch counts, "Where your most-used apps sit" otherwise.
QString reachHeading(const Usage::Source& source);

}  // namespace gridloom
