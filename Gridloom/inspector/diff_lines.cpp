/*
 * Turns a LayoutDiff into display text in two shapes: diffLines gives one flat list, and
 * changeCards fills grouped cards with a capped list of moves. Both use the same folder and
 * library helpers, so the two shapes word those changes alike, and both return their empty result
 * for a missing or empty diff.
 */
#include "Gridloom/inspector/diff_lines.h"

#include "Gridloom/model/text_catalogue.h"

namespace gridloom {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

void folderLines(const LayoutDiff& d, std::vector<QString>& out) {
  // Created, then removed, then renamed folders, each in the diff's own order.
  for (const auto& name : d.foldersCreated) out.push_back(catalogue::text("diff.folderCreated", {name}));
  for (const auto& name : d.foldersRemoved) out.push_back(catalogue::text("diff.folderRemoved", {name}));
  for (const auto& r : d.foldersRenamed) out.push_back(catalogue::text("diff.folderRenamed", {r.from, r.to}));
}

void libraryLines(const LayoutDiff& d, const NameLookup& itemName, std::vector<QString>& out) {
  for (const auto& app : d.sentToLibrary) out.push_back(catalogue::text("diff.toLibrary", {app}));
  for (const auto& app : d.broughtFromLibrary) out.push_back(catalogue::text("diff.fromLibrary", {app}));
  for (const auto& id : d.removedNonApps)
    out.push_back(catalogue::text("diff.removedNonApp", {itemName ? itemName(id) : q(id.raw())}));
}

}  // namespace

QString capitalisedFirst(const QString& text) {
  if (text.isEmpty()) return text;
  // The first character may be a surrogate pair; upper-case the whole first code point.
  const qsizetype n = text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1;
  return text.left(n).toUpper() + text.mid(n);
}

std::vector<QString> diffLines(const std::optional<LayoutDiff>& diff, const NameLookup& itemName) {
  std::vector<QString> lines;
  if (!diff || diff->isEmpty()) return lines;
  for (const LayoutDiff::Move& m : diff->moves) {
    const QString from = catalogue::slotDescriptionUsing(m.from, itemName);
    const QString to = catalogue::slotDescriptionUsing(m.to, itemName);
    // When both ends read the same, as for a move within one page, the shorter within-place
    // wording is used.
    lines.push_back(from == to ? catalogue::text("diff.moveWithin", {m.name, from})
                               : catalogue::text("diff.move", {m.name, from, to}));
  }
  folderLines(*diff, lines);
  libraryLines(*diff, itemName, lines);
  if (diff->pageCountBefore != diff->pageCountAfter)
    lines.push_back(catalogue::diffPagesText(diff->pageCountBefore, diff->pageCountAfter));
  return lines;
}

ChangeCards changeCards(const std::optional<LayoutDiff>& diff, const NameLookup& itemName) {
  ChangeCards cards;
  if (!diff || diff->isEmpty()) return cards;
  cards.nothingChanged = false;
  // Counts every move, before the cap below.
  cards.moveCount = std::int64_t(diff->moves.size());
  for (const LayoutDiff::Move& m : diff->moves) {
    // Stops at 60 rows; with 75 moves the other 15 are summed up in the andMore line.
    if (cards.moved.size() == ChangeCards::kMovedRowCap) break;
    // Both ends are capitalised here, unlike diffLines, which keeps the catalogue's wording.
    const QString from = capitalisedFirst(catalogue::slotDescriptionUsing(m.from, itemName));
    const QString to = capitalisedFirst(catalogue::slotDescriptionUsing(m.to, itemName));
    cards.moved.push_back({m.item, q(m.name), catalogue::fromToText(from, to)});
  }
  if (cards.moveCount > ChangeCards::kMovedRowCap)
    cards.andMore = catalogue::andMoreText(cards.moveCount - ChangeCards::kMovedRowCap);
  folderLines(*diff, cards.folders);
  libraryLines(*diff, itemName, cards.library);
  // The page line appears only when the page count changed.
  if (diff->pageCountBefore != diff->pageCountAfter)
    cards.pages = catalogue::diffPagesText(diff->pageCountBefore, diff->pageCountAfter);
  return cards;
}

}  // namespace gridloom
