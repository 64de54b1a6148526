#pragma once
// The difference between the phone as read and the draft, in readable lines: the flat list the toolbar count, the
// overview and the review sheet use, and the grouped cards of the changes pane.
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "layout/layout_diff.h"

namespace gridloom {

// Names an item (or a folder) by its id.
using NameLookup = std::function<QString(const ItemID&)>;

// One line per change, in the order moves, folders made, removed, renamed, apps to and from the App Library, other
// items removed, and the page count. Empty without a difference or for an empty one. Never capped.
std::vector<QString> diffLines(const std::optional<LayoutDiff>& diff, const NameLookup& itemName);

// The changes pane's cards; each list empty when its card is not shown.
struct ChangeCards {
  static constexpr int kMovedRowCap = 60;

  struct MovedRow {
    ItemID item;
    QString name;
    QString places;  // "Page 2 → The Dock"
    bool operator==(const MovedRow&) const = default;
  };
  std::int64_t moveCount = 0;
  std::vector<MovedRow> moved;    // at most kMovedRowCap
  std::optional<QString> andMore;  // "and N more" past the cap
  std::vector<QString> folders;
  std::vector<QString> library;
  std::optional<QString> pages;

  // No difference, or an empty one: the pane shows its one "nothing has changed" card.
  bool nothingChanged = true;
  bool operator==(const ChangeCards&) const = default;
};
ChangeCards changeCards(const std::optional<LayoutDiff>& diff, const NameLookup& itemName);

// A text with its first character upper-cased ("the Dock" → "The Dock").
QString capitalisedFirst(const QString& text);

}  // namespace gridloom
