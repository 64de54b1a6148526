/*
 * Estimates how much of the recorded usage each home-screen item and page carries, and how far
 * each grid cell lies from the thumb, then combines the two to find often-used apps placed out of
 * reach. Shares divide an item's summed per-bundle weights by the total of all usage weights.
 * Distances map a cell's centre onto one fixed reference screen, whatever the device.
 * hardToReachApps ranks items by share, keeps the top ones and checks their packed page positions
 * against the hard radius.
 */
#include "Gridloom/model/thumb_reach.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "Gridloom/model/page_packing.h"

namespace gridloom {

namespace {

// The reference layout: a 402-point-wide screen (27 + 348 + 27), the thumb's pivot right of and below the grid.
constexpr double kGridWidth = 348;
constexpr double kGridLeft = 27;
constexpr double kGridHeight = 576;
constexpr double kGridTop = 72;
constexpr double kThumbX = 360;
constexpr double kThumbY = 900;
// Vertical offsets are divided by this, so a cell far above the thumb counts as nearer than the
// same offset sideways.
constexpr double kVerticalFactor = 1.35;
constexpr double kEasyRadius = 420;
constexpr double kHardRadius = 560;

// Sums every weight in the usage, including bundles not on the layout, so shares can add up to
// less than 1.
double totalWeight(const Usage& usage) {
  double total = 0;
  for (const auto& [id, w] : usage.weight) total += w;
  return total;
}

double itemWeight(const HomeItem& item, const Usage& usage) {
  double weight = 0;
  for (const std::string& bundleID : item.bundleIDs()) {
    const auto it = usage.weight.find(bundleID);
    if (it != usage.weight.end()) weight += it->second;
  }
  return weight;
}

double itemsWeight(const std::vector<HomeItem>& items, const Usage& usage) {
  double weight = 0;
  for (const HomeItem& item : items) weight += itemWeight(item, usage);
  return weight;
}

}  // namespace

std::unordered_map<ItemID, double> itemUsageShares(const std::vector<HomeItem>& dock, const std::vector<Page>& pages,
                                                   const Usage& usage) {
  std::unordered_map<ItemID, double> shares;
  const double total = totalWeight(usage);
  // Also catches a NaN total; with no usable total every share is absent rather than divided by
  // zero.
  if (!(total > 0)) return shares;
  auto add = [&](const HomeItem& item) {
    const double weight = itemWeight(item, usage);
    // Items with no recorded use get no entry at all, not a zero.
    if (weight > 0) shares[item.id] = weight / total;
  };
  for (const HomeItem& item : dock) add(item);
  for (const Page& page : pages)
    for (const HomeItem& item : page) add(item);
  return shares;
}

PageUsageShares pageUsageShares(const std::vector<HomeItem>& dock, const std::vector<Page>& pages,
                                const Usage& usage) {
  PageUsageShares result;
  result.pages.assign(pages.size(), 0.0);
  const double total = totalWeight(usage);
  if (!(total > 0)) return result;
  for (std::size_t i = 0; i < pages.size(); ++i) result.pages[i] = itemsWeight(pages[i], usage) / total;
  result.dock = itemsWeight(dock, usage) / total;
  return result;
}

double reachDistance(int col, int row, int columns, int rows) noexcept {
  // A single column or row spans the whole grid width or height.
  const double cw = columns < 2 ? 1.0 : double(columns);
  const double rh = rows < 2 ? 1.0 : double(rows);
  // Example with 4×6 cells: cell (0,0) gives x = −289.5, y = −780/1.35 ≈ −577.8, distance ≈ 646
  // (hard); cell (3,5) gives x = −28.5, y ≈ −222.2, distance ≈ 224 (easy).
  const double x = (col + 0.5) * (kGridWidth / cw) + kGridLeft - kThumbX;
  const double y = ((row + 0.5) * (kGridHeight / rh) + kGridTop - kThumbY) / kVerticalFactor;
  return std::sqrt(x * x + y * y);
}

int reachZone(int col, int row, int columns, int rows) noexcept {
  const double d = reachDistance(col, row, columns, rows);
  if (d < kEasyRadius) return reachEasy;
  if (d < kHardRadius) return reachBetween;
  return reachHard;
}

std::vector<ItemID> hardToReachApps(const std::vector<HomeItem>& dock, const std::vector<Page>& pages,
                                    const Usage& usage, int columns, int rows, int limit) {
  const auto shares = itemUsageShares(dock, pages, usage);
  std::vector<std::pair<ItemID, double>> ranked(shares.begin(), shares.end());
  // Equal shares fall back to id order so the kept top set does not depend on hash-map order.
  std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
    if (a.second != b.second) return a.second > b.second;
    return a.first < b.first;
  });
  std::unordered_set<ItemID> top;
  // A negative limit keeps nothing.
  const std::size_t keep = std::min(ranked.size(), std::size_t(std::max(limit, 0)));
  for (std::size_t i = 0; i < keep; ++i) top.insert(ranked[i].first);

  std::vector<ItemID> hard;
  if (pages.empty() || top.empty()) return hard;
  // Only single-cell items on pages are reported; dock items can take a top slot but are never
  // returned. The result follows page and packing order, not rank.
  for (const Page& page : pages)
    for (const PackedItem& packed : packPage(page, columns).items)
      if (packed.w == 1 && packed.h == 1 && top.count(packed.item.id) &&
          reachDistance(packed.col, packed.row, columns, rows) >= kHardRadius)
        hard.push_back(packed.item.id);
  return hard;
}

}  // namespace gridloom
