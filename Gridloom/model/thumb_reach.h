#pragma once
// How app use spreads over the dock and the pages, and how hard each grid cell is to reach with the thumb of the
// hand holding the phone. Pure functions; the model feeds them its usage.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "layout/model.h"
#include "layout/usage.h"

namespace gridloom {

// The part of all usage weight on each dock and top-level page item with weight above 0 (a folder counts its apps;
// its apps get no entry of their own). The App Bank is not counted. Empty when the total weight is not above 0.
std::unordered_map<ItemID, double> itemUsageShares(const std::vector<HomeItem>& dock, const std::vector<Page>& pages,
                                                   const Usage& usage);

struct PageUsageShares {
  std::vector<double> pages;  // one per page, in page order
  double dock = 0;
  bool operator==(const PageUsageShares&) const = default;
};
// The share of each page and of the dock; all 0 when the total weight is not above 0.
PageUsageShares pageUsageShares(const std::vector<HomeItem>& dock, const std::vector<Page>& pages, const Usage& usage);

enum ReachZone : int { reachEasy = 0, reachBetween = 1, reachHard = 2 };

// The thumb's distance to the centre of a cell, in points of one reference layout used for every device.
double reachDistance(int col, int row, int columns, int rows) noexcept;
// 0 easy, 1 in between, 2 hard. Counts below 2 are taken as 1.
int reachZone(int col, int row, int columns, int rows) noexcept;

// The ids of the `limit` most used items (dock included, ties by id) that sit as 1 × 1 items on a page in a hard
// cell: page order, then packing order within a page. Dock items and widgets are never listed.
std::vector<ItemID> hardToReachApps(const std::vector<HomeItem>& dock, const std::vector<Page>& pages,
                                    const Usage& usage, int columns, int rows, int limit);

}  // namespace gridloom
