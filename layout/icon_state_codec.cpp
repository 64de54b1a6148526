/*
 * Converts between the phone's icon state property list and a Layout of HomeItems, in both
 * directions. decode accepts an array or a dictionary shape and runs one Decoder over the dock and
 * then every page. The Decoder classifies each entry, names it from the installed apps, and stores
 * the entry's plist bytes in raw. Items without an identifier of their own get numbered ids from a
 * counter shared across the whole decode. encode replays raw for ordinary items and rebuilds
 * folders from their current pages. It also lists installed user and system apps that are placed
 * nowhere.
 */
#include "layout/icon_state_codec.h"

#include "layout/uuid.h"

#include <random>
#include <unordered_map>

#include "layout/unicode.h"

namespace gridloom::IconStateCodec {

namespace {

using NameMap = std::unordered_map<std::string, std::string>;

// A string value counts only when it is a non-empty string.
const std::string* presentString(const PlistDictionary& d, std::string_view key) {
  // Returns a pointer into d, valid only while d is unchanged. An empty string counts as absent,
  // so an empty displayIdentifier falls back to bundleIdentifier.
  const auto it = d.find(key);
  if (it == d.end()) return nullptr;
  const std::string* s = it->second.string();
  return s && !s->empty() ? s : nullptr;
}

bool stringIs(const PlistDictionary& d, std::string_view key, std::string_view value) {
  const std::string* s = presentString(d, key);
  return s && *s == value;
}

// Unknown bundle IDs give an empty string, which callers treat as "no name" and then fall back.
std::string mapped(const NameMap& names, const std::string& bundleID) {
  const auto it = names.find(bundleID);
  return it == names.end() ? std::string() : it->second;
}

class Decoder {
 public:
  explicit Decoder(const std::vector<InstalledApp>& installed) {
    names_.reserve(installed.size());
    for (const InstalledApp& app : installed) names_.try_emplace(app.bundleID, app.name);  // the first one's name stays
  }

  // Moves each value out of entries into decodeItem, so the decoded page takes the place of the
  // array's contents.
  Page decodeList(PlistArray& entries) {
    Page page;
    page.reserve(entries.size());
    for (PlistValue& entry : entries) page.push_back(decodeItem(std::move(entry)));
    return page;
  }

 private:
  // The id uses the current counter value, so callers increment counter_ first to get a fresh
  // number.
  std::string made(std::string_view prefix) { return std::string(prefix) + std::to_string(counter_); }

  // If counter_ was 6, this item becomes "unknown:7".
  HomeItem unknownItem(Bytes raw) {
    ++counter_;
    return {ItemID(made("unknown:")), kind::Unknown{}, "?", std::move(raw)};
  }

  // Apps do not advance counter_, because their id is the identifier itself. The name is the
  // installed app's name, then the entry's displayName, then the identifier.
  HomeItem appItem(const std::string& id, const std::string* displayName, Bytes raw) {
    std::string name = mapped(names_, id);
    if (name.empty()) name = displayName ? *displayName : id;
    return {ItemID(id), kind::App{id}, std::move(name), std::move(raw)};
  }

  // Classification order matters: non-dictionary, folder, widget, web clip, web app, app, then
  // unknown. For example, an entry with both iconType "folder" and elementType "widget" decodes as
  // a folder.
  HomeItem decodeItem(PlistValue entry) {
    PlistDictionary* d = entry.dictionary();
    // A non-dictionary entry is kept by wrapping it under "__opaque", and encodeItem unwraps it
    // again.
    if (!d) {
      ++counter_;
      PlistDictionary wrapper;
      wrapper.emplace("__opaque", std::move(entry));
      return {ItemID(made("opaque:")), kind::Unknown{}, "?", Plist::data(wrapper)};
    }
    const std::string* D = presentString(*d, "displayIdentifier");
    const std::string* B = presentString(*d, "bundleIdentifier");
    const std::string* N = presentString(*d, "displayName");

    // Folders are handled before raw is taken because decodeFolder removes iconLists from the
    // dictionary. The folder stores only its other keys, and its contents live on as decoded
    // pages.
    if (stringIs(*d, "listType", "folder") || stringIs(*d, "iconType", "folder")) return decodeFolder(*d, N);

    // Serialised once here; the branches below reuse these bytes, except the re-wrap near the end.
    Bytes raw = Plist::data(entry);

    // A widget's id comes from displayIdentifier, then bundleIdentifier, or else a numbered
    // "widget:N". counter_ advances even when an identifier is found. An unrecognised gridSize
    // keeps small.
    if (stringIs(*d, "elementType", "widget") || stringIs(*d, "iconType", "custom")) {
      WidgetSize size = WidgetSize::small;
      if (const std::string* g = presentString(*d, "gridSize")) size = widgetSizeFromString(*g).value_or(size);
      ++counter_;
      std::string id = D ? *D : B ? *B : made("widget:");
      std::string name;
      if (N) {
        name = *N;
      } else if (const std::string* container = presentString(*d, "containerBundleIdentifier")) {
        name = mapped(names_, *container);
      }
      if (name.empty()) name = "Widget";
      return {ItemID(std::move(id)), kind::Widget{size}, std::move(name), std::move(raw)};
    }

    // A web clip is recognised by the key's presence, whatever its value. Without
    // displayIdentifier it becomes an app keyed by bundleIdentifier, or unknown.
    if (d->contains("webClipURL")) {
      if (D) return {ItemID(*D), kind::WebClip{}, N ? *N : *D, std::move(raw)};
      if (B) return appItem(*B, N, std::move(raw));
      return unknownItem(std::move(raw));
    }

    // When canonicallyEqual(D, B) is false, the entry is a web app with id D that points at B.
    // Otherwise it falls through to a plain app keyed by D.
    if (D && B && !canonicallyEqual(*D, *B)) {
      std::string name = N ? *N : mapped(names_, *B);
      if (name.empty()) name = *D;
      return {ItemID(*D), kind::WebApp{*B}, std::move(name), std::move(raw)};
    }
    if (D) return appItem(*D, N, std::move(raw));
    if (B) return appItem(*B, N, std::move(raw));
    // An entry that looks like our own wrapper is wrapped once more, so that unwrapping gives it back whole.
    if (d->size() == 1 && d->contains("__opaque")) {
      PlistDictionary wrapper;
      wrapper.emplace("__opaque", std::move(entry));
      raw = Plist::data(wrapper);
    }
    return unknownItem(std::move(raw));
  }

  // Contents are decoded before the folder takes its number. Starting from 0 with a folder inside
  // a folder: the outer folder counts 1 and the inner counts 2 and takes "folder:2". Back outside,
  // counter_ equals lastFolderNumber_ (2), so it steps to 3 and the outer folder becomes
  // "folder:3".
  HomeItem decodeFolder(PlistDictionary& d, const std::string* N) {
    ++counter_;
    std::string name = N ? *N : std::string();
    std::vector<Page> pages;
    if (auto it = d.find("iconLists"); it != d.end()) {
      // Moving and erasing iconLists means raw holds only the folder's other keys; encodeItem
      // rebuilds iconLists from the pages.
      PlistValue lists = std::move(it->second);
      d.erase(it);
      // A non-array iconLists, or a non-array page inside it, is dropped without error.
      if (PlistArray* a = lists.array())
        for (PlistValue& page : *a)
          if (PlistArray* entries = page.array()) pages.push_back(decodeList(*entries));
    }
    // A folder is numbered after its contents. When the last thing numbered inside it was a folder of its own,
    // nothing has counted since and the two would share one id; step past it.
    if (counter_ == lastFolderNumber_) ++counter_;
    std::string id = made("folder:");
    lastFolderNumber_ = counter_;
    Bytes raw = Plist::data(d);
    return {ItemID(std::move(id)), kind::Folder{name, std::move(pages)}, name, std::move(raw)};
  }

  NameMap names_;
  // Keeps growing across the dock and every page of one decode; it is never reset between lists.
  std::uint64_t counter_ = 0;
  std::uint64_t lastFolderNumber_ = 0;  // the number of the folder that ended last
};

void encodeInto(const Page& items, PlistArray& out) {
  out.reserve(items.size());
  for (const HomeItem& item : items) out.push_back(encodeItem(item));
}

// Appends the encoded items of each non-empty page as one array.
void encodePages(const std::vector<Page>& pages, PlistArray& out) {
  // Empty pages are dropped, so pages [A], [], [B] encode as two lists and decode back as two
  // pages.
  for (const Page& page : pages)
    if (!page.empty()) encodeInto(page, *out.emplace_back(PlistArray{}).array());
}

// Non-folders show their id. Folders show their name and then their contents recursively, with '|'
// between pages and ',' between items, e.g. folder(Games)[a,b|c].
void outlineToken(const HomeItem& item, std::string& out) {
  const kind::Folder* f = item.folder();
  if (!f) {
    out += item.id.raw();
    return;
  }
  out += "folder(";
  out += f->name;
  out += ")[";
  for (std::size_t p = 0; p < f->pages.size(); ++p) {
    if (p) out += '|';
    for (std::size_t i = 0; i < f->pages[p].size(); ++i) {
      if (i) out += ',';
      outlineToken(f->pages[p][i], out);
    }
  }
  out += ']';
}

std::vector<std::string> outlineList(const Page& items) {
  std::vector<std::string> out;
  out.reserve(items.size());
  for (const HomeItem& item : items) outlineToken(item, out.emplace_back());
  return out;
}

// A serialisation failure gives empty raw bytes instead of an exception.
Bytes serialisedOrEmpty(const PlistDictionary& d) {
  try {
    return Plist::data(d);
  } catch (const LayoutError&) {
    return {};
  }
}

}  // namespace

// In the array shape, the first element is the dock and the rest are pages, and any non-array page
// throws. In the dictionary shape, non-array pages are skipped, and a missing or non-array
// buttonBar decodes as an empty dock.
Layout decode(std::span<const std::uint8_t> bytes, const std::vector<InstalledApp>& installed) {
  PlistValue top = Plist::object(bytes);
  PlistArray* dock = nullptr;
  std::vector<PlistArray*> pages;
  PlistArray emptyDock;
  if (PlistArray* list = top.array()) {
    if (list->empty() || !(*list)[0].isArray()) throw LayoutError::malformed("icon state list has no dock");
    dock = (*list)[0].array();
    for (std::size_t i = 1; i < list->size(); ++i) {
      PlistArray* page = (*list)[i].array();
      if (!page) throw LayoutError::malformed("page is not a list");
      pages.push_back(page);
    }
  } else if (PlistDictionary* d = top.dictionary()) {
    // A dictionary with neither key is no Home Screen (an error answer, say): read leniently, it would pass for an
    // empty phone that a write then overwrites.
    if (!d->contains("buttonBar") && !d->contains("iconLists")) {
      std::string message = "icon state has neither buttonBar nor iconLists";
      if (auto it = d->find("Error"); it != d->end() && it->second.string()) {
        message += " (Error: " + *it->second.string() + ")";
      }
      throw LayoutError::malformed(message);
    }
    if (auto it = d->find("buttonBar"); it != d->end()) dock = it->second.array();
    if (auto it = d->find("iconLists"); it != d->end())
      if (PlistArray* lists = it->second.array())
        for (PlistValue& page : *lists)
          if (PlistArray* p = page.array()) pages.push_back(p);
  } else {
    throw LayoutError::malformed("unexpected icon state type");
  }

  // One decoder serves the whole layout, so the dock is decoded first and takes the lowest
  // numbers.
  Decoder decoder(installed);
  Layout layout;
  layout.dock = decoder.decodeList(dock ? *dock : emptyDock);
  layout.pages.reserve(pages.size());
  for (PlistArray* page : pages) layout.pages.push_back(decoder.decodeList(*page));
  return layout;
}

// Always writes the dictionary shape with buttonBar, iconLists and ignored, whichever shape was
// decoded. Duplicate bundle IDs among the installed apps appear once in ignored, in sorted order.
PlistDictionary encode(const Layout& layout, const std::vector<InstalledApp>& installed) {
  PlistArray dock;
  encodeInto(layout.dock, dock);
  PlistArray pages;
  encodePages(layout.pages, pages);

  const std::set<std::string> placed = layout.placedBundleIDs();
  std::set<std::string> ignored;  // byte order of UTF-8 is the order of Unicode scalar values
  for (const InstalledApp& app : installed)
    if (app.isUserOrSystem() && !placed.contains(app.bundleID)) ignored.insert(app.bundleID);
  PlistArray ignoredList(ignored.begin(), ignored.end());

  PlistDictionary out;
  out.emplace("buttonBar", std::move(dock));
  out.emplace("iconLists", std::move(pages));
  out.emplace("ignored", std::move(ignoredList));
  return out;
}

Bytes encodedData(const Layout& layout, const std::vector<InstalledApp>& installed) {
  return Plist::data(encode(layout, installed));
}

// Folders start from their stored dictionary and then overwrite listType, displayName and
// iconLists from the item, so renames and moves inside them take effect. For other items only raw
// is written; their id and name do not reach the output.
PlistValue encodeItem(const HomeItem& item) {
  if (const kind::Folder* f = item.folder()) {
    PlistDictionary d = Plist::dictionary(item.raw);
    // Dropping iconType means a folder first recognised by iconType "folder" is written with
    // listType only.
    d.erase("iconType");
    d.insert_or_assign("listType", "folder");
    d.insert_or_assign("displayName", f->name);
    PlistArray lists;
    encodePages(f->pages, lists);
    d.insert_or_assign("iconLists", std::move(lists));
    return d;
  }
  PlistValue value = Plist::object(item.raw);
  if (item.isUnknown()) {
    // An entry that was not a dictionary travels wrapped; unwrap only the wrapper we make (its one key).
    if (PlistDictionary* d = value.dictionary(); d && d->size() == 1 && d->begin()->first == "__opaque")
      return std::move(d->begin()->second);
  }
  return value;
}

// The dock row is always present, even when empty. Empty pages are skipped, as in encoding.
std::vector<std::vector<std::string>> outline(const Layout& layout) {
  std::vector<std::vector<std::string>> out;
  out.push_back(outlineList(layout.dock));
  for (const Page& page : layout.pages)
    if (!page.empty()) out.push_back(outlineList(page));
  return out;
}

// The "folder:new-" prefix keeps these ids apart from the decoder's "folder:" plus digits. Raw
// holds only listType and displayName, and iconLists is added at encode time.
HomeItem folderItem(const std::string& name, std::vector<HomeItem> items) {
  PlistDictionary d;
  d.emplace("listType", "folder");
  d.emplace("displayName", name);
  std::vector<Page> pages;
  pages.push_back(std::move(items));
  return {ItemID("folder:new-" + makeUUID()), kind::Folder{name, std::move(pages)}, name, serialisedOrEmpty(d)};
}

// Both identifiers are set to the bundle ID, so decoding this entry gives a plain app rather than
// a web app.
HomeItem appItem(const InstalledApp& app) {
  PlistDictionary d;
  d.emplace("bundleIdentifier", app.bundleID);
  d.emplace("displayIdentifier", app.bundleID);
  return {ItemID(app.bundleID), kind::App{app.bundleID}, app.name, serialisedOrEmpty(d)};
}

// These are the three keys that encode writes.
const std::set<std::string>& topLevelKeys() {
  static const std::set<std::string> kKeys{"buttonBar", "iconLists", "ignored"};  // thread-safe first use
  return kKeys;
}

}  // namespace gridloom::IconStateCodec
