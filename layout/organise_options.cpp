/*
 * Splits a layout into items that keep their place and a pool of movable items (collect), then
 * rebuilds the dock and pages from a reordered pool (pack). merge puts fixed items back near their
 * old index, and appendFlowing adds items at the end by cell count. Ctx bundles usage, installed
 * apps, profile, options and collation, and pageCapacity bounds every page fill. Callers run
 * collect first, order the returned pool, then hand it and the same Collection to pack.
 */
#include "layout/organise_options.h"

#include <algorithm>
#include <limits>

namespace gridloom {

namespace OrganiseModes {

Ctx::Ctx(Usage usage_, std::vector<InstalledApp> installed_, DeviceProfile profile_, OrganiseOptions options_)
    : usage(std::move(usage_)),
      installed(std::move(installed_)),
      profile(profile_),
      options(std::move(options_)),
      locale(options.localeIdentifier) {}

std::int64_t Ctx::pageCapacity() const noexcept {
  const std::int64_t c = profile.columns;
  const std::int64_t r = profile.rows;
  // A broken profile with no columns or rows still yields capacity 1, so the packing loops always
  // take at least one item per page.
  if (c < 1 || r < 1) return 1;
  constexpr std::int64_t kMax = std::numeric_limits<int>::max();
  // Checking against kMax / r avoids forming a product that would not fit in an int. A normal 4 ×
  // 6 grid gives 24.
  if (c > kMax / r) return kMax;
  return std::max<std::int64_t>(1, c * r);
}

double Ctx::weightOf(const std::string& bundleID) const {
  const auto it = usage.weight.find(bundleID);
  return it == usage.weight.end() ? 0.0 : it->second;
}

// Widgets and unknown items are fixed even with no pins. For folders only the items directly on
// their pages are checked against the pins, not items inside nested folders.
bool isFixed(const HomeItem& item, const Ctx& ctx) {
  if (item.isWidget() || item.isUnknown()) return true;
  const auto& pinned = ctx.options.pinned;
  if (pinned.empty()) return false;
  if (pinned.count(item.id)) return true;
  for (const auto& page : item.folderPages())
    for (const auto& inner : page)
      if (pinned.count(inner.id)) return true;
  return false;
}

namespace {

// Dissolving flattens the folder's pages into the pool in page order. A folder found inside those
// pages is pushed whole.
void addToPool(const HomeItem& item, bool dissolveFolders, std::vector<HomeItem>& pool) {
  if (dissolveFolders && item.isFolder()) {
    for (const auto& page : item.folderPages()) pool.insert(pool.end(), page.begin(), page.end());
  } else {
    pool.push_back(item);
  }
}

std::int64_t cellsOf(const std::vector<HomeItem>& items) {
  std::int64_t n = 0;
  for (const auto& i : items) n += i.cells();
  return n;
}

}  // namespace

// Each Fixed index is the item's position in its own page or in the dock, which merge later uses
// as its target slot.
Collection collect(const Layout& layout, const Ctx& ctx, bool dissolveFolders, bool dockJoinsPool) {
  Collection out;
  out.fixedPages.reserve(layout.pages.size());
  for (const auto& page : layout.pages) {
    std::vector<Fixed> fixed;
    for (std::size_t p = 0; p < page.size(); ++p) {
      if (isFixed(page[p], ctx))
        fixed.push_back({static_cast<int>(p), page[p]});
      else
        addToPool(page[p], dissolveFolders, out.pool);
    }
    // An empty list is pushed even for pages with nothing fixed, so pack can index fixedPages by
    // input page.
    out.fixedPages.push_back(std::move(fixed));
  }
  for (std::size_t d = 0; d < layout.dock.size(); ++d) {
    const HomeItem& item = layout.dock[d];
    // With includeDock off, every dock item is fixed at its slot. movableDock is filled whether or
    // not the dock also joins the pool.
    if (!ctx.options.includeDock || isFixed(item, ctx)) {
      out.fixedDock.push_back({static_cast<int>(d), item});
    } else {
      out.movableDock.push_back(item);
      if (dockJoinsPool) addToPool(item, dissolveFolders, out.pool);
    }
  }
  for (const auto& item : layout.bank) {
    // Fixed App Bank items carry no index; pack only flows them onto the end.
    if (isFixed(item, ctx))
      out.fixedBank.push_back(item);
    else
      addToPool(item, dissolveFolders, out.pool);
  }
  return out;
}

// Expects fixed in ascending index, as collect produces. Example: F at index 2 with movables A, B,
// C gives A, B, F, C. With only A it gives A, F.
std::vector<HomeItem> merge(const std::vector<Fixed>& fixed, const std::vector<HomeItem>& movable) {
  std::vector<HomeItem> out;
  out.reserve(fixed.size() + movable.size());
  std::size_t m = 0;
  for (const auto& f : fixed) {
    while (static_cast<std::int64_t>(out.size()) < f.index && m < movable.size()) out.push_back(movable[m++]);
    out.push_back(f.item);
  }
  out.insert(out.end(), movable.begin() + static_cast<std::ptrdiff_t>(m), movable.end());
  return out;
}

std::vector<Page> appendFlowing(const std::vector<HomeItem>& items, std::vector<Page> pages, const Ctx& ctx) {
  const std::int64_t cap = ctx.pageCapacity();
  std::int64_t lastCells = pages.empty() ? 0 : cellsOf(pages.back());
  for (const auto& item : items) {
    // An item larger than the whole capacity still gets a page of its own. Example: cap 24 and a
    // last page of 22 cells sends a 4-cell item to a new page.
    if (!pages.empty() && cap >= lastCells + item.cells()) {
      pages.back().push_back(item);
      lastCells += item.cells();
    } else {
      pages.push_back({item});
      lastCells = item.cells();
    }
  }
  return pages;
}

Layout pack(const Collection& collection, std::vector<HomeItem> pool, const Ctx& ctx, int dockFill,
            bool dockFromPool, const Transform& pageTransform, const Transform& dockTransform,
            const std::vector<HomeItem>& inputDock) {
  Layout out;

  // 1. The dock.
  if (dockFromPool) {
    std::vector<HomeItem> dockList;
    std::vector<HomeItem> rest;
    rest.reserve(pool.size());
    for (auto& item : pool) {
      if (static_cast<int>(dockList.size()) < dockFill && item.isApp())
        dockList.push_back(std::move(item));
      else
        rest.push_back(std::move(item));
    }
    pool = std::move(rest);
    if (dockTransform) dockList = dockTransform(std::move(dockList));
    out.dock = merge(collection.fixedDock, dockList);
  } else if (ctx.options.includeDock) {
    std::vector<HomeItem> movable = collection.movableDock;
    if (dockTransform) movable = dockTransform(std::move(movable));
    out.dock = merge(collection.fixedDock, movable);
  } else {
    // With the dock excluded, the input dock is kept as it was.
    out.dock = inputDock;
  }

  // 2–4. Capacity, free cells and holes of each input page.
  const std::int64_t cap = ctx.pageCapacity();
  const std::size_t pageCount = collection.fixedPages.size();
  std::vector<std::int64_t> freeCells(pageCount), holes(pageCount);
  std::int64_t totalHoles = 0;
  for (std::size_t k = 0; k < pageCount; ++k) {
    const auto& fixed = collection.fixedPages[k];
    std::int64_t used = 0;
    for (const auto& f : fixed) used += f.item.cells();
    // Free cells never go below 0 when fixed items already overfill the page.
    freeCells[k] = std::max<std::int64_t>(0, cap - used);
    // Holes are the slots before the last fixed item that movable items must fill for it to keep
    // its index. Fixed items at 0 and 5 give 5 + 1 − 2 = 4 holes.
    holes[k] = fixed.empty()
                   ? 0
                   : std::max<std::int64_t>(0, std::int64_t{fixed.back().index} + 1 -
                                                   static_cast<std::int64_t>(fixed.size()));
    totalHoles += holes[k];
  }
  // If the pool cannot fill every hole, no holes are reserved at all, and merge then places fixed
  // items as early as it can.
  if (static_cast<std::int64_t>(pool.size()) < totalHoles) {
    std::fill(holes.begin(), holes.end(), 0);
    totalHoles = 0;
  }

  // 5. Fill the input pages, leaving enough of the pool for the holes of the pages after each.
  std::size_t next = 0;
  std::int64_t holesAfter = totalHoles;
  // Moves n pool items from the cursor and applies pageTransform to each page's chunk separately.
  auto takeChunk = [&](std::int64_t n) {
    std::vector<HomeItem> chunk(std::make_move_iterator(pool.begin() + static_cast<std::ptrdiff_t>(next)),
                                std::make_move_iterator(pool.begin() + static_cast<std::ptrdiff_t>(next + n)));
    next += static_cast<std::size_t>(n);
    if (pageTransform) chunk = pageTransform(std::move(chunk));
    return chunk;
  };
  out.pages.reserve(pageCount);
  for (std::size_t k = 0; k < pageCount; ++k) {
    holesAfter -= holes[k];
    const std::int64_t left = static_cast<std::int64_t>(pool.size() - next);
    // Takes up to the page's free cells while leaving enough for later holes. Example: pool 10 and
    // page 1 needing 4 holes: page 0 takes min(24, 10 − 4) = 6 and page 1 gets the remaining 4.
    const std::int64_t n = std::max<std::int64_t>(0, std::min(freeCells[k], left - holesAfter));
    out.pages.push_back(merge(collection.fixedPages[k], takeChunk(n)));
  }

  // 6. The rest of the pool on new pages.
  while (next < pool.size()) {
    const std::int64_t left = static_cast<std::int64_t>(pool.size() - next);
    out.pages.push_back(takeChunk(std::min(cap, left)));
  }

  // 7–8. Fixed App Bank items flow onto the end; trailing empty pages go.
  out.pages = appendFlowing(collection.fixedBank, std::move(out.pages), ctx);
  while (!out.pages.empty() && out.pages.back().empty()) out.pages.pop_back();
  return out;
}

}  // namespace OrganiseModes
}  // namespace gridloom
