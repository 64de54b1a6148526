#include "Gridloom/shell/main_window.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QApplication>
#include <QMenuBar>
#include <QDialog>
#include <QTest>
#include <qcoro/qcorotask.h>

#include "Gridloom/editor/editor_view.h"
#include "Gridloom/flows/review_panel.h"
#include "Gridloom/model/app_model.h"
#include "Gridloom/shell/app_commands.h"
#include "Gridloom/shell/service_wiring.h"
#include "Gridloom/style/chrome_buttons.h"
#include "tests/wait_until.h"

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

  // The editor lays the apply sheet over the whole window while reviewing: dark, whatever the appearance.
  // Ctrl+Return (Command-Return) opens the review from anywhere in the editor.
  ASSERT_TRUE(model->applyEdits({edit::MovePage{0, 1}}));
  QApplication::setActiveWindow(&window);
  QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_Return,
                  Qt::ControlModifier);
  // A button's shortcut clicks it the way a press does, which finishes on Qt's own short timer.
  EXPECT_TRUE(testing::waitUntil([&] { return model->showReview(); }));
  model->setShowReview(true);
  window.findChild<EditorView*>()->settleApplyLayer();  // at rest over the editor, not part way through its fade
  const QImage review = window.grab().toImage();
  review.save(QDir(GRIDLOOM_TEST_ARTIFACTS).filePath("main_window_review.png"));
  EXPECT_LT(review.pixelColor(review.width() - 8, review.height() - 8).lightness(), 40);
  auto* panel = window.findChild<ReviewContent*>();
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(model->canApply());
  EXPECT_TRUE(panel->applyButton()->isEnabled());
  // Bounded: a sample pipeline that never ends fails here in seconds.
  model->apply();
  ASSERT_TRUE(testing::waitUntil(
      [&] { return std::holds_alternative<apply_phase::Finished>(model->applyPhase()) && !model->readStatus(); }));
  window.grab().save(QDir(GRIDLOOM_TEST_ARTIFACTS).filePath("main_window_applied.png"));
  model->closeReview();
}

// The window shown and active, and a window-modal sheet of it just shown.
struct WindowWithSheet {
  std::unique_ptr<AppModel> model = makeHeadlessModel();
  MainWindow window{*model, [] {}};
  QDialog* dialog = nullptr;

  void open() {
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    dialog = new QDialog(window.centralWidget());
    dialog->setWindowModality(Qt::WindowModal);
    dialog->show();
  }
};

// A dialog of the window that closes while it has the keyboard hands it back to the window, so the menu shortcuts
// keep working: without a window manager nobody else does (the X server gives the focus to the root window).
TEST(MainWindow, TheKeyboardComesBackWhenADialogCloses) {
  WindowWithSheet shown;
  ASSERT_NO_FATAL_FAILURE(shown.open());
  MainWindow& window = shown.window;
  QDialog* dialog = shown.dialog;
  dialog->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
  dialog->reject();
  QApplication::setActiveWindow(nullptr);  // what the X server does without a window manager
  EXPECT_TRUE(testing::waitUntil([&] { return QApplication::activeWindow() == &window; }));
  delete dialog;
}

// A tooltip or menu of the window that closes while no window of the application is active closed because the
// person went to another application: the keyboard stays there.
TEST(MainWindow, APopupClosingAfterThePersonLeftDoesNotTakeTheKeyboardBack) {
  WindowWithSheet shown;
  shown.window.show();
  shown.window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&shown.window));
  auto* tip = new QWidget(shown.window.centralWidget(), Qt::ToolTip);
  tip->show();
  QApplication::setActiveWindow(nullptr);  // another application's window took the keyboard
  tip->hide();
  // Whatever the window would do, it does on the next turns of the event loop.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(QApplication::activeWindow(), nullptr);
  delete tip;
}

// A sheet or dialog of the window takes the keyboard once it shows, however it was opened, and keeps it while it is
// open: also when the platform leaves the keyboard with the window as it shows (a window manager that kept the
// focus where a drop was released) or activates the window later, and when something else of the window closes
// meanwhile (a menu, a tooltip) while Qt still counts the window as active.
TEST(MainWindow, AnOpenDialogHasTheKeyboard) {
  WindowWithSheet shown;
  ASSERT_NO_FATAL_FAILURE(shown.open());
  MainWindow& window = shown.window;
  QDialog* dialog = shown.dialog;
  window.activateWindow();
  EXPECT_TRUE(testing::waitUntil([&] { return QApplication::activeWindow() == dialog; }));
  // Activated later while the sheet is open (a click on it, a request of its own), the window passes the keyboard on.
  QApplication::setActiveWindow(&window);
  EXPECT_TRUE(testing::waitUntil([&] { return QApplication::activeWindow() == dialog; }));

  auto* tip = new QWidget(window.centralWidget(), Qt::ToolTip);
  tip->show();
  QApplication::setActiveWindow(&window);
  tip->hide();
  EXPECT_TRUE(testing::waitUntil([&] { return QApplication::activeWindow() == dialog; }));
  delete tip;
  delete dialog;
}

}  // namespace
}  // namespace gridloom
