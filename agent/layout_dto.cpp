/*
 * Converts home-screen layouts between LayoutDTO and JSON, and builds a LayoutDTO from the model's
 * dock and pages. Decoding walks the candidate object: dock and pages are optional, each page is
 * an array of entries, and an entry is either an item id string or a folder object with its own
 * pages. Every decode error names its path, such as 'candidate.pages[1][3].name'. Encoding writes
 * a folder's name under "folder" and adds "id" only when one is set, and decoding accepts the name
 * under either "name" or "folder".
 */
#include "layout_dto.h"

#include <nlohmann/json.hpp>

#include "agent/json_read.h"
#include "agent/json_value.h"

namespace gridloom {

namespace {

using json_read::fail;

// Declared ahead because decodePages and decodeEntry call each other for folder pages.
LayoutDTO::Entry decodeEntry(const nlohmann::json& json, const std::string& where);

std::vector<LayoutDTO::EntryPage> decodePages(const nlohmann::json& json, const std::string& where) {
  if (!json.is_array()) fail("'" + where + "' is not an array of pages.");
  std::vector<LayoutDTO::EntryPage> pages;
  pages.reserve(json.size());
  for (std::size_t p = 0; p < json.size(); ++p) {
    const auto& page = json[p];
    // Paths grow by index, so page 1 of the dock's first folder reads
    // 'candidate.dock[0].pages[1]'.
    const std::string pageWhere = where + "[" + std::to_string(p) + "]";
    if (!page.is_array()) fail("'" + pageWhere + "' is not an array of entries.");
    LayoutDTO::EntryPage entries;
    entries.reserve(page.size());
    for (std::size_t i = 0; i < page.size(); ++i)
      entries.push_back(decodeEntry(page[i], pageWhere + "[" + std::to_string(i) + "]"));
    pages.push_back(std::move(entries));
  }
  return pages;
}

LayoutDTO::Entry decodeEntry(const nlohmann::json& json, const std::string& where) {
  if (json.is_string()) return LayoutDTO::Entry::item(json.get<std::string>());
  if (!json.is_object()) fail("'" + where + "' is neither an item id (a string) nor a folder object.");
  LayoutDTO::Entry::Folder folder;
  // "name" is checked first and wins when both keys are present; a null "name" counts as missing,
  // so "folder" is used instead.
  if (const auto* name = json_read::optionalMember(json, "name")) {
    folder.name = json_read::string(*name, where + ".name");
  } else if (const auto* title = json_read::optionalMember(json, "folder")) {
    folder.name = json_read::string(*title, where + ".folder");
  } else {
    fail("'" + where + "' is a folder object without the key 'folder'.");
  }
  // id and pages are optional; when absent, the folder keeps the values it was constructed with.
  if (const auto* id = json_read::optionalMember(json, "id")) folder.id = json_read::string(*id, where + ".id");
  if (const auto* pages = json_read::optionalMember(json, "pages")) folder.pages = decodePages(*pages, where + ".pages");
  return LayoutDTO::Entry{std::move(folder)};
}

nlohmann::json pagesToJSON(const std::vector<LayoutDTO::EntryPage>& pages) {
  auto array = nlohmann::json::array();
  for (const auto& page : pages) {
    auto entries = nlohmann::json::array();
    for (const auto& entry : page) entries.push_back(entry.toJSON());
    array.push_back(std::move(entries));
  }
  return array;
}

LayoutDTO::Entry entryFor(const HomeItem& item, bool includeFolderIDs) {
  const auto* folder = item.folder();
  // A plain item becomes its raw id; inside a folder, every member is written as a plain item.
  if (!folder) return LayoutDTO::Entry::item(item.id.raw());
  std::vector<LayoutDTO::EntryPage> pages;
  pages.reserve(folder->pages.size());
  for (const auto& page : folder->pages) {
    LayoutDTO::EntryPage entries;
    entries.reserve(page.size());
    for (const auto& member : page) entries.push_back(LayoutDTO::Entry::item(member.id.raw()));
    pages.push_back(std::move(entries));
  }
  // The folder's id is included only when includeFolderIDs is set.
  return LayoutDTO::Entry::folder(folder->name, includeFolderIDs ? std::optional(item.id.raw()) : std::nullopt,
                                  std::move(pages));
}

}  // namespace

LayoutDTO::Entry LayoutDTO::Entry::decode(const nlohmann::json& json) { return decodeEntry(json, "entry"); }

nlohmann::json LayoutDTO::Entry::toJSON() const {
  // An item is written as a bare string.
  if (const auto* item = asItem()) return item->id;
  const auto& folder = std::get<Folder>(value);
  nlohmann::json object = {{"folder", folder.name}, {"pages", pagesToJSON(folder.pages)}};
  if (folder.id) object["id"] = *folder.id;
  return object;
}

LayoutDTO LayoutDTO::decode(const nlohmann::json& json) {
  if (!json.is_object()) fail("'candidate' is not an object with 'dock' and 'pages'.");
  LayoutDTO dto;
  // A missing or null dock leaves dock empty; pages are handled the same way below.
  if (const auto* dock = json_read::optionalMember(json, "dock")) {
    if (!dock->is_array()) fail("'candidate.dock' is not an array of entries.");
    dto.dock.reserve(dock->size());
    for (std::size_t i = 0; i < dock->size(); ++i)
      dto.dock.push_back(decodeEntry((*dock)[i], "candidate.dock[" + std::to_string(i) + "]"));
  }
  if (const auto* pages = json_read::optionalMember(json, "pages")) dto.pages = decodePages(*pages, "candidate.pages");
  return dto;
}

LayoutDTO LayoutDTO::decode(const JSONValue& value) {
  nlohmann::json json;
  try {
    json = value.toJSON();
  } catch (const JSONEncodingError& e) {
    // A non-finite number is reported as JSONDecodingError, so callers of both decode overloads
    // catch one error type.
    fail(e.what());
  }
  return decode(json);
}

nlohmann::json LayoutDTO::toJSON() const {
  auto dockArray = nlohmann::json::array();
  for (const auto& entry : dock) dockArray.push_back(entry.toJSON());
  // Both keys are always written, even when their arrays are empty.
  return nlohmann::json{{"dock", std::move(dockArray)}, {"pages", pagesToJSON(pages)}};
}

LayoutDTO LayoutDTO::from(const std::vector<HomeItem>& dock, const std::vector<Page>& pages, bool includeFolderIDs) {
  LayoutDTO dto;
  dto.dock.reserve(dock.size());
  // The dock and each page keep their order and size, with one entry per home item.
  for (const auto& item : dock) dto.dock.push_back(entryFor(item, includeFolderIDs));
  dto.pages.reserve(pages.size());
  for (const auto& page : pages) {
    EntryPage entries;
    entries.reserve(page.size());
    for (const auto& item : page) entries.push_back(entryFor(item, includeFolderIDs));
    dto.pages.push_back(std::move(entries));
  }
  return dto;
}

}  // namespace gridloom
