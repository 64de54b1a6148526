/*
 * Turns chart inputs into the numbers the drawing code uses: locale text for whole numbers and per
 * cent, a common scale and clamped bar widths for the before-and-after bars, and the rows, scale,
 * widths and opacities of the reach strip. Each scale function is meant to be computed once per
 * chart and passed to every bar's width call, so the bars of one chart compare.
 */
#include "Gridloom/inspector/bar_chart.h"

#include <algorithm>
#include <cmath>

#include "Gridloom/model/text_catalogue.h"

namespace gridloom {

namespace {
// The default rounding mode of the floating-point environment rounds halves to even.
qint64 roundHalfEven(double value) {
  // A NaN or infinite value reads as zero, and the clamp keeps the value inside what a qint64 can
  // hold before the cast.
  if (!std::isfinite(value)) return 0;
  return static_cast<qint64>(std::nearbyint(std::clamp(value, -9.0e15, 9.0e15)));
}
}  // namespace

QString wholeNumberText(double value, const QLocale& locale) { return locale.toString(roundHalfEven(value)); }

QString percentText(double fraction, const QLocale& locale) {
  // The fraction is scaled first, then rounded: 0.125 × 100 = 12.5 rounds to 12, the even
  // neighbour.
  return catalogue::percentText(roundHalfEven(fraction * 100), locale);
}

double beforeAfterScale(double before, double after) noexcept {
  const double scale = std::max(before, after);
  // A scale of at least 1 keeps the width division away from zero: before 0.4 and after 0.2 give a
  // scale of 1.
  return scale > 1 ? scale : 1;
}

double beforeAfterBarWidth(double value, double scale, double trackWidth) noexcept {
  // Negative values draw as empty; value 30 on scale 60 over a 200-point track gives 100 points.
  const double width = scale > 0 ? std::max(value, 0.0) * trackWidth / scale : 0;
  // The minimum is applied last, so a zero value still shows a 7-point stub, even on a track
  // narrower than 7.
  return std::max(std::min(width, trackWidth), kBeforeAfterMinBar);
}

std::vector<ReachRow> reachRows(const std::vector<Page>& pages, const std::vector<double>& pageShares,
                                double dockShare) {
  std::vector<ReachRow> rows;
  rows.push_back({catalogue::text("swipes.dockAndPage1"), dockShare});
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (pages[i].empty()) continue;
    // Empty pages are skipped but still counted, so pages [A, empty, C] give rows numbered 1 and
    // 3; a page without a share reads as 0.
    rows.push_back({catalogue::pageTitle(std::int64_t(i) + 1), i < pageShares.size() ? pageShares[i] : 0.0});
  }
  return rows;
}

double reachScale(const std::vector<ReachRow>& rows) noexcept {
  // The floor keeps reachBarWidth and reachBarOpacity from dividing by zero when every share is
  // zero or there are no rows.
  double scale = 0.0001;
  for (const ReachRow& row : rows) scale = std::max(scale, row.share);
  return scale;
}

double reachBarWidth(double share, double scale, double trackWidth) noexcept {
  // Share 0.2 on scale 0.4 over a 100-point track gives 50 points, kept between 4 and the track
  // width.
  return std::max(std::min(std::max(share, 0.0) * trackWidth / scale, trackWidth), kReachMinBar);
}

double reachBarOpacity(double share, double scale) noexcept {
  // Opacity runs from 0.28 at share 0 to 1 at the largest share; half the scale gives 0.28 + 0.36
  // = 0.64.
  return std::clamp(0.28 + 0.72 * std::max(share, 0.0) / scale, 0.0, 1.0);
}

QString reachHeading(const Usage::Source& source) {
  return catalogue::text(isLaunchCounts(source) ? "swipes.reach" : "swipes.reachRanked");
}

}  // namespace gridloom
