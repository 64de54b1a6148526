/*
 * Implements the value model declared alongside it: ItemID keys, widget size names and cell
 * counts, HomeItem kind queries, and the Layout lookups. Most lookups share one search order: the
 * dock, then the pages, then the folders found in those, then the App Bank, then the bank's
 * folders. slot() differs by checking the App Bank's top level before any folder. Every query
 * reads the layout without changing it, and the returned pointers point into its vectors.
 */
#include "layout/model.h"

#include "layout/unicode.h"

namespace gridloom {

// The key is stored only when it differs from raw. Pure ASCII text is already in NFC and skips
// normalisation, and an empty key_ makes key() fall back to raw_.
ItemID::ItemID(std::string raw) : raw_(std::move(raw)) {
  if (!isAscii(raw_)) {
    std::string composed = nfc(raw_);
    if (composed != raw_) key_ = std::move(composed);
  }
}

std::string_view toString(WidgetSize size) noexcept {
  switch (size) {
    case WidgetSize::small: return "small";
    case WidgetSize::medium: return "medium";
    case WidgetSize::large: return "large";
    case WidgetSize::extraLarge: return "extraLarge";
  }
  // Reached only for a value outside the four enumerators, for example one made by a cast; such a
  // value reads as small.
  return "small";
}

// Matching is exact and case-sensitive against toString, so "extraLarge" parses but "ExtraLarge"
// or "small " gives no value.
std::optional<WidgetSize> widgetSizeFromString(std::string_view text) noexcept {
  for (WidgetSize s : kAllWidgetSizes)
    if (toString(s) == text) return s;
  return std::nullopt;
}

// Medium covers 8 cells, while large and extraLarge both cover 16, so those two cannot be told
// apart by area.
int cells(WidgetSize size) noexcept {
  switch (size) {
    case WidgetSize::small: return 4;
    case WidgetSize::medium: return 8;
    case WidgetSize::large:
    case WidgetSize::extraLarge: return 16;
  }
  return 4;
}

bool kind::Folder::operator==(const Folder& other) const { return name == other.name && pages == other.pages; }

const std::vector<Page>& HomeItem::folderPages() const noexcept {
  // A function-local static, so the reference returned for a non-folder outlives the call.
  static const std::vector<Page> kNone;
  const auto* f = folder();
  return f ? f->pages : kNone;
}

std::vector<Page>* HomeItem::mutableFolderPages() noexcept {
  auto* f = folder();
  return f ? &f->pages : nullptr;
}

// Depth-first in page order, so a folder's apps appear where the folder stands. Only kind::App
// contributes: web apps add nothing even though they carry a bundle identifier.
static void collectBundleIDs(const HomeItem& item, std::vector<std::string>& out) {
  if (const auto* app = std::get_if<kind::App>(&item.kind)) {
    out.push_back(app->bundleID);
  } else if (const auto* f = item.folder()) {
    for (const auto& page : f->pages)
      for (const auto& child : page) collectBundleIDs(child, out);
  }
}

std::vector<std::string> HomeItem::bundleIDs() const {
  std::vector<std::string> out;
  collectBundleIDs(*this, out);
  return out;
}

std::optional<std::string> HomeItem::bundleID() const {
  if (const auto* app = std::get_if<kind::App>(&kind)) return app->bundleID;
  return std::nullopt;
}

bool HomeItem::canBeInFolder() const noexcept { return isApp() || isWebApp() || isWebClip(); }

// Web apps and web clips are the only kinds reported as not removable; unknown items count as
// removable.
bool HomeItem::isRemovable() const noexcept { return !(isWebApp() || isWebClip()); }

// A widget covers cells(size) cells, e.g. a medium widget 8; every other kind, folders included,
// covers one.
int HomeItem::cells() const noexcept {
  if (const auto* w = std::get_if<kind::Widget>(&kind)) return gridloom::cells(w->size);
  return 1;
}

namespace {

template <typename F>
void forEachTopLevel(const Layout& layout, F&& f) {
  for (const auto& item : layout.dock) f(item);
  for (const auto& page : layout.pages)
    for (const auto& item : page) f(item);
}

void appendFolderContents(const HomeItem& item, std::vector<HomeItem>& out) {
  for (const auto& page : item.folderPages())
    for (const auto& child : page) out.push_back(child);
}

}  // namespace

std::vector<const HomeItem*> Layout::homeScreenItemRefs() const {
  std::vector<const HomeItem*> out;
  forEachTopLevel(*this, [&](const HomeItem& item) { out.push_back(&item); });
  // Fixed before the loop so that only top-level items are expanded. Children appended below are
  // never searched for folders of their own, which keeps this to one level. Indexing rather than
  // iterating keeps the loop valid while out grows.
  const std::size_t topCount = out.size();
  for (std::size_t i = 0; i < topCount; ++i)
    for (const auto& page : out[i]->folderPages())
      for (const auto& child : page) out.push_back(&child);
  return out;
}

std::vector<HomeItem> Layout::homeScreenItems() const {
  std::vector<HomeItem> out;
  for (const HomeItem* item : homeScreenItemRefs()) out.push_back(*item);
  return out;
}

std::vector<HomeItem> Layout::allItems() const {
  std::vector<HomeItem> out = homeScreenItems();
  // Bank items go in before any bank folder's contents, matching the order item() searches in.
  for (const auto& item : bank) out.push_back(item);
  for (const auto& item : bank)
    if (item.isFolder()) appendFolderContents(item, out);
  return out;
}

const HomeItem* Layout::item(const ItemID& id) const {
  // Same order as allItems, without copying.
  for (const auto& item : dock)
    if (item.id == id) return &item;
  for (const auto& page : pages)
    for (const auto& item : page)
      if (item.id == id) return &item;
  auto inFolder = [&](const HomeItem& folder) -> const HomeItem* {
    for (const auto& page : folder.folderPages())
      for (const auto& child : page)
        if (child.id == id) return &child;
    return nullptr;
  };
  // Folder contents are searched only after every top-level dock and page item, so a top-level
  // match wins over a folder child with the same id.
  for (const auto& item : dock)
    if (const auto* hit = inFolder(item)) return hit;
  for (const auto& page : pages)
    for (const auto& item : page)
      if (const auto* hit = inFolder(item)) return hit;
  for (const auto& item : bank)
    if (item.id == id) return &item;
  for (const auto& item : bank)
    if (const auto* hit = inFolder(item)) return hit;
  return nullptr;
}

// Unlike item(), the App Bank's top level is checked before any folder. For an id held both in a
// dock folder and in the bank, this names the bank slot.
std::optional<Slot> Layout::slot(const ItemID& id) const {
  for (std::size_t i = 0; i < dock.size(); ++i)
    if (dock[i].id == id) return Slot{container::Dock{}, static_cast<int>(i)};
  for (std::size_t p = 0; p < pages.size(); ++p)
    for (std::size_t i = 0; i < pages[p].size(); ++i)
      if (pages[p][i].id == id) return Slot{container::PageAt{static_cast<int>(p)}, static_cast<int>(i)};
  for (std::size_t i = 0; i < bank.size(); ++i)
    if (bank[i].id == id) return Slot{container::Bank{}, static_cast<int>(i)};
  // A hit records the folder's own id and the folder page j; the slot index is the position within
  // that page.
  auto inFolder = [&](const HomeItem& folder) -> std::optional<Slot> {
    const auto& fp = folder.folderPages();
    for (std::size_t j = 0; j < fp.size(); ++j)
      for (std::size_t i = 0; i < fp[j].size(); ++i)
        if (fp[j][i].id == id) return Slot{container::Folder{folder.id, static_cast<int>(j)}, static_cast<int>(i)};
    return std::nullopt;
  };
  for (const auto& item : dock)
    if (auto s = inFolder(item)) return s;
  for (const auto& page : pages)
    for (const auto& item : page)
      if (auto s = inFolder(item)) return s;
  for (const auto& item : bank)
    if (auto s = inFolder(item)) return s;
  return std::nullopt;
}

std::set<std::string> Layout::placedBundleIDs() const {
  std::set<std::string> out;
  std::vector<std::string> ids;
  // Only the dock and pages are walked, so apps kept solely in the App Bank are not counted; the
  // set sorts and drops duplicates.
  forEachTopLevel(*this, [&](const HomeItem& item) { collectBundleIDs(item, ids); });
  out.insert(ids.begin(), ids.end());
  return out;
}

}  // namespace gridloom

std::size_t std::hash<gridloom::Container>::operator()(const gridloom::Container& c) const noexcept {
  using namespace gridloom;
  // The alternative index is mixed in so that Dock and Bank, which carry no data, still hash
  // apart; page and folder payloads are XORed on top.
  std::size_t h = c.index() * 1000003u;
  if (const auto* p = std::get_if<container::PageAt>(&c)) h ^= std::hash<int>()(p->index);
  if (const auto* f = std::get_if<container::Folder>(&c))
    h ^= std::hash<ItemID>()(f->id) * 31u + std::hash<int>()(f->page);
  return h;
}
