/*
 * Carries out one LayoutEdit on a copy of the layout. applying copies the layout, an Editor bound
 * to the copy runs the case that std::visit picks, and tidyFolders runs last, so a throw at any
 * step leaves the caller's layout as it was. The cases work through take, put and insert, which
 * reach a list through withList. For a folder page, withList edits a copy of the folder and puts
 * it back at the folder's slot, recursing up through any holding folder. Slots are looked up by id
 * at each step, so later steps see the results of earlier ones.
 */
#include "layout/layout_edit.h"

#include <algorithm>
#include <limits>

#include "layout/icon_state_codec.h"

namespace gridloom {

namespace {

// A nested folder is not tidied, so a far folder page index would leave that many empty pages behind in it.
constexpr std::int64_t kMaxNestedFolderPageGap = 64;

// No index means the end, and zero or below means the front; otherwise the index is capped at the
// count. With 3 items, 7 gives 3 and -2 gives 0.
std::size_t clampedPosition(std::optional<int> index, std::size_t count) {
  if (!index) return count;
  if (*index <= 0) return 0;
  return std::min(static_cast<std::size_t>(*index), count);
}

bool inFolder(const Slot& slot) { return std::holds_alternative<container::Folder>(slot.container); }

class Editor {
 public:
  explicit Editor(Layout& layout) : l_(layout) {}

  void run(const edit::Move& e) { move(e.id, e.to, e.index); }

  // Both slots are found before either is written, and an item going into a folder's slot must be
  // allowed there.
  void run(const edit::Swap& e) {
    const auto sa = l_.slot(e.a);
    const auto sb = l_.slot(e.b);
    const HomeItem* ia = l_.item(e.a);
    const HomeItem* ib = l_.item(e.b);
    if (!sa || !sb || !ia || !ib) throw LayoutError::itemNotFound(e.a.raw() + " or " + e.b.raw());
    if ((inFolder(*sa) && !ib->canBeInFolder()) || (inFolder(*sb) && !ia->canBeInFolder()))
      throw LayoutError::invalidEdit("cannot swap that into a folder");
    // These are copies, because the first put changes the lists that ia and ib point into.
    HomeItem a = *ia, b = *ib;
    put(std::move(b), *sa);
    put(std::move(a), *sb);
  }

  void run(const edit::CreateFolder& e) {
    if (e.items.empty()) throw LayoutError::invalidEdit("no items");
    const auto first = l_.slot(e.items.front());
    if (!first) throw LayoutError::invalidEdit("no items");
    if (inFolder(*first)) throw LayoutError::invalidEdit("folders cannot be nested");
    std::vector<HomeItem> items;
    items.reserve(e.items.size());
    for (const auto& id : e.items) {
      const HomeItem* item = l_.item(id);
      if (!item || !item->canBeInFolder()) throw LayoutError::invalidEdit(id.raw() + " cannot go in a folder");
      items.push_back(*item);
    }
    HomeItem folder = IconStateCodec::folderItem(e.name, std::move(items));
    const ItemID folderID = folder.id;
    // The folder goes in before any removal, because taking a later item from the same list ahead
    // of the first would shift the first item's index.
    put(std::move(folder), *first);
    // Each further id leaves one place: its first place outside the new folder, else its copy inside it.
    for (std::size_t k = 1; k < e.items.size(); ++k) {
      // The new folder holds copies under the same ids, so the search passes over it. An id loses
      // a copy inside the folder only when it has no other place. With items [a, a], the folder
      // goes from two a's to one.
      auto slot = slotOutside(e.items[k], folderID);
      if (!slot) slot = slotInside(e.items[k], folderID);
      if (slot) take(*slot);
    }
  }

  void run(const edit::RenameFolder& e) {
    const auto slot = l_.slot(e.id);
    const HomeItem* item = l_.item(e.id);
    if (!slot || !item || !item->isFolder()) throw LayoutError::itemNotFound(e.id.raw());
    HomeItem renamed = *item;
    renamed.folder()->name = e.name;
    renamed.name = e.name;
    put(std::move(renamed), *slot);
  }

  void run(const edit::SendToBank& e) {
    for (const auto& id : e.ids) {
      move(id, container::Bank{}, std::nullopt);
      // Tidying between ids drops the folder pages, and folders, that this move emptied. A later
      // id naming such an emptied folder then throws itemNotFound.
      tidyFolders();
    }
  }

  // Taking the app out is the whole send. A non-app later in the list throws, and applying's copy
  // undoes the earlier removals.
  void run(const edit::SendToLibrary& e) {
    for (const auto& id : e.ids) {
      const auto slot = l_.slot(id);
      const HomeItem* item = l_.item(id);
      if (!slot || !item) throw LayoutError::itemNotFound(id.raw());
      if (!item->isApp()) throw LayoutError::invalidEdit("only apps can be sent to the App Library");
      take(*slot);
    }
  }

  void run(const edit::PlaceFromLibrary& e) {
    // The new item's id comes from the bundle id, so any item already holding that id blocks the
    // placement.
    if (l_.item(ItemID(e.app.bundleID))) throw LayoutError::invalidEdit(e.app.bundleID + " is already placed");
    insert(IconStateCodec::appItem(e.app), e.to, e.index);
  }

  void run(const edit::AddPage& e) {
    const auto at = clampedPosition(e.at, l_.pages.size());
    l_.pages.insert(l_.pages.begin() + static_cast<std::ptrdiff_t>(at), Page{});
  }

  void run(const edit::DeletePage& e) {
    checkPage(e.page);
    Page removed = std::move(l_.pages[static_cast<std::size_t>(e.page)]);
    l_.pages.erase(l_.pages.begin() + e.page);
    for (auto& item : removed) l_.bank.push_back(std::move(item));
  }

  void run(const edit::MovePage& e) {
    checkPage(e.from);
    Page page = std::move(l_.pages[static_cast<std::size_t>(e.from)]);
    l_.pages.erase(l_.pages.begin() + e.from);
    // The target is clamped against the list without the moved page. With three pages, moving from
    // 0 to 2 puts the page last, and from 2 to 0 puts it first.
    const auto at = clampedPosition(e.to, l_.pages.size());
    l_.pages.insert(l_.pages.begin() + static_cast<std::ptrdiff_t>(at), std::move(page));
  }

  // The layout is taken as given; applying still tidies its folders afterwards.
  void run(const edit::Replace& e) { l_ = e.layout; }

  // In the dock, on every page and in the App Bank, folders lose their empty pages and folders left without a
  // page go. Folders inside folders are left alone.
  void tidyFolders() {
    auto tidy = [](std::vector<HomeItem>& items) {
      for (auto& item : items)
        if (auto* pages = item.mutableFolderPages()) std::erase_if(*pages, [](const Page& p) { return p.empty(); });
      // This runs after the page pass, so a folder whose pages were all empty goes too.
      std::erase_if(items, [](const HomeItem& item) { return item.isFolder() && item.folderPages().empty(); });
    };
    tidy(l_.dock);
    for (auto& page : l_.pages) tidy(page);
    tidy(l_.bank);
  }

 private:
  void move(const ItemID& id, const Container& to, std::optional<int> index) {
    const auto from = l_.slot(id);
    if (!from) throw LayoutError::itemNotFound(id.raw());
    const auto* target = std::get_if<container::Folder>(&to);
    if (target && target->id == id) throw LayoutError::invalidEdit("cannot move a folder into itself");
    // The item is taken before the folder check and the insert, so either throw leaves it out of
    // the copy, which applying then discards.
    HomeItem item = take(*from);
    if (target && !item.canBeInFolder())
      throw LayoutError::invalidEdit("only apps, web clips and web apps can go in a folder");
    // Within one list the index names a place in the list as it was before the item left it.
    if (index && from->container == to && from->index < *index) *index -= 1;
    insert(std::move(item), to, index);
  }

  void checkPage(int page) const {
    if (page < 0 || static_cast<std::size_t>(page) >= l_.pages.size())
      throw LayoutError::invalidEdit("no page " + std::to_string(page));
  }

  // Calls f with the list of a container. A page index equal to the page count first appends an empty page; a
  // folder page that does not exist yet is appended; a changed folder is put back at its own slot.
  template <typename F>
  auto withList(const Container& container, F&& f) -> decltype(f(std::declval<std::vector<HomeItem>&>())) {
    if (std::holds_alternative<container::Dock>(container)) return f(l_.dock);
    if (std::holds_alternative<container::Bank>(container)) return f(l_.bank);
    if (const auto* page = std::get_if<container::PageAt>(&container)) {
      const int p = page->index;
      // An index one past the last page creates that page, so an item can go onto a new page;
      // larger or negative indexes throw.
      if (p >= 0 && static_cast<std::size_t>(p) == l_.pages.size()) l_.pages.emplace_back();
      if (p < 0 || static_cast<std::size_t>(p) >= l_.pages.size())
        throw LayoutError::invalidEdit("no page " + std::to_string(p));
      return f(l_.pages[static_cast<std::size_t>(p)]);
    }
    const auto& target = std::get<container::Folder>(container);
    const auto slot = l_.slot(target.id);
    const HomeItem* found = l_.item(target.id);
    if (!slot || !found || !found->isFolder()) throw LayoutError::itemNotFound(target.id.raw());
    if (target.page < 0) throw LayoutError::invalidEdit("no folder page " + std::to_string(target.page));
    HomeItem folder = *found;
    auto& pages = *folder.mutableFolderPages();
    auto j = static_cast<std::size_t>(target.page);
    if (j >= pages.size()) {
      if (!inFolder(*slot)) {
        // Tidying drops the empty pages in between, so one new last page gives the same result for any index.
        j = pages.size();
      } else if (static_cast<std::int64_t>(j - pages.size()) > kMaxNestedFolderPageGap) {
        // Skipped pages stay empty in a nested folder, so the gap is capped. With 2 pages, page 66
        // is accepted and page 67 throws.
        throw LayoutError::invalidEdit("no folder page " + std::to_string(target.page));
      }
      // For a top-level folder, j is now the page count, so exactly one page is added.
      pages.resize(j + 1);
    }
    // The two branches differ only in handling the result. The changed copy is put back after f,
    // and that put goes through withList for the folder's own container, so a nested folder's
    // change reaches the top. If f throws, the folder stays unchanged.
    if constexpr (std::is_void_v<decltype(f(pages[j]))>) {
      f(pages[j]);
      put(std::move(folder), *slot);
    } else {
      auto result = f(pages[j]);
      put(std::move(folder), *slot);
      return result;
    }
  }

  void insert(HomeItem item, const Container& to, std::optional<int> index) {
    withList(to, [&](std::vector<HomeItem>& list) {
      const auto at = clampedPosition(index, list.size());
      list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
    });
  }

  void put(HomeItem item, const Slot& slot) {
    withList(slot.container, [&](std::vector<HomeItem>& list) {
      if (slot.index < 0 || static_cast<std::size_t>(slot.index) >= list.size())
        throw LayoutError::invalidEdit("bad slot");
      list[static_cast<std::size_t>(slot.index)] = std::move(item);
    });
  }

  // Later items shift down by one.
  HomeItem take(const Slot& slot) {
    return withList(slot.container, [&](std::vector<HomeItem>& list) {
      if (slot.index < 0 || static_cast<std::size_t>(slot.index) >= list.size())
        throw LayoutError::invalidEdit("bad slot");
      HomeItem item = std::move(list[static_cast<std::size_t>(slot.index)]);
      list.erase(list.begin() + slot.index);
      return item;
    });
  }

  // Layout::slot's search, passing over the contents of the folder `skip`.
  std::optional<Slot> slotOutside(const ItemID& id, const ItemID& skip) const {
    // Top-level places come first, in dock, page and App Bank order, and then the contents of
    // other folders in the same order.
    for (std::size_t i = 0; i < l_.dock.size(); ++i)
      if (l_.dock[i].id == id) return Slot{container::Dock{}, static_cast<int>(i)};
    for (std::size_t p = 0; p < l_.pages.size(); ++p)
      for (std::size_t i = 0; i < l_.pages[p].size(); ++i)
        if (l_.pages[p][i].id == id) return Slot{container::PageAt{static_cast<int>(p)}, static_cast<int>(i)};
    for (std::size_t i = 0; i < l_.bank.size(); ++i)
      if (l_.bank[i].id == id) return Slot{container::Bank{}, static_cast<int>(i)};
    std::optional<Slot> found;
    auto search = [&](const std::vector<HomeItem>& items) {
      for (const auto& item : items) {
        if (found) return;
        if (item.isFolder() && item.id != skip) found = inside(item, id);
      }
    };
    search(l_.dock);
    for (const auto& page : l_.pages) search(page);
    search(l_.bank);
    return found;
  }

  std::optional<Slot> slotInside(const ItemID& id, const ItemID& folderID) const {
    const auto slot = l_.slot(folderID);
    const HomeItem* folder = l_.item(folderID);
    if (!slot || !folder) return std::nullopt;
    return inside(*folder, id);
  }

  static std::optional<Slot> inside(const HomeItem& folder, const ItemID& id) {
    const auto& pages = folder.folderPages();
    for (std::size_t j = 0; j < pages.size(); ++j)
      for (std::size_t i = 0; i < pages[j].size(); ++i)
        if (pages[j][i].id == id) return Slot{container::Folder{folder.id, static_cast<int>(j)}, static_cast<int>(i)};
    return std::nullopt;
  }

  Layout& l_;
};

}  // namespace

Layout applying(const Layout& layout, const LayoutEdit& edit) {
  Layout out = layout;
  Editor editor(out);
  std::visit([&](const auto& e) { editor.run(e); }, edit);
  editor.tidyFolders();
  return out;
}

void apply(Layout& layout, const LayoutEdit& edit) { layout = applying(layout, edit); }

}  // namespace gridloom
