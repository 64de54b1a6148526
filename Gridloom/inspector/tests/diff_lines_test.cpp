/*
 * Checks how a LayoutDiff becomes text. diffLines gives a flat list with one sentence per change.
 * changeCards groups changes into cards, caps the moved list at sixty and reports the remainder.
 * problemRows gives each validator problem its icon, colours, message and optional fix. The naming
 * function maps "folder-1" to "Games" and wraps any other id in guillemets, so the expected text
 * shows which names were looked up and which came from the diff itself.
 */
#include "Gridloom/inspector/diff_lines.h"

#include <gtest/gtest.h>

#include "Gridloom/inspector/problem_row.h"

namespace gridloom {
namespace {

// Converts to std::string so that a whole list compares in one EXPECT_EQ.
std::vector<std::string> strings(const std::vector<QString>& texts) {
  std::vector<std::string> out;
  for (const QString& t : texts) out.push_back(t.toStdString());
  return out;
}

QString names(const ItemID& id) {
  if (id == ItemID("folder-1")) return "Games";
  return QString::fromStdString("«" + id.raw() + "»");
}

// The moved item's id and shown name are both `name`. An absent `from` or `to` means the item had
// no slot on that side.
LayoutDiff::Move move(const std::string& name, std::optional<Slot> from, std::optional<Slot> to) {
  return {ItemID(name), name, from, to};
}

TEST(DiffLines, OneLinePerChangeInItsOrder) {
  LayoutDiff d;
  // Page indices are zero-based here but shown one-based: PageAt{0} reads "page 1". A move whose
  // two slots share a container reads "within", whatever the positions. A folder container is
  // named through `names`. An absent `from` reads "from nowhere".
  d.moves = {move("Maps", Slot{container::PageAt{0}, 3}, Slot{container::PageAt{1}, 0}),
             move("Mail", Slot{container::Dock{}, 0}, Slot{container::Dock{}, 2}),
             move("Chess", Slot{container::Folder{ItemID("folder-1"), 0}, 1},
                  Slot{container::Folder{ItemID("folder-1"), 1}, 0}),
             move("Notes", std::nullopt, Slot{container::Bank{}, 0}),
             move("Clock", Slot{container::PageAt{2}, 0}, Slot{container::PageAt{2}, 5})};
  d.foldersCreated = {"Work"};
  d.foldersRemoved = {"Old"};
  d.foldersRenamed = {{"Fun", "Play"}};
  d.sentToLibrary = {"Stocks"};
  d.broughtFromLibrary = {"Weather"};
  d.removedNonApps = {ItemID("clip-1")};
  d.pageCountBefore = 3;
  d.pageCountAfter = 2;
  // The expected order is fixed: moves in their given order, then created, removed and renamed
  // folders, then items leaving and entering the Home Screen, then removed non-apps (named through
  // `names`, hence «clip-1»), and the page count last.
  EXPECT_EQ(strings(diffLines(d, names)),
            (std::vector<std::string>{"Maps moves from page 1 to page 2",
                                      "Mail moves within the Dock",
                                      "Chess moves within folder “Games”",
                                      "Notes moves from nowhere to the App Bank",
                                      "Clock moves within page 3",
                                      "New folder “Work”",
                                      "Folder “Old” goes away",
                                      "Folder “Fun” is renamed “Play”",
                                      "Stocks leaves the Home Screen (stays in the App Library)",
                                      "Weather comes onto the Home Screen",
                                      "«clip-1» is removed from the Home Screen",
                                      "Pages: 3 → 2"}));
}

// An absent diff, and a diff whose only content is an unchanged page count, both give no lines and
// count as nothing changed.
TEST(DiffLines, NothingForNoOrAnEmptyDifference) {
  EXPECT_TRUE(diffLines(std::nullopt, names).empty());
  LayoutDiff same;
  same.pageCountBefore = same.pageCountAfter = 4;
  EXPECT_TRUE(diffLines(same, names).empty());
  EXPECT_TRUE(changeCards(same, names).nothingChanged);
  EXPECT_TRUE(changeCards(std::nullopt, names).nothingChanged);
}

TEST(ChangeCards, MovedRowsStopAtSixtyAndNameBothPlaces) {
  // 60 is the boundary: exactly 60 moves give no "and … more" line, 61 gives "and 1 more", and 75
  // gives "and 15 more". moveCount keeps the full number in every case.
  for (int count : {60, 61, 75}) {
    LayoutDiff d;
    for (int i = 0; i < count; ++i)
      d.moves.push_back(move("App" + std::to_string(i), Slot{container::PageAt{1}, i}, Slot{container::Dock{}, 0}));
    const ChangeCards cards = changeCards(d, names);
    EXPECT_EQ(cards.moveCount, count);
    EXPECT_EQ(cards.moved.size(), 60u);
    EXPECT_EQ(cards.andMore.value_or("(none)").toStdString(),
              count > 60 ? "and " + std::to_string(count - 60) + " more" : "(none)");
    // Card places use capitalised names: PageAt{1} becomes "Page 2" and the dock becomes "The
    // Dock". A move within one container still names it on both sides.
    EXPECT_EQ(cards.moved[0].places.toStdString(), "Page 2 → The Dock");
    EXPECT_EQ(diffLines(d, names).size(), std::size_t(count));  // the flat list is never capped
  }
  LayoutDiff within;
  within.moves = {move("Mail", Slot{container::Dock{}, 0}, Slot{container::Dock{}, 2})};
  EXPECT_EQ(changeCards(within, names).moved.at(0).places.toStdString(), "The Dock → The Dock");
}

// A page-count change alone counts as a change: it fills only the pages card and gives exactly one
// flat line.
TEST(ChangeCards, PageCountAloneIsOneLineAndOneCard) {
  LayoutDiff d;
  d.pageCountBefore = 3;
  d.pageCountAfter = 2;
  const ChangeCards cards = changeCards(d, names);
  EXPECT_FALSE(cards.nothingChanged);
  EXPECT_TRUE(cards.moved.empty() && cards.folders.empty() && cards.library.empty());
  EXPECT_EQ(cards.pages.value_or("").toStdString(), "Pages: 3 → 2");
  EXPECT_EQ(diffLines(d, names).size(), 1u);
}

TEST(ProblemRows, BlockingDecidesIconAndColours) {
  // DockOverflow{6, 4} reads as 6 items against a limit of 4. EmptyPage{1} is shown as "Page 2",
  // and folder page 0 as "page 1".
  const std::vector<LayoutValidator::Problem> problems = {problem::WidgetRemoved{ItemID("w")}, problem::EmptyPage{1},
                                                          problem::DockOverflow{6, 4},
                                                          problem::FolderPageOverflow{"Games", 0, 12}};
  // The last argument is the device's folder-page limit. It only feeds the folder message, as the
  // call with 16 shows.
  const auto rows = problemRows(problems, names, 9);
  ASSERT_EQ(rows.size(), 4u);
  // The widget removal and the empty page are warnings. They don't block, use the triangle symbol
  // and warning colour, keep the message in ink, and offer no fix.
  for (int i : {0, 1}) {
    EXPECT_FALSE(rows[i].blocks);
    EXPECT_EQ(rows[i].symbol.toStdString(), "exclamationmark.triangle.fill");
    EXPECT_EQ(rows[i].iconColor, Theme::warning);
    EXPECT_EQ(rows[i].messageColor, Theme::ink);
    EXPECT_FALSE(rows[i].fix.has_value());
  }
  EXPECT_EQ(rows[0].message.toStdString(), "The “«w»” widget will be removed from the Home Screen.");
  EXPECT_EQ(rows[1].message.toStdString(), "Page 2 is empty and won’t be written.");
  // Only the blocking dock overflow uses the octagon symbol, paints both icon and message in the
  // danger colour, and carries a fix.
  EXPECT_TRUE(rows[2].blocks);
  EXPECT_EQ(rows[2].symbol.toStdString(), "xmark.octagon.fill");
  EXPECT_EQ(rows[2].iconColor, Theme::danger);
  EXPECT_EQ(rows[2].messageColor, Theme::danger);
  EXPECT_EQ(rows[2].message.toStdString(), "The Dock holds 4 items; it has 6.");
  EXPECT_EQ(rows[2].fix.value_or("").toStdString(), "Drag some items out of the Dock.");
  // The folder-page limit is the device's own.
  EXPECT_EQ(rows[3].message.toStdString(), "Folder “Games”, page 1 holds 12 apps; the limit is 9.");
  EXPECT_EQ(problemRows(problems, names, 16)[3].message.toStdString(),
            "Folder “Games”, page 1 holds 12 apps; the limit is 16.");
}

}  // namespace
}  // namespace gridloom
