#pragma once
// The registries a drag reads instead of asking the widgets: drop zones (what a drop at a point means), named clip
// regions (zones outside a region's frame are scrolled away) and the frames of every view that shows an item.
//
// All rectangles are in window coordinates (points, origin at the top left of the window's content). Views write
// their entries after each layout and each animation tick and remove them when they leave; writing notifies nobody,
// so a scrolling or animating stage never repaints anything through the registry.
//
// API:
//   DropRegistry           the three maps, shared by the canvas, the shelf, the sidebar and the drag engine
//   bestDropZone(...)      the hit test: the target under a point, or none
//   DropRegistry::nearestFrame(item, point)  where an item is drawn nearest to a point (landing flight, probe)
//   containsHalfOpen(rect, point)            the hit tests' containment: min edges in, max edges out
#include <QPointF>
#include <QRectF>
#include <QUuid>
#include <optional>
#include <string>
#include <unordered_map>

#include "Gridloom/model/app_model_types.h"
#include "layout/model.h"

namespace gridloom {

// The identity of one view in the registries. Canvas nodes use readable stable keys ("tile/page-2/<id>");
// other views make one with newFrameKey().
using FrameKey = std::string;
FrameKey newFrameKey();

// The name of the canvas stage's clip region.
inline constexpr const char* kStageRegion = "stage";

// What a view that is a drag source or a drop zone keeps for its whole life.
struct FrameBox {
  QRectF rect;                   // last measured window frame; empty until measured
  std::optional<QPointF> start;  // where the current drag gesture started; drag sources only
  FrameKey id = newFrameKey();
};

struct DropZone {
  DropTarget target;
  QRectF rect;
  std::optional<std::string> region;  // the enclosing clip region
  int priority = 0;                   // the open folder's zones take 1
  bool operator==(const DropZone&) const = default;
};

// QRectF::contains includes the right and bottom edges; hit tests here exclude them.
bool containsHalfOpen(const QRectF& rect, const QPointF& point);

class DropRegistry {
 public:
  std::unordered_map<FrameKey, DropZone> dropZones;
  std::unordered_map<std::string, QRectF> dropRegions;
  std::unordered_map<ItemID, std::unordered_map<FrameKey, QRectF>> itemFrames;

  void setZone(const FrameKey& key, DropZone zone) { dropZones[key] = std::move(zone); }
  // A zone whose target changes keeps its rect (a zero rect when it had no entry), region and priority.
  void retargetZone(const FrameKey& key, const DropTarget& target);
  void removeZone(const FrameKey& key) { dropZones.erase(key); }
  // Regions are never removed; they keep their last frame.
  void setRegion(const std::string& name, const QRectF& rect) { dropRegions[name] = rect; }
  void setItemFrame(const ItemID& id, const FrameKey& key, const QRectF& rect) { itemFrames[id][key] = rect; }
  // The item's outer entry stays, possibly empty.
  void removeItemFrame(const ItemID& id, const FrameKey& key);

  // The registered frame of the item whose centre is nearest to `point`; the first met wins a tie.
  std::optional<QRectF> nearestFrame(const ItemID& id, const QPointF& point) const;
  std::optional<DropTarget> bestDropZone(bool folderOpen, bool pageDrag, const QPointF& point) const;
};

// The hit test. A zone counts where its rect (and its registered region, if any) contains the point; while a folder
// is open the stage's own zones of priority 0 are skipped; during a page drag a page reads as its page header and
// everything else but headers is skipped. Higher priority wins; at equal priority the strictly smaller area wins.
std::optional<DropTarget> bestDropZone(const std::unordered_map<FrameKey, DropZone>& zones,
                                       const std::unordered_map<std::string, QRectF>& regions, bool folderOpen,
                                       bool pageDrag, const QPointF& point);

}  // namespace gridloom
