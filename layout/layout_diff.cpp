#include "layout/layout_diff.h"

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string_view>
#include <unordered_map>

namespace gridloom {

namespace {

// Larger subsequence tables than this (4 bytes a cell) are not built: a hostile page of many thousands of items
// would otherwise exhaust memory. Real containers (a page, a folder page, the dock) stay far below it.
constexpr std::size_t kMaxTableCells = std::size_t{1} << 22;

// Every id's answer to Layout::slot, in one linear pass: the first hit in the same search order wins.
// Keys are views of ItemID::key() (what ItemID equality compares) into the layout, which outlives the map.
using SlotMap = std::unordered_map<std::string_view, Slot>;

SlotMap slotMap(const Layout& layout) {
  SlotMap out;
  for (std::size_t i = 0; i < layout.dock.size(); ++i)
    out.try_emplace(layout.dock[i].id.key(), Slot{container::Dock{}, static_cast<int>(i)});
  for (std::size_t p = 0; p < layout.pages.size(); ++p)
    for (std::size_t i = 0; i < layout.pages[p].size(); ++i)
      out.try_emplace(layout.pages[p][i].id.key(), Slot{container::PageAt{static_cast<int>(p)}, static_cast<int>(i)});
  for (std::size_t i = 0; i < layout.bank.size(); ++i)
    out.try_emplace(layout.bank[i].id.key(), Slot{container::Bank{}, static_cast<int>(i)});
  auto folderContents = [&](const HomeItem& folder) {
    const auto& pages = folder.folderPages();
    for (std::size_t j = 0; j < pages.size(); ++j)
      for (std::size_t i = 0; i < pages[j].size(); ++i)
        out.try_emplace(pages[j][i].id.key(),
                        Slot{container::Folder{folder.id, static_cast<int>(j)}, static_cast<int>(i)});
  };
  for (const auto& item : layout.dock) folderContents(item);
  for (const auto& page : layout.pages)
    for (const auto& item : page) folderContents(item);
  for (const auto& item : layout.bank) folderContents(item);
  return out;
}

std::optional<Slot> find(const SlotMap& slots, const ItemID& id) {
  auto it = slots.find(id.key());
  if (it == slots.end()) return std::nullopt;
  return it->second;
}

// Ids become small integers so the subsequence compares numbers, not texts.
class Tokens {
 public:
  int operator()(const ItemID& id) {
    return ids_.try_emplace(id.key(), static_cast<int>(ids_.size())).first->second;
  }
  std::size_t size() const { return ids_.size(); }

 private:
  std::unordered_map<std::string_view, int> ids_;  // views into the layouts
};

using ContainerLists = std::unordered_map<Container, std::vector<int>>;

// The id lists of the Home Screen's containers. Pages are keyed by their rank among the pages that hold items,
// so empty pages shift nothing; a folder's pages keep their own indexes.
ContainerLists containerLists(const Layout& layout, Tokens& tokens) {
  ContainerLists out;
  auto list = [&](const std::vector<HomeItem>& items) {
    std::vector<int> ids;
    ids.reserve(items.size());
    for (const auto& item : items) ids.push_back(tokens(item.id));
    return ids;
  };
  auto folders = [&](const std::vector<HomeItem>& items) {
    for (const auto& item : items) {
      const auto& pages = item.folderPages();
      for (std::size_t j = 0; j < pages.size(); ++j)
        out.try_emplace(container::Folder{item.id, static_cast<int>(j)}, list(pages[j]));
    }
  };
  out.try_emplace(container::Dock{}, list(layout.dock));
  folders(layout.dock);
  int rank = 0;
  for (const auto& page : layout.pages) {
    if (page.empty()) continue;
    out.try_emplace(container::PageAt{rank++}, list(page));
    folders(page);
  }
  return out;
}

// The textbook table and read-back; ties step back in the before list.
void markByTable(const int* b, std::size_t m, const int* a, std::size_t n, std::vector<char>& stable) {
  std::vector<std::uint32_t> table((m + 1) * (n + 1), 0);
  auto L = [&](std::size_t i, std::size_t j) -> std::uint32_t& { return table[i * (n + 1) + j]; };
  for (std::size_t i = 1; i <= m; ++i)
    for (std::size_t j = 1; j <= n; ++j)
      L(i, j) = b[i - 1] == a[j - 1] ? L(i - 1, j - 1) + 1 : std::max(L(i - 1, j), L(i, j - 1));
  std::size_t i = m, j = n;
  while (i >= 1 && j >= 1) {
    if (b[i - 1] == a[j - 1]) {
      stable[b[i - 1]] = 1;
      --i;
      --j;
    } else if (L(i - 1, j) < L(i, j - 1)) {
      --j;
    } else {
      --i;
    }
  }
}

// For containers too large for the table: a longest increasing run of after-positions (patience sorting) over
// the ids that occur once in the after list. For lists without repeats this is a longest common subsequence too,
// though where several exist it may pick another one than the table would.
void markByPatience(const int* b, std::size_t m, const int* a, std::size_t n, std::vector<char>& stable) {
  std::unordered_map<int, std::size_t> position;
  std::unordered_map<int, int> count;
  for (std::size_t j = 0; j < n; ++j) {
    position[a[j]] = j;
    ++count[a[j]];
  }
  std::vector<std::size_t> seq;  // after-positions in before order
  std::vector<int> seqIds;
  for (std::size_t i = 0; i < m; ++i) {
    auto it = count.find(b[i]);
    if (it == count.end() || it->second != 1) continue;
    seq.push_back(position[b[i]]);
    seqIds.push_back(b[i]);
  }
  std::vector<std::size_t> tails;  // index into seq of the smallest tail of each run length
  std::vector<std::ptrdiff_t> prev(seq.size(), -1);
  for (std::size_t k = 0; k < seq.size(); ++k) {
    auto it = std::lower_bound(tails.begin(), tails.end(), seq[k],
                               [&](std::size_t t, std::size_t v) { return seq[t] < v; });
    if (it != tails.begin()) prev[k] = static_cast<std::ptrdiff_t>(*(it - 1));
    if (it == tails.end()) tails.push_back(k);
    else *it = k;
  }
  for (std::ptrdiff_t k = tails.empty() ? -1 : static_cast<std::ptrdiff_t>(tails.back()); k >= 0; k = prev[k])
    stable[seqIds[k]] = 1;
}

void markStable(const std::vector<int>& before, const std::vector<int>& after, std::vector<char>& stable) {
  const int* b = before.data();
  const int* a = after.data();
  std::size_t m = before.size(), n = after.size();
  if (m == 0 || n == 0) return;
  if (m + 1 <= kMaxTableCells / (n + 1)) return markByTable(b, m, a, n, stable);
  // Too large for the table: common ends first (the read-back would take them too), then the middle.
  while (m > 0 && n > 0 && b[m - 1] == a[n - 1]) {
    stable[b[m - 1]] = 1;
    --m;
    --n;
  }
  while (m > 0 && n > 0 && *b == *a) {
    stable[*b] = 1;
    ++b, ++a, --m, --n;
  }
  if (m == 0 || n == 0) return;
  if (m + 1 <= kMaxTableCells / (n + 1)) return markByTable(b, m, a, n, stable);
  markByPatience(b, m, a, n, stable);
}

int nonEmptyPages(const Layout& layout) {
  return static_cast<int>(
      std::count_if(layout.pages.begin(), layout.pages.end(), [](const Page& p) { return !p.empty(); }));
}

}  // namespace

LayoutDiff::LayoutDiff(const Layout& before, const Layout& after) {
  pageCountBefore = nonEmptyPages(before);
  pageCountAfter = nonEmptyPages(after);

  const auto beforeItems = before.homeScreenItemRefs();
  const auto afterItems = after.homeScreenItemRefs();
  std::unordered_map<std::string_view, const HomeItem*> beforeMap, afterMap;
  beforeMap.reserve(beforeItems.size());
  afterMap.reserve(afterItems.size());
  for (const auto* item : beforeItems) beforeMap.try_emplace(item->id.key(), item);
  for (const auto* item : afterItems) afterMap.try_emplace(item->id.key(), item);

  Tokens tokens;
  const ContainerLists beforeLists = containerLists(before, tokens);
  const ContainerLists afterLists = containerLists(after, tokens);
  std::vector<char> stableTokens(tokens.size(), 0);
  static const std::vector<int> kNone;
  for (const auto& [key, afterIDs] : afterLists) {
    auto it = beforeLists.find(key);
    markStable(it == beforeLists.end() ? kNone : it->second, afterIDs, stableTokens);
  }
  auto isStable = [&](const ItemID& id) {
    const auto t = static_cast<std::size_t>(tokens(id));
    return t < stableTokens.size() && stableTokens[t] != 0;
  };

  const auto beforeSlots = slotMap(before);
  const auto afterSlots = slotMap(after);

  // Moves are large values; one allocation of the right size keeps a fully reordered phone cheap.
  std::size_t moveCount = 0;
  for (const auto* item : afterItems) {
    const bool known = beforeMap.count(item->id.key()) != 0;
    if (known ? !isStable(item->id) : !item->isFolder() && !item->isApp()) ++moveCount;
  }
  moves.reserve(moveCount);
  for (const auto* item : afterItems) {
    if (item->isFolder()) continue;
    if (beforeMap.count(item->id.key())) {
      if (!isStable(item->id))
        moves.push_back({item->id, item->name, find(beforeSlots, item->id), find(afterSlots, item->id)});
    } else if (item->isApp()) {
      broughtFromLibrary.push_back(item->name);
    } else {
      moves.push_back({item->id, item->name, std::nullopt, find(afterSlots, item->id)});
    }
  }
  for (const auto* item : beforeItems) {
    if (afterMap.count(item->id.key())) continue;
    if (item->isApp()) sentToLibrary.push_back(item->name);
    else if (!item->isFolder()) removedNonApps.push_back(item->id);
  }
  for (const auto* item : afterItems) {
    if (!item->isFolder()) continue;
    auto it = beforeMap.find(item->id.key());
    if (it == beforeMap.end()) {
      foldersCreated.push_back(item->name);
      continue;
    }
    if (it->second->name != item->name) foldersRenamed.push_back({it->second->name, item->name});
    if (!isStable(item->id))
      moves.push_back({item->id, item->name, find(beforeSlots, item->id), find(afterSlots, item->id)});
  }
  for (const auto* item : beforeItems)
    if (item->isFolder() && !afterMap.count(item->id.key())) foldersRemoved.push_back(item->name);
}

bool LayoutDiff::isEmpty() const noexcept {
  return moves.empty() && foldersCreated.empty() && foldersRemoved.empty() && foldersRenamed.empty() &&
         sentToLibrary.empty() && broughtFromLibrary.empty() && removedNonApps.empty() &&
         pageCountBefore == pageCountAfter;
}

namespace {
std::ostream& operator<<(std::ostream& os, const std::optional<Slot>& slot) {
  if (!slot) return os << "none";
  std::visit(
      [&](const auto& c) {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, container::Dock>) os << "dock";
        else if constexpr (std::is_same_v<C, container::PageAt>) os << "page " << c.index;
        else if constexpr (std::is_same_v<C, container::Folder>) os << "folder " << c.id << " page " << c.page;
        else os << "bank";
      },
      slot->container);
  return os << " #" << slot->index;
}
}  // namespace

std::ostream& operator<<(std::ostream& os, const LayoutDiff::Move& move) {
  return os << move.item << " (" << move.name << ") " << move.from << " -> " << move.to;
}

std::ostream& operator<<(std::ostream& os, const LayoutDiff& diff) {
  auto list = [&](const char* head, const auto& items, auto&& print) {
    if (items.empty()) return;
    os << head << " [";
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (i) os << "; ";
      print(items[i]);
    }
    os << "] ";
  };
  auto plain = [&](const auto& x) { os << x; };
  list("moves", diff.moves, plain);
  list("foldersCreated", diff.foldersCreated, plain);
  list("foldersRemoved", diff.foldersRemoved, plain);
  list("foldersRenamed", diff.foldersRenamed, [&](const LayoutDiff::Rename& r) { os << r.from << " -> " << r.to; });
  list("sentToLibrary", diff.sentToLibrary, plain);
  list("broughtFromLibrary", diff.broughtFromLibrary, plain);
  list("removedNonApps", diff.removedNonApps, plain);
  return os << "pages " << diff.pageCountBefore << " -> " << diff.pageCountAfter;
}

}  // namespace gridloom
