#pragma once
// The codec between the phone's icon-state property list and the layout model.
//
// Only identity, kind, display name and a folder's pages are interpreted. Every item keeps its own entry in
// HomeItem::raw (a binary property list) and goes back to the phone from it unchanged; folders are rebuilt around
// their kept entry. Pure functions of values, safe on any thread.
#include <set>
#include <span>
#include <string>
#include <vector>

#include "layout/device_profile.h"
#include "layout/layout_error.h"
#include "layout/model.h"
#include "layout/plist.h"

namespace gridloom {

struct IconStateCodec {
  IconStateCodec() = delete;

  // Icon-state bytes (any property-list encoding; dictionary form or list form) to a layout with an empty App Bank.
  // Made ids ("folder:", "widget:", "unknown:", "opaque:" + n) count through the whole call, a folder after its
  // contents. Throws LayoutError::malformed (bad shape, or the property-list reader's error).
  static Layout decode(std::span<const std::uint8_t> bytes, const std::vector<InstalledApp>& installed);

  // The dictionary {"buttonBar", "iconLists", "ignored"} for the phone. The App Bank is not written; its installed
  // user and system apps are listed in "ignored". Throws LayoutError.
  static PlistDictionary encode(const Layout& layout, const std::vector<InstalledApp>& installed);
  // encode() as binary property-list bytes.
  static Bytes encodedData(const Layout& layout, const std::vector<InstalledApp>& installed);
  // The property-list value the phone gets for one item. Throws LayoutError.
  static PlistValue encodeItem(const HomeItem& item);

  // The dock's tokens, then one list per non-empty page: an item's id, or for a folder
  // "folder(" + name + ")[" + pages joined by "|", each page's tokens joined by "," + "]".
  static std::vector<std::vector<std::string>> outline(const Layout& layout);

  // A folder made on the Mac: id "folder:new-" + a new upper-case UUID, one page holding `items`.
  static HomeItem folderItem(const std::string& name, std::vector<HomeItem> items);
  // The item for an app placed from the App Library.
  static HomeItem appItem(const InstalledApp& app);

  // {"buttonBar", "iconLists", "ignored"}.
  static const std::set<std::string>& topLevelKeys();
};

}  // namespace gridloom
