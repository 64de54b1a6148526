#include "Gridloom/shell/main_window.h"

#include <QShowEvent>

#include "Gridloom/shell/central_placeholder.h"
#include "layout/brand.h"

namespace gridloom {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("main"));
  setWindowTitle(QString::fromUtf8(Brand::displayName.data(), Brand::displayName.size()));
  setCentralWidget(makeCentralView(this));
  resize(defaultWidth, defaultHeight);
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!event->spontaneous()) emit contentShown();
}

}  // namespace gridloom
