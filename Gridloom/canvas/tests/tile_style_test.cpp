/*
 * Checks tileStyle, which turns an item, its art size, a TileState, an optional usage map and the
 * reduce-motion flag into sizes, rings, opacities and motion for one tile. Heat values come from
 * the item's share against the largest share in the HeatContext, and state effects are checked
 * case by case against each other. tileState is checked separately: it derives the targeted and
 * carried flags from the model's current drag.
 */
#include "Gridloom/canvas/tile_style.h"

#include <gtest/gtest.h>

#include "Gridloom/model/tests/model_fixture.h"

namespace gridloom {
namespace {

using testing::app;
using testing::widget;

const QSizeF icon64(64, 64);

// Takes the map by value so that it can be moved into the context.
HeatContext heatOf(std::unordered_map<ItemID, double> shares) { return HeatContext::of(std::move(shares)); }

TEST(TileStyle, SizesRadiiAndRingWidths) {
  // At 64 points the unit is 1 and the selection ring is 2.5 wide; at 20 points the ring narrows
  // to 1.5. The corner radius of a widget depends on its size: 22 for a medium widget and 11 for a
  // small one.
  const TileStyle icon = tileStyle(app("a"), icon64, {}, std::nullopt, false);
  EXPECT_DOUBLE_EQ(icon.unit, 1);
  EXPECT_NEAR(icon.cornerRadius, 14.3168, 1e-9);
  EXPECT_DOUBLE_EQ(icon.ringWidth, 2.5);
  EXPECT_DOUBLE_EQ(tileStyle(app("a"), QSizeF(20, 20), {}, std::nullopt, false).ringWidth, 1.5);
  EXPECT_DOUBLE_EQ(tileStyle(widget("w", WidgetSize::medium), QSizeF(338, 158), {}, std::nullopt, false).cornerRadius,
                   22);
  EXPECT_DOUBLE_EQ(tileStyle(widget("w", WidgetSize::small), QSizeF(79, 79), {}, std::nullopt, false).cornerRadius, 11);
}

TEST(TileStyle, HeatBoundaries) {
  // Badge from a share of 0.03; ring only above an intensity of 0.18 (a = sqrt(s / peak)).
  const HeatContext heat = heatOf({{ItemID("peak"), 1.0},
                                   {ItemID("three"), 0.03},
                                   {ItemID("under"), 0.0299},
                                   {ItemID("edge"), 0.18 * 0.18},
                                   {ItemID("zero"), 0.0}});
  // Every style here uses the same usage map, with a peak share of 1.0.
  const auto style = [&](const char* id) { return tileStyle(app(id), icon64, {}, heat, false); };
  EXPECT_TRUE(style("three").badgeShare);
  EXPECT_FALSE(style("under").badgeShare);
  // A share of 0.18² gives an intensity of exactly 0.18, and the ring needs more than that; 0.03
  // gives about 0.173, enough for a badge but not for a ring.
  EXPECT_NEAR(style("edge").intensity, 0.18, 1e-12);
  EXPECT_FALSE(style("edge").heatRing);
  EXPECT_FALSE(style("three").heatRing);  // a = sqrt(0.03) ≈ 0.173
  EXPECT_TRUE(style("peak").heatRing);
  // An item missing from the map dims like one with a zero share, to 0.42, and gets no badge.
  EXPECT_DOUBLE_EQ(style("missing").artOpacity, 0.42);
  EXPECT_FALSE(style("missing").badgeShare);
  EXPECT_DOUBLE_EQ(style("zero").artOpacity, 0.42);
  EXPECT_DOUBLE_EQ(style("peak").artOpacity, 1);
  const TileStyle top = style("peak");
  EXPECT_DOUBLE_EQ(top.heatRingWidth, 2.6);
  EXPECT_DOUBLE_EQ(top.heatRingOpacity, 1);
  // A peak of 0 gives no intensity.
  EXPECT_DOUBLE_EQ(tileStyle(app("a"), icon64, {}, heatOf({{ItemID("a"), 0.0}}), false).intensity, 0);
  // Without the usage map every artwork is opaque.
  EXPECT_DOUBLE_EQ(tileStyle(app("a"), icon64, {}, std::nullopt, false).artOpacity, 1);
  EXPECT_EQ(shareBadgeText(0.03), QStringLiteral("3%"));
}

TEST(TileStyle, ShareBadgeWritesThePercentAsTheLocaleDoes) {
  // Holds the default locale so that it can be put back after the loop; EXPECT_EQ does not leave
  // the test, so the restore always runs.
  const QLocale saved;
  const std::pair<QLocale, QString> cases[] = {
      {QLocale(QLocale::German, QLocale::Germany), QStringLiteral("25\u00A0%")},
      {QLocale(QLocale::Turkish, QLocale::Turkey), QStringLiteral("%25")},
      {QLocale(QLocale::English, QLocale::UnitedKingdom), QStringLiteral("25%")},
  };
  // Each locale places the percent sign in its own way: German puts a no-break space before it,
  // Turkish puts it in front, and UK English writes it straight after the number.
  for (const auto& [locale, want] : cases) {
    QLocale::setDefault(locale);
    EXPECT_EQ(shareBadgeText(0.25), want) << locale.name().toStdString();
  }
  QLocale::setDefault(saved);
}

TEST(TileStyle, StatesAndTheirPrecedence) {
  struct Case {
    TileState state;
    bool reduceMotion;
    double stateScale, targetScale, ring, opacity;
    bool jiggles;
  };
  TileState selected{.selected = true};
  TileState armedAndSelected{.selected = true, .armed = true};
  TileState flashing{.flashing = true};
  TileState targeted{.targeted = true};
  TileState carried{.carried = true};
  TileState landing{.carried = true, .landing = true};
  // Selection lifts the tile to 1.04 and arming raises that to 1.1. A flash pops to 1.12 except
  // under reduce motion. A drop target shrinks toward 0.92 and jiggles only without reduce motion.
  // A carried tile drops to 0.25 opacity, and to 0 once it is landing.
  const Case cases[] = {
      {{}, false, 1, 1, 0, 1, false},
      {selected, false, 1.04, 1, 2.5, 1, false},
      {armedAndSelected, false, 1.1, 1, 2.5, 1, false},
      {flashing, false, 1.12, 1, 0, 1, false},
      {flashing, true, 1, 1, 0, 1, false},  // no flash pop with reduce motion
      {targeted, false, 1, 0.92, 0, 1, true},
      {targeted, true, 1, 0.92, 0, 1, false},
      {carried, false, 1, 1, 0, 0.25, false},
      {landing, false, 1, 1, 0, 0, false},
  };
  for (const Case& c : cases) {
    const TileStyle s = tileStyle(app("a"), icon64, c.state, std::nullopt, c.reduceMotion);
    EXPECT_DOUBLE_EQ(s.stateScale, c.stateScale);
    EXPECT_DOUBLE_EQ(s.targetScale, c.targetScale);
    EXPECT_DOUBLE_EQ(s.selectionRingWidth, c.ring);
    EXPECT_DOUBLE_EQ(s.tileOpacity, c.opacity);
    EXPECT_EQ(s.jiggles, c.jiggles);
  }
  // A targeted tile also dims its art to 0.6, and a flashing tile keeps its glow under reduce
  // motion even though the pop is gone.
  EXPECT_DOUBLE_EQ(tileStyle(app("a"), icon64, targeted, std::nullopt, false).artOpacity, 0.6);
  EXPECT_TRUE(tileStyle(app("a"), icon64, flashing, std::nullopt, true).flashGlow);  // the glow still shows
}

class TileStateTest : public testing::ModelTest {};

TEST_F(TileStateTest, TargetedOnlyUnderAnItemDragThatDoesNotCarryIt) {
  // b is lifted and hovered over a, so a is a target; once a itself is lifted, it is not a target
  // even while the pointer rests over its own tile.
  AppModel& m = holding(Layout{{}, {{app("a"), app("b")}}, {}});
  const HomeItem a = m.draft()->pages[0][0];
  m.liftItem(ItemID("b"));
  m.hoverEnter(drop_target::Item{ItemID("a")});
  EXPECT_TRUE(tileState(m, a, {}, false).targeted);
  m.liftItem(ItemID("a"));  // resting over its own tile
  EXPECT_FALSE(tileState(m, a, {}, false).targeted);
  m.clearDragState();
  // A page drag hovering over a targets no tile. With a in the carried set, the last argument
  // decides the carried flag: true marks it carried and false does not.
  m.setDragPage(0);  // a page drag targets no tile
  m.hoverEnter(drop_target::Item{ItemID("a")});
  EXPECT_FALSE(tileState(m, a, {}, false).targeted);
  EXPECT_TRUE(tileState(m, a, {ItemID("a")}, true).carried);
  EXPECT_FALSE(tileState(m, a, {ItemID("a")}, false).carried);
}

}  // namespace
}  // namespace gridloom
