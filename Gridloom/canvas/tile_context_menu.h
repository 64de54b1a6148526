#pragma once
// The secondary-click menu of one item on the canvas (page, dock, open folder, App Bank shelf).
// planTileMenu decides the rows from the draft and the selection alone, so the table of what each kind offers is
// tested without a menu; runTileMenuRow carries a row out through the model (one undo step, or a pending request
// that a sheet completes); buildTileMenu wraps both in a QMenu with item names as plain text.
#include <QString>
#include <optional>
#include <set>
#include <vector>

#include "layout/model.h"

class QMenu;
class QWidget;

namespace gridloom {

class AppModel;

enum class TileMenuRow {
  lockedNote,              // the only row of a locked item
  openFolder,              // folders
  newFolderWith,           // submenu of candidates: app-like, acting on the item alone
  newFolderWithSelection,  // app-like, acting on a selection of two or more
  moveToPage,
  moveToFolder,            // app-like
  removeFromFolder,        // inside a folder that itself has a slot
  divider,
  sendToBank,
  sendToLibrary,           // apps only
  removeWidget,            // widgets, destructive
};

struct TileMenuPlan {
  ItemID item;
  std::vector<TileMenuRow> rows;
  // The selection in layout order when the item is part of a selection of two or more; the item alone otherwise.
  std::vector<ItemID> targets;
  // Apps, web apps and web clips beside the item in its page, dock or bank; none inside a folder.
  std::vector<const HomeItem*> folderCandidates;
  // The slot of the enclosing folder; the item is taken out to just after it.
  std::optional<Slot> takeOutSlot;
};

// Pointers in the plan point into `draft` and live as long as it does unchanged.
TileMenuPlan planTileMenu(const Layout* draft, const std::set<ItemID>& selection,
                          const std::vector<ItemID>& orderedSelection, const HomeItem& item);

// Carries out one row (`candidate` names the chosen submenu entry for newFolderWith).
void runTileMenuRow(AppModel& model, const TileMenuPlan& plan, TileMenuRow row,
                    const std::optional<ItemID>& candidate = std::nullopt);

// The menu for the item with this id in the model's draft; nullptr when the draft does not hold it.
// The caller owns the menu (parented to `parent`) and shows it.
QMenu* buildTileMenu(AppModel& model, const ItemID& item, QWidget* parent);

// A name shown as a menu or button text: `&` stays itself instead of marking a shortcut.
QString plainMenuText(const QString& text);

}  // namespace gridloom

namespace gridloom {
class CanvasView;
// Right clicks that no layer took open the tile menu on a tile and the page menu on empty page space.
void installTileMenu(CanvasView& canvas, AppModel& model);
}  // namespace gridloom
