/*
 * Tests the text helpers that turn drag-probe values into readable lines. Points always show a
 * decimal digit, booleans print as words and name lists print as bracketed quoted lists. Drop
 * targets and hover state print in a nested debugging form, and a page's item names are joined
 * with commas.
 */
#include "Gridloom/devtools/drag_probe_text.h"

#include <gtest/gtest.h>

namespace gridloom {
namespace {

// Whole numbers gain ".0" (300 gives "300.0", -2 gives "-2.0"), while a long fraction keeps every
// digit it has instead of being rounded.
TEST(ProbeText, PointsBoolsAndNameLists) {
  EXPECT_EQ(probePoint({300, 12.5}), "(300.0, 12.5)");
  EXPECT_EQ(probePoint({0.1, -2}), "(0.1, -2.0)");
  EXPECT_EQ(probePoint({532.2663706992231, 0}), "(532.2663706992231, 0.0)");
  EXPECT_EQ(probeBool(true), "true");
  EXPECT_EQ(probeNameList({}), "[]");
  EXPECT_EQ(probeNameList({"shelf", "stage"}), "[\"shelf\", \"stage\"]");
}

TEST(ProbeText, TargetsInTheirDebuggingForm) {
  const std::pair<DropTarget, std::string> cases[] = {
      {drop_target::Item{ItemID("com.apple.Maps")}, "item(com.apple.Maps)"},
      {drop_target::InContainer{container::PageAt{1}}, "container(page(1))"},
      {drop_target::InContainer{container::Folder{ItemID("folder:x"), 0}}, "container(folder(folder:x, 0))"},
      {drop_target::InContainer{container::Dock{}}, "container(dock)"},
      {drop_target::PageHeader{2}, "pageHeader(2)"},
      {drop_target::Bank{}, "bank"},
      {drop_target::Library{}, "library"},
  };
  // Containers nest inside the target's text, so a folder target shows its id and page index:
  // folder(folder:x, 0).
  for (const auto& [target, text] : cases) EXPECT_EQ(probeTargetText(target), text);
  // An absent hover or armed item prints as "-".
  EXPECT_EQ(probeStateText(std::nullopt, false, std::nullopt), "hover=- preview=false armed=-");
  EXPECT_EQ(probeStateText(drop_target::Item{ItemID("a")}, true, ItemID("a")), "hover=item(a) preview=true armed=a");
}

TEST(ProbeText, PageNamesJoinEveryKindAndAppsSkipTheRest) {
  const HomeItem app{ItemID("a"), kind::App{"a"}, "Alpha", {}};
  const HomeItem widget{ItemID("w"), kind::Widget{WidgetSize::small}, "Weather", {}};
  const HomeItem unnamed{ItemID("b"), kind::App{"b"}, "", {}};
  Layout layout;
  layout.pages = {{widget, app, unnamed}, {}};
  // The names are joined with commas, so the unnamed third item leaves a trailing comma after
  // "Alpha". An empty page, a page index past the end and no layout all give an empty string.
  EXPECT_EQ(probePageNames(layout, 0), "Weather,Alpha,");
  EXPECT_EQ(probePageNames(layout, 1), "");
  EXPECT_EQ(probePageNames(layout, 2), "");
  EXPECT_EQ(probePageNames(std::nullopt, 0), "");
  // probeApps keeps only app kinds: the widget drops out and the two apps stay in page order.
  const auto apps = probeApps(layout.pages[0]);
  ASSERT_EQ(apps.size(), 2u);
  EXPECT_EQ(apps[0].id, ItemID("a"));
}

}  // namespace
}  // namespace gridloom
