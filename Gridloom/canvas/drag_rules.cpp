/*
 * Implements the drag's pure decisions: folder nearness, edge bands, the pages in view, the row
 * flip, no-op drops, the release outcome and the landing flight. Each function reads only its
 * arguments (zone maps, regions, the draft layout, points, flags) and returns a value, so callers
 * chain them. endDragOutcome takes isNoOpDrop's answer as `noOp`, and landingFlight takes
 * landingPlan's plan. Containment always goes through containsHalfOpen.
 */
#include "Gridloom/canvas/drag_rules.h"

#include <algorithm>

namespace gridloom {

// Each side moves out by `by`, so the width and height grow by twice that; a negative `by` shrinks
// the rect.
QRectF grown(const QRectF& rect, double by) { return rect.adjusted(-by, -by, by, by); }

bool nearOpenFolder(const std::unordered_map<FrameKey, DropZone>& zones, const QPointF& point) {
  return std::any_of(zones.begin(), zones.end(), [&](const auto& entry) {
    // Only zones of priority above 0 count. Example: a zone spanning x 100 to 200 grows to 86 to
    // 214, so x = 210 is near while x = 214 is not, because the right edge is excluded.
    return entry.second.priority > 0 && containsHalfOpen(grown(entry.second.rect, kFolderNearMargin), point);
  });
}

int edgeBandAt(const std::unordered_map<std::string, QRectF>& regions, bool folderOpen, const QPointF& point) {
  const auto stage = regions.find(kStageRegion);
  // A missing stage region, an open folder or a point outside the stage all give 0. These are
  // checked first, so the bands never reach past the stage.
  if (stage == regions.end() || folderOpen || !containsHalfOpen(stage->second, point)) return 0;
  // Example: a stage from x 0 to 400 gives -1 below x = 52 and +1 above x = 348. Exactly 52 or 348
  // is still 0.
  if (point.x() < stage->second.left() + kEdgeBand) return -1;
  if (point.x() > stage->second.right() - kEdgeBand) return 1;
  return 0;
}

std::vector<int> visiblePages(const std::unordered_map<FrameKey, DropZone>& zones, const QRectF& stage,
                              int pageCount) {
  std::vector<int> out;
  for (const auto& [key, zone] : zones) {
    // Only zones that target a page container count. Folder, shelf and item zones are skipped
    // here.
    const auto* in = std::get_if<drop_target::InContainer>(&zone.target);
    const auto* page = in ? std::get_if<container::PageAt>(&in->container) : nullptr;
    // Indices outside [0, pageCount) are dropped, which is what leaves out the add-page card at
    // index pageCount.
    if (!page || page->index < 0 || page->index >= pageCount) continue;
    // The zone's horizontal centre is paired with the stage's vertical centre, so only horizontal
    // placement decides. A page partly scrolled in counts once its middle is inside.
    if (containsHalfOpen(stage, QPointF(zone.rect.center().x(), stage.center().y()))) out.push_back(page->index);
  }
  // Several zones can target the same page, so the list is sorted and then deduplicated.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::optional<int> rowFlipTarget(const std::vector<int>& visible, int direction, int pageCount) {
  if (visible.empty()) return std::nullopt;
  // Any direction below 1 (0 or -1) turns left. Example: visible {2, 3} with direction 1 gives 4,
  // which becomes none when pageCount is 4.
  const int t = direction < 1 ? visible.front() - 1 : visible.back() + 1;
  if (t < 0 || t >= pageCount) return std::nullopt;
  return t;
}

bool isNoOpDrop(const DropTarget& target, const std::vector<ItemID>& carried, const std::optional<Layout>& draft,
                bool pageCarried) {
  // Dropping onto one of the carried items is a no-op whether or not a page is carried.
  if (const auto* item = std::get_if<drop_target::Item>(&target))
    return std::find(carried.begin(), carried.end(), item->id) != carried.end();
  const auto* in = std::get_if<drop_target::InContainer>(&target);
  // A target that is not a container, a carried page, an empty carry or a missing draft all count
  // as a real drop.
  if (!in || pageCarried || carried.empty() || !draft) return false;
  // Every carried item: one already there says nothing about the others, which the drop would move.
  return std::all_of(carried.begin(), carried.end(), [&](const ItemID& id) {
    const auto slot = draft->slot(id);
    return slot && slot->container == in->container;
  });
}

DropOutcome endDragOutcome(const std::optional<DropTarget>& target, bool previewShown,
                           const std::optional<ItemID>& armed, bool noOp) {
  // With no target under the pointer, a release always cancels.
  if (!target) return DropOutcome::cancel;
  DropOutcome outcome = DropOutcome::drop;
  // Without a shown preview, any target is a plain drop. With one, a container target commits the
  // preview.
  if (previewShown) {
    if (std::holds_alternative<drop_target::InContainer>(*target)) {
      outcome = DropOutcome::commitPreview;
    } else if (const auto* item = std::get_if<drop_target::Item>(&*target)) {
      // An item target commits the preview unless it is the armed item. The armed item takes the
      // plain drop path instead.
      outcome = armed && *armed == item->id ? DropOutcome::drop : DropOutcome::commitPreview;
    }
  }
  // `noOp` is consulted only for a plain drop, so a preview commit is never turned into a cancel.
  if (outcome == DropOutcome::drop && noOp) return DropOutcome::cancel;
  return outcome;
}

bool landsIntoTile(const std::optional<DropTarget>& target, const std::vector<ItemID>& ids,
                   const std::optional<ItemID>& armed, const std::optional<Layout>& draft) {
  const auto* item = target ? std::get_if<drop_target::Item>(&*target) : nullptr;
  // No item target, or an item that is itself carried, never swallows the icon.
  if (!item || std::find(ids.begin(), ids.end(), item->id) != ids.end()) return false;
  if (armed && *armed == item->id) return true;
  // Without a draft the target cannot be looked up, so it does not swallow the icon.
  const HomeItem* found = draft ? draft->item(item->id) : nullptr;
  return found && found->isFolder();
}

LandingPlan landingPlan(bool changed, bool hasLandingFrame, bool idsEmpty) {
  // An unchanged layout flies back to the origin even when a landing frame exists.
  if (!changed) return LandingPlan::flyBack;
  if (hasLandingFrame) return LandingPlan::intoTile;
  // With no frame and nothing carried (a page or an App Library app), the icon fades where it was
  // dropped. Otherwise it flies to its tile.
  return idsEmpty ? LandingPlan::fadeAtDrop : LandingPlan::toTile;
}

DragFlight landingFlight(LandingPlan plan, const std::optional<QRectF>& frame, const QPointF& dropPoint,
                         const QRectF& origin, const QSizeF& visualSize) {
  switch (plan) {
    case LandingPlan::intoTile:
      // The icon shrinks to 0.3 and fades out at the centre of the swallowing tile.
      if (frame) return {frame->center(), 0.3, 0};
      break;
    case LandingPlan::toTile:
      // Widths are clamped to at least 1, so a zero width never divides. Example: a 60-point tile
      // and a 67.2-point visual give a scale of about 0.89 at full opacity.
      if (frame) return {frame->center(), std::max(frame->width(), 1.0) / std::max(visualSize.width(), 1.0), 1};
      break;
    case LandingPlan::flyBack:
      return {origin.center(), 1, 1};
    case LandingPlan::fadeAtDrop:
      break;
  }
  // This covers fadeAtDrop and a plan whose frame is missing: the icon fades at the drop point
  // while shrinking to 0.6.
  return {dropPoint, 0.6, 0};
}

}  // namespace gridloom
