/*
 * Turns a JSON scenario into the Scenario the simulator plays. parseScenario checks each object's
 * keys against a fixed list and fills fields on top of either the built-in default or bare phone
 * metrics. Apps become SimApp entries with PNG icons, and the home-screen layout goes from a JSON
 * shorthand to a binary property list. Every error is thrown as a ScenarioError that names a
 * dotted path to the offending value. loadScenario reads a file and resolves relative icon and
 * state files against its folder, and defaultScenario parses the embedded default once and hands
 * out copies.
 */
#include "tools/phone-sim/scenario.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>

#include "tools/phone-sim/icon_state_edits.h"
#include "tools/phone-sim/plist_util.h"
#include "tools/phone-sim/png_writer.h"

namespace gridloom::sim {
namespace {

using nlohmann::json;

// These caps apply to a scenario file or a referenced iconState file, and to an icon file; each is
// checked against the file size before any byte is read.
constexpr std::size_t kMaxScenarioBytes = 16u << 20;
constexpr std::size_t kMaxIconBytes = 8u << 20;
// 2024-01-01T00:00:00.482913Z, in seconds since 2001-01-01, the epoch property-list dates count from. iOS 18 and
// later keep the fraction of a second.
constexpr std::int32_t kIconModDate = 725846400;
constexpr std::int32_t kIconModDateMicroseconds = 482913;

// The default phone: system apps in the dock and on page 1 with a folder and a widget, own apps on page 2,
// and a hidden service app placed nowhere.
constexpr const char* kDefaultScenario = R"json({
  "phone": {
    "udid": "3f1c7a2e9b0d4c6a8e5f1b2d3c4a5e6f7a8b9c0d",
    "name": "Simulated iPhone",
    "productType": "iPhone17,1",
    "productVersion": "18.2",
    "deviceClass": "iPhone",
    "buildVersion": "22C152"
  },
  "pairing": "paired",
  "metrics": {
    "homeScreenIconColumns": 4, "homeScreenIconRows": 6, "homeScreenIconDockMaxCount": 4,
    "homeScreenIconFolderColumns": 3, "homeScreenIconFolderRows": 3, "homeScreenIconFolderMaxPages": 15,
    "homeScreenIconMaxPages": 15, "homeScreenWidth": 402.0, "homeScreenHeight": 874.0, "homeScreenIconWidth": 64.0,
    "homeScreenIconHeight": 64.0
  },
  "apps": [
    {"bundleID": "com.apple.mobilephone", "name": "Phone", "type": "System", "version": "18.2", "icon": {"color": "#34C759"}},
    {"bundleID": "com.apple.mobilesafari", "name": "Safari", "type": "System", "version": "18.2", "icon": {"color": "#1E88E5"}},
    {"bundleID": "com.apple.MobileSMS", "name": "Messages", "type": "System", "version": "18.2", "icon": {"color": "#30D158"}},
    {"bundleID": "com.apple.Music", "name": "Music", "type": "System", "version": "18.2", "icon": {"color": "#FA2D48"}},
    {"bundleID": "com.apple.mobilemail", "name": "Mail", "type": "System", "version": "18.2", "icon": {"color": "#0A84FF"}},
    {"bundleID": "com.apple.mobilecal", "name": "Calendar", "type": "System", "version": "18.2", "icon": {"color": "#FFFFFF"}},
    {"bundleID": "com.apple.mobileslideshow", "name": "Photos", "type": "System", "version": "18.2", "icon": {"color": "#FFD60A"}},
    {"bundleID": "com.apple.camera", "name": "Camera", "type": "System", "version": "18.2", "icon": {"color": "#8E8E93"}},
    {"bundleID": "com.apple.Preferences", "name": "Settings", "type": "System", "version": "18.2", "icon": {"color": "#636366"}},
    {"bundleID": "com.apple.weather", "name": "Weather", "type": "System", "version": "18.2", "icon": {"color": "#64D2FF"}},
    {"bundleID": "com.apple.mobilenotes", "name": "Notes", "type": "System", "version": "18.2", "icon": {"color": "#FFCC00"}},
    {"bundleID": "com.apple.Maps", "name": "Maps", "type": "System", "version": "18.2", "icon": {"color": "#5AC8FA"}},
    {"bundleID": "com.apple.calculator", "name": "Calculator", "type": "System", "version": "18.2", "icon": {"color": "#FF9F0A"}},
    {"bundleID": "com.apple.mobiletimer", "name": "Clock", "type": "System", "version": "18.2", "icon": {"color": "#1C1C1E"}},
    {"bundleID": "com.example.notebook", "name": "Notebook", "type": "User", "version": "3.1", "icon": {"color": "#AF52DE"}},
    {"bundleID": "com.example.runner", "name": "Runner", "type": "User", "version": "1.0.4", "icon": {"color": "#FF375F"}},
    {"bundleID": "com.example.atlas", "bundleName": "Atlas", "type": "User", "version": "12.0", "icon": {"color": "#5E5CE6"}},
    {"bundleID": "com.apple.webapp", "name": "Web App", "type": "System", "tags": ["hidden"]}
  ],
  "iconState": {
    "buttonBar": ["com.apple.mobilephone", "com.apple.mobilesafari", "com.apple.MobileSMS", "com.apple.Music"],
    "iconLists": [
      [
        {"iconType": "custom", "gridSize": "medium", "displayIdentifier": "widget.weather.1",
         "containerBundleIdentifier": "com.apple.weather"},
        "com.apple.mobilemail", "com.apple.mobilecal", "com.apple.mobileslideshow", "com.apple.camera",
        "com.apple.Preferences", "com.apple.weather", "com.apple.mobilenotes", "com.apple.Maps",
        {"listType": "folder", "displayName": "Utilities",
         "iconLists": [["com.apple.calculator", "com.apple.mobiletimer"]]}
      ],
      ["com.example.notebook", "com.example.runner", "com.example.atlas"]
    ]
  }
})json";

// All validation failures go through here; where is a dotted path such as apps[3].icon.color, so
// the message points at the exact value.
[[noreturn]] void bad(const std::string& where, const std::string& what) {
  throw ScenarioError("scenario: " + where + ": " + what);
}

bool isHex(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

// 40 hex digits, or the newer 8-16 form.
bool validUDID(const std::string& udid) {
  // The 25-character form is 8 hex digits, a hyphen at index 8, then 16 hex digits.
  if (udid.size() == 40) return isHex(udid);
  return udid.size() == 25 && udid[8] == '-' && isHex(udid.substr(0, 8)) && isHex(udid.substr(9));
}

// Refuses numbers, booleans, null and containers, so text fields never get a silently converted
// value.
std::string text(const json& value, const std::string& where) {
  if (!value.is_string()) bad(where, "expected text");
  return value.get<std::string>();
}

// A missing key and an explicit null both give nothing; any other value that is not text is an
// error.
std::optional<std::string> optionalText(const json& object, const char* key, const std::string& where) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::nullopt;
  return text(*it, where + "." + key);
}

bool boolean(const json& value, const std::string& where) {
  if (!value.is_boolean()) bad(where, "expected true or false");
  return value.get<bool>();
}

// Unknown keys are refused, so a misspelt key fails loudly instead of being ignored; anything that
// is not an object also fails.
void checkKeys(const json& object, std::initializer_list<const char*> allowed, const std::string& where) {
  if (!object.is_object()) bad(where, "expected an object");
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (std::none_of(allowed.begin(), allowed.end(), [&](const char* key) { return it.key() == key; })) {
      bad(where, "unknown key \"" + it.key() + "\"");
    }
  }
}

Bytes readFile(const std::filesystem::path& path, std::size_t limit, const std::string& where) {
  std::error_code error;
  // The size is read first so that oversized files are refused before reading; the read must then
  // deliver exactly that many bytes or it fails.
  auto size = std::filesystem::file_size(path, error);
  if (error) bad(where, "cannot read " + path.string() + ": " + error.message());
  if (size > limit) bad(where, path.string() + " is larger than " + std::to_string(limit) + " bytes");
  std::ifstream in(path, std::ios::binary);
  Bytes bytes(static_cast<std::size_t>(size));
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
    bad(where, "cannot read " + path.string());
  }
  return bytes;
}

Bytes colourIcon(const std::string& colour, const std::string& where) {
  if (colour.size() != 7 || colour[0] != '#' || !isHex(colour.substr(1))) bad(where, "colour must be #RRGGBB");
  // Each channel is two hex digits after the '#', so "#FA2D48" gives 0xFA, 0x2D and 0x48.
  auto channel = [&](int i) { return static_cast<std::uint8_t>(std::stoi(colour.substr(1 + 2 * i, 2), nullptr, 16)); };
  return solidColourPNG(60, 60, channel(0), channel(1), channel(2));
}

// A stable colour per bundle identifier, for apps whose scenario names no icon.
Bytes hashedIcon(const std::string& bundleID) {
  std::size_t h = std::hash<std::string>{}(bundleID);
  // Each channel is 64 plus seven bits of the hash, so every component stays between 64 and 191.
  return solidColourPNG(60, 60, static_cast<std::uint8_t>(64 + (h & 0x7F)), static_cast<std::uint8_t>(64 + ((h >> 8) & 0x7F)),
                        static_cast<std::uint8_t>(64 + ((h >> 16) & 0x7F)));
}

// Padding and whitespace are skipped wherever they appear, and trailing bits short of a full byte
// are dropped. Only a character outside the alphabet makes decoding fail.
std::optional<std::vector<std::uint8_t>> decodeBase64(const std::string& text) {
  static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  Bytes out;
  std::uint32_t buffer = 0;
  int bits = 0;
  for (char c : text) {
    if (c == '=' || std::isspace(static_cast<unsigned char>(c))) continue;
    auto pos = alphabet.find(c);
    if (pos == std::string::npos) return std::nullopt;
    buffer = (buffer << 6) | static_cast<std::uint32_t>(pos);
    bits += 6;
    // Six bits arrive per character, and a byte is taken from the top of the buffer as soon as
    // eight are held. After two characters, 12 bits are buffered, one byte is emitted and 4 bits
    // remain.
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>(buffer >> bits));
    }
  }
  return out;
}

// JSON to property list: {"$data": base64} is data, {"$date": seconds since 2001} a date; integers stay integers.
plist_t toPlist(const json& value, const std::string& where) {
  switch (value.type()) {
    case json::value_t::boolean: return plist_new_bool(value.get<bool>() ? 1 : 0);
    case json::value_t::number_integer: return plist_new_uint(static_cast<std::uint64_t>(value.get<std::int64_t>()));
    case json::value_t::number_unsigned: return plist_new_uint(value.get<std::uint64_t>());
    case json::value_t::number_float: return plist_new_real(value.get<double>());
    case json::value_t::string: return newString(value.get<std::string>());
    case json::value_t::array: {
      // The owner frees the partly built array if a nested value throws; release hands ownership
      // to the caller only after every element succeeded.
      Plist array(plist_new_array());  // freed when a value inside is refused
      for (std::size_t i = 0; i < value.size(); ++i) {
        plist_array_append_item(array.get(), toPlist(value[i], where + "[" + std::to_string(i) + "]"));
      }
      return array.release();
    }
    case json::value_t::object: {
      // An object whose only key is $data or $date is a tagged value; the same key beside others
      // makes an ordinary dictionary.
      if (value.size() == 1 && value.contains("$data")) {
        auto bytes = decodeBase64(text(value["$data"], where + ".$data"));
        if (!bytes) bad(where, "$data is not base64");
        return newData(*bytes);
      }
      if (value.size() == 1 && value.contains("$date")) {
        if (!value["$date"].is_number()) bad(where, "$date must be seconds since 2001-01-01");
        const double seconds = value["$date"].get<double>();
        // The negated comparison also refuses NaN, and the bound keeps the whole seconds inside 32
        // bits. For example, 1.25 becomes 1 second and 250000 microseconds.
        if (!(std::abs(seconds) < 2e9)) bad(where, "$date is out of range");
        const auto whole = static_cast<std::int32_t>(seconds);
        return plist_new_date(whole, static_cast<std::int32_t>(std::lround((seconds - whole) * 1e6)));
      }
      Plist dict(plist_new_dict());
      for (auto it = value.begin(); it != value.end(); ++it) {
        plist_dict_set_item(dict.get(), it.key().c_str(), toPlist(it.value(), where + "." + it.key()));
      }
      return dict.release();
    }
    default: bad(where, "null and binary values have no property-list form");
  }
}

// A linear search; with duplicate bundle identifiers, the first app wins.
const SimApp* findApp(const std::vector<SimApp>& apps, const std::string& bundleID) {
  for (const auto& app : apps) {
    if (app.bundleID == bundleID) return &app;
  }
  return nullptr;
}

// Builds an app entry. The name is the display name, else the bundle name, else the bundle
// identifier itself, and bundleVersion is written only when a version is known.
plist_t appEntryNode(const std::string& bundleID, const SimApp* app) {
  plist_t entry = plist_new_dict();
  plist_dict_set_item(entry, "displayIdentifier", newString(bundleID));
  plist_dict_set_item(entry, "bundleIdentifier", newString(bundleID));
  std::string name = bundleID;
  if (app && app->displayName) name = *app->displayName;
  else if (app && app->bundleName) name = *app->bundleName;
  plist_dict_set_item(entry, "displayName", newString(name));
  if (app && app->version) plist_dict_set_item(entry, "bundleVersion", newString(*app->version));
  // Every generated entry carries the same fixed modification date, microseconds included.
  plist_dict_set_item(entry, "iconModDate", plist_new_date(kIconModDate, kIconModDateMicroseconds));
  return entry;
}

plist_t iconEntry(const json& value, const std::vector<SimApp>& apps, const std::string& where);

// Each page must itself be a list, and its entries may be texts or objects as iconEntry accepts
// them.
plist_t iconPages(const json& value, const std::vector<SimApp>& apps, const std::string& where) {
  if (!value.is_array()) bad(where, "expected a list of pages");
  Plist pages(plist_new_array());  // freed when an entry is refused
  for (std::size_t p = 0; p < value.size(); ++p) {
    std::string pageWhere = where + "[" + std::to_string(p) + "]";
    if (!value[p].is_array()) bad(pageWhere, "a page is a list of entries");
    Plist page(plist_new_array());
    for (std::size_t i = 0; i < value[p].size(); ++i) {
      plist_array_append_item(page.get(), iconEntry(value[p][i], apps, pageWhere + "[" + std::to_string(i) + "]"));
    }
    plist_array_append_item(pages.get(), page.release());
  }
  return pages.release();
}

// A text is an installed app's entry as the phone writes it; an object is taken as it is, except that a folder's
// "iconLists" holds entries in the same shorthand.
plist_t iconEntry(const json& value, const std::vector<SimApp>& apps, const std::string& where) {
  if (value.is_string()) {
    const std::string id = value.get<std::string>();
    // An identifier that matches no app still gives an entry, named after the identifier.
    return appEntryNode(id, findApp(apps, id));
  }
  // The folder's own keys are converted as they are, and its nested pages are converted separately
  // so their entries can use the bundle-identifier shorthand.
  if (value.is_object() && value.contains("iconLists")) {
    json rest = value;
    rest.erase("iconLists");
    Plist folder(toPlist(rest, where));
    plist_dict_set_item(folder.get(), "iconLists", iconPages(value["iconLists"], apps, where + ".iconLists"));
    return folder.release();
  }
  return toPlist(value, where);
}

Bytes iconStateFromJSON(const json& value, const std::vector<SimApp>& apps, const std::filesystem::path& baseDir,
                        const std::string& where) {
  // {"file": path} loads a binary or XML property list relative to baseDir and re-encodes it as
  // binary, bypassing the shorthand entirely.
  if (value.is_object() && value.size() == 1 && value.contains("file")) {
    auto path = baseDir / text(value["file"], where + ".file");
    Bytes bytes = readFile(path, kMaxScenarioBytes, where);
    Plist node = parsePlist(bytes);
    if (!node) bad(where, path.string() + " is not a property list");
    return toBinary(node.get());
  }
  Plist node;
  if (value.is_array()) {
    // The list form: the dock, then the pages.
    node.reset(iconPages(value, apps, where));
  } else {
    checkKeys(value, {"buttonBar", "iconLists"}, where);
    node.reset(plist_new_dict());
    json dock = value.value("buttonBar", json::array());
    // The dock is converted as a one-page list so its entries get the same shorthand, then that
    // page is copied out and the wrapper freed. A missing dock or iconLists becomes an empty list.
    plist_t pages = iconPages(json::array({dock}), apps, where + ".buttonBar");
    plist_dict_set_item(node.get(), "buttonBar", plist_copy(plist_array_get_item(pages, 0)));
    plist_free(pages);
    plist_dict_set_item(node.get(), "iconLists",
                        iconPages(value.value("iconLists", json::array()), apps, where + ".iconLists"));
  }
  return toBinary(node.get());
}

// Starts from the given identity so only the keys present are overwritten; the UDID is checked
// after the merge, so an inherited one must be valid too.
PhoneIdentity parsePhone(const json& value, PhoneIdentity phone) {
  checkKeys(value, {"udid", "name", "productType", "productVersion", "deviceClass", "buildVersion"}, "phone");
  if (value.contains("udid")) phone.udid = text(value["udid"], "phone.udid");
  if (value.contains("name")) phone.name = text(value["name"], "phone.name");
  if (value.contains("productType")) phone.productType = text(value["productType"], "phone.productType");
  if (value.contains("productVersion")) phone.productVersion = text(value["productVersion"], "phone.productVersion");
  if (value.contains("deviceClass")) phone.deviceClass = text(value["deviceClass"], "phone.deviceClass");
  if (value.contains("buildVersion")) phone.buildVersion = text(value["buildVersion"], "phone.buildVersion");
  if (!validUDID(phone.udid)) bad("phone.udid", "\"" + phone.udid + "\" is not 40 hex digits");
  return phone;
}

SimApp parseApp(const json& value, const std::filesystem::path& baseDir, const std::string& where) {
  checkKeys(value, {"bundleID", "name", "bundleName", "type", "version", "tags", "attributes", "icon"}, where);
  SimApp app;
  if (value.contains("bundleID")) app.bundleID = text(value["bundleID"], where + ".bundleID");
  app.displayName = optionalText(value, "name", where);
  app.bundleName = optionalText(value, "bundleName", where);
  // An absent type gives "User", while an explicit null gives no type at all.
  app.applicationType = value.contains("type") ? optionalText(value, "type", where) : std::string("User");
  app.version = optionalText(value, "version", where);
  if (value.contains("tags")) {
    if (!value["tags"].is_array()) bad(where + ".tags", "expected a list of texts");
    for (const auto& tag : value["tags"]) app.tags.push_back(text(tag, where + ".tags"));
  }
  if (value.contains("attributes")) {
    if (!value["attributes"].is_object()) bad(where + ".attributes", "expected an object");
    Plist node(toPlist(value["attributes"], where + ".attributes"));
    app.attributes = toBinary(node.get());
  }
  // An absent icon gives a hashed colour, null gives no PNG, text names a file relative to
  // baseDir, and an object must hold a colour.
  if (!value.contains("icon")) {
    app.png = hashedIcon(app.bundleID);
  } else if (value["icon"].is_null()) {
    app.png.clear();
  } else if (value["icon"].is_string()) {
    app.png = readFile(baseDir / value["icon"].get<std::string>(), kMaxIconBytes, where + ".icon");
  } else {
    checkKeys(value["icon"], {"color"}, where + ".icon");
    // A missing color key reaches text as null, which reports that text was expected.
    app.png = colourIcon(text(value["icon"].value("color", json()), where + ".icon.color"), where + ".icon.color");
  }
  return app;
}

Metrics parseMetrics(const json& value) {
  if (!value.is_object()) bad("metrics", "expected an object of numbers");
  Metrics metrics;
  for (auto it = value.begin(); it != value.end(); ++it) {
    // Integers and reals keep their kinds, and any other value is refused; metric names are not
    // checked, so any key is accepted.
    if (it->is_number_integer()) metrics[it.key()] = it->get<std::int64_t>();
    else if (it->is_number_float()) metrics[it.key()] = it->get<double>();
    else bad("metrics." + it.key(), "expected a number");
  }
  return metrics;
}

std::set<std::string> textSet(const json& value, const std::string& where) {
  if (!value.is_array()) bad(where, "expected a list of texts");
  std::set<std::string> out;
  for (const auto& item : value) out.insert(text(item, where));
  return out;
}

// Every knob is optional, and knobs not named keep the defaults of a fresh Faults.
Faults parseFaults(const json& value, const std::vector<SimApp>& apps, const std::filesystem::path& baseDir) {
  checkKeys(value,
            {"ignoreWrites", "dropAppOnWrite", "dropWidgetOnWrite", "reorderPagesOnWrite", "noReply", "closeMidReply",
             "refuseServices", "errorInsteadOfState", "changeLayoutAfterReads", "changedIconState", "browseError",
             "writesAffected", "replyDelayMs", "cannedReplies", "ignoreFractionalDateWrites"},
            "faults");
  Faults faults;
  if (value.contains("ignoreWrites")) faults.ignoreWrites = boolean(value["ignoreWrites"], "faults.ignoreWrites");
  if (value.contains("dropAppOnWrite")) faults.dropAppOnWrite = text(value["dropAppOnWrite"], "faults.dropAppOnWrite");
  if (value.contains("dropWidgetOnWrite")) {
    faults.dropWidgetOnWrite = boolean(value["dropWidgetOnWrite"], "faults.dropWidgetOnWrite");
  }
  if (value.contains("reorderPagesOnWrite")) {
    faults.reorderPagesOnWrite = boolean(value["reorderPagesOnWrite"], "faults.reorderPagesOnWrite");
  }
  if (value.contains("noReply")) faults.noReply = textSet(value["noReply"], "faults.noReply");
  if (value.contains("closeMidReply")) faults.closeMidReply = textSet(value["closeMidReply"], "faults.closeMidReply");
  if (value.contains("refuseServices")) faults.refuseServices = textSet(value["refuseServices"], "faults.refuseServices");
  if (value.contains("errorInsteadOfState")) {
    faults.errorInsteadOfState = boolean(value["errorInsteadOfState"], "faults.errorInsteadOfState");
  }
  if (value.contains("ignoreFractionalDateWrites")) {
    faults.ignoreFractionalDateWrites =
        boolean(value["ignoreFractionalDateWrites"], "faults.ignoreFractionalDateWrites");
  }
  if (value.contains("changeLayoutAfterReads")) {
    // Negative counts are refused, as are non-integer values.
    if (!value["changeLayoutAfterReads"].is_number_integer() || value["changeLayoutAfterReads"].get<int>() < 0) {
      bad("faults.changeLayoutAfterReads", "expected a count of reads");
    }
    faults.changeLayoutAfterReads = value["changeLayoutAfterReads"].get<int>();
  }
  if (value.contains("changedIconState")) {
    // Uses the apps already parsed, so it accepts the same shorthand and file form as the
    // top-level iconState.
    faults.changedIconState = iconStateFromJSON(value["changedIconState"], apps, baseDir, "faults.changedIconState");
  }
  if (value.contains("browseError")) faults.browseError = text(value["browseError"], "faults.browseError");
  if (value.contains("writesAffected")) {
    if (!value["writesAffected"].is_number_integer() || value["writesAffected"].get<int>() < 0) {
      bad("faults.writesAffected", "expected a count of writes");
    }
    faults.writesAffected = value["writesAffected"].get<int>();
  }
  if (value.contains("replyDelayMs")) {
    const json& delays = value["replyDelayMs"];
    if (!delays.is_object()) bad("faults.replyDelayMs", "expected an object of milliseconds by request");
    for (auto it = delays.begin(); it != delays.end(); ++it) {
      // Each delay is bounded to between 0 and 600000 milliseconds, ten minutes at most.
      if (!it->is_number_integer() || it->get<std::int64_t>() < 0 || it->get<std::int64_t>() > 600000) {
        bad("faults.replyDelayMs." + it.key(), "expected milliseconds from 0 to 600000");
      }
      faults.replyDelayMs[it.key()] = it->get<int>();
    }
  }
  if (value.contains("cannedReplies")) {
    const json& canned = value["cannedReplies"];
    if (!canned.is_object()) bad("faults.cannedReplies", "expected an object of answers by command");
    for (auto it = canned.begin(); it != canned.end(); ++it) {
      std::string where = "faults.cannedReplies." + it.key();
      // A $raw value is stored as exactly the decoded bytes, even if they form no property list;
      // any other value is converted and stored as a binary property list.
      if (it->is_object() && it->size() == 1 && it->contains("$raw")) {
        auto bytes = decodeBase64(text((*it)["$raw"], where + ".$raw"));
        if (!bytes) bad(where, "$raw is not base64");
        faults.cannedReplies[it.key()] = *bytes;
      } else {
        Plist node(toPlist(*it, where));
        faults.cannedReplies[it.key()] = toBinary(node.get());
      }
    }
  }
  return faults;
}

int metricInt(const Metrics& metrics, const char* key, int fallback) {
  auto it = metrics.find(key);
  if (it == metrics.end()) return fallback;
  // Integer and real metrics alike are read as a double, and a value outside 1 to 100 gives the
  // fallback. A value of 4.7 gives 4, and 0 gives the fallback.
  double v = std::visit([](auto x) { return static_cast<double>(x); }, it->second);
  return v >= 1 && v <= 100 ? static_cast<int>(v) : fallback;
}

}  // namespace

std::optional<PairingMode> pairingModeFromName(std::string_view name) {
  // The inverse of pairingModeName, found by trying each mode in turn; an unknown name gives
  // nothing.
  for (auto mode : {PairingMode::paired, PairingMode::locked, PairingMode::denied, PairingMode::trustPending,
                    PairingMode::noPairRecord, PairingMode::invalidHostID}) {
    if (pairingModeName(mode) == name) return mode;
  }
  return std::nullopt;
}

std::string_view pairingModeName(PairingMode mode) {
  switch (mode) {
    case PairingMode::paired: return "paired";
    case PairingMode::locked: return "locked";
    case PairingMode::denied: return "denied";
    case PairingMode::trustPending: return "trustPending";
    case PairingMode::noPairRecord: return "noPairRecord";
    case PairingMode::invalidHostID: return "invalidHostID";
  }
  return "paired";
}

// The grid counts are fixed, and only the screen size varies between calls.
Metrics phoneMetrics(double width, double height) {
  return {{"homeScreenIconColumns", std::int64_t{4}}, {"homeScreenIconRows", std::int64_t{6}},
          {"homeScreenIconDockMaxCount", std::int64_t{4}}, {"homeScreenIconFolderColumns", std::int64_t{3}},
          {"homeScreenIconFolderRows", std::int64_t{3}}, {"homeScreenIconFolderMaxPages", std::int64_t{15}},
          {"homeScreenIconMaxPages", std::int64_t{15}},
          {"homeScreenWidth", width}, {"homeScreenHeight", height},
          {"homeScreenIconWidth", 64.0}, {"homeScreenIconHeight", 64.0}};
}

// The first four placed apps, in scenario order, go to the dock whatever the dock-count metric
// says, and the rest fill pages of columns × rows. Apps with no bundle identifier or tagged hidden
// are skipped. With 4 × 6 and 30 visible apps, that gives 4 in the dock, 24 on page 1 and 2 on
// page 2.
Bytes layoutIconState(const std::vector<SimApp>& apps, int columns, int rows) {
  // Columns or rows below 1 count as 1, so every page holds at least one entry.
  std::size_t perPage = static_cast<std::size_t>(std::max(1, columns) * std::max(1, rows));
  Plist state(plist_new_dict());
  plist_t dock = plist_new_array();
  plist_t pages = plist_new_array();
  plist_t page = nullptr;
  std::size_t placed = 0;
  for (const auto& app : apps) {
    bool hidden = std::find(app.tags.begin(), app.tags.end(), "hidden") != app.tags.end();
    if (app.bundleID.empty() || hidden) continue;
    plist_t entry = appEntryNode(app.bundleID, &app);
    if (placed < 4) {
      plist_array_append_item(dock, entry);
    } else {
      // A new page starts when there is none yet or the current one is full; it is appended to
      // pages before it is filled, so pages owns it throughout.
      if (!page || plist_array_get_size(page) == perPage) {
        page = plist_new_array();
        plist_array_append_item(pages, page);
      }
      plist_array_append_item(page, entry);
    }
    ++placed;
  }
  plist_dict_set_item(state.get(), "buttonBar", dock);
  plist_dict_set_item(state.get(), "iconLists", pages);
  return toBinary(state.get());
}

// Keys are applied in a fixed order rather than the order they appear in the JSON, because later
// fields depend on earlier ones.
Scenario parseScenario(std::string_view source, const std::filesystem::path& baseDir) {
  json root;
  try {
    root = json::parse(source);
  } catch (const json::parse_error& error) {
    throw ScenarioError(std::string("scenario: not JSON: ") + error.what());
  }
  checkKeys(root,
            {"base", "phone", "connected", "alsoOnNetwork", "networkOnlyUdids", "lockdownRefused", "sessionTLS",
             "pairing", "metrics", "apps", "iconState", "iconStateForm", "emptyFrameReplies", "wholeSecondDates",
             "browsePageSize", "faults"},
            "top level");
  Scenario scenario;
  // With base, every field starts from the default scenario. Without it, only the metrics are
  // filled, so a generated layout has grid counts, and the phone, apps and state start from
  // Scenario's own defaults.
  if (root.contains("base")) {
    if (text(root["base"], "base") != "default") bad("base", "the only base is \"default\"");
    scenario = defaultScenario();
  } else {
    scenario.metrics = phoneMetrics(402, 874);
  }
  if (root.contains("phone")) scenario.phone = parsePhone(root["phone"], scenario.phone);
  if (root.contains("connected")) scenario.connected = boolean(root["connected"], "connected");
  if (root.contains("alsoOnNetwork")) scenario.alsoOnNetwork = boolean(root["alsoOnNetwork"], "alsoOnNetwork");
  if (root.contains("networkOnlyUdids")) {
    auto udids = textSet(root["networkOnlyUdids"], "networkOnlyUdids");
    scenario.networkOnlyUdids.assign(udids.begin(), udids.end());
    for (const auto& udid : udids) {
      if (!validUDID(udid)) bad("networkOnlyUdids", "\"" + udid + "\" is not 40 hex digits");
    }
  }
  if (root.contains("lockdownRefused")) scenario.lockdownRefused = boolean(root["lockdownRefused"], "lockdownRefused");
  if (root.contains("sessionTLS")) scenario.sessionTLS = boolean(root["sessionTLS"], "sessionTLS");
  if (root.contains("pairing")) {
    std::string name = text(root["pairing"], "pairing");
    auto mode = pairingModeFromName(name);
    if (!mode) {
      bad("pairing", "\"" + name + "\" is not one of paired, locked, denied, trustPending, noPairRecord, invalidHostID");
    }
    scenario.pairing = *mode;
  }
  if (root.contains("metrics")) scenario.metrics = parseMetrics(root["metrics"]);
  if (root.contains("apps")) {
    if (!root["apps"].is_array()) bad("apps", "expected a list");
    // A given apps list replaces the base's apps entirely rather than adding to them.
    scenario.apps.clear();
    for (std::size_t i = 0; i < root["apps"].size(); ++i) {
      scenario.apps.push_back(parseApp(root["apps"][i], baseDir, "apps[" + std::to_string(i) + "]"));
    }
  }
  // Apps are parsed first so layout entries can take their names. A scenario that changes the apps
  // without giving a layout gets a fresh layout instead of the base's.
  if (root.contains("iconState")) {
    scenario.iconState = iconStateFromJSON(root["iconState"], scenario.apps, baseDir, "iconState");
  } else if (root.contains("apps") || scenario.iconState.empty()) {
    scenario.iconState = layoutIconState(scenario.apps, metricInt(scenario.metrics, "homeScreenIconColumns", 4),
                                         metricInt(scenario.metrics, "homeScreenIconRows", 6));
  }
  // Applied once the state is settled, so it also rewrites a generated layout.
  if (root.contains("wholeSecondDates") && boolean(root["wholeSecondDates"], "wholeSecondDates")) {
    scenario.iconState = wholeSecondDates(scenario.iconState);
  }
  if (root.contains("emptyFrameReplies")) {
    scenario.emptyFrameReplies = boolean(root["emptyFrameReplies"], "emptyFrameReplies");
  }
  if (root.contains("iconStateForm")) {
    scenario.iconStateForm = text(root["iconStateForm"], "iconStateForm");
    if (scenario.iconStateForm != "dictionary" && scenario.iconStateForm != "list") {
      bad("iconStateForm", "expected \"dictionary\" or \"list\"");
    }
  }
  if (root.contains("browsePageSize")) {
    if (!root["browsePageSize"].is_number_integer() || root["browsePageSize"].get<std::int64_t>() < 1) {
      bad("browsePageSize", "expected a positive count");
    }
    scenario.browsePageSize = root["browsePageSize"].get<std::size_t>();
  }
  // Faults come last because changedIconState needs the final app list.
  if (root.contains("faults")) scenario.faults = parseFaults(root["faults"], scenario.apps, baseDir);
  return scenario;
}

Scenario loadScenario(const std::filesystem::path& file) {
  Bytes bytes = readFile(file, kMaxScenarioBytes, "file");
  std::string source(bytes.begin(), bytes.end());
  try {
    // baseDir is the file's folder so relative icon and state files resolve against it; errors are
    // rethrown with the file path in front.
    return parseScenario(source, file.parent_path());
  } catch (const ScenarioError& error) {
    throw ScenarioError(file.string() + ": " + error.what());
  }
}

Scenario defaultScenario() {
  // Parsed once, on the first call, and copied out on each call so callers may change their copy;
  // the default names no files, so the "." base folder is never used.
  static const Scenario scenario = parseScenario(kDefaultScenario, ".");
  return scenario;
}

}  // namespace gridloom::sim
