/*
 * Builds the layouts and groupings behind bulk commands from layout values alone. The optional
 * plans copy their input, rearrange the copy and return nothing when it comes out equal to the
 * input. topOnFirstPagePlan checks its inputs and hands the work to moveTopToFirstPage, which
 * ranks apps by weightOf and measures pages with cellsOf. isFixed marks the items that the
 * reordering plans never move. fitFolderPages always returns a layout.
 */
#include "Gridloom/organise/palette_plans.h"

#include <algorithm>
#include <map>
#include <unordered_set>

#include "layout/name_collation.h"

namespace gridloom {

namespace {

// Widgets and unknown items count as fixed. The first-page plan puts them ahead of the top apps
// and never pushes them to the next page, and the sort plan keeps each one at its index.
bool isFixed(const HomeItem& item) { return item.isWidget() || item.isUnknown(); }

// Sums the weight of every bundle id the item holds, so a folder weighs as much as all its apps.
// Ids without a usage entry add 0.
double weightOf(const HomeItem& item, const Usage& usage) {
  double total = 0;
  for (const auto& id : item.bundleIDs()) {
    auto it = usage.weight.find(id);
    if (it != usage.weight.end()) total += it->second;
  }
  return total;
}

// Sums each item's cells() rather than counting items, so an item spanning several cells uses that
// many cells of the capacity.
std::int64_t cellsOf(const Page& page) {
  std::int64_t total = 0;
  for (const auto& item : page) total += item.cells();
  return total;
}

bool isTrimmedSpace(char32_t c) { return c == U' ' || c == U'\t' || c == U'\u00A0' || c == U'\u1680' ||
                                        (c >= U'\u2000' && c <= U'\u200A') || c == U'\u202F' || c == U'\u205F' ||
                                        c == U'\u3000'; }

// Trims space separators and tabs from both ends of UTF-8 text.
std::string trimSpaces(const std::string& text) {
  // Decodes the scalar at byte i and sets len to its byte length. Only 1- to 3-byte forms are
  // read. A 4-byte lead, a stray continuation byte or a cut-off sequence gives U+FFFD with len 1,
  // which is never trimmed and so stops the scan.
  auto decodeAt = [&](std::size_t i, std::size_t& len) -> char32_t {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) return len = 1, c;
    if ((c >> 5) == 6 && i + 1 < text.size()) return len = 2, ((c & 0x1F) << 6) | (text[i + 1] & 0x3F);
    if ((c >> 4) == 14 && i + 2 < text.size())
      return len = 3, ((c & 0x0F) << 12) | ((text[i + 1] & 0x3F) << 6) | (text[i + 2] & 0x3F);
    return len = 1, 0xFFFD;
  };
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t len;
    if (!isTrimmedSpace(decodeAt(begin, len))) break;
    begin += len;
  }
  std::size_t end = text.size();
  // Walks back from the end, stepping over continuation bytes to the lead byte of the last scalar.
  // For example, a trailing U+3000 (bytes E3 80 80) backs up from the last 80 to E3 and moves end
  // three bytes left.
  while (end > begin) {
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    std::size_t len;
    if (!isTrimmedSpace(decodeAt(start, len))) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

}  // namespace

std::optional<Layout> topOnFirstPagePlan(const std::optional<Layout>& layout, std::int64_t n, const Usage& usage,
                                         const DeviceProfile& profile) {
  if (!layout || layout->pages.empty()) return std::nullopt;
  if (std::holds_alternative<Usage::None>(usage.source)) return std::nullopt;
  return moveTopToFirstPage(layout->dock, layout->pages, layout->bank, n, usage, profile.cellsPerPage());
}

std::optional<Layout> moveTopToFirstPage(const std::vector<HomeItem>& dock, const std::vector<Page>& pages,
                                         const std::vector<HomeItem>& bank, std::int64_t n, const Usage& usage,
                                         std::int64_t pageCapacity) {
  if (pages.empty() || n <= 0) return std::nullopt;
  const std::int64_t capacity = std::max<std::int64_t>(pageCapacity, 1);

  struct Candidate {
    const HomeItem* item;
    double weight;
  };
  // Only apps standing directly on the pages compete. Folders, dock items and App Bank items stay
  // where they are, and so do apps with weight 0.
  std::vector<Candidate> candidates;
  for (const auto& page : pages)
    for (const auto& item : page)
      if (item.isApp())
        if (const double w = weightOf(item, usage); w > 0) candidates.push_back({&item, w});
  if (candidates.empty()) return std::nullopt;
  // The stable sort puts the highest weight first and keeps page order among equal weights. The
  // list is then cut to n.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.weight > b.weight; });
  if (static_cast<std::int64_t>(candidates.size()) > n) candidates.resize(static_cast<std::size_t>(n));

  std::vector<HomeItem> top;
  std::unordered_set<ItemID> topIDs;
  for (const auto& c : candidates) {
    top.push_back(*c.item);
    topIDs.insert(c.item->id);
  }

  std::vector<Page> result;
  result.reserve(pages.size());
  for (const auto& page : pages) {
    Page kept;
    for (const auto& item : page)
      if (!topIDs.count(item.id)) kept.push_back(item);
    result.push_back(std::move(kept));
  }

  // Page 0 is rebuilt as its fixed items, then the top apps in rank order, then its other items in
  // their old order. Fixed items that sat between apps therefore gather at the front.
  Page first;
  for (const auto& item : result[0])
    if (isFixed(item)) first.push_back(item);
  first.insert(first.end(), top.begin(), top.end());
  for (const auto& item : result[0])
    if (!isFixed(item)) first.push_back(item);
  result[0] = std::move(first);

  // Overflow is pushed forward page by page, and a new page is added after the last when needed.
  // Example: with capacity 24, a full first page that receives 3 apps from page 2 holds 27 cells.
  // Its last three movable items go one at a time from the end to the front of page 2, so they
  // arrive in their old order ahead of its items.
  for (std::size_t p = 0; p < result.size(); ++p) {
    while (cellsOf(result[p]) > capacity) {
      auto& page = result[p];
      auto movable = std::find_if(page.rbegin(), page.rend(),
                                  [&](const HomeItem& item) { return !isFixed(item) && !topIDs.count(item.id); });
      if (movable == page.rend()) break;  // stays over capacity
      HomeItem item = std::move(*movable);
      // next(movable).base() is the forward iterator to the element that the reverse iterator
      // points at.
      page.erase(std::next(movable).base());
      if (p + 1 == result.size()) result.emplace_back();
      result[p + 1].insert(result[p + 1].begin(), std::move(item));
    }
  }

  // For example, nothing is returned when the top apps already follow the fixed items of the first
  // page and no page overflows.
  if (result == pages) return std::nullopt;
  return Layout{dock, std::move(result), bank};
}

// Only apps placed directly on pages are read, not those in folders or the dock. Names are trimmed
// before they are compared, so " Games" and "Games" form one group, and an all-space category puts
// the app in no group.
std::vector<CategoryGroup> categoryGroups(const std::vector<Page>& pages, const std::vector<InstalledApp>& installed) {
  std::map<std::string, std::string> categoryOf;
  for (const auto& app : installed)
    if (app.category) categoryOf.emplace(app.bundleID, *app.category);  // the first entry wins

  std::vector<CategoryGroup> groups;
  std::map<std::string, std::size_t> indexOf;
  for (const auto& page : pages) {
    for (const auto& item : page) {
      const auto* app = std::get_if<kind::App>(&item.kind);
      if (!app) continue;
      auto it = categoryOf.find(app->bundleID);
      if (it == categoryOf.end()) continue;
      std::string name = trimSpaces(it->second);
      if (name.empty()) continue;
      auto [pos, added] = indexOf.emplace(name, groups.size());
      if (added) groups.push_back({name, {}});
      groups[pos->second].ids.push_back(item.id);
    }
  }
  // Groups of one are dropped. Equal sizes keep the order in which each name first appeared.
  std::erase_if(groups, [](const CategoryGroup& g) { return g.ids.size() < 2; });
  std::stable_sort(groups.begin(), groups.end(),
                   [](const CategoryGroup& a, const CategoryGroup& b) { return a.ids.size() > b.ids.size(); });
  return groups;
}

std::optional<Layout> sortPagePlan(const Layout& layout, std::int64_t pageIndex) {
  if (pageIndex < 0 || pageIndex >= static_cast<std::int64_t>(layout.pages.size())) return std::nullopt;
  const Page& page = layout.pages[static_cast<std::size_t>(pageIndex)];
  std::vector<std::pair<std::size_t, HomeItem>> fixed;
  Page movable;
  for (std::size_t i = 0; i < page.size(); ++i) {
    if (isFixed(page[i]))
      fixed.emplace_back(i, page[i]);
    else
      movable.push_back(page[i]);
  }
  const NameCollation names;
  std::stable_sort(movable.begin(), movable.end(), [&names](const HomeItem& a, const HomeItem& b) {
    const int c = names.standardCompare(a.name, b.name);
    if (c != 0) return c < 0;
    return a.id < b.id;
  });
  // Fixed items go back in rising index order, so each lands at its old index. Example: page [W,
  // Z, B, W2, C] sorts its movable part to [B, C, Z], then becomes [W, B, C, Z] and then [W, B, C,
  // W2, Z].
  for (auto& [position, item] : fixed)
    movable.insert(movable.begin() + static_cast<std::ptrdiff_t>(std::min(position, movable.size())), std::move(item));
  if (movable == page) return std::nullopt;
  Layout out = layout;
  out.pages[static_cast<std::size_t>(pageIndex)] = std::move(movable);
  return out;
}

// Folders with every page within capacity keep their page breaks. A folder with any page over
// capacity has all its pages joined and cut into runs of capacity. Example: capacity 9 with pages
// of 12 and 3 gives pages of 9 and 6. The App Bank is copied unchanged.
Layout fitFolderPages(const Layout& layout, std::int64_t folderPageCapacity) {
  const auto capacity = static_cast<std::size_t>(std::max<std::int64_t>(folderPageCapacity, 1));
  auto refit = [&](const HomeItem& item) {
    const auto* folder = item.folder();
    if (!folder || std::none_of(folder->pages.begin(), folder->pages.end(),
                                [&](const Page& p) { return p.size() > capacity; }))
      return item;
    Page all;
    for (const auto& p : folder->pages) all.insert(all.end(), p.begin(), p.end());
    std::vector<Page> split;
    for (std::size_t i = 0; i < all.size(); i += capacity)
      split.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(i),
                         all.begin() + static_cast<std::ptrdiff_t>(std::min(i + capacity, all.size())));
    HomeItem out = item;
    out.folder()->pages = std::move(split);
    return out;
  };
  Layout out;
  out.bank = layout.bank;
  for (const auto& item : layout.dock) out.dock.push_back(refit(item));
  for (const auto& page : layout.pages) {
    Page p;
    p.reserve(page.size());
    for (const auto& item : page) p.push_back(refit(item));
    out.pages.push_back(std::move(p));
  }
  return out;
}

}  // namespace gridloom
