#include "Gridloom/canvas/stage_pill.h"

#include <gtest/gtest.h>

#include "Gridloom/model/tests/model_fixture.h"
#include "layout/layout_edit.h"

namespace gridloom {
namespace {

using K = StagePillContent::Kind;

class StagePillTest : public testing::ModelTest {};

TEST_F(StagePillTest, FirstStateThatAppliesWins) {
  Layout l;
  l.pages = {testing::apps("a", 3)};
  AppModel& m = holding(l);
  EXPECT_FALSE(stagePillContent(m));  // unchanged draft
  m.applyEdits({edit::Move{"a0", container::Dock{}, std::nullopt}}, "Move");
  ASSERT_TRUE(stagePillContent(m));
  EXPECT_EQ(stagePillContent(m)->kind, K::compareHint);
  EXPECT_EQ(stagePillContent(m)->text, QString("Hold Space to compare with your iPhone"));
  m.setShowGallery(true);
  EXPECT_FALSE(stagePillContent(m));
  m.setHeatOverlay(true);
  EXPECT_EQ(stagePillContent(m)->kind, K::heatKey);
  m.setPreviewTitle("Tidy & Co");
  EXPECT_EQ(stagePillContent(m)->text, QString("Preview · Tidy & Co"));
  m.setComparing(true);
  EXPECT_EQ(stagePillContent(m)->kind, K::comparing);
  EXPECT_EQ(stagePillContent(m)->text, QString("Before · the iPhone as it is now"));
}

}  // namespace
}  // namespace gridloom
