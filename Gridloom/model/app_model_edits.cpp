// AppModel: the transaction every edit of the draft runs in, the edits built on it, and the undo history.
#include "Gridloom/model/app_model.h"
#include "Gridloom/model/app_model_internal.h"

#include <algorithm>

#include "Gridloom/model/text_catalogue.h"
#include "Gridloom/organise/palette_plans.h"

namespace gridloom {

using namespace app_model_detail;

bool AppModel::transact(const std::optional<std::string>& label, const std::function<void(Layout&)>& step) {
  if (!draft_) return false;
  if (isRunning(applyPhase_)) return false;
  setPreviewLayout(std::nullopt);
  setPreviewTitle(std::nullopt);
  Layout work = *draft_;
  try {
    step(work);
  } catch (...) {
    showNotice(catalogue::errorText(std::current_exception()).toStdString());
    return false;
  }
  if (work == *draft_) return true;

  // The previous draft shares every part it has in common with the newest step and the new draft's neighbours.
  const StoredLayout* newest = undoStack_.empty() ? nullptr : &undoStack_.back();
  undoStack_.push_back(StoredLayout::store(*draft_, {newest}));
  undoLabels_.push_back(label ? *label : catalogue::text("edit.generic").toStdString());
  if (static_cast<int>(undoStack_.size()) > kUndoLimit) {
    undoStack_.erase(undoStack_.begin());
    undoLabels_.erase(undoLabels_.begin());
  }
  emit undoStackChanged();
  emit undoLabelsChanged();
  if (!redoStack_.empty() || !redoLabels_.empty()) {
    redoStack_.clear();
    redoLabels_.clear();
    emit redoStackChanged();
    emit redoLabelsChanged();
  }
  setDraft(std::move(work));
  pruneSelection();
  if (openFolder_ && !draft_->item(*openFolder_)) setOpenFolder(std::nullopt);
  return true;
}

void AppModel::pruneSelection() {
  std::set<ItemID> kept;
  for (const auto& id : selection_)
    if (draft_ && draft_->item(id)) kept.insert(id);
  setSelection(std::move(kept));
}

bool AppModel::editDraft(const std::optional<std::string>& label, const std::function<void(Layout&)>& body) {
  return transact(label, body);
}

bool AppModel::applyEdits(const std::vector<LayoutEdit>& edits, const std::optional<std::string>& label) {
  return transact(label, [&](Layout& work) {
    for (const auto& e : edits) gridloom::apply(work, e);
  });
}

bool AppModel::replaceDraft(const Layout& layout) {
  return transact(std::nullopt, [&](Layout& work) { gridloom::apply(work, edit::Replace{layout}); });
}

bool AppModel::removeWidget(const ItemID& id) {
  return transact(std::nullopt, [&](Layout& work) {
    Layout without = work;
    auto drop = [&](std::vector<HomeItem>& items) {
      items.erase(std::remove_if(items.begin(), items.end(), [&](const HomeItem& i) { return i.id == id; }),
                  items.end());
    };
    drop(without.dock);
    for (auto& page : without.pages) drop(page);
    drop(without.bank);
    gridloom::apply(work, edit::Replace{std::move(without)});
  });
}

bool AppModel::makeCategoryFolder(const std::string& label, const std::string& name, const std::vector<ItemID>& items,
                                  int capacity) {
  return transact(label, [&](Layout& work) {
    gridloom::apply(work, edit::CreateFolder{name, items});
    gridloom::apply(work, edit::Replace{fitFolderPages(work, capacity)});
  });
}

bool AppModel::insertBeforeItem(const std::vector<ItemID>& items, const std::vector<InstalledApp>& libraryApps,
                                const ItemID& target) {
  return transact(std::nullopt, [&](Layout& work) {
    for (const auto& id : items) {
      const auto slot = work.slot(target);
      if (!slot) return;
      gridloom::apply(work, edit::Move{id, slot->container, slot->index});
    }
    for (const auto& app : libraryApps) {
      const auto slot = work.slot(target);
      if (!slot) return;
      gridloom::apply(work, edit::PlaceFromLibrary{app, slot->container, slot->index});
    }
  });
}

void AppModel::moveOntoNewPages(Layout& work, const std::vector<ItemID>& ids) const {
  // A page is opened whenever the next item would not fit; filling one exactly opens none.
  int target = static_cast<int>(work.pages.size());
  gridloom::apply(work, edit::AddPage{});
  std::int64_t used = 0;
  for (const auto& id : ids) {
    const HomeItem* item = work.item(id);
    const int itemCells = item ? widgetCells(*item) : 1;
    const DeviceProfile profile = deviceProfile();
    if (used + itemCells > profile.columns * profile.rows) {
      target = static_cast<int>(work.pages.size());
      gridloom::apply(work, edit::AddPage{});
      used = 0;
    }
    gridloom::apply(work, edit::Move{id, container::PageAt{target}, std::nullopt});
    used += itemCells;
  }
}

bool AppModel::placeOnNewPages(const std::vector<ItemID>& ids) {
  return transact(std::nullopt, [&](Layout& work) { moveOntoNewPages(work, ids); });
}

bool AppModel::appendToContainer(const std::vector<ItemID>& items, const std::vector<InstalledApp>& libraryApps,
                                 const Container& container) {
  std::vector<LayoutEdit> edits;
  for (const auto& id : items) edits.push_back(edit::Move{id, container, std::nullopt});
  for (const auto& app : libraryApps) edits.push_back(edit::PlaceFromLibrary{app, container, std::nullopt});
  if (edits.empty()) return true;
  return applyEdits(edits, catalogue::editLabel(edits).toStdString());
}

// Undo and redo move the draft between the two histories: the newest entry of `from` becomes the draft, the draft
// joins `to`, and its label goes along.
void AppModel::stepHistory(bool back) {
  auto& from = back ? undoStack_ : redoStack_;
  auto& to = back ? redoStack_ : undoStack_;
  auto& fromLabels = back ? undoLabels_ : redoLabels_;
  auto& toLabels = back ? redoLabels_ : undoLabels_;
  if (isRunning(applyPhase_) || from.empty() || !draft_) return;
  const Layout before = *draft_;  // pages are shared between copies
  StoredLayout restored = std::move(from.back());
  from.pop_back();
  to.push_back(StoredLayout::store(*draft_, {&restored, to.empty() ? nullptr : &to.back()}));
  std::string label = fromLabels.empty() ? catalogue::text("edit.generic").toStdString() : fromLabels.back();
  if (!fromLabels.empty()) fromLabels.pop_back();
  toLabels.push_back(std::move(label));
  emit undoStackChanged();
  emit redoStackChanged();
  emit undoLabelsChanged();
  emit redoLabelsChanged();
  setDraft(restored.layout());
  pruneSelection();
  if (stageMode_ == StageMode::focus) showChangedPage(before);
}

void AppModel::showChangedPage(const Layout& before) {
  // One page at a time shows only its spread: a step that changed no page of it brings the first page it changed
  // into view (the last page, where the step took pages away), so the person sees what came back or went.
  const auto& now = draft_->pages;
  const std::size_t count = std::max(before.pages.size(), now.size());
  const int spread = std::max(static_cast<int>(deviceProfile().pagesShownTogether), 1);
  std::optional<int> first;
  for (std::size_t i = 0; i < count; ++i) {
    if (i < before.pages.size() && i < now.size() && before.pages[i] == now[i]) continue;
    const int page = static_cast<int>(i);
    if (page >= focusedPage_ && page < focusedPage_ + spread && i < now.size()) return;  // in view already
    if (!first) first = page;
  }
  if (first && !now.empty()) showPage(std::min(*first, static_cast<int>(now.size()) - 1));
}

void AppModel::undo() { stepHistory(true); }

void AppModel::redo() { stepHistory(false); }

void AppModel::undoSteps(int count) {
  for (int i = 0; i < count; ++i) undo();
}

}  // namespace gridloom
