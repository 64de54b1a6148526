// The shell's developer runs: each drives its coroutine and reports the exit status once it ends. A run that could
// not write what it was asked for says so on standard error and ends with status 1.
#include "Gridloom/devtools/developer_runs.h"

#include <QSettings>
#include <cstdio>

#include "Gridloom/devtools/drag_probe.h"
#include "Gridloom/devtools/screenshot_scenes.h"
#include "Gridloom/devtools/self_test.h"

namespace gridloom {

namespace {
void printError(const QString& text) { std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData()); }

// Each task is made in a statement of its own: GCC 12 destroys temporaries of a co_await expression twice.
QCoro::Task<> screenshots(QString folder, QStringList arguments, RunFinished finished) {
  QSettings settings;
  QCoro::Task<QStringList> run = runScreenshotScenes(folder, arguments, settings);
  const QStringList failed = co_await run;
  if (!failed.isEmpty())
    printError(QStringLiteral("Gridloom: could not write %1 into %2").arg(failed.join(QStringLiteral(", ")), folder));
  finished(failed.isEmpty() ? 0 : 1);
}

QCoro::Task<> selfTest(RunFinished finished) {
  QCoro::Task<int> run = runSelfTestCases(SelfTestOptions{});
  const int failures = co_await run;
  finished(failures);
}

QCoro::Task<> dragProbe(QString folder, RunFinished finished) {
  QCoro::Task<bool> run = runDragProbeIn(folder);
  const bool ok = co_await run;
  if (!ok)
    printError(QStringLiteral("Gridloom: the drag probe found no sample editor to drive or could not write into %1")
                   .arg(folder));
  finished(ok ? 0 : 1);
}
}  // namespace

void runSelfTest(RunFinished finished) { selfTest(std::move(finished)); }

void runDragProbe(const QString& outputFolder, RunFinished finished) { dragProbe(outputFolder, std::move(finished)); }

void runScreenshots(const QString& outputFolder, const QStringList& arguments, RunFinished finished) {
  screenshots(outputFolder, arguments, std::move(finished));
}

}  // namespace gridloom
