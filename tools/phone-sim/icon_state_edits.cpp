/*
 * Edits a serialized icon state (Bytes) through libplist and writes it back with toBinary.
 * editDict leaves the bytes untouched when the root is not a dictionary or the edit reports no
 * change. In the dictionary form "buttonBar" is the dock and "iconLists" an array of pages, each
 * page an array of entries. A folder holds its own "iconLists" of pages. toListForm,
 * hasFractionalDates, wholeSecondDates and storedForm work from the parsed tree; the first and
 * last of these fall back to the input bytes.
 */
#include "tools/phone-sim/icon_state_edits.h"

#include "tools/phone-sim/plist_util.h"

namespace gridloom::sim {
namespace {

bool matchesApp(plist_t entry, const std::string& bundleID) {
  return dictString(entry, "bundleIdentifier") == bundleID || dictString(entry, "displayIdentifier") == bundleID;
}

bool isWidget(plist_t entry) {
  return dictString(entry, "elementType") == "widget" || dictString(entry, "iconType") == "custom";
}

bool isFolder(plist_t entry) {
  return dictString(entry, "listType") == "folder" || dictString(entry, "iconType") == "folder";
}

// Removes matching entries from one list of entries, descending into folders.
bool dropFromList(plist_t list, const std::string& bundleID) {
  bool dropped = false;
  // Walks backward, so that removing item i shifts only indexes already visited. For a size of 3,
  // i runs 2, 1, 0.
  for (std::uint32_t i = plist_array_get_size(list); i-- > 0;) {
    plist_t entry = plist_array_get_item(list, i);
    if (!isDict(entry)) continue;
    // A folder is never removed itself; only the entries on its pages are searched, recursively.
    if (isFolder(entry)) {
      plist_t pages = plist_dict_get_item(entry, "iconLists");
      if (isArray(pages)) {
        for (std::uint32_t p = 0; p < plist_array_get_size(pages); ++p) {
          plist_t page = plist_array_get_item(pages, p);
          // The call comes before the ||, so it still runs once dropped is already true.
          if (isArray(page)) dropped = dropFromList(page, bundleID) || dropped;
        }
      }
    } else if (matchesApp(entry, bundleID)) {
      plist_array_remove_item(list, i);
      dropped = true;
    }
  }
  return dropped;
}

// Calls visit on every date node under `node`, depth first.
template <typename Visit>
void forEachDate(plist_t node, Visit&& visit) {
  switch (plist_get_node_type(node)) {
    case PLIST_DATE: visit(node); break;
    case PLIST_ARRAY:
      for (std::uint32_t i = 0; i < plist_array_get_size(node); ++i) forEachDate(plist_array_get_item(node, i), visit);
      break;
    // Only the dictionary's values are visited, since keys are strings and not dates.
    case PLIST_DICT: forEachEntry(node, [&](const std::string&, plist_t value) { forEachDate(value, visit); }); break;
    default: break;
  }
}

template <typename Edit>
bool editDict(Bytes& state, Edit edit) {
  Plist root = parsePlist(state);
  if (!isDict(root.get())) return false;
  if (!edit(root.get())) return false;
  state = toBinary(root.get());
  return true;
}

}  // namespace

bool dropApp(Bytes& state, const std::string& bundleID) {
  return editDict(state, [&](plist_t root) {
    bool dropped = false;
    plist_t dock = plist_dict_get_item(root, "buttonBar");
    // Searches the dock first, then each page, in the same way.
    if (isArray(dock)) dropped = dropFromList(dock, bundleID) || dropped;
    plist_t pages = plist_dict_get_item(root, "iconLists");
    if (isArray(pages)) {
      for (std::uint32_t p = 0; p < plist_array_get_size(pages); ++p) {
        plist_t page = plist_array_get_item(pages, p);
        if (isArray(page)) dropped = dropFromList(page, bundleID) || dropped;
      }
    }
    return dropped;
  });
}

bool dropFirstWidget(Bytes& state) {
  return editDict(state, [](plist_t root) {
    plist_t pages = plist_dict_get_item(root, "iconLists");
    if (!isArray(pages)) return false;
    for (std::uint32_t p = 0; p < plist_array_get_size(pages); ++p) {
      plist_t page = plist_array_get_item(pages, p);
      if (!isArray(page)) continue;
      // Looks only at the pages' direct entries; widgets inside folders are not found. Returning
      // right after the removal makes the index shift harmless.
      for (std::uint32_t i = 0; i < plist_array_get_size(page); ++i) {
        if (isWidget(plist_array_get_item(page, i))) {
          plist_array_remove_item(page, i);
          return true;
        }
      }
    }
    return false;
  });
}

bool reversePages(Bytes& state) {
  return editDict(state, [](plist_t root) {
    plist_t pages = plist_dict_get_item(root, "iconLists");
    // With fewer than two pages the reversal changes nothing, so it reports false.
    if (!isArray(pages) || plist_array_get_size(pages) < 2) return false;
    plist_t reversed = plist_new_array();
    for (std::uint32_t p = plist_array_get_size(pages); p-- > 0;) {
      // Copies go into a new array, which then replaces the old one under the same key.
      plist_array_append_item(reversed, plist_copy(plist_array_get_item(pages, p)));
    }
    plist_dict_set_item(root, "iconLists", reversed);
    return true;
  });
}

bool nudgeLayout(Bytes& state) {
  return editDict(state, [](plist_t root) {
    plist_t pages = plist_dict_get_item(root, "iconLists");
    if (!isArray(pages) || plist_array_get_size(pages) == 0) return false;
    plist_t page = plist_array_get_item(pages, 0);
    if (!isArray(page)) return false;
    if (plist_array_get_size(page) >= 2) {
      // Copied before the removal, because removing the item frees it. For a page [A, B, C] the
      // result is [B, A, C].
      plist_t second = plist_copy(plist_array_get_item(page, 1));
      plist_array_remove_item(page, 1);
      plist_array_insert_item(page, second, 0);
      return true;
    }
    // A page with 0 or 1 entries takes the dock's first item: dock [D, E] and page [A] become dock
    // [E] and page [D, A].
    plist_t dock = plist_dict_get_item(root, "buttonBar");
    if (!isArray(dock) || plist_array_get_size(dock) == 0) return false;
    plist_t first = plist_copy(plist_array_get_item(dock, 0));
    plist_array_remove_item(dock, 0);
    plist_array_insert_item(page, first, 0);
    return true;
  });
}

Bytes toListForm(const Bytes& state) {
  Plist root = parsePlist(state);
  // Any other shape, including a state already in list form, passes through unchanged.
  if (!isDict(root.get())) return state;
  Plist list(plist_new_array());
  plist_t dock = plist_dict_get_item(root.get(), "buttonBar");
  // A missing dock still gets an empty array, so slot 0 is always the dock.
  plist_array_append_item(list.get(), isArray(dock) ? plist_copy(dock) : plist_new_array());
  plist_t pages = plist_dict_get_item(root.get(), "iconLists");
  if (isArray(pages)) {
    for (std::uint32_t p = 0; p < plist_array_get_size(pages); ++p) {
      plist_array_append_item(list.get(), plist_copy(plist_array_get_item(pages, p)));
    }
  }
  return toBinary(list.get());
}

bool hasFractionalDates(const Bytes& state) {
  Plist root = parsePlist(state);
  bool found = false;
  forEachDate(root.get(), [&](plist_t date) {
    std::int32_t seconds = 0, microseconds = 0;
    plist_get_date_val(date, &seconds, &microseconds);
    // One date with nonzero microseconds is enough.
    found = found || microseconds != 0;
  });
  return found;
}

Bytes wholeSecondDates(const Bytes& state) {
  Plist root = parsePlist(state);
  // Bytes that do not parse are returned as they are.
  if (!root) return state;
  forEachDate(root.get(), [](plist_t date) {
    std::int32_t seconds = 0, microseconds = 0;
    plist_get_date_val(date, &seconds, &microseconds);
    // Keeps the seconds and sets the microseconds to zero.
    plist_set_date_val(date, seconds, 0);
  });
  return toBinary(root.get());
}

Bytes storedForm(const Bytes& payload) {
  Bytes state = payload;
  // When there is no "ignored" key, editDict leaves the payload byte for byte as given.
  editDict(state, [](plist_t root) {
    if (!plist_dict_get_item(root, "ignored")) return false;
    plist_dict_remove_item(root, "ignored");
    return true;
  });
  return state;
}

}  // namespace gridloom::sim
