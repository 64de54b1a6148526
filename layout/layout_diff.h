#pragma once
// What changed on the Home Screen between two layouts, in the terms a user reviews before a write: moves, folders
// made, removed and renamed, apps to and from the App Library, other items removed, and the page counts.
// Only the dock, the pages and the folders standing there count; the App Bank is off the Home Screen.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "layout/model.h"

namespace gridloom {

struct LayoutDiff {
  struct Move {
    ItemID item;
    std::string name;           // the item's name in the after layout
    std::optional<Slot> from;   // absent for an item that was not on the Home Screen before
    std::optional<Slot> to;
    bool operator==(const Move&) const = default;
  };
  struct Rename {
    std::string from;
    std::string to;
    bool operator==(const Rename&) const = default;
  };

  std::vector<Move> moves;
  std::vector<std::string> foldersCreated;
  std::vector<std::string> foldersRemoved;
  std::vector<Rename> foldersRenamed;
  std::vector<std::string> sentToLibrary;
  std::vector<std::string> broughtFromLibrary;
  std::vector<ItemID> removedNonApps;
  int pageCountBefore = 0;  // pages that hold at least one item
  int pageCountAfter = 0;

  LayoutDiff() = default;
  LayoutDiff(const Layout& before, const Layout& after);

  bool isEmpty() const noexcept;
  bool operator==(const LayoutDiff&) const = default;
};

// Readable forms for logs and test output.
std::ostream& operator<<(std::ostream& os, const LayoutDiff::Move& move);
std::ostream& operator<<(std::ostream& os, const LayoutDiff& diff);

}  // namespace gridloom
