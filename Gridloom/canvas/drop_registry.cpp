/*
 * Implements the registry's maps and the hit test that picks the drop target under a point. Views
 * write zones, clip regions and item frames through the setters. The drag engine reads them back
 * through bestDropZone and nearestFrame. Both hit tests use containsHalfOpen, so a point on a
 * shared edge belongs to only one of two adjacent rects.
 */
#include "Gridloom/canvas/drop_registry.h"

#include <cmath>
#include <limits>

namespace gridloom {

// Each call makes a fresh random UUID string, so keys from separate views do not collide.
FrameKey newFrameKey() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); }

bool containsHalfOpen(const QRectF& rect, const QPointF& point) {
  // Normalising first lets a rect with negative width or height still contain points. The left and
  // top edges are in; the right and bottom edges are out.
  const QRectF r = rect.normalized();
  return point.x() >= r.left() && point.x() < r.right() && point.y() >= r.top() && point.y() < r.bottom();
}

void DropRegistry::retargetZone(const FrameKey& key, const DropTarget& target) {
  // operator[] creates a default zone when the key is new, which is why such a zone starts with a
  // zero rect, no region and priority 0.
  auto& zone = dropZones[key];
  zone.target = target;
}

void DropRegistry::removeItemFrame(const ItemID& id, const FrameKey& key) {
  const auto it = itemFrames.find(id);
  // Only the inner entry is erased. An unknown id or key does nothing.
  if (it != itemFrames.end()) it->second.erase(key);
}

std::optional<QRectF> DropRegistry::nearestFrame(const ItemID& id, const QPointF& point) const {
  const auto it = itemFrames.find(id);
  // An item that was never registered has no frame. An item whose frames were all removed also
  // yields none, because its loop finds nothing.
  if (it == itemFrames.end()) return std::nullopt;
  std::optional<QRectF> best;
  double bestDistance = std::numeric_limits<double>::infinity();
  for (const auto& [key, rect] : it->second) {
    const QPointF c = rect.center();
    const double d = std::hypot(c.x() - point.x(), c.y() - point.y());
    // The comparison is strict, so a tie keeps the frame met first in the map's iteration order.
    if (d < bestDistance) {
      bestDistance = d;
      best = rect;
    }
  }
  return best;
}

std::optional<DropTarget> DropRegistry::bestDropZone(bool folderOpen, bool pageDrag, const QPointF& point) const {
  return gridloom::bestDropZone(dropZones, dropRegions, folderOpen, pageDrag, point);
}

std::optional<DropTarget> bestDropZone(const std::unordered_map<FrameKey, DropZone>& zones,
                                       const std::unordered_map<std::string, QRectF>& regions, bool folderOpen,
                                       bool pageDrag, const QPointF& point) {
  const DropZone* best = nullptr;
  DropTarget bestTarget;
  for (const auto& [key, zone] : zones) {
    // The zone's own rect must contain the point before anything else is checked.
    if (!containsHalfOpen(zone.rect, point)) continue;
    if (zone.region) {
      const auto region = regions.find(*zone.region);
      // Inside its clip region the zone counts; a zone whose region name was never registered is
      // not clipped at all.
      if (region != regions.end() && !containsHalfOpen(region->second, point)) continue;
    }
    // Only the stage's own priority-0 zones give way to an open folder. Zones in other regions,
    // and the folder's priority-1 zones, still count.
    if (folderOpen && zone.priority == 0 && zone.region == std::string(kStageRegion)) continue;
    DropTarget target = zone.target;
    // During a page drag, a page zone reads as that page's header. Folder containers and item
    // zones are dropped, and header zones pass through unchanged.
    if (pageDrag) {
      if (const auto* in = std::get_if<drop_target::InContainer>(&target)) {
        const auto* page = std::get_if<container::PageAt>(&in->container);
        if (!page) continue;
        target = drop_target::PageHeader{page->index};
      } else if (!std::holds_alternative<drop_target::PageHeader>(target)) {
        continue;
      }
    }
    // A higher priority replaces the best regardless of area; a lower one is skipped.
    if (best) {
      if (zone.priority < best->priority) continue;
      if (zone.priority == best->priority) {
        const double area = zone.rect.width() * zone.rect.height();
        const double bestArea = best->rect.width() * best->rect.height();
        // `!(area < bestArea)` keeps the earlier zone on equal area, so only a strictly smaller
        // zone wins. An inner tile therefore beats the page that encloses it.
        if (!(area < bestArea)) continue;
      }
    }
    // `best` points into the map, which stays valid because the map is not modified during the
    // loop.
    best = &zone;
    bestTarget = std::move(target);
  }
  if (!best) return std::nullopt;
  return bestTarget;
}

}  // namespace gridloom
