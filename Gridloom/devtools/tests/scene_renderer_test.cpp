/*
 * Tests the screenshot tooling: the --only scene filter, the scene table, the capture's pixel size
 * and title bar, saving and restoring the default switches in settings, the appearance override,
 * and a whole runScreenshotScenes run that wants no scene.
 */
#include "Gridloom/devtools/scene_renderer.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <QDir>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "Gridloom/devtools/screenshot_scenes.h"

namespace gridloom {
namespace {

// A sample of scene names with shared prefixes, such as the two "20-sidebar" scenes, so that one
// prefix can match several names.
const QStringList kNames = {"01-welcome",      "02b-connect-trust",   "02c-connect-paired-dark",   "20-sidebar-light",
                            "20-sidebar-dark", "12-device-iPhone16e", "27-editor-no-changes-light"};

// Builds a command line shaped like the application's and appends the case's extra arguments. It
// returns the names from kNames that sceneWanted keeps, in kNames order.
QStringList wantedWith(const QStringList& tail) {
  QStringList arguments = {QStringLiteral("/usr/bin/Gridloom"), QStringLiteral("--render-screenshots"),
                           QStringLiteral("/tmp/out")};
  arguments += tail;
  QStringList wanted;
  for (const QString& name : kNames)
    if (sceneWanted(name, arguments)) wanted << name;
  return wanted;
}

TEST(SceneFilter, OnlyTakesCommaSeparatedCaseSensitivePrefixes) {
  struct Case {
    QStringList tail;
    QStringList wanted;
  };
  // Empty parts match nothing: a lone comma or an empty string filters out every scene, and
  // ",,01," keeps only 01-welcome.
  const Case cases[] = {
      {{}, kNames},
      {{"--only"}, kNames},  // last argument: no filter
      {{"--only", "02b,20-side"}, {"02b-connect-trust", "20-sidebar-light", "20-sidebar-dark"}},
      {{"--only", ","}, {}},
      {{"--only", ""}, {}},
      {{"--only", ",,01,"}, {"01-welcome"}},
      {{"--only", "02b, 20-side"}, {"02b-connect-trust"}},  // the blank stays in the part
      {{"--only", "Welcome"}, {}},
      {{"--only", "01-welcome"}, {"01-welcome"}},  // a whole name is its own prefix
      {{"--only", "12"}, {"12-device-iPhone16e"}},
      {{"--only", "01", "--only", "20"}, {"01-welcome"}},  // only the first counts
  };
  // The joined tail goes into the failure message so that a failing row can be told apart from the
  // others.
  for (const Case& c : cases) EXPECT_EQ(wantedWith(c.tail), c.wanted) << c.tail.join(' ').toStdString();
}

// removeDuplicates returns how many entries it removed, so 0 means every name in the table is
// distinct.
TEST(SceneFilter, TableNamesAreUniqueAndThirtySix) {
  QStringList names;
  for (const ScenePlan& plan : sceneTable()) names << plan.name;
  EXPECT_EQ(names.size(), 36);
  EXPECT_EQ(names.removeDuplicates(), 0);
  EXPECT_TRUE(names.contains("12-device-iPhone16e"));
  EXPECT_TRUE(names.contains("14-device-iPadAir11"));
}

// Images are twice the point size, and with chrome the title bar height is added, also doubled. A
// width of 300.75 points gives 601.5, which comes out as 601 pixels.
TEST(SceneCapture, PixelSizesAreTwiceThePointSizes) {
  struct Case {
    double width, height;
    bool chrome;
    int pixelsWide, pixelsHigh;
  };
  const Case cases[] = {
      {268, 860, false, 536, 1720},
      {268, 860, true, 536, 1720 + int(2 * kSceneTitleBarHeight)},
      {300.75, 100, false, 601, 200},
  };
  for (const Case& c : cases) {
    QWidget content;
    // The widget is sized in whole points, while the request carries the exact width.
    content.resize(int(c.width), int(c.height));
    SceneRequest request{QStringLiteral("x"), false, c.chrome, QStringLiteral("Gridloom"), c.width, c.height};
    const QImage image = captureScene(content, request);
    EXPECT_EQ(image.width(), c.pixelsWide);
    EXPECT_EQ(image.height(), c.pixelsHigh);
  }
}

TEST(SceneCapture, ChromeDrawsTitleBarAboveTheContent) {
  QWidget content;
  content.resize(200, 100);
  content.setAutoFillBackground(true);
  QPalette p = content.palette();
  p.setColor(QPalette::Window, Qt::red);
  content.setPalette(p);
  const SceneRequest request{QStringLiteral("x"), true, true, QStringLiteral("Gridloom"), 200, 100};
  const QImage image = captureScene(content, request);
  // The image is saved as an artifact for inspection; the checks below read the image in memory,
  // not the file.
  image.save(QDir(GRIDLOOM_TEST_ARTIFACTS).filePath(QStringLiteral("devtools-chrome.png")));
  // Pixel rows 0 to bar-1 belong to the title bar, so row bar/2 falls inside the bar and row
  // bar+50 falls in the red content.
  const int bar = int(2 * kSceneTitleBarHeight);
  EXPECT_NE(image.pixelColor(200, bar / 2), QColor(Qt::red));
  EXPECT_EQ(image.pixelColor(200, bar + 50), QColor(Qt::red));
  // The close button's red-orange on the left of the bar.
  EXPECT_GT(image.pixelColor(40, bar / 2).red(), 200);
}

// Only the switch keys are recorded, three of them. A key that was absent is recorded as absent,
// so restoring removes it instead of writing a value.
TEST(DefaultSwitches, RestoreLeavesAbsentKeysAbsentAndPutsValuesBack) {
  QTemporaryDir dir;
  QSettings settings(dir.filePath("settings.ini"), QSettings::IniFormat);
  settings.setValue("sidebar.historyOpen", true);
  settings.setValue("unrelated", 5);
  const SavedSwitches saved = saveDefaultSwitches(settings);
  ASSERT_EQ(saved.size(), 3u);
  // Sets every default switch, as a scene run does before rendering.
  for (const DefaultSwitch& s : kDefaultSwitches) settings.setValue(s.key, s.value);
  settings.setValue("inspector.detailsOpen", true);  // a scene changes one in between
  restoreDefaultSwitches(settings, saved);
  EXPECT_FALSE(settings.contains("sidebar.profilesOpen"));
  EXPECT_FALSE(settings.contains("inspector.detailsOpen"));
  EXPECT_EQ(settings.value("sidebar.historyOpen"), QVariant(true));
  EXPECT_EQ(settings.value("unrelated").toInt(), 5);
}

TEST(Appearance, OverrideFollowsTheSceneAndResetPutsTheSystemBack) {
  // The variable is unset first so that the starting scheme comes from the system alone.
  qunsetenv("GRIDLOOM_APPEARANCE");
  const ColorScheme before = systemColorScheme();
  {
    AppearanceOverride appearance;
    appearance.set(ColorScheme::dark);
    EXPECT_EQ(systemColorScheme(), ColorScheme::dark);
    appearance.set(ColorScheme::light);
    EXPECT_EQ(systemColorScheme(), ColorScheme::light);
    // The override is left on dark at the end of the scope so that its destructor has a change to
    // undo.
    appearance.set(ColorScheme::dark);
  }
  // Destroying the override unsets the variable, and the scheme goes back to the system's.
  EXPECT_FALSE(qEnvironmentVariableIsSet("GRIDLOOM_APPEARANCE"));
  EXPECT_EQ(systemColorScheme(), before);
}

}  // namespace
}  // namespace gridloom

namespace gridloom {
namespace {

// Every preparation runs, no scene is wanted, and the switches come back as they were.
TEST(ScreenshotRun, FilteredOutRunPreparesEverySceneWritesNothingAndRestoresTheSwitches) {
  QTemporaryDir dir;
  QSettings settings(dir.filePath("settings.ini"), QSettings::IniFormat);
  settings.setValue("sidebar.historyOpen", true);
  const QString out = dir.filePath("shots");
  // A "," filter matches no scene, as in the filter table, yet the run still creates the output
  // folder.
  const QStringList arguments = {"Gridloom", "--render-screenshots", out, "--only", ","};
  // waitFor drives the coroutine to completion on this thread; the result lists the scenes that
  // failed.
  const QStringList failed = QCoro::waitFor(runScreenshotScenes(out, arguments, settings));
  EXPECT_TRUE(failed.isEmpty());
  EXPECT_TRUE(QDir(out).exists());
  EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty());
  EXPECT_FALSE(settings.contains("sidebar.profilesOpen"));
  EXPECT_FALSE(settings.contains("inspector.detailsOpen"));
  EXPECT_EQ(settings.value("sidebar.historyOpen"), QVariant(true));
}

}  // namespace
}  // namespace gridloom
