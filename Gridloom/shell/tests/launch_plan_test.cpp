/*
 * Tests planLaunch, which turns the whole argument list (executable first) and a working directory
 * into a LaunchPlan. The plan names the developer run, its paths resolved against that directory,
 * the model kind, the window flags and any flag left without its value. The second test maps
 * plan.qtArguments back to strings to check what Qt receives, and checks that unknownOptions
 * reports leftover option-like words. The third feeds the plan, Qt's share and a fake environment
 * lookup into headlessPlatform to see when "offscreen" is chosen.
 */
#include "Gridloom/shell/launch_plan.h"

#include <gtest/gtest.h>

#include <QMap>

namespace gridloom {
namespace {

// One expected outcome per argument list; every field after args is compared with the LaunchPlan
// member of the same meaning in the loop below.
struct Row {
  const char* name;
  QStringList args;  // after the executable
  DeveloperRun run;
  QStringList paths;
  ModelKind model;
  bool openMainWindow;
  bool hideWindows;
  bool quitOnLastWindowClosed;
  bool openSample;
  // Name of the flag whose value ran out, empty when nothing was missing; across the rows it is
  // set only when no developer run was chosen.
  QString missingValue;
};

TEST(LaunchPlan, FlagsDecideRunModelAndWindows) {
  using enum DeveloperRun;
  const ModelKind live = ModelKind::live, headless = ModelKind::headless;
  // The rows pin the rules: relative values are joined to "/cwd" while absolute ones stay, values
  // are taken verbatim even when they look like flags, "--self-test" outranks the probe, the first
  // occurrence of a flag wins, and matches are exact and case-sensitive. For example,
  // "--render-app-icon x --render-screenshots s" gives the icon run the paths "/cwd/x" and
  // "/cwd/--render-screenshots".
  const Row rows[] = {
      {"normal", {}, none, {}, live, true, false, true, false, ""},
      {"sample", {"--sample"}, none, {}, live, true, false, true, true, ""},
      {"self-test", {"--self-test"}, selfTest, {}, headless, false, true, false, false, ""},
      {"drag probe", {"--drag-probe", "out"}, dragProbe, {"/cwd/out"}, live, false, false, true, false, ""},
      {"app icon", {"--render-app-icon", "set", "/abs/icon.png"}, renderAppIcon, {"/cwd/set", "/abs/icon.png"}, live,
       false, true, true, false, ""},
      {"screenshots", {"--render-screenshots", "shots"}, renderScreenshots, {"/cwd/shots"}, headless, false, true,
       false, false, ""},
      {"screenshots without folder", {"--render-screenshots"}, none, {}, headless, false, true, false, false,
       "--render-screenshots"},
      {"self-test wins over the probe", {"--drag-probe", "d", "--self-test"}, selfTest, {}, headless, false, true,
       false, false, ""},
      {"first probe folder wins", {"--drag-probe", "a", "--drag-probe", "b"}, dragProbe, {"/cwd/a"}, live, false,
       false, true, false, ""},
      {"icon with one path falls to screenshots", {"--render-app-icon", "x", "--render-screenshots", "s"},
       renderAppIcon, {"/cwd/x", "/cwd/--render-screenshots"}, headless, false, true, false, false, ""},
      {"icon missing a path, then screenshots", {"--render-screenshots", "s", "--render-app-icon", "x"},
       renderScreenshots, {"/cwd/s"}, headless, false, true, false, false, ""},
      {"icon with one path alone", {"--render-app-icon", "x"}, none, {}, live, false, true, true, false,
       "--render-app-icon"},
      {"icon before screenshots", {"--render-app-icon", "a", "b", "--render-screenshots", "s"}, renderAppIcon,
       {"/cwd/a", "/cwd/b"}, headless, false, true, false, false, ""},
      {"values taken verbatim", {"--render-screenshots", "--only"}, renderScreenshots, {"/cwd/--only"}, headless,
       false, true, false, false, ""},
      {"sample with a developer flag", {"--sample", "--drag-probe", "d"}, dragProbe, {"/cwd/d"}, live, false, false,
       true, false, ""},
      {"probe beside screenshots uses the headless model", {"--render-screenshots", "s", "--drag-probe", "p"},
       dragProbe, {"/cwd/p"}, headless, false, true, false, false, ""},
      {"probe as last argument", {"--drag-probe"}, none, {}, live, false, false, true, false, "--drag-probe"},
      {"near misses are no flags", {"--Sample", "--self-test=1", "--sample-x", "--drag-probes"}, none, {}, live, true,
       false, true, false, ""},
  };
  for (const Row& row : rows) {
    // Labels any failing expectation with the row's name.
    SCOPED_TRACE(row.name);
    // The executable is prepended because planLaunch never reads index 0 as a flag.
    const LaunchPlan plan = planLaunch(QStringList{"/usr/bin/Gridloom"} + row.args, "/cwd");
    EXPECT_EQ(plan.run, row.run);
    EXPECT_EQ(plan.runPaths, row.paths);
    EXPECT_EQ(plan.model, row.model);
    EXPECT_EQ(plan.openMainWindow, row.openMainWindow);
    EXPECT_EQ(plan.hideWindows, row.hideWindows);
    EXPECT_EQ(plan.quitOnLastWindowClosed, row.quitOnLastWindowClosed);
    EXPECT_EQ(plan.openSample, row.openSample);
    EXPECT_EQ(plan.missingValue, row.missingValue);
  }
}

// Turns the indices in plan.qtArguments back into strings; args must be the same list that was
// given to planLaunch.
QStringList handedToQt(const QStringList& args, const LaunchPlan& plan) {
  QStringList out;
  for (const int i : plan.qtArguments) out << args[i];
  return out;
}

// Qt gets the arguments that are not ours; what it leaves that looks like an option is reported.
TEST(LaunchPlan, QtIsHandedOnlyWhatIsNotOurs) {
  const struct {
    const char* name;
    QStringList args;  // after the executable
    QStringList forQt;
    QStringList paths;
  } rows[] = {
      {"values that look like Qt's options stay ours", {"--render-screenshots", "--reverse", "--only", "01"}, {},
       {"/cwd/--reverse"}},
      {"Qt's own options pass", {"--style", "fusion", "--sample", "-reverse"}, {"--style", "fusion", "-reverse"}, {}},
      {"a later occurrence of a flag is ours, its value not", {"--drag-probe", "a", "--drag-probe", "b"}, {"b"},
       {"/cwd/a"}},
      {"app icon's two values", {"--render-app-icon", "--platform", "x", "--platform", "xcb"}, {"--platform", "xcb"},
       {"/cwd/--platform", "/cwd/x"}},
      {"a missing value takes nothing", {"-platform", "offscreen", "--render-screenshots"}, {"-platform", "offscreen"},
       {}},
      {"near misses are Qt's", {"--verbose", "--self-test=1"}, {"--verbose", "--self-test=1"}, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const QStringList args = QStringList{"/usr/bin/Gridloom"} + row.args;
    const LaunchPlan plan = planLaunch(args, "/cwd");
    // Every expected list starts with the executable, so index 0 always goes to Qt.
    EXPECT_EQ(handedToQt(args, plan), QStringList{"/usr/bin/Gridloom"} + row.forQt);
    EXPECT_EQ(plan.runPaths, row.paths);
  }
  // The executable's own path is never read as a flag.
  EXPECT_EQ(planLaunch({"--self-test"}, "/").run, DeveloperRun::none);
  // Only words with two leading dashes are reported: "file" and "-x" are left out.
  EXPECT_EQ(unknownOptions({"Gridloom", "--verbose", "file", "-x", "--x"}), QStringList({"--verbose", "--x"}));
}

// Runs without a window draw off screen when there is no display and the user named no platform.
TEST(LaunchPlan, HeadlessRunsChooseTheOffscreenPlatformWithoutADisplay) {
  // An empty platform means headlessPlatform chose none.
  const struct {
    const char* name;
    QStringList args;
    QMap<QString, QString> environment;
    QString platform;
  } rows[] = {
      {"self-test, no display", {"--self-test"}, {}, "offscreen"},
      {"screenshots", {"--render-screenshots", "s"}, {}, "offscreen"},
      {"drag probe", {"--drag-probe", "d"}, {}, "offscreen"},
      {"app icon", {"--render-app-icon", "a", "b"}, {}, "offscreen"},
      {"a missing value still shows no window", {"--render-screenshots"}, {}, "offscreen"},
      {"normal launch", {}, {}, ""},
      {"sample", {"--sample"}, {}, ""},
      {"X display", {"--self-test"}, {{"DISPLAY", ":3"}}, ""},
      {"Wayland display", {"--self-test"}, {{"WAYLAND_DISPLAY", "wayland-0"}}, ""},
      {"the user's platform", {"--self-test"}, {{"QT_QPA_PLATFORM", "minimal"}}, ""},
      {"the user's platform option", {"--self-test", "-platform", "minimal"}, {}, ""},
      {"the user's platform option, two dashes", {"--platform", "vnc", "--self-test"}, {}, ""},
      {"an empty variable is no display", {"--self-test"}, {{"DISPLAY", ""}}, "offscreen"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const QStringList args = QStringList{"Gridloom"} + row.args;
    const LaunchPlan plan = planLaunch(args, "/cwd");
    // Stands in for the environment lookup; an unset name yields an empty QString, which the last
    // row shows is treated like no display.
    const auto environment = [&](const char* name) { return row.environment.value(QString::fromLatin1(name)); };
    // Qt's share is passed so that a "-platform" or "--platform" the user gave Qt counts as their
    // own choice.
    EXPECT_EQ(headlessPlatform(plan, handedToQt(args, plan), environment), row.platform);
  }
}

}  // namespace
}  // namespace gridloom
