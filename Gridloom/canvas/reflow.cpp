/*
 * Computes the live reflow preview's keys, pointer zones and candidate layouts. previewKey and
 * containerText turn a drop target into a string, so two hovers over the same place compare equal.
 * inTileCentre and pastLastItem decide which zone a pointer is in. previewAppending and
 * previewInserting copy the draft and replay move and library-place edits on the copy through
 * applying. Any LayoutError makes them return none, and the caller's draft is left unchanged.
 */
#include "Gridloom/canvas/reflow.h"

#include "Gridloom/canvas/drop_registry.h"
#include "layout/layout_edit.h"
#include "layout/layout_error.h"

namespace gridloom {
namespace {

// Gives each container alternative its own readable text. For example, page 2 of a folder becomes
// "folder(<raw id>,2)" and a home page at index 3 becomes "page(3)".
std::string containerText(const Container& c) {
  struct Text {
    std::string operator()(const container::Dock&) const { return "dock"; }
    std::string operator()(const container::PageAt& p) const { return "page(" + std::to_string(p.index) + ")"; }
    std::string operator()(const container::Folder& f) const {
      return "folder(" + f.id.raw() + "," + std::to_string(f.page) + ")";
    }
    std::string operator()(const container::Bank&) const { return "bank"; }
  };
  return std::visit(Text{}, c);
}

}  // namespace

std::optional<std::string> previewKey(const DropTarget& target) {
  if (const auto* in = std::get_if<drop_target::InContainer>(&target)) return "c:" + containerText(in->container);
  if (const auto* item = std::get_if<drop_target::Item>(&target)) return "i:" + item->id.raw();
  return std::nullopt;
}

// Each side is inset by 26 % of the frame. A frame at 0,0 sized 100 by 80 leaves a centre spanning
// x 26 to 74 and y 20.8 to 59.2.
bool inTileCentre(const QRectF& frame, const QPointF& point) {
  const double dx = frame.width() * 0.26;
  const double dy = frame.height() * 0.26;
  return containsHalfOpen(frame.adjusted(dx, dy, -dx, -dy), point);
}

// The order of the tests matters. A point more than 6 below the item counts as past whatever its
// x. A point at or above the item's top never counts, even far to the right. Only a point beside
// the item is judged by x.
bool pastLastItem(const QRectF& last, const QPointF& point) {
  if (point.y() > last.bottom() + 6) return true;
  if (point.y() <= last.top()) return false;
  return point.x() > last.right() + 6;
}

// Returns a copy of the items. A page index out of range, a folder id not in the layout, or a
// folder page out of range all give an empty list rather than an error.
std::vector<HomeItem> containerItems(const Layout& layout, const Container& container) {
  struct Items {
    const Layout& l;
    std::vector<HomeItem> operator()(const container::Dock&) const { return l.dock; }
    std::vector<HomeItem> operator()(const container::PageAt& p) const {
      if (p.index < 0 || p.index >= static_cast<int>(l.pages.size())) return {};
      return l.pages[p.index];
    }
    std::vector<HomeItem> operator()(const container::Folder& f) const {
      const HomeItem* folder = l.item(f.id);
      if (!folder) return {};
      const auto& pages = folder->folderPages();
      if (f.page < 0 || f.page >= static_cast<int>(pages.size())) return {};
      return pages[f.page];
    }
    std::vector<HomeItem> operator()(const container::Bank&) const { return l.bank; }
  };
  return std::visit(Items{layout}, container);
}

std::optional<Layout> previewAppending(const Layout& draft, const std::vector<ItemID>& dragIDs,
                                       const std::vector<InstalledApp>& apps, const Container& container) {
  try {
    Layout working = draft;
    // Ids no longer in the working layout are skipped rather than failing the whole preview.
    for (const auto& id : dragIDs)
      if (working.item(id)) working = applying(working, edit::Move{id, container, std::nullopt});
    // Apps are placed after every carried item has moved, so they follow those items in the
    // container.
    for (const auto& app : apps) working = applying(working, edit::PlaceFromLibrary{app, container, std::nullopt});
    return working;
  } catch (const LayoutError&) {
    return std::nullopt;
  }
}

std::optional<Layout> previewInserting(const Layout& draft, const Layout& shown, const std::vector<ItemID>& dragIDs,
                                       const std::vector<InstalledApp>& apps, const ItemID& target) {
  // The slot is read from `shown`, so the index is the one on screen, even though the edits go to
  // `draft`.
  const auto slot = shown.slot(target);
  if (!slot) return std::nullopt;
  const Container c = slot->container;
  int i = slot->index;
  try {
    Layout working = draft;
    for (const auto& id : dragIDs) {
      if (!working.item(id)) continue;
      Layout moved = applying(working, edit::Move{id, c, i});
      // The retry starts from `working`, not from `moved`. For example, with i = 4, if the first
      // move leaves the item at index 3, the move is redone with index 5.
      if (const auto s = moved.slot(id); !s || s->container != c || s->index != i)
        moved = applying(working, edit::Move{id, c, i + 1});
      working = std::move(moved);
      const auto s = working.slot(id);
      // The next carried item goes just after wherever this one ended up, which keeps the carried
      // items in drag order. If the item lost its slot, the index still advances by one.
      i = s ? s->index + 1 : i + 1;
    }
    for (const auto& app : apps) {
      // Apps take consecutive indices after the carried items.
      working = applying(working, edit::PlaceFromLibrary{app, c, i});
      ++i;
    }
    return working;
  } catch (const LayoutError&) {
    return std::nullopt;
  }
}

}  // namespace gridloom
