#pragma once
// The canvas to assistive technology. The canvas draws its tiles itself, so each element it shows is given an
// accessible interface of its own: one group per drawn phone ("Page 3", "Pages 5–6") holding its tiles, then the
// focus arrangement's step buttons and filmstrip thumbnails. A tile is a button labelled with the model's
// accessibility label of its item (selected when selected); its default action selects the item alone (ending a
// drag first) and its named actions move it to a page or a folder, send it to the App Bank or the App Library.
// Locked items offer no named action and explain themselves in their description. The docks of phones other than
// the first are hidden, as their tiles are.
//
// API:
//   TileAccessAction / tileAccessActions(item)   the named actions an item offers, in order (pure)
//   tileAccessActionName(action)                 the action's text
//   performTileAccessAction(model, id, action)   carries one out
//   pressTile(model, id)                         the default action
//   installCanvasAccessibility()                 registers the interfaces' factory (once; CanvasView calls it)
#include <QString>
#include <vector>

#include "layout/model.h"

namespace gridloom {

class AppModel;

enum class TileAccessAction { moveToPage, moveToFolder, sendToBank, sendToLibrary };

std::vector<TileAccessAction> tileAccessActions(const HomeItem& item);
QString tileAccessActionName(TileAccessAction action);
void performTileAccessAction(AppModel& model, const ItemID& id, TileAccessAction action);
void pressTile(AppModel& model, const ItemID& id);

void installCanvasAccessibility();

}  // namespace gridloom
