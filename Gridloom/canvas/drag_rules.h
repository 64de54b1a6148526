#pragma once
// The drag's decisions as pure functions of registries, layouts and points, so they are table-tested without a
// display: where the open folder still counts as near, the edge bands, the pages in view, whether a drop changes
// nothing, what a release does, where the carried icon lands, and the live preview's layouts.
//
// All rectangles and points are window coordinates (see drop_registry.h); containment is half-open.
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "Gridloom/canvas/drop_registry.h"
#include "Gridloom/model/app_model_types.h"
#include "layout/device_profile.h"
#include "layout/model.h"

namespace gridloom {

// What the carried icon shows.
struct DragVisual {
  struct Page {
    int index = 0;
    DeviceProfile profile{};  // the phone the page is drawn on, as its thumbnail draws it
    bool operator==(const Page&) const = default;
  };
  std::variant<HomeItem, InstalledApp, Page> kind;
  QSizeF size;
  int count = 1;
  bool operator==(const DragVisual&) const = default;
};

// Where the landing flight ends.
struct DragFlight {
  QPointF centre;
  double scale = 1;
  double opacity = 1;
  bool operator==(const DragFlight&) const = default;
};

inline constexpr double kDragStartDistance = 3;  // points a press moves before it becomes a drag
inline constexpr double kFolderNearMargin = 14;  // the open folder still counts as near this far out
inline constexpr double kEdgeBand = 52;          // width of the stage's page-turning bands

QRectF grown(const QRectF& rect, double by);

// Some zone of priority above 0 (only the open folder's) has its rect grown by 14 containing the point.
bool nearOpenFolder(const std::unordered_map<FrameKey, DropZone>& zones, const QPointF& point);

// -1 left band, +1 right band, 0 none (no stage region, outside it, or a folder open).
int edgeBandAt(const std::unordered_map<std::string, QRectF>& regions, bool folderOpen, const QPointF& point);

// Pages whose zone's horizontal centre lies in the stage (tested at the stage's vertical centre), ascending;
// the add-page card (index == pageCount) does not count.
std::vector<int> visiblePages(const std::unordered_map<FrameKey, DropZone>& zones, const QRectF& stage,
                              int pageCount);

// The page the row stage turns to, or none: one left of the leftmost page in view, or right of the rightmost.
std::optional<int> rowFlipTarget(const std::vector<int>& visible, int direction, int pageCount);

// A drop that changes nothing: on a carried item, or (no page carried) on the container that already holds every
// carried item.
bool isNoOpDrop(const DropTarget& target, const std::vector<ItemID>& carried, const std::optional<Layout>& draft,
                bool pageCarried);

enum class DropOutcome { cancel, commitPreview, drop };
// What a release does, `noOp` being isNoOpDrop for the target (asked only for a drop).
DropOutcome endDragOutcome(const std::optional<DropTarget>& target, bool previewShown,
                           const std::optional<ItemID>& armed, bool noOp);

// The tile that swallows the carried icon: only for an item target outside the carried ids that is armed (a new
// folder) or is a folder (filled).
bool landsIntoTile(const std::optional<DropTarget>& target, const std::vector<ItemID>& ids,
                   const std::optional<ItemID>& armed, const std::optional<Layout>& draft);

enum class LandingPlan { intoTile, toTile, fadeAtDrop, flyBack };
LandingPlan landingPlan(bool changed, bool hasLandingFrame, bool idsEmpty);
// The flight's end for a plan; `frame` is the landing frame (intoTile) or the tile found (toTile, none when it
// never registered).
DragFlight landingFlight(LandingPlan plan, const std::optional<QRectF>& frame, const QPointF& dropPoint,
                         const QRectF& origin, const QSizeF& visualSize);
// How long the flight lasts.
inline bool flightFades(const DragFlight& f) { return f.opacity == 0; }

}  // namespace gridloom
