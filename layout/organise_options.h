#pragma once
// What every organise arrangement shares: the options that steer it, the context handed to each mode, which items
// keep their place, and the packing of an ordered pool of items back onto the dock and the pages.
// All of it is pure: no state, no input or output, no failure.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "layout/device_profile.h"
#include "layout/model.h"
#include "layout/name_collation.h"
#include "layout/usage.h"

namespace gridloom {

struct OrganiseOptions {
  bool includeDock = false;
  bool keepFoldersTogether = true;
  std::set<ItemID> pinned;
  // Colour text ("#RRGGBB") per app bundle identifier, or per item id for kinds other than app and folder.
  std::map<std::string, std::string> iconColors;
  std::string localeIdentifier = currentLocaleIdentifier();

  bool operator==(const OrganiseOptions&) const = default;
};

namespace OrganiseModes {

// The organise context, built once per proposal.
struct Ctx {
  Usage usage;
  std::vector<InstalledApp> installed;
  DeviceProfile profile;
  OrganiseOptions options;
  NameCollation locale;

  Ctx(Usage usage, std::vector<InstalledApp> installed, DeviceProfile profile, OrganiseOptions options);

  // Cells of one page: columns × rows, at least 1 so that packing always advances, even for a broken profile.
  std::int64_t pageCapacity() const noexcept;
  // The usage weight of one bundle identifier; 0 when it has none.
  double weightOf(const std::string& bundleID) const;
};

// An item that keeps its place: its 0-based position in its page or in the dock of the input layout.
struct Fixed {
  int index = 0;
  HomeItem item;
  bool operator==(const Fixed&) const = default;
};

struct Collection {
  std::vector<std::vector<Fixed>> fixedPages;  // one list per input page, empty ones included
  std::vector<HomeItem> pool;                  // movable items: page items, then dock, then App Bank
  std::vector<Fixed> fixedDock;
  std::vector<HomeItem> movableDock;
  std::vector<HomeItem> fixedBank;
  bool operator==(const Collection&) const = default;
};

using Transform = std::function<std::vector<HomeItem>(std::vector<HomeItem>)>;

// Widgets, unknown items, pinned items and folders holding a pinned item directly keep their place.
bool isFixed(const HomeItem& item, const Ctx& ctx);

// Splits a layout into the items that keep their place and the pool of movable items.
Collection collect(const Layout& layout, const Ctx& ctx, bool dissolveFolders, bool dockJoinsPool);

// Packs the ordered pool around the fixed items: the dock first (when dockFromPool, the first `dockFill` apps of
// the pool), then the input pages up to their free cells leaving room for the holes before later fixed items,
// then new pages; the fixed App Bank items flow onto the end. Trailing empty pages go; the App Bank is empty.
Layout pack(const Collection& collection, std::vector<HomeItem> pool, const Ctx& ctx, int dockFill,
            bool dockFromPool, const Transform& pageTransform, const Transform& dockTransform,
            const std::vector<HomeItem>& inputDock);

// Places each fixed item at its old index when enough movable items precede it, else as early as it can.
std::vector<HomeItem> merge(const std::vector<Fixed>& fixed, const std::vector<HomeItem>& movable);

// Appends each item to the last page when its cells still fit, else on a new page of its own.
std::vector<Page> appendFlowing(const std::vector<HomeItem>& items, std::vector<Page> pages, const Ctx& ctx);

}  // namespace OrganiseModes
}  // namespace gridloom
