// The desktop application's entry. The window and the launch flags arrive with the shell; for now
// the process sets up what every view relies on and exits.
#include <QApplication>

#include "Gridloom/style/theme.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("com.vantiro"));
  QApplication::setApplicationName(QStringLiteral("gridloom"));
  gridloom::registerFonts();
  return 0;
}
