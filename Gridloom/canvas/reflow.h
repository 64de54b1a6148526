#pragma once
// The live reflow preview's layouts and its pure decisions: the preview keys, the centre of a tile where folders
// are made instead, whether a pointer is past a container's last item, and the layouts a drop would give.
#include <QPointF>
#include <QRectF>
#include <optional>
#include <string>
#include <vector>

#include "Gridloom/model/app_model_types.h"
#include "layout/model.h"

namespace gridloom {

// "c:<container>" for a container target, "i:<id>" for an item target; none for every other target.
std::optional<std::string> previewKey(const DropTarget& target);

// The middle 48 % by 48 % of a tile's frame, half-open.
bool inTileCentre(const QRectF& frame, const QPointF& point);

// Past the container's last item (its frame `last`): more than 6 points below it, or beside it (not above its top
// edge) and more than 6 points to its right.
bool pastLastItem(const QRectF& last, const QPointF& point);

std::vector<HomeItem> containerItems(const Layout& layout, const Container& container);

// The draft with the carried items (then the App Library apps) appended to `container`; none when an edit fails.
std::optional<Layout> previewAppending(const Layout& draft, const std::vector<ItemID>& dragIDs,
                                       const std::vector<InstalledApp>& apps, const Container& container);

// The draft with the carried items inserted at the target item's place in `shown` (the preview on screen or the
// draft); a move forward inside one container that lands one place early takes the next index instead.
std::optional<Layout> previewInserting(const Layout& draft, const Layout& shown, const std::vector<ItemID>& dragIDs,
                                       const std::vector<InstalledApp>& apps, const ItemID& target);

}  // namespace gridloom
