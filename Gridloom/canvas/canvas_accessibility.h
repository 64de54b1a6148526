#pragma once
// The canvas to assistive technology. The canvas draws its tiles itself, so each element it shows is given an
// accessible interface of its own: one group per drawn phone ("Page 3", "Pages 5–6") holding its tiles, then the
// focus arrangement's step buttons and filmstrip thumbnails. A tile is a button labelled with the model's
// accessibility label of its item (selected when selected); its default action selects the item alone (ending a
// drag first) and its named actions move it to a page or a folder, send it to the App Bank or the App Library.
// Locked items offer no named action and explain themselves in their description. The docks of phones other than
// the first are hidden, as their tiles are.
//
// The layers laid over the canvas (open folder, page captions, add-page card, stage pill) speak for what they draw
// through CanvasAccessSource: the canvas asks each of its child objects that is one for its elements, after its own,
// and lists the real widgets on it (the folder's name field) last. A tile whose selection turns, on the stage or in
// the open folder, is announced: a state change of "selected" and a selection add or remove event.
//
// API:
//   TileAccessAction / tileAccessActions(item)   the named actions an item offers, in order (pure)
//   tileAccessActionName(action)                 the action's text
//   performTileAccessAction(model, id, action)   carries one out
//   pressTile(model, id)                         the default action
//   installCanvasAccessibility()                 registers the interfaces' factory (once; CanvasView calls it)
//   CanvasAccessNode / CanvasAccessSource        what a layer tells about the elements it draws
//   tileAccessNode(model, item, key, rect)       a tile drawn by a layer, exposed as the stage's tiles are
//   setCanvasAnnouncer(f)                        sends the announcements elsewhere (tests)
#include <QAccessible>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>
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

// One element a layer draws. It is looked up again by its key (unique among its siblings) at every question, so a key
// stays the same while the element does.
struct CanvasAccessNode {
  std::string key;
  QAccessible::Role role = QAccessible::Button;
  QString name;
  QString description;
  QRectF stageRect;  // where it is drawn, stage space
  QAccessible::State state;  // what the element itself says (selectable, checked, disabled); offscreen is worked out
  std::optional<ItemID> item;  // the item a tile shows: its selection changes are announced
  QStringList actions;
  std::function<void(const QString& action)> perform;
  std::vector<CanvasAccessNode> children;
};

class CanvasAccessSource {
 public:
  virtual ~CanvasAccessSource() = default;
  virtual std::vector<CanvasAccessNode> accessNodes() const = 0;
};

CanvasAccessNode tileAccessNode(AppModel& model, const HomeItem& item, std::string key, const QRectF& stageRect);

// Where the canvas's announcements go: QAccessible::updateAccessibility (which drops them while no assistive
// technology listens), or, set by a test, a recorder. An empty function restores the default.
void setCanvasAnnouncer(std::function<void(QAccessibleEvent&)> announcer);

}  // namespace gridloom
