// Placeholders until the developer tools land: each run reports that it is missing and fails, so a script that
// asks for one never mistakes the build for a passing run.
#include "Gridloom/shell/developer_runs.h"

#include <cstdio>

namespace gridloom {

namespace {
void unavailable(const char* what, const RunFinished& finished) {
  std::fprintf(stderr, "Gridloom: %s is not part of this build\n", what);
  finished(1);
}
}  // namespace

void runSelfTest(RunFinished finished) { unavailable("the self-test", finished); }

void runDragProbe(const QString&, RunFinished finished) { unavailable("the drag probe", finished); }

void runScreenshots(const QString&, const QStringList&, RunFinished finished) {
  unavailable("the screenshot run", finished);
}

}  // namespace gridloom
