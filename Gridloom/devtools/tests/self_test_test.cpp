/*
 * Runs the self-test on models whose settings and data folder live in a temporary directory, and
 * captures each line it writes. The checks cover three outcomes: a clean run passes, it restores
 * coachMarksSeen and leaves no SelfTest files, and an undo that does nothing makes the run fail
 * with a matching count.
 */
#include "Gridloom/devtools/self_test.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <QTemporaryDir>
#include <filesystem>

#include "Gridloom/devtools/sample_models.h"

namespace gridloom {
namespace {

// A run on models whose settings and profiles live in a temporary folder.
struct SelfTestRun {
  QTemporaryDir dir;
  std::shared_ptr<QSettings> settings = std::make_shared<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat);
  std::vector<std::string> lines;
  // Stays -1 until go() finishes, so a run that never completed cannot pass for zero failures.
  int failures = -1;

  void go(std::function<void(AppModel&)> undo = {}) {
    SelfTestOptions options;
    options.settings = settings;
    // Each model shares this run's settings and keeps its data under dir/data, so the run writes
    // only inside the temporary folder.
    options.makeModel = [this] {
      AppModelContext context;
      context.hooks = inertHooks();
      context.settings = settings;
      context.appFolder = std::filesystem::path(dir.filePath("data").toStdString());
      return std::make_shared<AppModel>(std::move(context));
    };
    // An empty undo leaves the self-test's default in place, AppModel::undo.
    options.undo = std::move(undo);
    options.write = [this](const std::string& line) { lines.push_back(line); };
    failures = QCoro::waitFor(runSelfTestCases(std::move(options)));
  }
  int count(const std::string& prefix) const {
    // Counts the lines that start with prefix; rfind at position 0 only matches at the start of
    // the line.
    return int(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
  }
};

TEST(SelfTest, EveryCheckPassesAndThePersistentStateIsPutBack) {
  SelfTestRun run;
  run.settings->setValue("coachMarksSeen", QStringLiteral("kept"));
  run.go();
  EXPECT_EQ(run.failures, 0);
  ASSERT_FALSE(run.lines.empty());
  EXPECT_EQ(run.lines.back(), "failures: 0\n");
  // 64 checks less the four that write only when they fail.
  EXPECT_EQ(run.count("PASS "), 60);
  EXPECT_EQ(run.count("FAIL "), 0);
  EXPECT_EQ(run.lines.front(), "PASS sample loads into editor\n");
  EXPECT_EQ(run.settings->value("coachMarksSeen"), QVariant(QStringLiteral("kept")));
  // No entry under the data folder may have SelfTest in its name once the run is over, which shows
  // the profile was put back.
  EXPECT_TRUE(std::none_of(
      std::filesystem::recursive_directory_iterator(run.dir.filePath("data").toStdString()), {},
      [](const auto& entry) { return entry.path().filename().string().find("SelfTest") != std::string::npos; }));
}

TEST(SelfTest, AbsentCoachMarksSettingStaysAbsent) {
  SelfTestRun run;
  run.go();
  EXPECT_FALSE(run.settings->contains("coachMarksSeen"));
}

TEST(SelfTest, BrokenUndoFailsTheRunWithItsFailureCount) {
  SelfTestRun run;
  run.go([](AppModel&) {});  // undo does nothing
  EXPECT_GT(run.failures, 0);
  // Each failing check writes a FAIL line, so the returned count equals the number of FAIL lines.
  EXPECT_EQ(run.failures, run.count("FAIL "));
  EXPECT_EQ(run.lines.back(), "failures: " + std::to_string(run.failures) + "\n");
  EXPECT_EQ(run.count("FAIL swap is undoable"), 1);
}

}  // namespace
}  // namespace gridloom
