#include "Gridloom/shell/launch_plan.h"

#include <gtest/gtest.h>

namespace gridloom {
namespace {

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
  QString missingValue;
};

TEST(LaunchPlan, FlagsDecideRunModelAndWindows) {
  using enum DeveloperRun;
  const ModelKind live = ModelKind::live, headless = ModelKind::headless;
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
    SCOPED_TRACE(row.name);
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

TEST(LaunchPlan, UnknownOptionsAreListedButValuesAreNot) {
  const LaunchPlan plan = planLaunch({"Gridloom", "--verbose", "--drag-probe", "--out", "--only", "--x", "file"}, "/");
  EXPECT_EQ(plan.unknownOptions, QStringList({"--verbose"}));
  EXPECT_EQ(plan.runPaths, QStringList({"/--out"}));
  // The executable's own path is never read as a flag.
  EXPECT_EQ(planLaunch({"--self-test"}, "/").run, DeveloperRun::none);
}

}  // namespace
}  // namespace gridloom
