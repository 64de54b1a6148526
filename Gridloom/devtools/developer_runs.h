#pragma once
// The developer runs the launch flags start. Each is started on the GUI thread once the event loop runs and calls
// `finished` exactly once with the process's exit status; the shell then writes the status line and exits.
// They build on every screen of the application; the shell starts them from the launch flags.
#include <QString>
#include <QStringList>
#include <functional>

namespace gridloom {

using RunFinished = std::function<void(int exitStatus)>;

// Runs every check on a headless sample model of its own; the status is the number of failed checks.
void runSelfTest(RunFinished finished);
// Drives scripted drags on a model and window of its own, writing into `outputFolder`.
void runDragProbe(const QString& outputFolder, RunFinished finished);
// Renders the screenshot set into `outputFolder`; reads "--only" from `arguments` itself.
void runScreenshots(const QString& outputFolder, const QStringList& arguments, RunFinished finished);

}  // namespace gridloom
