/*
 * Exercises the layout model. It covers ItemID comparison under canonical Unicode equivalence,
 * widget size parsing and cell counts, and the Layout queries that find items, slots and placed
 * bundle ids. The query tests fix which containers are searched, in what order, and that only one
 * folder level is opened. The equality tests show that empty pages, bank order and raw item bytes
 * all affect layout equality.
 */
#include "layout/model.h"

#include <gtest/gtest.h>

#include <unordered_set>

#include "layout/tests/layout_builder.h"

using namespace gridloom;
using namespace gridloom::fixture;

namespace {

// Flattens items to their raw id text so query results compare as plain string vectors.
std::vector<std::string> ids(const std::vector<HomeItem>& items) {
  std::vector<std::string> out;
  for (const auto& i : items) out.push_back(i.id.raw());
  return out;
}

}  // namespace

TEST(ItemIDTest, CanonicalEquivalenceDecidesEqualityOrderAndHash) {
  const ItemID composed("caf\xC3\xA9");     // é as one code point
  const ItemID decomposed("cafe\xCC\x81");  // e + combining acute
  EXPECT_EQ(composed, decomposed);
  // The hash must agree with equality, or the two spellings would fall into different buckets of
  // unordered containers.
  EXPECT_EQ(std::hash<ItemID>()(composed), std::hash<ItemID>()(decomposed));
  EXPECT_EQ(decomposed.raw(), "cafe\xCC\x81");  // prints unchanged
  EXPECT_LT(ItemID("a"), ItemID("ab"));         // a proper prefix comes first
  EXPECT_LT(ItemID("Z"), ItemID("a"));          // byte order for ASCII
  EXPECT_LT(ItemID("cafz"), composed);  // code point order of the composed form
}

TEST(WidgetSizeTest, TextFormIsExactAndCellsFollowSize) {
  EXPECT_EQ(widgetSizeFromString("extraLarge"), WidgetSize::extraLarge);
  // Parsing is case-sensitive: a capitalised name is rejected, not folded.
  EXPECT_EQ(widgetSizeFromString("Small"), std::nullopt);
  EXPECT_EQ(widgetSizeFromString("huge"), std::nullopt);
  EXPECT_EQ(cells(WidgetSize::small), 4);
  EXPECT_EQ(cells(WidgetSize::medium), 8);
  EXPECT_EQ(cells(WidgetSize::large), 16);
  // extraLarge takes the same 16 cells as large.
  EXPECT_EQ(cells(WidgetSize::extraLarge), 16);
}

TEST(LayoutQueryTest, EmptyLayoutFindsNothing) {
  Layout l;
  EXPECT_TRUE(l.homeScreenItems().empty());
  EXPECT_TRUE(l.allItems().empty());
  EXPECT_TRUE(l.placedBundleIDs().empty());
  EXPECT_EQ(l.item("a"), nullptr);
  EXPECT_EQ(l.slot("a"), std::nullopt);
}

TEST(LayoutQueryTest, OnlyOneLevelOfFoldersIsOpened) {
  Layout l;
  l.pages = {{folder("outer", {{folder("inner", {{app("deep")}})}})}};
  // Page items plus the contents of page folders one level down, so inner is listed but deep is
  // not.
  EXPECT_EQ(ids(l.homeScreenItems()), (std::vector<std::string>{"outer", "inner"}));
  EXPECT_EQ(l.item("deep"), nullptr);
  EXPECT_EQ(l.slot("deep"), std::nullopt);
  // placedBundleIDs still reaches the app two folders deep, unlike item and slot.
  EXPECT_EQ(l.placedBundleIDs(), (std::set<std::string>{"deep"}));
}

TEST(LayoutQueryTest, SearchOrdersDifferBetweenItemAndSlot) {
  // Same id in the App Bank and in a page folder: item() prefers the folder, slot() the App Bank.
  Layout l;
  HomeItem inFolder = app("x");
  inFolder.name = "in folder";
  l.pages = {{folder("f", {{inFolder}})}};
  l.bank = {app("x")};
  ASSERT_NE(l.item("x"), nullptr);
  EXPECT_EQ(l.item("x")->name, "in folder");
  EXPECT_EQ(l.slot("x"), (Slot{container::Bank{}, 0}));

  // Same id on page 2 and in a dock folder: both find the page copy.
  Layout m;
  HomeItem onPage = app("y");
  onPage.name = "page";
  m.dock = {folder("d", {{app("y")}})};
  // Two empty pages come first, so the slot reports page 2 and position 1 after z.
  m.pages = {{}, {}, {app("z"), onPage}};
  EXPECT_EQ(m.item("y")->name, "page");
  EXPECT_EQ(m.slot("y"), (Slot{container::PageAt{2}, 1}));
  // A dock folder's own slot is in the dock, even though the search for y skips its contents.
  EXPECT_EQ(m.slot("d"), (Slot{container::Dock{}, 0}));
}

TEST(LayoutQueryTest, SlotInsideSecondFolderPage) {
  Layout l;
  l.pages = {{}, {app("a"), app("b"), app("c"), folder("f", {{app("p")}, {app("q"), app("r")}})}};
  // Folder page 1 is the second page of f, and r is at index 1 after q.
  EXPECT_EQ(l.slot("r"), (Slot{container::Folder{"f", 1}, 1}));
  EXPECT_EQ(l.slot("f"), (Slot{container::PageAt{1}, 3}));
}

TEST(LayoutQueryTest, WebAppsAndBankAppsAreNotPlaced) {
  Layout l;
  l.pages = {{webApp("web"), app("a")}};
  l.bank = {app("b")};
  // A web app has no bundle id, which is why placedBundleIDs leaves it out.
  EXPECT_EQ(l.pages[0][0].bundleID(), std::nullopt);
  EXPECT_EQ(l.placedBundleIDs(), (std::set<std::string>{"a"}));
  EXPECT_NE(l.item("b"), nullptr);
  // Bank apps are not placed, yet item and slot still find them.
  EXPECT_EQ(l.slot("b"), (Slot{container::Bank{}, 0}));
}

TEST(LayoutEqualityTest, EmptyPagesBankOrderAndRawCount) {
  Layout a, b;
  a.pages = {{app("a")}};
  b.pages = {{app("a")}, {}};
  EXPECT_NE(a, b);
  a.bank = {app("x"), app("y")};
  Layout c = a;
  std::swap(c.bank[0], c.bank[1]);
  EXPECT_NE(a, c);
  Layout d = a;
  // Changing only the raw bytes of one item makes the layouts unequal.
  d.pages[0][0].raw = {1};
  EXPECT_NE(a, d);
  EXPECT_EQ(a, Layout(a));
}

TEST(HomeItemTest, KindQueries) {
  HomeItem w{ItemID("w"), kind::Widget{WidgetSize::large}, "w", {}};
  EXPECT_EQ(w.cells(), 16);
  EXPECT_FALSE(w.canBeInFolder());
  EXPECT_TRUE(app("a").folderPages().empty());
  EXPECT_EQ(app("a").cells(), 1);
  EXPECT_FALSE(webApp("x").isRemovable());
  // Walks every folder page and nested folders, keeping repeats in encounter order.
  EXPECT_EQ(folder("f", {{app("a"), folder("g", {{app("b")}})}, {app("a")}}).bundleIDs(),
            (std::vector<std::string>{"a", "b", "a"}));
  // Equal slots hash alike, so the duplicate collapses in the set.
  std::unordered_set<Slot> slots{Slot{container::Folder{"f", 1}, 2}, Slot{container::Folder{"f", 1}, 2}};
  EXPECT_EQ(slots.size(), 1u);
}
