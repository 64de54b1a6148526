#include "Gridloom/canvas/marquee.h"

#include <gtest/gtest.h>

#include "Gridloom/model/tests/model_fixture.h"

namespace gridloom {
namespace {

class MarqueeTest : public testing::ModelTest {
 protected:
  AppModel& m() {
    if (model_) return *model_;
    Layout l;
    l.pages = {testing::apps("a", 4)};
    AppModel& mm = holding(l);
    // a0..a3 in a row of 60-point tiles.
    std::map<ItemID, QRectF> frames;
    for (int i = 0; i < 4; ++i) frames[ItemID("a" + std::to_string(i))] = QRectF(i * 100, 0, 60, 60);
    mm.setTileFrames(frames);
    return mm;
  }
};

TEST_F(MarqueeTest, BandSelectsTouchedTilesAndModifiersKeepTheBase) {
  m().setSelection({"a3"});
  MarqueeGesture g(m());
  g.press({10, 70});
  EXPECT_FALSE(g.move({13, 70}, {}));  // under four points: no band
  EXPECT_FALSE(m().marquee());
  EXPECT_TRUE(g.move({230, 30}, {}));
  EXPECT_EQ(m().selection(), (std::set<ItemID>{"a0", "a1", "a2"}));
  g.end();
  EXPECT_FALSE(m().marquee());
  EXPECT_EQ(m().selection(), (std::set<ItemID>{"a0", "a1", "a2"}));

  m().setSelection({"a3"});
  g.press({10, 70});
  g.move({130, 30}, Qt::ShiftModifier);
  g.move({130, 20}, {});  // releasing Shift keeps the base taken at the start
  EXPECT_EQ(m().selection(), (std::set<ItemID>{"a0", "a1", "a3"}));
  g.end();
}

TEST_F(MarqueeTest, TinyBandKeepsOnlyTheBaseAndComparingSelectsNothing) {
  m().setSelection({"a3"});
  MarqueeGesture g(m());
  g.press({30, 30});
  g.move({34, 30}, {});
  g.move({31, 31}, {});  // 1 x 1 point over a0
  EXPECT_TRUE(m().selection().empty());
  g.move({32, 31}, {});  // 2 points wide: touches a0
  EXPECT_EQ(m().selection(), (std::set<ItemID>{"a0"}));
  g.end();

  m().setSelection({"a3"});
  m().setComparing(true);
  g.press({10, 70});
  g.move({330, 30}, {});
  EXPECT_EQ(m().selection(), (std::set<ItemID>{"a3"}));
  EXPECT_FALSE(m().marquee());
  g.end();
}

}  // namespace
}  // namespace gridloom
