// AppModel: selection, pages and navigation: what is selected, moving through the grid, finding and revealing.
#include "Gridloom/model/app_model.h"
#include "Gridloom/model/app_model_internal.h"

#include <algorithm>

#include "Gridloom/model/text_catalogue.h"
#include "layout/name_collation.h"

namespace gridloom {

using namespace app_model_detail;

namespace {

// Points into `layout`, so the pointers last only while it is unchanged; a page index out of
// range, a folder id that is not found, or a folder page out of range yields an empty list rather
// than an error.
std::vector<const HomeItem*> containerItems(const Layout& layout, const Container& c) {
  std::vector<const HomeItem*> out;
  auto add = [&](const std::vector<HomeItem>& items) {
    for (const auto& i : items) out.push_back(&i);
  };
  if (std::holds_alternative<container::Dock>(c)) {
    add(layout.dock);
  } else if (const auto* p = std::get_if<container::PageAt>(&c)) {
    if (p->index >= 0 && p->index < static_cast<int>(layout.pages.size())) add(layout.pages[p->index]);
  } else if (std::holds_alternative<container::Bank>(c)) {
    add(layout.bank);
  } else if (const auto* f = std::get_if<container::Folder>(&c)) {
    if (const HomeItem* folder = layout.item(f->id)) {
      const auto& pages = folder->folderPages();
      if (f->page >= 0 && f->page < static_cast<int>(pages.size())) add(pages[f->page]);
    }
  }
  return out;
}

}  // namespace

// Dock, then each page in order, then the App Bank, then the open folder's pages: the order
// shift-ranges and keyboard fallbacks walk through. Items of closed folders are left out.
std::vector<ItemID> AppModel::selectionOrder() const {
  std::vector<ItemID> out;
  if (!draft_) return out;
  for (const auto& i : draft_->dock) out.push_back(i.id);
  for (const auto& page : draft_->pages)
    for (const auto& i : page) out.push_back(i.id);
  for (const auto& i : draft_->bank) out.push_back(i.id);
  if (openFolder_)
    if (const HomeItem* folder = draft_->item(*openFolder_))
      for (const auto& page : folder->folderPages())
        for (const auto& i : page) out.push_back(i.id);
  return out;
}

// Uses the displayed layout, which can differ from the draft. In focus mode only the spread
// holding focusedPage_ counts: with 2 pages shown together and focusedPage_ 3, first = 3 - 1 = 2
// and end = min(4, count). The double modulo keeps first on a spread boundary even for a negative
// page. Bank and folder items are never included.
std::set<ItemID> AppModel::visibleItemIDs() const {
  std::set<ItemID> out;
  const Layout* layout = displayedLayoutRef();
  if (!layout) return out;
  for (const auto& i : layout->dock) out.insert(i.id);
  const int count = static_cast<int>(layout->pages.size());
  int first = 0, end = count;
  if (stageMode_ == StageMode::focus) {
    const int n = std::max(static_cast<int>(deviceProfile().pagesShownTogether), 1);
    first = focusedPage_ - (((focusedPage_ % n) + n) % n);
    end = std::min(first + n, count);
  }
  for (int p = std::max(first, 0); p < end; ++p)
    for (const auto& i : layout->pages[p]) out.insert(i.id);
  return out;
}

// Any drag in progress is dropped first. Control toggles one item and moves the anchor to it;
// Shift selects the range from the anchor to `id` in selection order and keeps the anchor; if
// either end is not in that order, the click falls through to a plain single selection.
void AppModel::select(const ItemID& id, Qt::KeyboardModifiers modifiers) {
  if (isDragging()) clearDragState();
  if (modifiers & Qt::ControlModifier) {
    auto next = selection_;
    if (!next.erase(id)) next.insert(id);
    setSelection(std::move(next));
    setAnchor(id);
    return;
  }
  if ((modifiers & Qt::ShiftModifier) && anchor_) {
    const auto order = selectionOrder();
    const auto a = std::find(order.begin(), order.end(), *anchor_);
    const auto b = std::find(order.begin(), order.end(), id);
    if (a != order.end() && b != order.end()) {
      // minmax compares the iterators by position, so the range works in either direction: with
      // anchor at 5 and id at 2 it selects positions 2 through 5, and hi + 1 makes the end
      // inclusive.
      const auto [lo, hi] = std::minmax(a, b);
      setSelection(std::set<ItemID>(lo, hi + 1));
      return;
    }
  }
  setSelection({id});
  setAnchor(id);
}

// `base` is the selection the marquee started from, so each call rebuilds from it rather than
// adding to the last result. A rectangle no bigger than one unit each way is a click and adds
// nothing. Only tiles that intersect it, are in view, and are not unknown items join; the anchor
// becomes the first selected item in selection order.
void AppModel::marqueeSelect(const std::set<ItemID>& base, const QRectF& rect) {
  setMarquee(rect);
  std::set<ItemID> next = base;
  if (rect.width() > 1 || rect.height() > 1) {
    const auto visible = visibleItemIDs();
    const Layout* layout = displayedLayoutRef();
    for (const auto& [id, frame] : tileFrames_) {
      if (!frame.intersects(rect) || !visible.count(id) || !layout) continue;
      const HomeItem* item = layout->item(id);
      if (item && !item->isUnknown()) next.insert(id);
    }
  }
  setSelection(std::move(next));
  const auto ordered = orderedSelection();
  if (!ordered.empty()) setAnchor(ordered.front());
}

std::vector<ItemID> AppModel::orderedSelection() const {
  std::vector<ItemID> out;
  for (const auto& id : selectionOrder())
    if (selection_.count(id)) out.push_back(id);
  return out;
}

// A drag is in progress while any of the three drag values is set, whether items, library apps, or
// a page.
bool AppModel::isDragging() const { return !dragIDs_.empty() || !dragLibrary_.empty() || dragPage_.has_value(); }

void AppModel::clearDragState() {
  setDragIDs({});
  setDragLibrary({});
  setDragPage(std::nullopt);
  setHoverTarget(std::nullopt);
  setArmedFolderTarget(std::nullopt);
  hoverTask_.cancel();
}

void AppModel::startComparing() {
  if (baselineLayout_ && !comparing_) setComparing(true);
}

void AppModel::stopComparing() { setComparing(false); }

// An out-of-range source is ignored while the destination is clamped: with 3 pages, moving page 0
// to 7 moves it to 2.
void AppModel::movePage(int from, int to) {
  if (from == to || !draft_) return;
  const int count = static_cast<int>(draft_->pages.size());
  if (from < 0 || from >= count) return;
  to = std::clamp(to, 0, count - 1);
  applyEdits({edit::MovePage{from, to}}, catalogue::text("edit.movePage").toStdString());
}

// The focused page is rounded down to its spread: with 2 pages shown together, page 5 focuses page
// 4.
void AppModel::showPage(int page) {
  if (!draft_ || page < 0 || page >= static_cast<int>(draft_->pages.size())) return;
  const int n = std::max(static_cast<int>(deviceProfile().pagesShownTogether), 1);
  setFocusedPage((page / n) * n);
  setScrollTarget("page-" + std::to_string(page));
}

void AppModel::selectPage(int page) {
  if (!draft_ || page < 0 || page >= static_cast<int>(draft_->pages.size())) return;
  std::set<ItemID> ids;
  for (const auto& item : draft_->pages[page])
    if (!item.isUnknown()) ids.insert(item.id);
  setSelection(std::move(ids));
}

// Starts from the anchor, else the first selected item, else the first item of all. Rows are 3
// wide on a folder page and the device's column count elsewhere; dy moves a whole row: with 4
// columns, index 2 and dy 1 give 6, clamped to 4 in a container of 5.
void AppModel::moveSelection(int dx, int dy) {
  if (!draft_) return;
  auto fallback = [&] {
    const auto order = selectionOrder();
    if (order.empty()) return;
    setSelection({order.front()});
    setAnchor(order.front());
  };
  std::optional<ItemID> current = anchor_;
  if (!current) {
    const auto ordered = orderedSelection();
    if (ordered.empty()) return fallback();
    current = ordered.front();
  }
  const auto slot = draft_->slot(*current);
  if (!slot) return fallback();
  const auto items = containerItems(*draft_, slot->container);
  const bool onFolderPage = std::holds_alternative<container::Folder>(slot->container);
  const int width = onFolderPage ? 3 : static_cast<int>(deviceProfile().columns);
  const int count = static_cast<int>(items.size());
  const int t = slot->index + dx + width * dy;
  // Only a sideways move off either end of a Home Screen page crosses pages: right lands on the
  // next page's first item, left on the previous page's last; an empty or missing neighbour falls
  // back to clamping within the page.
  if (const auto* page = std::get_if<container::PageAt>(&slot->container); page && dx != 0 && (t < 0 || t >= count)) {
    const int neighbour = page->index + (dx > 0 ? 1 : -1);
    if (neighbour >= 0 && neighbour < static_cast<int>(draft_->pages.size()) && !draft_->pages[neighbour].empty()) {
      const auto& p = draft_->pages[neighbour];
      const ItemID next = dx > 0 ? p.front().id : p.back().id;
      setSelection({next});
      setAnchor(next);
      setScrollTarget("page-" + std::to_string(neighbour));
      return;
    }
  }
  // Can happen when the item's folder page lies outside the folder's pages.
  if (count == 0) return;
  const ItemID next = items[std::clamp(t, 0, count - 1)]->id;
  setSelection({next});
  setAnchor(next);
}

void AppModel::deletePage(int page) { applyEdits({edit::DeletePage{page}}, catalogue::text("edit.deletePage").toStdString()); }

// A query of only spaces and tabs finds nothing. Folders themselves are never returned, only items
// whose names match through the name collation.
std::vector<HomeItem> AppModel::findItems(const std::string& query) const {
  std::vector<HomeItem> out;
  if (!draft_ || trimHorizontal(query).empty()) return out;
  const NameCollation names;
  for (const auto& item : draft_->allItems())
    if (!item.isFolder() && names.contains(item.name, query)) out.push_back(item);
  return out;
}

// Scrolls to the item's container, opens its folder when it sits in one, selects it alone, makes
// it the anchor and flashes it.
void AppModel::reveal(const ItemID& id) {
  if (!draft_) return;
  const auto slot = draft_->slot(id);
  if (!slot) return;
  auto place = [](const Container& c) -> std::string {
    if (const auto* p = std::get_if<container::PageAt>(&c)) return "page-" + std::to_string(p->index);
    if (std::holds_alternative<container::Bank>(c)) return "bank";
    return "dock";
  };
  if (const auto* f = std::get_if<container::Folder>(&slot->container)) {
    // A folder in the App Bank scrolls to the App Bank, not to the dock.
    const auto folderSlot = draft_->slot(f->id);
    setScrollTarget(folderSlot ? place(folderSlot->container) : std::string("dock"));
    setOpenFolder(f->id);
  } else {
    setScrollTarget(place(slot->container));
  }
  setSelection({id});
  setAnchor(id);
  flashItem(id);
}

// The timer clears the flash only if it still shows this item, so a later flash of another item is
// not cut short by an earlier timer.
void AppModel::flashItem(const ItemID& id) {
  setFlash(id);
  scheduler_->schedule(context_.timing.flash, this, [this, id] {
    if (flash_ == id) setFlash(std::nullopt);
  });
}

// Positions and page numbers are given from 1: the first item on the first page is position 1 on
// page 1. An item not in the draft gets its bare name.
std::string AppModel::accessibilityLabel(const ItemID& id) const {
  const QString name = QString::fromStdString(itemName(id));
  const auto slot = draft_ ? draft_->slot(id) : std::nullopt;
  if (!slot) return name.toStdString();
  const int position = slot->index + 1;
  QString label;
  if (const auto* p = std::get_if<container::PageAt>(&slot->container))
    label = catalogue::tilePageLabel(name, p->index + 1, position);
  else if (const auto* f = std::get_if<container::Folder>(&slot->container))
    label = catalogue::tileFolderLabel(name, QString::fromStdString(itemName(f->id)), position);
  else if (std::holds_alternative<container::Dock>(slot->container))
    label = catalogue::tileDockLabel(name, position);
  else
    label = catalogue::tileBankLabel(name);
  return label.toStdString();
}

// Only folders in the dock and on Home Screen pages are listed; folders in the App Bank and
// folders nested in folders are not.
std::vector<HomeItem> AppModel::folders() const {
  std::vector<HomeItem> out;
  if (!draft_) return out;
  for (const auto& i : draft_->dock)
    if (i.isFolder()) out.push_back(i);
  for (const auto& page : draft_->pages)
    for (const auto& i : page)
      if (i.isFolder()) out.push_back(i);
  return out;
}

}  // namespace gridloom
