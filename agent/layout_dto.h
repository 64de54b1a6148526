#pragma once
// A candidate layout as an assistant sends it: dock and pages of item ids or folder entries. The App Bank is not
// part of a candidate.
//
// Wire form: {"dock":[entry…],"pages":[[entry…]…]}. An item entry is a JSON string holding the item id; a folder is
// {"folder":name,"id":existing folder id (only when present),"pages":[[entry…]…]}. Reading also accepts "name" for
// the folder's name (it wins over "folder"), treats a missing or null "dock"/"pages" as empty, and ignores keys it
// does not know.
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "layout/model.h"

namespace gridloom {

class JSONValue;

struct LayoutDTO {
  struct Entry;
  using EntryPage = std::vector<Entry>;

  std::vector<Entry> dock;
  std::vector<EntryPage> pages;

  bool operator==(const LayoutDTO&) const;

  // A candidate from a layout's dock and pages: every non-folder item becomes an item entry with its id's raw
  // text; a folder keeps its name, its id only when includeFolderIDs is set, and its pages as item entries.
  static LayoutDTO from(const std::vector<HomeItem>& dock, const std::vector<Page>& pages, bool includeFolderIDs);

  // Throws JSONDecodingError for a value of the wrong shape.
  static LayoutDTO decode(const nlohmann::json& json);
  static LayoutDTO decode(const JSONValue& value);
  nlohmann::json toJSON() const;
};

struct LayoutDTO::Entry {
  struct Item {
    std::string id;
    bool operator==(const Item&) const = default;
  };
  struct Folder {
    std::string name;
    std::optional<std::string> id;  // an existing folder's id; none for a new folder
    std::vector<EntryPage> pages;
    bool operator==(const Folder&) const = default;
  };

  std::variant<Item, Folder> value;

  static Entry item(std::string id) { return Entry{Item{std::move(id)}}; }
  static Entry folder(std::string name, std::optional<std::string> id, std::vector<EntryPage> pages) {
    return Entry{Folder{std::move(name), std::move(id), std::move(pages)}};
  }

  const Item* asItem() const noexcept { return std::get_if<Item>(&value); }
  const Folder* asFolder() const noexcept { return std::get_if<Folder>(&value); }

  bool operator==(const Entry&) const = default;

  // Throws JSONDecodingError for a value of the wrong shape.
  static Entry decode(const nlohmann::json& json);
  nlohmann::json toJSON() const;
};

inline bool LayoutDTO::operator==(const LayoutDTO& other) const {
  return dock == other.dock && pages == other.pages;
}

}  // namespace gridloom
