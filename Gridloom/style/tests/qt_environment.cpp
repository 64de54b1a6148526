// One QApplication for the whole test run (fonts and painting need it), fonts registered as the
// application does at start.
#include <gtest/gtest.h>

#include <QApplication>

#include "Gridloom/style/tests/shared_animations.h"
#include "Gridloom/style/theme.h"

namespace {

class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char arg0[] = "gridloom_style_tests";
    static char* argv[] = {arg0, nullptr};
    app_ = new QApplication(argc, argv);
    gridloom::registerFonts();
    gridloom::testing::installSharedAnimationClock();
  }
  void TearDown() override { delete app_; }

 private:
  QApplication* app_ = nullptr;
};

[[maybe_unused]] const auto* environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace
