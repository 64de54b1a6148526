// "--sample" at launch: the window first shows on the editor, never on the welcome screen; a sample that cannot be
// read still shows the window, on the welcome screen with its notice.
#include "Gridloom/shell/sample_launch.h"

#include <gtest/gtest.h>

#include <QEvent>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <optional>

#include "Gridloom/model/app_model.h"
#include "tests/wait_until.h"

namespace gridloom {
namespace {

// Notes the model's mode when the window first shows.
class ModeAtShow : public QObject {
 public:
  explicit ModeAtShow(const AppModel& model) : model_(model) {}
  std::optional<AppMode> mode;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Show && !mode) mode = model_.mode();
    return false;
  }

 private:
  const AppModel& model_;
};

struct Case {
  const char* name;
  bool readable;
  AppMode shownOn;
};

TEST(SampleLaunch, TheWindowFirstShowsOnTheEditorOrOnTheWelcomeScreenWhenTheSampleCannotBeRead) {
  for (const Case& c : {Case{"readable", true, AppMode::editor}, Case{"missing", false, AppMode::welcome}}) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    AppModelContext context;
    context.settings = std::make_shared<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat);
    context.appFolder = dir.path().toStdString();
    context.timing = Timing::instant();
    if (!c.readable) context.sampleResource = dir.filePath("missing.json");
    AppModel model(context);
    QWidget window;
    ModeAtShow seen(model);
    window.installEventFilter(&seen);

    // The sample's device is read on a worker, which may have answered before this returns: either way the first
    // show finds the mode already decided.
    openSampleThenShow(model, window);
    ASSERT_TRUE(testing::waitUntil([&] { return window.isVisible(); }));
    EXPECT_EQ(seen.mode, c.shownOn);
    if (c.readable) {
      // The rest of the sequence (the phone's pages) goes on behind the shown window.
      EXPECT_TRUE(testing::waitUntil([&] { return model.draft().has_value(); }));
    } else {
      EXPECT_TRUE(model.notice().has_value());
    }
  }
}

}  // namespace
}  // namespace gridloom
