/*
 * Builds the six organise modes on top of collect and pack. It orders items by name, usage weight
 * or colour key, and sortItems computes each item's key once before a stable sort. The mode
 * functions (byWeight, keepPages, sortAndPack, byCategory) each choose how to split, order and
 * pack. arrange dispatches on the mode, and propose builds a Ctx from copies of its inputs and
 * wraps the result in a Proposal with a fresh id and timestamp. Transforms from sortTransform hold
 * the Ctx by reference, so they must be used only while that Ctx lives.
 */
#include "layout/organiser.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <random>
#include <unordered_map>

namespace gridloom {

std::string_view toString(OrganiseMode mode) noexcept {
  switch (mode) {
    case OrganiseMode::fewestSwipes: return "fewestSwipes";
    case OrganiseMode::keepPages: return "keepPages";
    case OrganiseMode::byUsage: return "byUsage";
    case OrganiseMode::alphabetical: return "alphabetical";
    case OrganiseMode::byCategory: return "byCategory";
    case OrganiseMode::byColor: return "byColor";
  }
  // Reached only for a value outside the listed enumerators.
  return "fewestSwipes";
}

// Matches through toString, so only the exact raw names parse.
std::optional<OrganiseMode> organiseModeFromString(std::string_view text) noexcept {
  for (const OrganiseMode m : kAllOrganiseModes)
    if (toString(m) == text) return m;
  return std::nullopt;
}

namespace {

using Ctx = OrganiseModes::Ctx;
using Collection = OrganiseModes::Collection;
using Fixed = OrganiseModes::Fixed;
using Order = OrganiseModes::Order;
using Transform = OrganiseModes::Transform;

}  // namespace

// Apps weigh their own bundle ID and folders the sum over their bundleIDs(). Every other kind
// weighs 0.
double OrganiseModes::itemWeight(const HomeItem& item, const Ctx& ctx) {
  if (const auto* app = std::get_if<kind::App>(&item.kind)) return ctx.weightOf(app->bundleID);
  if (!item.isFolder()) return 0;
  double sum = 0;
  for (const auto& id : item.bundleIDs()) sum += ctx.weightOf(id);
  return sum;
}

double OrganiseModes::pageWeight(const Page& page, const Ctx& ctx) {
  double sum = 0;
  for (const auto& item : page) sum += itemWeight(item, ctx);
  return sum;
}

namespace {

// Name order: the locale's collation, then the ids' raw text in code-point (UTF-8 byte) order.
int nameCompare(const HomeItem& x, const HomeItem& y, const Ctx& ctx) {
  if (const int c = ctx.locale.compare(x.name, y.name)) return c;
  // Breaking ties on the raw id makes the order total for items with distinct ids.
  return x.id.raw().compare(y.id.raw());
}

// Rounding lets keys that differ only past the given decimals compare equal and fall through to
// name order. roundTo(123.456789, 4) gives 123.4568.
double roundTo(double value, int places) {
  const double scale = std::pow(10.0, places);
  return std::round(value * scale) / scale;  // std::round rounds halves away from zero
}

std::optional<OKColor::Lab> colourEntry(const std::string& key, const Ctx& ctx) {
  const auto it = ctx.options.iconColors.find(key);
  if (it == ctx.options.iconColors.end()) return std::nullopt;
  return OKColor::lab(std::string_view(it->second));
}

// Keys computed once per item for a sort; the collation key only when a tie needs it.
struct SortEntry {
  HomeItem* item = nullptr;
  double weight = 0;
  int group = 0;
  double value = 0;
  mutable std::optional<std::string> nameKey;
};

int nameCompare(const SortEntry& x, const SortEntry& y, const Ctx& ctx) {
  // The collation sort key is built only the first time a tie reaches names, then compared
  // byte-wise.
  if (!x.nameKey) x.nameKey = ctx.locale.sortKey(x.item->name);
  if (!y.nameKey) y.nameKey = ctx.locale.sortKey(y.item->name);
  if (const int c = x.nameKey->compare(*y.nameKey)) return c;
  return x.item->id.raw().compare(y.item->id.raw());
}

// Usage sorts heavier first, and colour sorts by group then by value ascending. Every order ends
// in name order.
bool entryOrder(const SortEntry& x, const SortEntry& y, Order order, const Ctx& ctx) {
  switch (order) {
    case Order::alphabetical: break;
    case Order::usage:
      if (x.weight != y.weight) return x.weight > y.weight;
      break;
    case Order::colour:
      if (x.group != y.group) return x.group < y.group;
      if (x.value != y.value) return x.value < y.value;
      break;
  }
  return nameCompare(x, y, ctx) < 0;
}

}  // namespace

bool OrganiseModes::alphabeticalOrder(const HomeItem& x, const HomeItem& y, const Ctx& ctx) {
  return nameCompare(x, y, ctx) < 0;
}

bool OrganiseModes::usageOrder(const HomeItem& x, const HomeItem& y, const Ctx& ctx) {
  const double wx = itemWeight(x, ctx);
  const double wy = itemWeight(y, ctx);
  if (wx != wy) return wx > wy;
  return nameCompare(x, y, ctx) < 0;
}

// Uses the same keys as sortItems with Order::colour, but recomputes both colours on every call.
bool OrganiseModes::colourOrder(const HomeItem& x, const HomeItem& y, const Ctx& ctx) {
  const auto kx = colourKey(x, ctx);
  const auto ky = colourKey(y, ctx);
  if (kx.first != ky.first) return kx.first < ky.first;
  if (kx.second != ky.second) return kx.second < ky.second;
  return nameCompare(x, y, ctx) < 0;
}

bool OrganiseModes::folderOrder(const std::pair<double, HomeItem>& x, const std::pair<double, HomeItem>& y,
                                const Ctx& ctx) {
  // Higher score comes first, with name order among equal scores.
  if (x.first != y.first) return x.first > y.first;
  return nameCompare(x.second, y.second, ctx) < 0;
}

std::optional<OKColor::Lab> OrganiseModes::itemColour(const HomeItem& item, const Ctx& ctx) {
  if (const auto* app = std::get_if<kind::App>(&item.kind)) return colourEntry(app->bundleID, ctx);
  // A folder's colour is the mean Lab of the inner items that have one, recursing into nested
  // folders. Inner L values 0.6 and 0.8 average to 0.7, and a folder with no coloured item has
  // none.
  if (const auto* folder = item.folder()) {
    double l = 0, a = 0, b = 0;
    std::size_t n = 0;
    for (const auto& page : folder->pages)
      for (const auto& inner : page)
        if (const auto c = itemColour(inner, ctx)) {
          l += c->l;
          a += c->a;
          b += c->b;
          ++n;
        }
    if (n == 0) return std::nullopt;
    const double count = static_cast<double>(n);
    return OKColor::Lab{l / count, a / count, b / count};
  }
  // Kinds other than app and folder are looked up by their item id.
  return colourEntry(item.id.raw(), ctx);
}

std::pair<int, double> OrganiseModes::colourKey(const HomeItem& item, const Ctx& ctx) {
  const auto c = itemColour(item, ctx);
  // Items with no colour form group 2, after every coloured item.
  if (!c) return {2, 0.0};
  return colourKey(*c);
}

std::pair<int, double> OrganiseModes::colourKey(const OKColor::Lab& c) {
  const double chroma = std::sqrt(c.a * c.a + c.b * c.b);
  // Near-grey colours form group 1, ordered by lightness.
  if (chroma < OKColor::neutralChroma) return {1, roundTo(c.l, 6)};
  // Chromatic colours form group 0, ordered by hue in degrees folded into [0, 360). For example, a
  // = 0 and b = 0.1 gives 90.
  double hue = std::atan2(c.b, c.a) * 180.0 / M_PI;
  if (hue < 0) hue += 360.0;
  return {0, roundTo(hue, 4)};
}

// Only the key this order needs is computed for each entry.
void OrganiseModes::sortItems(std::vector<HomeItem>& items, Order order, const Ctx& ctx) {
  if (items.size() < 2) return;
  std::vector<SortEntry> entries(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    SortEntry& e = entries[i];
    e.item = &items[i];
    if (order == Order::usage) e.weight = itemWeight(items[i], ctx);
    if (order == Order::colour) std::tie(e.group, e.value) = colourKey(items[i], ctx);
  }
  // Entries are sorted instead of items, so the pointers into items stay valid. The items are
  // moved out only afterwards, in sorted order.
  std::stable_sort(entries.begin(), entries.end(),
                   [&](const SortEntry& x, const SortEntry& y) { return entryOrder(x, y, order, ctx); });
  std::vector<HomeItem> sorted;
  sorted.reserve(items.size());
  for (const auto& e : entries) sorted.push_back(std::move(*e.item));
  items = std::move(sorted);
}

namespace {

// The lambda captures ctx by reference, so it is valid only while that Ctx lives. pack calls it
// within the mode's own run.
Transform sortTransform(Order order, const Ctx& ctx) {
  return [order, &ctx](std::vector<HomeItem> items) {
    OrganiseModes::sortItems(items, order, ctx);
    return items;
  };
}

// Unlike isFixed, widgets and unknown items do not count here. Only a pinned item or a folder
// directly holding one does.
bool holdsPinned(const HomeItem& item, const Ctx& ctx) {
  const auto& pinned = ctx.options.pinned;
  if (pinned.count(item.id)) return true;
  for (const auto& page : item.folderPages())
    for (const auto& inner : page)
      if (pinned.count(inner.id)) return true;
  return false;
}

std::string trimSpacesAndTabs(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  // A string of only spaces and tabs trims to empty, which byCategory then treats as "Other".
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace

// The movable dock joins the pool, so with includeDock the dock takes the heaviest
// movableDock.size() apps. reversePages reverses each page's chunk, so within a page the lightest
// item comes first while heavier pages still come first.
Layout OrganiseModes::byWeight(const Layout& layout, bool reversePages, const Ctx& ctx) {
  const bool includeDock = ctx.options.includeDock;
  const Transform reverse = [](std::vector<HomeItem> chunk) {
    std::reverse(chunk.begin(), chunk.end());
    return chunk;
  };
  auto run = [&](bool dissolveFolders) {
    Collection c = collect(layout, ctx, dissolveFolders, /*dockJoinsPool=*/true);
    std::vector<HomeItem> pool = std::move(c.pool);
    sortItems(pool, Order::usage, ctx);
    const int dockFill = includeDock ? static_cast<int>(c.movableDock.size()) : 0;
    return pack(c, std::move(pool), ctx, dockFill, /*dockFromPool=*/includeDock,
                reversePages ? reverse : Transform{}, Transform{}, layout.dock);
  };
  // The first run dissolves folders when keepFoldersTogether is off.
  Layout result = run(!ctx.options.keepFoldersTogether);
  // Dissolving folders must not cost the user pages the phone cannot show: then keep the folders whole.
  if (!ctx.options.keepFoldersTogether && static_cast<std::int64_t>(result.pages.size()) > ctx.profile.maxPages)
    result = run(false);
  return result;
}

Layout OrganiseModes::keepPages(const Layout& layout, const Ctx& ctx) {
  std::vector<std::size_t> movable;
  for (std::size_t k = 0; k < layout.pages.size(); ++k) {
    const Page& page = layout.pages[k];
    if (page.empty()) continue;
    // Pages holding a pinned item, and empty pages, keep their slot. Every other page competes for
    // the movable slots.
    const bool pinned = std::any_of(page.begin(), page.end(), [&](const HomeItem& i) { return holdsPinned(i, ctx); });
    if (!pinned) movable.push_back(k);
  }
  std::vector<double> weights(layout.pages.size(), 0.0);
  for (const std::size_t k : movable) weights[k] = pageWeight(layout.pages[k], ctx);
  std::vector<std::size_t> order = movable;
  // Movable pages are reordered only among their own slots, heaviest first, stably. Example: slots
  // 0 and 2 with weights 1 and 5 put the page from slot 2 in slot 0.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t x, std::size_t y) { return weights[x] > weights[y]; });

  std::vector<Page> pages = layout.pages;
  for (std::size_t i = 0; i < movable.size(); ++i) pages[movable[i]] = layout.pages[order[i]];

  Layout out;
  out.dock = layout.dock;
  // The dock is kept unchanged and App Bank items flow onto the end of the pages.
  out.pages = appendFlowing(layout.bank, std::move(pages), ctx);
  return out;
}

Layout OrganiseModes::sortAndPack(const Layout& layout, Order order, const Ctx& ctx) {
  // Folders stay whole and the dock stays out of the pool. The pool is sorted once, so page chunks
  // need no transform, while the movable dock is sorted by the same order.
  Collection c = collect(layout, ctx, /*dissolveFolders=*/false, /*dockJoinsPool=*/false);
  std::vector<HomeItem> pool = std::move(c.pool);
  sortItems(pool, order, ctx);
  return pack(c, std::move(pool), ctx, 0, /*dockFromPool=*/false, Transform{}, sortTransform(order, ctx),
              layout.dock);
}

Layout OrganiseModes::byCategory(const Layout& layout, const Ctx& ctx) {
  Collection c = collect(layout, ctx, /*dissolveFolders=*/true, /*dockJoinsPool=*/false);

  // emplace keeps the first installed entry for each bundle ID.
  std::unordered_map<std::string, const InstalledApp*> firstInstalled;
  firstInstalled.reserve(ctx.installed.size());
  for (const auto& app : ctx.installed) firstInstalled.emplace(app.bundleID, &app);
  auto categoryOf = [&](const HomeItem& item) -> std::string {
    const auto* app = std::get_if<kind::App>(&item.kind);
    // Non-apps, apps not installed and blank categories all go into "Other".
    if (!app) return "Other";
    const auto it = firstInstalled.find(app->bundleID);
    if (it == firstInstalled.end() || !it->second->category) return "Other";
    std::string trimmed = trimSpacesAndTabs(*it->second->category);
    return trimmed.empty() ? "Other" : trimmed;
  };

  std::vector<std::string> names;
  std::vector<std::vector<HomeItem>> groups;
  std::unordered_map<std::string, std::size_t> groupIndex;
  // Groups keep the order in which their category is first met in the pool.
  for (auto& item : c.pool) {
    std::string category = categoryOf(item);
    const auto [it, added] = groupIndex.emplace(category, groups.size());
    if (added) {
      names.push_back(std::move(category));
      groups.emplace_back();
    }
    groups[it->second].push_back(std::move(item));
  }

  // A folder page of the phone holds at most 9; a broken capacity below 1 counts as 1.
  const std::size_t perPage =
      static_cast<std::size_t>(std::clamp<std::int64_t>(ctx.profile.folderPageCapacity, 1, 9));
  std::vector<std::pair<double, HomeItem>> folders;
  folders.reserve(groups.size());
  for (std::size_t g = 0; g < groups.size(); ++g) {
    std::vector<HomeItem>& items = groups[g];
    // Each group is sorted by usage and scored by its total weight. Its items are then cut into
    // folder pages of perPage; 20 items with 9 per page give pages of 9, 9 and 2.
    sortItems(items, Order::usage, ctx);
    double score = 0;
    for (const auto& item : items) score += itemWeight(item, ctx);
    std::vector<Page> pages;
    for (std::size_t i = 0; i < items.size(); i += perPage) {
      const std::size_t end = std::min(items.size(), i + perPage);
      pages.emplace_back(std::make_move_iterator(items.begin() + static_cast<std::ptrdiff_t>(i)),
                         std::make_move_iterator(items.begin() + static_cast<std::ptrdiff_t>(end)));
    }
    // The id comes from the category name, so the same category gets the same folder id on every
    // run.
    HomeItem folder{ItemID("folder:category:" + names[g]), kind::Folder{names[g], std::move(pages)}, names[g],
                    categoryFolderRaw(names[g])};
    folders.emplace_back(score, std::move(folder));
  }
  std::stable_sort(folders.begin(), folders.end(),
                   [&](const auto& x, const auto& y) { return folderOrder(x, y, ctx); });

  std::vector<HomeItem> pool;
  pool.reserve(folders.size());
  for (auto& f : folders) pool.push_back(std::move(f.second));
  // The movable dock is sorted by usage as well.
  return pack(c, std::move(pool), ctx, 0, /*dockFromPool=*/false, Transform{}, sortTransform(Order::usage, ctx),
              layout.dock);
}

// Only &, < and > are escaped, which is enough for text inside a string element.
Bytes OrganiseModes::categoryFolderRaw(std::string_view name) {
  std::string escaped;
  escaped.reserve(name.size());
  for (const char ch : name) {
    switch (ch) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      default: escaped += ch;
    }
  }
  const std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">"
      "<plist version=\"1.0\"><dict><key>displayName</key><string>" +
      escaped + "</string><key>listType</key><string>folder</string></dict></plist>";
  return Bytes(text.begin(), text.end());
}


Layout Organiser::arrange(OrganiseMode mode, const Layout& layout, const OrganiseModes::Ctx& ctx) {
  using M = OrganiseModes;
  switch (mode) {
    case OrganiseMode::fewestSwipes: return M::byWeight(layout, false, ctx);
    case OrganiseMode::keepPages: return M::keepPages(layout, ctx);
    case OrganiseMode::byUsage: return M::byWeight(layout, true, ctx);
    case OrganiseMode::alphabetical: return M::sortAndPack(layout, Order::alphabetical, ctx);
    case OrganiseMode::byCategory: return M::byCategory(layout, ctx);
    case OrganiseMode::byColor: return M::sortAndPack(layout, Order::colour, ctx);
  }
  // Reached only for a mode outside the enumerators, and then returns the layout unchanged.
  return layout;
}

Proposal Organiser::propose(OrganiseMode mode, const Layout& layout, const Usage& usage,
                 const std::vector<InstalledApp>& installed, const DeviceProfile& profile,
                 const OrganiseOptions& options) {
  // Ctx takes its inputs by value, so it holds its own copies for the arrangement.
  const OrganiseModes::Ctx ctx(usage, installed, profile, options);
  Proposal p;
  // Each call gets a fresh id and timestamp, so equal inputs still give unequal proposals.
  // rationale is left empty.
  p.id = makeUUID();
  p.origin = Proposal::FromMode{mode};
  p.layout = arrange(mode, layout, ctx);
  p.createdAt = std::chrono::system_clock::now();
  return p;
}

}  // namespace gridloom
