#include "Gridloom/shell/main_window.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QMenuBar>
#include <qcoro/qcorotask.h>

#include "Gridloom/model/app_model.h"
#include "Gridloom/shell/app_commands.h"
#include "Gridloom/shell/service_wiring.h"

namespace gridloom {
namespace {

TEST(MainWindow, TitledAtItsSizeWithFileEditViewMenus) {
  auto model = makeHeadlessModel();
  int settingsOpened = 0;
  MainWindow window(*model, [&] { ++settingsOpened; });
  EXPECT_EQ(window.windowTitle(), "Gridloom");
  EXPECT_EQ(window.size(), QSize(1320, 860));
  QStringList menus;
  for (QAction* a : window.menuBar()->actions()) menus << a->text();
  EXPECT_EQ(menus, QStringList({"File", "Edit", "View"}));
  QAction* settings = window.menuBar()->actions()[0]->menu()->actions()[0];
  EXPECT_EQ(settings->text(), "Settings…");
  EXPECT_EQ(settings->shortcut(), QKeySequence("Ctrl+,"));
  settings->trigger();
  EXPECT_EQ(settingsOpened, 1);

  window.show();
  window.grab().save(QDir(GRIDLOOM_TEST_ARTIFACTS).filePath("main_window_welcome.png"));
  QCoro::waitFor(model->openSample(std::chrono::milliseconds(0)));
  ASSERT_EQ(model->mode(), AppMode::editor);
  EXPECT_TRUE(window.commands().action(MenuCommand::find)->isEnabled());
  const QImage editor = window.grab().toImage();
  editor.save(QDir(GRIDLOOM_TEST_ARTIFACTS).filePath("main_window_sample.png"));
  // The stand-in draws the phone in the middle: dark body pixels at the centre.
  const QColor centre = editor.pixelColor(editor.width() / 2, editor.height() / 2);
  EXPECT_LT(centre.lightness(), 128);
}

}  // namespace
}  // namespace gridloom
