/*
 * Builds the secondary-click menu for one canvas item in three steps. planTileMenu reads the draft
 * layout and the selection into a TileMenuPlan holding rows, targets, folder candidates and the
 * take-out slot. buildTileMenu turns each row into a QAction that calls runTileMenuRow with a copy
 * of the plan. runTileMenuRow either applies one layout edit through the model or sets a pending
 * draft or request on the model. installTileMenu routes the canvas's context-menu signal here for
 * tile hits and to the page menu for empty page space.
 */
#include "Gridloom/canvas/tile_context_menu.h"

#include <QAction>
#include <QMenu>

#include "Gridloom/model/app_model.h"
#include "Gridloom/model/text_catalogue.h"
#include "layout/layout_edit.h"

namespace gridloom {

namespace {

// Only these kinds get the folder rows and count as folder candidates; folders and widgets never
// do.
bool isAppLike(const HomeItem& item) { return item.isApp() || item.isWebApp() || item.isWebClip(); }

// Returns the item list of a dock, bank or page container, or nullptr for anything else, including
// a page index outside the draft (PageAt{3} with two pages gives nullptr).
const std::vector<HomeItem>* containerList(const Layout& layout, const Container& c) {
  if (std::holds_alternative<container::Dock>(c)) return &layout.dock;
  if (std::holds_alternative<container::Bank>(c)) return &layout.bank;
  if (const auto* p = std::get_if<container::PageAt>(&c))
    return p->index >= 0 && p->index < int(layout.pages.size()) ? &layout.pages[std::size_t(p->index)] : nullptr;
  return nullptr;  // a folder page offers no candidates
}

}  // namespace

// Every ampersand is doubled, so "Q&A" becomes "Q&&A", which the menu shows as "Q&A" with no
// shortcut letter.
QString plainMenuText(const QString& text) {
  QString out = text;
  return out.replace(QLatin1Char('&'), QLatin1String("&&"));
}

TileMenuPlan planTileMenu(const Layout* draft, const std::set<ItemID>& selection,
                          const std::vector<ItemID>& orderedSelection, const HomeItem& item) {
  TileMenuPlan plan;
  plan.item = item.id;
  // A locked item returns at once: its targets and candidates stay empty and no other row is
  // offered.
  if (item.isUnknown()) {
    plan.rows = {TileMenuRow::lockedNote};
    return plan;
  }
  // The selection counts only when this item is in it and it holds two or more ids; right-clicking
  // C while A and B are selected acts on C alone.
  if (selection.count(item.id) && selection.size() > 1)
    plan.targets = orderedSelection;
  else
    plan.targets = {item.id};

  // With no draft there is no slot, so the plan has neither candidates nor a take-out row.
  const std::optional<Slot> slot = draft ? draft->slot(item.id) : std::nullopt;
  if (slot) {
    // Inside a folder the take-out slot is the folder's own slot; if the folder itself has none,
    // takeOutSlot stays empty and the remove row is left out.
    if (const auto* f = std::get_if<container::Folder>(&slot->container))
      plan.takeOutSlot = draft->slot(f->id);
    else if (const auto* list = containerList(*draft, slot->container))
      for (const HomeItem& other : *list)
        if (other.id != item.id && isAppLike(other)) plan.folderCandidates.push_back(&other);
  }

  auto& r = plan.rows;
  const bool appLike = isAppLike(item);
  if (item.isFolder()) r.push_back(TileMenuRow::openFolder);
  // A single target gets the candidate submenu; two or more targets get the selection row instead.
  if (appLike) r.push_back(plan.targets.size() < 2 ? TileMenuRow::newFolderWith : TileMenuRow::newFolderWithSelection);
  r.push_back(TileMenuRow::moveToPage);
  if (appLike) r.push_back(TileMenuRow::moveToFolder);
  if (plan.takeOutSlot) r.push_back(TileMenuRow::removeFromFolder);
  // The divider is always added, so sendToBank always comes after it.
  r.push_back(TileMenuRow::divider);
  r.push_back(TileMenuRow::sendToBank);
  if (item.isApp()) r.push_back(TileMenuRow::sendToLibrary);
  if (item.isWidget()) r.push_back(TileMenuRow::removeWidget);
  return plan;
}

void runTileMenuRow(AppModel& model, const TileMenuPlan& plan, TileMenuRow row, const std::optional<ItemID>& candidate) {
  const std::string folderName = catalogue::text("folder.defaultName").toStdString();
  // Wraps one edit in a batch of one and labels it from the catalogue before handing it to the
  // model.
  auto applyOne = [&](LayoutEdit e) {
    std::vector<LayoutEdit> edits{std::move(e)};
    model.applyEdits(edits, catalogue::editLabel(edits).toStdString());
  };
  switch (row) {
    // Rows that are not actions do nothing even if triggered.
    case TileMenuRow::lockedNote:
    case TileMenuRow::divider:
      return;
    case TileMenuRow::openFolder:
      model.setOpenFolder(plan.item);
      return;
    case TileMenuRow::newFolderWith:
      // Nothing happens without a chosen candidate; the draft lists the clicked item first and the
      // candidate second.
      if (candidate) model.setFolderDraft(FolderDraft{.items = {plan.item, *candidate}, .name = folderName});
      return;
    case TileMenuRow::newFolderWithSelection:
      model.setFolderDraft(FolderDraft{.items = plan.targets, .name = folderName});
      return;
    case TileMenuRow::moveToPage:
      // Both move rows only record a request on the model; no layout changes here.
      model.setMoveRequest(MoveRequest{.items = plan.targets, .toFolder = false});
      return;
    case TileMenuRow::moveToFolder:
      model.setMoveRequest(MoveRequest{.items = plan.targets, .toFolder = true});
      return;
    case TileMenuRow::removeFromFolder:
      // Index + 1 puts the item just after its folder: a folder at index 4 of a page sends the
      // item to index 5 of that page.
      if (plan.takeOutSlot) applyOne(edit::Move{plan.item, plan.takeOutSlot->container, plan.takeOutSlot->index + 1});
      return;
    case TileMenuRow::sendToBank: {
      // Locked items among the targets stay where they are; an id the draft lacks fails the edit (a notice).
      std::vector<ItemID> ids;
      // The model's current draft is read when the row runs, not the one the plan came from.
      const auto& draft = model.draft();
      for (const ItemID& id : plan.targets) {
        const HomeItem* i = draft ? draft->item(id) : nullptr;
        if (!i || !i->isUnknown()) ids.push_back(id);
      }
      // When every target is locked no edit is applied.
      if (!ids.empty()) applyOne(edit::SendToBank{ids});
      return;
    }
    case TileMenuRow::sendToLibrary:
      model.sendToLibrary(plan.targets);
      return;
    case TileMenuRow::removeWidget:
      model.setWidgetToRemove(plan.item);
      return;
  }
}

// Returns nullptr when the model has no draft or the draft lacks the id.
QMenu* buildTileMenu(AppModel& model, const ItemID& id, QWidget* parent) {
  const auto& draft = model.draft();
  const HomeItem* item = draft ? draft->item(id) : nullptr;
  if (!item) return nullptr;
  // The plan is made from the model's current draft, and its candidate pointers are only followed
  // while this function runs.
  const TileMenuPlan plan = planTileMenu(&*draft, model.selection(), model.orderedSelection(), *item);
  auto* menu = new QMenu(parent);
  // The menu deletes itself once closed, so repeated right clicks do not leave menus behind.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // Actions capture the plan by value: the draft may change before a row is chosen, so candidates are kept by id
  // and name, never by pointer.
  auto add = [&](QMenu* into, const QString& label, TileMenuRow row, std::optional<ItemID> candidate = {}) {
    QAction* a = into->addAction(plainMenuText(label));
    TileMenuPlan kept = plan;
    kept.folderCandidates.clear();
    // The connection's context is the menu, so it is dropped with the menu; the model is captured
    // by reference and must outlive it.
    QObject::connect(a, &QAction::triggered, menu, [&model, kept, row, candidate] {
      runTileMenuRow(model, kept, row, candidate);
    });
    return a;
  };
  for (TileMenuRow row : plan.rows) {
    switch (row) {
      case TileMenuRow::lockedNote:
        // The note is disabled, so it shows but can never trigger.
        menu->addAction(plainMenuText(catalogue::text("tile.unknown")))->setEnabled(false);
        break;
      case TileMenuRow::openFolder:
        add(menu, catalogue::text("action.openFolder"), row);
        break;
      case TileMenuRow::newFolderWith: {
        QMenu* sub = menu->addMenu(plainMenuText(catalogue::text("action.newFolderWith")));
        // One entry per candidate, carrying its id to runTileMenuRow and its raw id as action
        // data; with no candidates the submenu is empty.
        for (const HomeItem* c : plan.folderCandidates)
          add(sub, QString::fromStdString(c->name), row, c->id)->setData(QString::fromStdString(c->id.raw()));
        break;
      }
      case TileMenuRow::newFolderWithSelection:
        add(menu, catalogue::text("action.newFolderWithSelection"), row);
        break;
      case TileMenuRow::moveToPage:
        add(menu, catalogue::text("action.moveToPage"), row);
        break;
      case TileMenuRow::moveToFolder:
        add(menu, catalogue::text("action.moveToFolder"), row);
        break;
      case TileMenuRow::removeFromFolder:
        add(menu, catalogue::text("action.removeFromFolder"), row);
        break;
      case TileMenuRow::divider:
        menu->addSeparator();
        break;
      case TileMenuRow::sendToBank:
        add(menu, catalogue::text("action.sendToBank"), row);
        break;
      case TileMenuRow::sendToLibrary:
        add(menu, catalogue::text("action.sendToLibrary"), row);
        break;
      case TileMenuRow::removeWidget:
        add(menu, catalogue::text("action.removeWidget"), row)->setProperty("destructive", true);
        break;
    }
  }
  return menu;
}

}  // namespace gridloom

#include "Gridloom/canvas/canvas_view.h"
#include "Gridloom/canvas/page_menu.h"

namespace gridloom {

// A page-area hit with a page opens the page menu, a tile hit with an item opens the tile menu,
// and every other hit is ignored.
void installTileMenu(CanvasView& canvas, AppModel& model) {
  QObject::connect(&canvas, &CanvasView::contextMenuRequested, &canvas,
                   [&canvas, &model](const CanvasHit& hit, const QPoint& globalPos) {
                     if (hit.kind == CanvasHit::Kind::pageArea && hit.page) {
                       buildPageMenu(model, *hit.page, &canvas)->popup(globalPos);
                       return;
                     }
                     if (hit.kind != CanvasHit::Kind::tile || !hit.item) return;
                     // buildTileMenu yields nullptr when the item is no longer in the draft, in
                     // which case nothing pops up.
                     if (QMenu* menu = buildTileMenu(model, *hit.item, &canvas)) menu->popup(globalPos);
                   });
}

}  // namespace gridloom
