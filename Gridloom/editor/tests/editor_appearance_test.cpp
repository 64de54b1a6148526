// The editor through a change of appearance: the whole window's content (toolbar, sidebar, stage, shelf with its
// drawer and search field, inspector) and the sheets, shown while the desktop switches between light and dark, draw
// what the same views built fresh in the new appearance draw.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QUuid>

#include "Gridloom/canvas/canvas_view.h"
#include "Gridloom/editor/editor_view.h"
#include "Gridloom/editor/sheets.h"
#include "Gridloom/editor/shelf_view.h"
#include "Gridloom/model/tests/model_fixture.h"
#include "Gridloom/style/tests/appearance_switch.h"

namespace gridloom {
namespace {

class EditorAppearanceTest : public testing::ModelTest {
 protected:
  double now = 0;
  AnimationDriver driver{[this] { return now; }, nullptr};
};

TEST_F(EditorAppearanceTest, TheEditorFollowsAChangeOfAppearance) {
  AppModel& m = sample();
  m.setDrawerExpanded(true);
  m.setSidebarShown(true);
  ASSERT_TRUE(m.applyEdits({edit::Move{m.draft()->pages[0].back().id, container::Bank{}, std::nullopt}}));
  const auto settings = std::make_shared<QSettings>(dir.filePath("editor.ini"), QSettings::IniFormat);
  for (const bool searching : {false, true}) {
    testing::expectFollowsAppearance(
        [&]() -> std::unique_ptr<QWidget> {
          auto view = std::make_unique<EditorView>(m, EditorHooks{}, settings, nullptr, &driver);
          view->resize(1400, 900);
          view->show();
          if (searching) view->content()->shelf()->searchField()->setText(QStringLiteral("a"));
          return view;
        },
        searching ? QStringLiteral("editor-searching") : QStringLiteral("editor"));
  }
}

// Reduce motion is the desktop's at each moment: the stage takes a change while it shows.
TEST_F(EditorAppearanceTest, TheStageTakesReduceMotionLive) {
  sample();
  testing::AppearanceSwitch appearance;
  appearance.to(ColorScheme::light, false);
  EditorView view(model(), EditorHooks{}, std::make_shared<QSettings>(dir.filePath("editor.ini"), QSettings::IniFormat),
                  nullptr, &driver);
  CanvasView* canvas = view.content()->canvas();
  EXPECT_FALSE(canvas->reduceMotion());
  appearance.to(ColorScheme::light, true);
  EXPECT_TRUE(canvas->reduceMotion());
  appearance.to(ColorScheme::dark, false);
  EXPECT_FALSE(canvas->reduceMotion());
}

TEST_F(EditorAppearanceTest, TheSheetsFollowAChangeOfAppearance) {
  AppModel& m = sample();
  const Page& first = m.draft()->pages.front();
  const auto shown = [](std::unique_ptr<QWidget> sheet) {
    sheet->adjustSize();
    sheet->show();
    return sheet;
  };
  testing::expectFollowsAppearance(
      [&] { return shown(std::make_unique<CreateFolderSheet>(m, FolderDraft{QUuid(), {first[0].id, first[1].id}, "Work"})); },
      QStringLiteral("sheet-new-folder"));
  testing::expectFollowsAppearance(
      [&] { return shown(std::make_unique<MoveSheet>(m, MoveRequest{QUuid(), {first[0].id}, false})); },
      QStringLiteral("sheet-move"));
  testing::expectFollowsAppearance([&] { return shown(std::make_unique<SaveProfileSheet>(m)); },
                                   QStringLiteral("sheet-save-profile"));
  testing::expectFollowsAppearance(
      [&] {
        auto find = std::make_unique<FindSheet>(m);
        find->field()->setText(QString::fromStdString(first.front().name.substr(0, 2)));
        return shown(std::move(find));
      },
      QStringLiteral("sheet-find"));
}

}  // namespace
}  // namespace gridloom
