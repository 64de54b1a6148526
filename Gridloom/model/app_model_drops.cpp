// AppModel: the model side of drag and drop: lifting, hovering, dropping, and sending items to the App Bank, the
// App Library, a folder or new pages.
#include "Gridloom/model/app_model.h"
#include "Gridloom/model/app_model_internal.h"

#include <algorithm>

#include "Gridloom/model/text_catalogue.h"

namespace gridloom {

using namespace app_model_detail;

namespace {

// Only these kinds of item may be grouped into a folder by dropping or by the arming below.
bool isAppLike(const HomeItem& item) { return item.isApp() || item.isWebApp() || item.isWebClip(); }

}  // namespace

// Returns true only for an item in the draft that is not unknown. Unknown items are never lifted,
// moved or sent anywhere.
bool AppModel::holdsItemOtherThanUnknown(const ItemID& id) const {
  if (!draft_) return false;
  const HomeItem* item = draft_->item(id);
  return item && !item->isUnknown();
}

// Starts a drag from the grid after clearing any library drag, page drag and preview. An unknown
// item lifts nothing. If the item is part of a selection of two or more, the whole selection is
// carried in selection order, leaving out unknown items.
void AppModel::liftItem(const ItemID& id) {
  setDragLibrary({});
  setDragPage(std::nullopt);
  setPreviewLayout(std::nullopt);
  setPreviewTitle(std::nullopt);
  if (draft_)
    if (const HomeItem* item = draft_->item(id); item && item->isUnknown()) {
      setDragIDs({});
      return;
    }
  if (selection_.count(id) && selection_.size() >= 2) {
    std::vector<ItemID> ids;
    for (const auto& s : orderedSelection())
      if (holdsItemOtherThanUnknown(s)) ids.push_back(s);
    setDragIDs(std::move(ids));
    return;
  }
  setDragIDs({id});
}

void AppModel::liftLibraryApp(const std::string& bundleID) {
  setDragIDs({});
  setDragPage(std::nullopt);
  setDragLibrary({bundleID});
}

// Folder arming only happens when grid items are carried, all of them app-like, onto an app-like
// item that is not among them. The timer arms the folder after context_.timing.arming, but only if
// the same item is still hovered. A new hover or an exit cancels the timer first.
void AppModel::hoverEnter(const DropTarget& target) {
  setHoverTarget(target);
  setArmedFolderTarget(std::nullopt);
  hoverTask_.cancel();
  const auto* item = std::get_if<drop_target::Item>(&target);
  if (!item || !draft_ || dragIDs_.empty()) return;
  const HomeItem* t = draft_->item(item->id);
  if (!t || !isAppLike(*t)) return;
  if (std::find(dragIDs_.begin(), dragIDs_.end(), item->id) != dragIDs_.end()) return;
  for (const auto& id : dragIDs_) {
    const HomeItem* carried = draft_->item(id);
    if (!carried || !isAppLike(*carried)) return;
  }
  const ItemID armed = item->id;
  TimerHandle timer = scheduler_->schedule(context_.timing.arming, this, [this, armed] {
    if (hoverTarget_ && *hoverTarget_ == DropTarget{drop_target::Item{armed}}) setArmedFolderTarget(armed);
  });
  setHoverTask(timer);
}

void AppModel::hoverExit(const DropTarget& target) {
  if (!hoverTarget_ || !(*hoverTarget_ == target)) return;
  setHoverTarget(std::nullopt);
  setArmedFolderTarget(std::nullopt);
  hoverTask_.cancel();
}

// Drag ids no longer present in the draft are dropped from the result.
std::vector<ItemID> AppModel::carriedItems() const {
  std::vector<ItemID> out;
  if (!draft_) return out;
  for (const auto& id : dragIDs_)
    if (draft_->item(id)) out.push_back(id);
  return out;
}

// Bundle ids that are not in the installed list are skipped.
std::vector<InstalledApp> AppModel::carriedApps() const {
  std::vector<InstalledApp> out;
  if (!baseline_) return out;
  for (const auto& bundleID : dragLibrary_) {
    auto it = std::find_if(baseline_->installed.begin(), baseline_->installed.end(),
                           [&](const InstalledApp& a) { return a.bundleID == bundleID; });
    if (it != baseline_->installed.end()) out.push_back(*it);
  }
  return out;
}

// The drag state is read once, then the drop is decided by target kind. The drag state is cleared
// afterwards whatever the outcome, including when nothing was changed.
void AppModel::drop(const DropTarget& target, bool insert) {
  const auto items = carriedItems();
  const auto apps = carriedApps();
  const auto page = dragPage_;
  const auto armed = armedFolderTarget_;
  struct Decide {
    AppModel& m;
    const std::vector<ItemID>& items;
    const std::vector<InstalledApp>& apps;
    const std::optional<int>& page;
    const std::optional<ItemID>& armed;
    bool insert;

    // A page drag cannot be dropped into a container.
    void operator()(const drop_target::InContainer& c) const {
      if (page || !m.draft_) return;
      m.appendToContainer(items, apps, c.container);
    }
    void operator()(const drop_target::PageHeader& h) const {
      if (!m.draft_) return;
      // A page dropped on a header moves to that page's place. Dropping it on its own header
      // changes nothing.
      if (page) {
        if (*page != h.page) m.applyEdits({edit::MovePage{*page, h.page}}, catalogue::text("edit.movePage").toStdString());
        return;
      }
      m.appendToContainer(items, apps, container::PageAt{h.page});
    }
    void operator()(const drop_target::Library&) const {
      if (!m.draft_) return;
      std::vector<ItemID> appsOnly;
      for (const auto& id : items)
        if (const HomeItem* i = m.draft_->item(id); i && i->isApp()) appsOnly.push_back(id);
      // Items that are not apps stay where they are, and the notice tells the user why.
      if (appsOnly.size() < items.size()) m.showNotice(catalogue::text("edit.libraryAppsOnly").toStdString());
      if (!appsOnly.empty()) m.applyEdits({edit::SendToLibrary{appsOnly}}, catalogue::text("edit.toLibrary").toStdString());
    }
    void operator()(const drop_target::Bank&) const {
      if (!m.draft_) return;
      if (!items.empty()) m.applyEdits({edit::SendToBank{items}}, catalogue::text("edit.toBank").toStdString());
      if (!apps.empty()) {
        std::vector<LayoutEdit> edits;
        for (const auto& app : apps) edits.push_back(edit::PlaceFromLibrary{app, container::Bank{}, std::nullopt});
        m.applyEdits(edits, catalogue::text("edit.fromLibrary").toStdString());
      }
    }
    void operator()(const drop_target::Item& t) const {
      if (!m.draft_) return;
      // Dropping on an armed target opens a folder draft with the target first, followed by the
      // carried items. Nothing is edited until createFolder.
      if (armed && *armed == t.id && !items.empty()) {
        FolderDraft folder;
        folder.items.push_back(t.id);
        folder.items.insert(folder.items.end(), items.begin(), items.end());
        folder.name = catalogue::text("folder.defaultName").toStdString();
        m.setFolderDraft(std::move(folder));
        return;
      }
      if (page) return;
      const HomeItem* target = m.draft_->item(t.id);
      if (!target) return;
      if (std::find(items.begin(), items.end(), t.id) != items.end()) return;
      if (target->isFolder() && !items.empty() && std::all_of(items.begin(), items.end(), [&](const ItemID& id) {
            const HomeItem* i = m.draft_->item(id);
            return i && isAppLike(*i);
          })) {
        // Carried items go to the folder's last page if it has room or if the folder has no pages.
        // Otherwise they go to a new page. With capacity 9, page sizes [9, 9] give destination 2
        // and [9, 4] give destination 1.
        const auto& pages = target->folderPages();
        const int count = static_cast<int>(pages.size());
        const int last = std::max(count - 1, 0);
        const bool roomOnLast = count > 0 && static_cast<std::int64_t>(pages[last].size()) < m.deviceProfile().folderPageCapacity;
        const int destination = roomOnLast || count == 0 ? last : count;
        std::vector<LayoutEdit> edits;
        for (const auto& id : items) edits.push_back(edit::Move{id, container::Folder{t.id, destination}, std::nullopt});
        m.applyEdits(edits, catalogue::editLabel(edits).toStdString());
        m.flashItem(t.id);
        return;
      }
      if (target->isUnknown()) return;
      // A single grid item dropped without insert swaps places with the target. Several items,
      // library apps or insert put the items before the target.
      if (items.size() == 1 && apps.empty() && !insert) {
        m.applyEdits({edit::Swap{items.front(), t.id}}, catalogue::text("edit.swap").toStdString());
        return;
      }
      m.insertBeforeItem(items, apps, t.id);
    }
  };
  std::visit(Decide{*this, items, apps, page, armed, insert}, target);
  clearDragState();
}

// Sends selected movable items to the bank in selection order. The selection is cleared only when
// something was sent.
void AppModel::sendSelectionToBank() {
  std::vector<ItemID> ids;
  for (const auto& id : orderedSelection())
    if (holdsItemOtherThanUnknown(id)) ids.push_back(id);
  if (ids.empty()) return;
  applyEdits({edit::SendToBank{ids}}, catalogue::text("edit.toBank").toStdString());
  setSelection({});
}

void AppModel::sendToLibrary(const std::vector<ItemID>& ids) {
  if (!draft_) return;
  std::vector<ItemID> apps;
  for (const auto& id : ids)
    if (const HomeItem* i = draft_->item(id); i && i->isApp()) apps.push_back(id);
  if (!apps.empty()) applyEdits({edit::SendToLibrary{apps}}, catalogue::text("edit.toLibrary").toStdString());
}

// The name has its horizontal whitespace trimmed, and a blank name falls back to the default
// folder name.
void AppModel::createFolder(const FolderDraft& draft) {
  std::string name = trimHorizontal(draft.name);
  if (name.empty()) name = catalogue::text("folder.defaultName").toStdString();
  applyEdits({edit::CreateFolder{name, draft.items}}, catalogue::text("edit.newFolder").toStdString());
  setFolderDraft(std::nullopt);
}

std::vector<ItemID> AppModel::movableItems(const std::vector<ItemID>& ids) const {
  std::vector<ItemID> out;
  for (const auto& id : ids)
    if (holdsItemOtherThanUnknown(id)) out.push_back(id);
  return out;
}

void AppModel::moveItems(const std::vector<ItemID>& ids, const Container& destination) {
  std::vector<LayoutEdit> edits;
  for (const auto& id : movableItems(ids)) edits.push_back(edit::Move{id, destination, std::nullopt});
  applyEdits(edits, catalogue::editLabel(edits).toStdString());
}

// Empties the bank in one transaction: apps go to the library and everything else goes onto new
// pages.
void AppModel::sendBankToLibrary() {
  if (!draft_) return;
  std::vector<ItemID> apps, others;
  for (const auto& item : draft_->bank) (item.isApp() ? apps : others).push_back(item.id);
  transact(std::nullopt, [&](Layout& work) {
    if (!apps.empty()) gridloom::apply(work, edit::SendToLibrary{apps});
    // Never more on a page than it holds: the others go on new last pages by the rule of placeOnNewPages.
    if (!others.empty()) moveOntoNewPages(work, others);
  });
}

void AppModel::placeBankOnNewPages() {
  if (!draft_ || draft_->bank.empty()) return;
  std::vector<ItemID> ids;
  for (const auto& item : draft_->bank) ids.push_back(item.id);
  placeOnNewPages(ids);
}

}  // namespace gridloom
