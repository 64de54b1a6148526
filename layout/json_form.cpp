/*
 * Converts the layout model, device profiles and installed-app records to and from JSON, carrying
 * each item's kept property-list bytes as Base64 text. The writers build objects keyed by field
 * name and turn each variant case into a single-key object, which the readers take apart again
 * with requireCase. The readers walk nested arrays through itemsFromJSON and pagesFromJSON,
 * extending the error path with indexPath and joinPath at every level, so a failure names the
 * exact element. Folders recurse: a folder kind holds pages of items, and each of those items is
 * read back through homeItemFromJSON.
 */
#include "layout/json_form.h"

#include <array>
#include <cmath>

namespace gridloom::json_form {

namespace {

// The standard Base64 alphabet. A character's position is its six-bit value, and base64Decode
// builds its inverse table from this array.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Reads an array of items, giving element i the path indexPath(path, i). It throws through
// requireArray when j is not an array, and an empty array yields no items.
std::vector<HomeItem> itemsFromJSON(const JSON& j, const std::string& path) {
  requireArray(j, path);
  std::vector<HomeItem> out;
  out.reserve(j.size());
  for (std::size_t i = 0; i < j.size(); ++i) out.push_back(homeItemFromJSON(j[i], indexPath(path, i)));
  return out;
}

// A page is a list of items, so pages are arrays of arrays. Through folder kinds this reader and
// homeItemFromJSON call each other recursively.
std::vector<Page> pagesFromJSON(const JSON& j, const std::string& path) {
  requireArray(j, path);
  std::vector<Page> out;
  out.reserve(j.size());
  for (std::size_t i = 0; i < j.size(); ++i) out.push_back(itemsFromJSON(j[i], indexPath(path, i)));
  return out;
}

JSON itemsToJSON(const std::vector<HomeItem>& items) {
  JSON out = JSON::array();
  for (const auto& item : items) out.push_back(toJSON(item));
  return out;
}

JSON pagesToJSON(const std::vector<Page>& pages) {
  JSON out = JSON::array();
  for (const auto& page : pages) out.push_back(itemsToJSON(page));
  return out;
}

}  // namespace

std::string base64Encode(const Bytes& bytes) {
  std::string out;
  // Four characters are written for every started group of three bytes. For example, 5 bytes give
  // (5 + 2) / 3 * 4 = 8 characters, and 0 bytes give an empty string.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // For each full group, the three bytes are packed into 24 bits and cut into four six-bit
  // alphabet indexes, high bits first.
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // For the tail, one leftover byte yields two characters plus "==", and two yield three
  // characters plus "=". For example, the single byte 0x4D gives v = 0x4D0000, indexes 19 and 16,
  // and the text "TQ==".
  if (const std::size_t rest = bytes.size() - i; rest) {
    std::uint32_t v = bytes[i] << 16;
    if (rest == 2) v |= bytes[i + 1] << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

Bytes base64Decode(std::string_view text, const std::string& path) {
  // Built once on first use. It holds -1 for every character outside the alphabet, including '=',
  // and the six-bit value for the rest.
  static const std::array<int, 256> table = [] {
    std::array<int, 256> t{};
    t.fill(-1);
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = i;
    return t;
  }();
  auto bad = [&] { throw JSONFormError(path, "invalid Base64 data"); };
  // The length must be a multiple of four. Empty text passes this check and decodes to no bytes.
  if (text.size() % 4 != 0) bad();
  Bytes out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    // A '=' counts as padding only in the final quartet and only at positions 2 and 3. Anywhere
    // else it reaches the table lookup as -1 and is rejected.
    const bool last = i + 4 == text.size();
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = text[i + k];
      if (c == '=' && last && k >= 2) {
        v[k] = 0;
        ++pad;
        continue;
      }
      // Once padding has started, any later alphabet character fails, so "AB=C" throws.
      if (pad) bad();  // data after padding
      v[k] = table[static_cast<unsigned char>(c)];
      if (v[k] < 0) bad();
    }
    if (pad == 1 && text[i + 2] == '=') bad();
    // The four values are reassembled into 24 bits, with padding contributing zero bits. The pad
    // count then decides how many bytes are kept: "TQ==" keeps one byte, a single '=' keeps two,
    // and no padding keeps three.
    const std::uint32_t n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
    out.push_back(static_cast<std::uint8_t>(n >> 16));
    if (pad < 2) out.push_back(static_cast<std::uint8_t>(n >> 8));
    if (pad < 1) out.push_back(static_cast<std::uint8_t>(n));
  }
  return out;
}

// Exactly one of `cases` must be present as a key. Keys outside `cases` are not examined, so
// {"app": {...}, "extra": 1} still passes. An object with none of the cases, or with two, throws
// kInvalidKeyCount.
std::string_view requireCase(const JSON& j, std::initializer_list<std::string_view> cases, const std::string& path) {
  requireObject(j, path);
  std::string_view found;
  int count = 0;
  for (auto c : cases) {
    if (j.contains(c)) {
      found = c;
      ++count;
    }
  }
  if (count != 1) throw JSONFormError(path, std::string(kInvalidKeyCount));
  // The payload has to be an object, which is why writers give payload-less cases an empty object
  // rather than null.
  requireObject(j.at(found), joinPath(path, found));
  return found;
}

// ---- writers ----

JSON toJSON(const ItemID& id) { return JSON{{"raw", id.raw()}}; }

JSON toJSON(WidgetSize size) { return std::string(toString(size)); }

// Every ItemKind case maps to {caseName: payload}, with names matching the list that
// itemKindFromJSON passes to requireCase.
JSON toJSON(const ItemKind& kind) {
  return std::visit(
      [](const auto& k) -> JSON {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, kind::App>) return JSON{{"app", {{"bundleID", k.bundleID}}}};
        if constexpr (std::is_same_v<K, kind::Folder>)
          return JSON{{"folder", {{"name", k.name}, {"pages", pagesToJSON(k.pages)}}}};
        if constexpr (std::is_same_v<K, kind::Widget>) return JSON{{"widget", {{"size", toJSON(k.size)}}}};
        if constexpr (std::is_same_v<K, kind::WebClip>) return JSON{{"webClip", JSON::object()}};
        if constexpr (std::is_same_v<K, kind::WebApp>) return JSON{{"webApp", {{"bundleID", k.bundleID}}}};
        if constexpr (std::is_same_v<K, kind::Unknown>) return JSON{{"unknown", JSON::object()}};
      },
      kind);
}

// raw is stored as Base64 text so that the item's kept property-list bytes come back byte for byte
// through base64Decode.
JSON toJSON(const HomeItem& item) {
  return JSON{{"id", toJSON(item.id)}, {"kind", toJSON(item.kind)}, {"name", item.name},
              {"raw", base64Encode(item.raw)}};
}

JSON toJSON(const Layout& layout) {
  return JSON{{"dock", itemsToJSON(layout.dock)}, {"pages", pagesToJSON(layout.pages)},
              {"bank", itemsToJSON(layout.bank)}};
}

JSON toJSON(const Container& container) {
  return std::visit(
      [](const auto& c) -> JSON {
        using K = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<K, container::Dock>) return JSON{{"dock", JSON::object()}};
        // A case's unlabeled payload value is written under "_0", which is the key
        // containerFromJSON reads back.
        if constexpr (std::is_same_v<K, container::PageAt>) return JSON{{"page", {{"_0", c.index}}}};
        if constexpr (std::is_same_v<K, container::Folder>)
          return JSON{{"folder", {{"_0", toJSON(c.id)}, {"page", c.page}}}};
        if constexpr (std::is_same_v<K, container::Bank>) return JSON{{"bank", JSON::object()}};
      },
      container);
}

JSON toJSON(const Slot& slot) { return JSON{{"container", toJSON(slot.container)}, {"index", slot.index}}; }

JSON toJSON(const DeviceProfile& p) {
  return JSON{{"cutout", std::string(toString(p.cutout))},
              {"cornerRadius", p.cornerRadius},
              {"columns", p.columns},
              {"rows", p.rows},
              {"dockCapacity", p.dockCapacity},
              {"folderPageCapacity", p.folderPageCapacity},
              {"maxPages", p.maxPages},
              {"form", std::string(toString(p.form))},
              {"screenWidth", p.screenWidth},
              {"screenHeight", p.screenHeight},
              {"pagesShownTogether", p.pagesShownTogether}};
}

JSON toJSON(const InstalledApp& app) {
  JSON j{{"bundleID", app.bundleID},
         {"name", app.name},
         {"type", std::string(toString(app.type))},
         {"isHiddenService", app.isHiddenService}};
  // category and version are written only when they are set. installedAppFromJSON treats a missing
  // key and a null value alike.
  if (app.category) j["category"] = *app.category;
  if (app.version) j["version"] = *app.version;
  return j;
}

// ---- readers ----

ItemID itemIDFromJSON(const JSON& j, const std::string& path) {
  return ItemID(requireString(requireKey(j, "raw", path), joinPath(path, "raw")));
}

WidgetSize widgetSizeFromJSON(const JSON& j, const std::string& path) {
  const std::string text = requireString(j, path);
  if (auto size = widgetSizeFromString(text)) return *size;
  throw JSONFormError(path, "unknown widget size \"" + text + "\"");
}

ItemKind itemKindFromJSON(const JSON& j, const std::string& path) {
  // Dispatches on the single case name. The final return handles "unknown", since requireCase has
  // already guaranteed one of the six names.
  const auto c = requireCase(j, {"app", "folder", "widget", "webClip", "webApp", "unknown"}, path);
  const JSON& payload = j.at(c);
  const std::string p = joinPath(path, c);
  if (c == "app") return kind::App{requireString(requireKey(payload, "bundleID", p), joinPath(p, "bundleID"))};
  if (c == "folder")
    return kind::Folder{requireString(requireKey(payload, "name", p), joinPath(p, "name")),
                        pagesFromJSON(requireKey(payload, "pages", p), joinPath(p, "pages"))};
  if (c == "widget") return kind::Widget{widgetSizeFromJSON(requireKey(payload, "size", p), joinPath(p, "size"))};
  if (c == "webClip") return kind::WebClip{};
  if (c == "webApp") return kind::WebApp{requireString(requireKey(payload, "bundleID", p), joinPath(p, "bundleID"))};
  return kind::Unknown{};
}

HomeItem homeItemFromJSON(const JSON& j, const std::string& path) {
  HomeItem item;
  // Fields are read in a fixed order, and the first one that is missing or has the wrong type
  // throws with its full path, for example ".../kind/folder/name". No partial item is returned.
  item.id = itemIDFromJSON(requireKey(j, "id", path), joinPath(path, "id"));
  item.kind = itemKindFromJSON(requireKey(j, "kind", path), joinPath(path, "kind"));
  item.name = requireString(requireKey(j, "name", path), joinPath(path, "name"));
  item.raw = base64Decode(requireString(requireKey(j, "raw", path), joinPath(path, "raw")), joinPath(path, "raw"));
  return item;
}

Layout layoutFromJSON(const JSON& j, const std::string& path) {
  Layout layout;
  layout.dock = itemsFromJSON(requireKey(j, "dock", path), joinPath(path, "dock"));
  layout.pages = pagesFromJSON(requireKey(j, "pages", path), joinPath(path, "pages"));
  layout.bank = itemsFromJSON(requireKey(j, "bank", path), joinPath(path, "bank"));
  return layout;
}

Container containerFromJSON(const JSON& j, const std::string& path) {
  const auto c = requireCase(j, {"dock", "page", "folder", "bank"}, path);
  const JSON& payload = j.at(c);
  const std::string p = joinPath(path, c);
  auto intAt = [&](std::string_view key) {
    const std::int64_t v = requireInteger(requireKey(payload, key, p), joinPath(p, key));
    // The 64-bit value is checked against the int range before narrowing, so 2^31 throws instead
    // of wrapping.
    if (v < INT32_MIN || v > INT32_MAX) throw JSONFormError(joinPath(p, key), "number out of range");
    return static_cast<int>(v);
  };
  if (c == "dock") return container::Dock{};
  if (c == "page") return container::PageAt{intAt("_0")};
  // For a folder container, the folder's ItemID sits under "_0" and its page index under "page",
  // mirroring toJSON(const Container&).
  if (c == "folder") return container::Folder{itemIDFromJSON(requireKey(payload, "_0", p), joinPath(p, "_0")), intAt("page")};
  return container::Bank{};
}

Slot slotFromJSON(const JSON& j, const std::string& path) {
  Slot slot;
  slot.container = containerFromJSON(requireKey(j, "container", path), joinPath(path, "container"));
  const std::int64_t index = requireInteger(requireKey(j, "index", path), joinPath(path, "index"));
  // The slot index gets the same int-range check as the container indexes.
  if (index < INT32_MIN || index > INT32_MAX) throw JSONFormError(joinPath(path, "index"), "number out of range");
  slot.index = static_cast<int>(index);
  return slot;
}

DeviceProfile deviceProfileFromJSON(const JSON& j, const std::string& path) {
  DeviceProfile p;
  // These helpers bind each key to its joined path, so every field error names, for example, path
  // + "columns".
  auto text = [&](std::string_view key) { return requireString(requireKey(j, key, path), joinPath(path, key)); };
  auto integer = [&](std::string_view key) { return requireInteger(requireKey(j, key, path), joinPath(path, key)); };
  auto real = [&](std::string_view key) { return requireReal(requireKey(j, key, path), joinPath(path, key)); };
  const std::string cutout = text("cutout");
  auto c = cutoutFromString(cutout);
  // The cutout and form texts must match a known value, and the message quotes the rejected text.
  if (!c) throw JSONFormError(joinPath(path, "cutout"), "unknown cutout \"" + cutout + "\"");
  p.cutout = *c;
  p.cornerRadius = real("cornerRadius");
  p.columns = integer("columns");
  p.rows = integer("rows");
  p.dockCapacity = integer("dockCapacity");
  p.folderPageCapacity = integer("folderPageCapacity");
  p.maxPages = integer("maxPages");
  const std::string form = text("form");
  auto f = formFromString(form);
  if (!f) throw JSONFormError(joinPath(path, "form"), "unknown form \"" + form + "\"");
  p.form = *f;
  p.screenWidth = real("screenWidth");
  p.screenHeight = real("screenHeight");
  p.pagesShownTogether = integer("pagesShownTogether");
  return p;
}

InstalledApp installedAppFromJSON(const JSON& j, const std::string& path) {
  InstalledApp app;
  app.bundleID = requireString(requireKey(j, "bundleID", path), joinPath(path, "bundleID"));
  app.name = requireString(requireKey(j, "name", path), joinPath(path, "name"));
  const std::string type = requireString(requireKey(j, "type", path), joinPath(path, "type"));
  auto t = appTypeFromString(type);
  if (!t) throw JSONFormError(joinPath(path, "type"), "unknown app type \"" + type + "\"");
  app.type = *t;
  app.isHiddenService = requireBool(requireKey(j, "isHiddenService", path), joinPath(path, "isHiddenService"));
  // An absent or null key gives nullopt, while any other non-string value throws through
  // requireString.
  auto optionalText = [&](std::string_view key) -> std::optional<std::string> {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return std::nullopt;
    return requireString(*it, joinPath(path, key));
  };
  app.category = optionalText("category");
  app.version = optionalText("version");
  return app;
}

}  // namespace gridloom::json_form
