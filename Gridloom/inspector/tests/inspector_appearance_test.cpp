// The inspector through a change of appearance: every tab, shown while the desktop switches between light and dark,
// draws what a fresh inspector in the new appearance draws (its cards, their labels, symbols, buttons and bars).
#include <gtest/gtest.h>

#include "Gridloom/inspector/inspector_view.h"
#include "Gridloom/inspector/swipes_pane.h"
#include "Gridloom/model/tests/model_fixture.h"
#include "Gridloom/style/tests/appearance_switch.h"

namespace gridloom {
namespace {

class InspectorAppearanceTest : public testing::ModelTest {
 protected:
  double now = 0;
  AnimationDriver driver{[this] { return now; }, nullptr};
};

TEST_F(InspectorAppearanceTest, EveryTabFollowsAChangeOfAppearance) {
  AppModel& m = sample();
  ASSERT_TRUE(m.draft());
  // A backup in History with its badge: the sample keeps one before its first write.
  ASSERT_TRUE(m.applyEdits({edit::Move{m.draft()->pages[1].back().id, container::PageAt{0}, 0}}));
  m.apply();
  ASSERT_TRUE(testing::pumpUntil([&] { return !m.backups().empty() && !isRunning(m.applyPhase()) && !m.readStatus(); }));
  // Something in every pane: a move, an item in the App Bank (a problem), an undo step.
  ASSERT_TRUE(m.applyEdits({edit::Move{m.draft()->pages[1].back().id, container::PageAt{0}, 0}}));
  ASSERT_TRUE(m.applyEdits({edit::Move{m.draft()->pages[0].back().id, container::Bank{}, std::nullopt}}));
  auto settings = std::make_shared<QSettings>(dir.filePath("inspector.ini"), QSettings::IniFormat);
  settings->setValue(SwipesPane::kDetailsOpenKey, true);
  for (InspectorTab tab : allInspectorTabs) {
    m.setInspectorTab(tab);
    testing::expectFollowsAppearance(
        [&]() -> std::unique_ptr<QWidget> {
          auto view = std::make_unique<InspectorView>(m, std::nullopt, settings, nullptr, driver);
          view->resize(InspectorView::kWidth, 1100);
          view->show();
          return view;
        },
        QStringLiteral("inspector-%1").arg(QString::fromUtf8(toString(tab).data())));
  }
}

}  // namespace
}  // namespace gridloom
