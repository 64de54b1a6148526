#include "Gridloom/shell/main_window.h"

#include <QApplication>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>

#include "Gridloom/model/text_catalogue.h"
#include "Gridloom/shell/app_commands.h"
#include "Gridloom/style/mnemonic_text.h"
#include "Gridloom/style/read_again_question.h"
#include "Gridloom/window/central_view.h"
#include "layout/brand.h"

namespace gridloom {

MainWindow::MainWindow(AppModel& model, std::function<void()> openSettings, QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("main"));
  setWindowTitle(QString::fromUtf8(Brand::displayName.data(), Brand::displayName.size()));
  setCentralWidget(makeCentralView(model, this));
  resize(defaultWidth, defaultHeight);

  QMenu* file = menuBar()->addMenu(withoutMnemonics(catalogue::text("menu.file")));
  QAction* settings = file->addAction(withoutMnemonics(catalogue::text("menu.settings")));
  settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
  settings->setMenuRole(QAction::PreferencesRole);
  connect(settings, &QAction::triggered, this, [openSettings = std::move(openSettings)] {
    if (openSettings) openSettings();
  });
  file->addSeparator();
  QAction* quit = file->addAction(withoutMnemonics(catalogue::text("menu.quit")));
  quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  quit->setMenuRole(QAction::QuitRole);
  connect(quit, &QAction::triggered, qApp, &QApplication::quit, Qt::QueuedConnection);

  QMenu* edit = menuBar()->addMenu(withoutMnemonics(catalogue::text("menu.edit")));
  QMenu* view = menuBar()->addMenu(withoutMnemonics(catalogue::text("menu.view")));
  commands_ = new AppCommands(model, edit, view, [this] { return confirmReadAgain(); }, this);
  qApp->installEventFilter(this);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // While a sheet is open this window takes no input: when the platform activates it anyway (a click on it, a
  // request of its own), the keyboard goes on to the sheet.
  if (type == QEvent::WindowActivate && watched == this) {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal->isVisible() && ownedWindow(modal))
      QTimer::singleShot(0, this, [this] { giveKeyboard(nullptr); });
  }
  if ((type != QEvent::Show && type != QEvent::Hide) || watched == this) return QMainWindow::eventFilter(watched, event);
  auto* window = qobject_cast<QWidget*>(watched);
  if (!window || !window->isWindow() || !ownedWindow(window)) return QMainWindow::eventFilter(watched, event);
  if (type == QEvent::Show) {
    // A sheet or dialog takes the keyboard once it shows, however it was opened. The platform may leave the keyboard
    // where it was: a window manager keeps the focus on this window when the sheet maps while the drop that opened
    // it is still being handled. Asked again once the event that showed it has returned.
    const Qt::WindowType kind = window->windowType();
    if ((kind == Qt::Dialog || kind == Qt::Sheet) && !window->testAttribute(Qt::WA_ShowWithoutActivating))
      QTimer::singleShot(0, this, [this, shown = QPointer<QWidget>(window)] { giveKeyboard(shown); });
  } else {
    // A window of this one that closes while the application has the keyboard gives it back: to a sheet or dialog
    // still open, else to this window. Without a window manager the X server hands the keyboard to the root window
    // when a dialog goes; Qt is left without an active window, and no shortcut works until the next click. A tooltip
    // or menu that closes with no window active closed because the person went to another application: it leaves
    // the keyboard there.
    const QWidget* active = QApplication::activeWindow();
    const bool dialog = window->windowType() == Qt::Dialog || window->windowType() == Qt::Sheet;
    if ((!active && dialog) || active == window || active == this)
      QTimer::singleShot(0, this, [this] { giveKeyboard(nullptr); });
  }
  return QMainWindow::eventFilter(watched, event);
}

bool MainWindow::ownedWindow(const QWidget* window) const {
  // Through the windows it was opened from: a dialog of a sheet of this window is this window's too.
  for (const QWidget* parent = window->parentWidget(); parent; parent = parent->window()->parentWidget())
    if (parent->window() == this) return true;
  return false;
}

void MainWindow::giveKeyboard(QPointer<QWidget> shown) {
  if (!isVisible()) return;
  // An open modal sheet keeps the keyboard whatever else shows or closes; then the window just shown; then this one.
  QWidget* target = this;
  QWidget* modal = QApplication::activeModalWidget();
  if (modal && modal->isVisible() && ownedWindow(modal))
    target = modal;
  else if (shown && shown->isVisible())
    target = shown;
  if (target->isActiveWindow()) return;
  target->raise();
  target->activateWindow();
}

bool MainWindow::confirmReadAgain() { return askBeforeReadAgain(this); }

}  // namespace gridloom
