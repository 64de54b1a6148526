#include "Gridloom/shell/main_window.h"

#include <QApplication>
#include <QMenuBar>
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
  // A dialog or sheet of this window that closes while the application has the keyboard gives it back to this
  // window on the platform too. Without a window manager the X server hands the keyboard to the root window when
  // the dialog goes; Qt is left without an active window, and no shortcut works until the next click.
  if (event->type() == QEvent::Hide && watched != this) {
    auto* closing = qobject_cast<QWidget*>(watched);
    const QWidget* active = QApplication::activeWindow();
    if (closing && closing->isWindow() && closing->parentWidget() && closing->parentWidget()->window() == this &&
        (!active || active == closing || active == this))
      QTimer::singleShot(0, this, [this] {
        if (isVisible()) activateWindow();
      });
  }
  return QMainWindow::eventFilter(watched, event);
}

bool MainWindow::confirmReadAgain() { return askBeforeReadAgain(this); }

}  // namespace gridloom
