#include "layout/json_form.h"

#include <array>
#include <cmath>

namespace gridloom::json_form {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::vector<HomeItem> itemsFromJson(const Json& j, const std::string& path) {
  requireArray(j, path);
  std::vector<HomeItem> out;
  out.reserve(j.size());
  for (std::size_t i = 0; i < j.size(); ++i) out.push_back(homeItemFromJson(j[i], indexPath(path, i)));
  return out;
}

std::vector<Page> pagesFromJson(const Json& j, const std::string& path) {
  requireArray(j, path);
  std::vector<Page> out;
  out.reserve(j.size());
  for (std::size_t i = 0; i < j.size(); ++i) out.push_back(itemsFromJson(j[i], indexPath(path, i)));
  return out;
}

Json itemsToJson(const std::vector<HomeItem>& items) {
  Json out = Json::array();
  for (const auto& item : items) out.push_back(toJson(item));
  return out;
}

Json pagesToJson(const std::vector<Page>& pages) {
  Json out = Json::array();
  for (const auto& page : pages) out.push_back(itemsToJson(page));
  return out;
}

}  // namespace

std::string base64Encode(const Bytes& bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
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
  static const std::array<int, 256> table = [] {
    std::array<int, 256> t{};
    t.fill(-1);
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = i;
    return t;
  }();
  auto bad = [&] { throw JSONFormError(path, "invalid Base64 data"); };
  if (text.size() % 4 != 0) bad();
  Bytes out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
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
      if (pad) bad();  // data after padding
      v[k] = table[static_cast<unsigned char>(c)];
      if (v[k] < 0) bad();
    }
    if (pad == 1 && text[i + 2] == '=') bad();
    const std::uint32_t n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
    out.push_back(static_cast<std::uint8_t>(n >> 16));
    if (pad < 2) out.push_back(static_cast<std::uint8_t>(n >> 8));
    if (pad < 1) out.push_back(static_cast<std::uint8_t>(n));
  }
  return out;
}

std::string_view requireCase(const Json& j, std::initializer_list<std::string_view> cases, const std::string& path) {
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
  requireObject(j.at(found), joinPath(path, found));
  return found;
}

// ---- writers ----

Json toJson(const ItemID& id) { return Json{{"raw", id.raw()}}; }

Json toJson(WidgetSize size) { return std::string(toString(size)); }

Json toJson(const ItemKind& kind) {
  return std::visit(
      [](const auto& k) -> Json {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, kind::App>) return Json{{"app", {{"bundleID", k.bundleID}}}};
        if constexpr (std::is_same_v<K, kind::Folder>)
          return Json{{"folder", {{"name", k.name}, {"pages", pagesToJson(k.pages)}}}};
        if constexpr (std::is_same_v<K, kind::Widget>) return Json{{"widget", {{"size", toJson(k.size)}}}};
        if constexpr (std::is_same_v<K, kind::WebClip>) return Json{{"webClip", Json::object()}};
        if constexpr (std::is_same_v<K, kind::WebApp>) return Json{{"webApp", {{"bundleID", k.bundleID}}}};
        if constexpr (std::is_same_v<K, kind::Unknown>) return Json{{"unknown", Json::object()}};
      },
      kind);
}

Json toJson(const HomeItem& item) {
  return Json{{"id", toJson(item.id)}, {"kind", toJson(item.kind)}, {"name", item.name},
              {"raw", base64Encode(item.raw)}};
}

Json toJson(const Layout& layout) {
  return Json{{"dock", itemsToJson(layout.dock)}, {"pages", pagesToJson(layout.pages)},
              {"bank", itemsToJson(layout.bank)}};
}

Json toJson(const Container& container) {
  return std::visit(
      [](const auto& c) -> Json {
        using K = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<K, container::Dock>) return Json{{"dock", Json::object()}};
        if constexpr (std::is_same_v<K, container::PageAt>) return Json{{"page", {{"_0", c.index}}}};
        if constexpr (std::is_same_v<K, container::Folder>)
          return Json{{"folder", {{"_0", toJson(c.id)}, {"page", c.page}}}};
        if constexpr (std::is_same_v<K, container::Bank>) return Json{{"bank", Json::object()}};
      },
      container);
}

Json toJson(const Slot& slot) { return Json{{"container", toJson(slot.container)}, {"index", slot.index}}; }

Json toJson(const DeviceProfile& p) {
  return Json{{"cutout", std::string(toString(p.cutout))},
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

Json toJson(const InstalledApp& app) {
  Json j{{"bundleID", app.bundleID},
         {"name", app.name},
         {"type", std::string(toString(app.type))},
         {"isHiddenService", app.isHiddenService}};
  if (app.category) j["category"] = *app.category;
  if (app.version) j["version"] = *app.version;
  return j;
}

// ---- readers ----

ItemID itemIDFromJson(const Json& j, const std::string& path) {
  return ItemID(requireString(requireKey(j, "raw", path), joinPath(path, "raw")));
}

WidgetSize widgetSizeFromJson(const Json& j, const std::string& path) {
  const std::string text = requireString(j, path);
  if (auto size = widgetSizeFromString(text)) return *size;
  throw JSONFormError(path, "unknown widget size \"" + text + "\"");
}

ItemKind itemKindFromJson(const Json& j, const std::string& path) {
  const auto c = requireCase(j, {"app", "folder", "widget", "webClip", "webApp", "unknown"}, path);
  const Json& payload = j.at(c);
  const std::string p = joinPath(path, c);
  if (c == "app") return kind::App{requireString(requireKey(payload, "bundleID", p), joinPath(p, "bundleID"))};
  if (c == "folder")
    return kind::Folder{requireString(requireKey(payload, "name", p), joinPath(p, "name")),
                        pagesFromJson(requireKey(payload, "pages", p), joinPath(p, "pages"))};
  if (c == "widget") return kind::Widget{widgetSizeFromJson(requireKey(payload, "size", p), joinPath(p, "size"))};
  if (c == "webClip") return kind::WebClip{};
  if (c == "webApp") return kind::WebApp{requireString(requireKey(payload, "bundleID", p), joinPath(p, "bundleID"))};
  return kind::Unknown{};
}

HomeItem homeItemFromJson(const Json& j, const std::string& path) {
  HomeItem item;
  item.id = itemIDFromJson(requireKey(j, "id", path), joinPath(path, "id"));
  item.kind = itemKindFromJson(requireKey(j, "kind", path), joinPath(path, "kind"));
  item.name = requireString(requireKey(j, "name", path), joinPath(path, "name"));
  item.raw = base64Decode(requireString(requireKey(j, "raw", path), joinPath(path, "raw")), joinPath(path, "raw"));
  return item;
}

Layout layoutFromJson(const Json& j, const std::string& path) {
  Layout layout;
  layout.dock = itemsFromJson(requireKey(j, "dock", path), joinPath(path, "dock"));
  layout.pages = pagesFromJson(requireKey(j, "pages", path), joinPath(path, "pages"));
  layout.bank = itemsFromJson(requireKey(j, "bank", path), joinPath(path, "bank"));
  return layout;
}

Container containerFromJson(const Json& j, const std::string& path) {
  const auto c = requireCase(j, {"dock", "page", "folder", "bank"}, path);
  const Json& payload = j.at(c);
  const std::string p = joinPath(path, c);
  auto intAt = [&](std::string_view key) {
    const std::int64_t v = requireInteger(requireKey(payload, key, p), joinPath(p, key));
    if (v < INT32_MIN || v > INT32_MAX) throw JSONFormError(joinPath(p, key), "number out of range");
    return static_cast<int>(v);
  };
  if (c == "dock") return container::Dock{};
  if (c == "page") return container::PageAt{intAt("_0")};
  if (c == "folder") return container::Folder{itemIDFromJson(requireKey(payload, "_0", p), joinPath(p, "_0")), intAt("page")};
  return container::Bank{};
}

Slot slotFromJson(const Json& j, const std::string& path) {
  Slot slot;
  slot.container = containerFromJson(requireKey(j, "container", path), joinPath(path, "container"));
  const std::int64_t index = requireInteger(requireKey(j, "index", path), joinPath(path, "index"));
  if (index < INT32_MIN || index > INT32_MAX) throw JSONFormError(joinPath(path, "index"), "number out of range");
  slot.index = static_cast<int>(index);
  return slot;
}

DeviceProfile deviceProfileFromJson(const Json& j, const std::string& path) {
  DeviceProfile p;
  auto text = [&](std::string_view key) { return requireString(requireKey(j, key, path), joinPath(path, key)); };
  auto integer = [&](std::string_view key) { return requireInteger(requireKey(j, key, path), joinPath(path, key)); };
  auto real = [&](std::string_view key) { return requireReal(requireKey(j, key, path), joinPath(path, key)); };
  const std::string cutout = text("cutout");
  auto c = cutoutFromString(cutout);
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

InstalledApp installedAppFromJson(const Json& j, const std::string& path) {
  InstalledApp app;
  app.bundleID = requireString(requireKey(j, "bundleID", path), joinPath(path, "bundleID"));
  app.name = requireString(requireKey(j, "name", path), joinPath(path, "name"));
  const std::string type = requireString(requireKey(j, "type", path), joinPath(path, "type"));
  auto t = appTypeFromString(type);
  if (!t) throw JSONFormError(joinPath(path, "type"), "unknown app type \"" + type + "\"");
  app.type = *t;
  app.isHiddenService = requireBool(requireKey(j, "isHiddenService", path), joinPath(path, "isHiddenService"));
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
