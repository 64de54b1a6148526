// The shell's developer runs: each drives its coroutine and reports the exit status once it ends.
#include "Gridloom/shell/developer_runs.h"

#include <QSettings>

#include "Gridloom/devtools/drag_probe.h"
#include "Gridloom/devtools/screenshot_scenes.h"
#include "Gridloom/devtools/self_test.h"

namespace gridloom {

namespace {
QCoro::Task<> screenshots(QString folder, QStringList arguments, RunFinished finished) {
  QSettings settings;
  co_await runScreenshotScenes(folder, arguments, settings);
  finished(0);
}

QCoro::Task<> selfTest(RunFinished finished) {
  const int failures = co_await runSelfTestCases(SelfTestOptions{});
  finished(failures);
}

QCoro::Task<> dragProbe(QString folder, RunFinished finished) {
  co_await runDragProbeIn(folder);
  finished(0);
}
}  // namespace

void runSelfTest(RunFinished finished) { selfTest(std::move(finished)); }

void runDragProbe(const QString& outputFolder, RunFinished finished) { dragProbe(outputFolder, std::move(finished)); }

void runScreenshots(const QString& outputFolder, const QStringList& arguments, RunFinished finished) {
  screenshots(outputFolder, arguments, std::move(finished));
}

}  // namespace gridloom
