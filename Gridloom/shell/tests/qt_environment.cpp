// One QApplication for the whole test run, fonts registered as at start, settings kept in a private folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include "Gridloom/style/tests/shared_animations.h"
#include "Gridloom/style/theme.h"

// Q_INIT_RESOURCE has to be used outside any namespace, so it sits in a file-scope helper that
// SetUp calls.
static void initModelResources() { Q_INIT_RESOURCE(model); }

namespace {

class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // Static because QApplication keeps referring to argc and argv for as long as it lives.
    static int argc = 1;
    static char arg0[] = "gridloom_shell_tests";
    static char* argv[] = {arg0, nullptr};
    app_ = new QApplication(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("com.vantiro"));
    QApplication::setApplicationName(QStringLiteral("gridloom-shell-tests"));
    settings_ = new QTemporaryDir;
    // User-scope native settings are written under the temporary folder, so default QSettings in
    // tests never touch real settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_->path());
    gridloom::registerFonts();
    gridloom::testing::installSharedAnimationClock();
    initModelResources();
  }
  // The application goes before the folder that held its settings.
  void TearDown() override {
    delete app_;
    delete settings_;
  }

 private:
  QApplication* app_ = nullptr;
  QTemporaryDir* settings_ = nullptr;
};

// Registered during static initialisation so SetUp runs once before any test; gtest owns the
// environment.
[[maybe_unused]] const auto* environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace
