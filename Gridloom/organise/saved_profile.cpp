/*
 * Stores profiles as one JSON file each in a per-device folder and reads them back. save encodes
 * first, then deals with whatever already stands at the target file, and writes atomically. list
 * and loadAll read each .json file through readProfile, which turns any read or decode failure
 * into nothing, so a bad file is reported as unreadable instead of failing the listing. fileStem
 * maps both device keys and profile names to file names, so save, list and remove agree on paths.
 */
#include "Gridloom/organise/saved_profile.h"

#include <fcntl.h>
#include <unistd.h>

#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include "support/atomic_file.h"
#include "support/iso8601.h"
#include "support/regular_file.h"
#include "support/set_aside.h"
#include "layout/json_form.h"
#include "layout/name_collation.h"

namespace gridloom {

namespace fs = std::filesystem;
using json_form::JSON;

namespace {

// A profile holds one layout; anything near this size is not one.
constexpr std::size_t kMaxProfileBytes = 64u << 20;

// The file's text, or nothing when it cannot be read (a FIFO or a link in the folder is never opened).
std::optional<std::string> readFile(const fs::path& path) {
  try {
    const auto bytes = readRegularFile(path, kMaxProfileBytes);
    return std::string(bytes.begin(), bytes.end());
  } catch (const fs::filesystem_error&) {
    return std::nullopt;
  }
}

// The profile a file holds, or nothing when it cannot be read or decoded.
std::optional<SavedProfile> readProfile(const fs::path& path) {
  const auto bytes = readFile(path);
  if (!bytes) return std::nullopt;
  try {
    return SavedProfile::decode(*bytes);
  } catch (const SavedProfileError&) {
    return std::nullopt;
  }
}

}  // namespace

fs::path SavedProfile::directory(const fs::path& appFolder, std::string_view deviceKey) {
  return appFolder / "profiles" / fileStem(deviceKey);
}

// U8_NEXT moves i past one scalar and sets c below 0 for malformed UTF-8. Example: "Work/Home"
// gives "Work_Home". Because "/" and "." both become "_", no stem can hold a path separator or
// name a parent folder.
std::string SavedProfile::fileStem(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  int32_t i = 0;
  while (i < length) {
    const int32_t start = i;
    UChar32 c;
    U8_NEXT(s, i, length, c);
    bool keep = false;
    if (c >= 0) {
      const auto mask = U_GET_GC_MASK(c);
      keep = (mask & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0 || c == '-' || c == '_' || c == ' ';
    }
    if (keep)
      out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    else
      out += '_';  // invalid UTF-8 counts as one scalar that is not kept
  }
  return out.empty() ? "profile" : out;
}

std::string SavedProfile::encode(const SavedProfile& profile) {
  JSON installed = JSON::array();
  for (const auto& app : profile.installed) installed.push_back(json_form::toJSON(app));
  const JSON doc{{"installed", std::move(installed)},
                 {"layout", json_form::toJSON(profile.layout)},
                 {"name", profile.name},
                 {"savedAt", iso8601(profile.savedAt)}};
  // "/" only ever stands inside strings in JSON text, so escaping every one is exact.
  const std::string text = doc.dump(2, ' ', false, JSON::error_handler_t::strict);
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '/') out += '\\';
    out += c;
  }
  out += '\n';
  return out;
}

// Fields are checked in the order name, savedAt, layout, installed, so the first bad one is the
// one reported. A SavedProfileError passes through unchanged; any other exception, such as a parse
// error, is wrapped.
SavedProfile SavedProfile::decode(std::string_view bytes) {
  try {
    const JSON doc = JSON::parse(bytes);
    json_form::requireObject(doc, "");
    SavedProfile p;
    p.name = json_form::requireString(json_form::requireKey(doc, "name", ""), "name");
    const std::string date = json_form::requireString(json_form::requireKey(doc, "savedAt", ""), "savedAt");
    auto at = parseISO8601(date);
    if (!at) throw SavedProfileError("savedAt: not an ISO 8601 date in whole seconds: " + date);
    p.savedAt = *at;
    p.layout = json_form::layoutFromJSON(json_form::requireKey(doc, "layout", ""), "layout");
    const JSON& installed = json_form::requireKey(doc, "installed", "");
    if (!installed.is_array()) throw SavedProfileError("installed: expected an array");
    for (std::size_t i = 0; i < installed.size(); ++i)
      p.installed.push_back(json_form::installedAppFromJSON(installed[i], json_form::indexPath("installed", i)));
    return p;
  } catch (const SavedProfileError&) {
    throw;
  } catch (const std::exception& e) {
    throw SavedProfileError(std::string("not a saved profile: ") + e.what());
  }
}

std::optional<fs::path> SavedProfile::save(const SavedProfile& profile, const fs::path& appFolder,
                                           std::string_view deviceKey) {
  const fs::path folder = directory(appFolder, deviceKey);
  try {
    createPrivateDirectories(folder);
  } catch (const fs::filesystem_error& e) {
    throw SavedProfileError(std::string("cannot create the profile folder: ") + e.what(), e.code());
  }
  std::string bytes;
  try {
    bytes = encode(profile);
  } catch (const std::exception& e) {
    throw SavedProfileError(std::string("cannot encode the profile: ") + e.what());
  }
  const fs::path target = folder / (fileStem(profile.name) + ".json");
  std::optional<fs::path> setAsideTo;
  std::error_code ec;
  // symlink_status looks at the entry itself, so a link, even a dangling one, counts as standing
  // there. A readable profile of the same name is simply replaced.
  if (fs::symlink_status(target, ec).type() != fs::file_type::not_found) {
    const auto holder = readProfile(target);
    if (holder && holder->name != profile.name) throw SavedProfileFileTaken(target.filename().string(), holder->name);
    // Not a profile the list showed: the person may still want what it holds.
    if (!holder) {
      try {
        setAsideTo = setAside(target);
      } catch (const fs::filesystem_error& e) {
        throw SavedProfileError(std::string("cannot move the unreadable file aside: ") + e.what());
      }
    }
  }
  try {
    writeFileAtomically(target, bytes);
  } catch (const fs::filesystem_error& e) {
    // Nothing was saved: what was set aside goes back where the person left it, or the error says where it is.
    std::string message = std::string("cannot write the profile: ") + e.what();
    // When putting the set-aside file back fails, the message says where it now lies. The write's
    // error code stays the reason.
    if (setAsideTo) {
      fs::rename(*setAsideTo, target, ec);
      if (ec) message += "; the unreadable file that was there is now " + setAsideTo->string();
    }
    throw SavedProfileError(message, e.code());
  }
  return setAsideTo;
}

std::vector<SavedProfile> SavedProfile::loadAll(const fs::path& appFolder, std::string_view deviceKey) {
  std::vector<SavedProfile> out;
  for (auto& stored : list(appFolder, deviceKey).profiles) out.push_back(std::move(stored.profile));
  return out;
}

// A folder that cannot be opened, such as one never created, gives an empty listing. The stable
// sort keeps iteration order among equal names.
SavedProfile::Listing SavedProfile::list(const fs::path& appFolder, std::string_view deviceKey) {
  Listing out;
  std::error_code ec;
  fs::directory_iterator it(directory(appFolder, deviceKey), ec);
  if (ec) return out;
  for (const auto& entry : it) {
    const fs::path& path = entry.path();
    if (path.extension() != ".json") continue;
    if (auto profile = readProfile(path)) out.profiles.push_back(Stored{std::move(*profile), path});
    else out.unreadable.push_back(path);  // left out of the list, and named to the person
  }
  const NameCollation names;
  std::stable_sort(out.profiles.begin(), out.profiles.end(), [&names](const Stored& a, const Stored& b) {
    return names.standardCompare(a.profile.name, b.profile.name) < 0;
  });
  std::sort(out.unreadable.begin(), out.unreadable.end());
  return out;
}

// The path is rebuilt from the name through fileStem, as save builds it. Errors, including a
// missing file, are ignored.
void SavedProfile::remove(const SavedProfile& profile, const fs::path& appFolder, std::string_view deviceKey) {
  std::error_code ignored;
  fs::remove(directory(appFolder, deviceKey) / (fileStem(profile.name) + ".json"), ignored);
}

}  // namespace gridloom
