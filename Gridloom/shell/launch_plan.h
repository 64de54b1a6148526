#pragma once
// What a launch does, decided from the command line alone: which model, whether the main window opens, which
// developer run starts and with which paths. Pure, so every combination of flags is tested as a table.
//
// A flag is a whole argument exactly as written, anywhere among the arguments. A flag that takes values takes the
// arguments right after its first occurrence, verbatim (also when they begin with "--"); later occurrences are
// ignored. At most one developer run starts, in this order: self-test, drag probe, app icon, screenshots.
//
// The plan is made from the process's arguments as given, before Qt reads them: Qt removes what it takes for its own
// options ("--reverse", "--style X", …), which may be a flag's value. Qt is then handed only what is not ours.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace gridloom {

enum class DeveloperRun { none, selfTest, dragProbe, renderAppIcon, renderScreenshots };

enum class ModelKind { live, headless };

struct LaunchPlan {
  ModelKind model = ModelKind::live;
  bool headlessRender = false;  // screenshots, self-test or app icon asked for
  bool headless = false;        // one of those or the drag probe asked for
  bool openMainWindow = true;
  bool hideWindows = false;            // every window is hidden once launching ends
  bool quitOnLastWindowClosed = true;  // false for the screenshot run and the self-test
  bool openSample = false;             // "--sample" in a normal launch
  DeveloperRun run = DeveloperRun::none;
  QStringList runPaths;  // the run's paths, made absolute against the current folder
  // A developer flag was given but its run cannot start because its values are missing. The process then reports
  // this on standard error and exits non-zero instead of waiting with no window.
  QString missingValue;
  // The positions of the arguments handed to Qt: the executable's path and every argument that is neither one of
  // our flags nor a value one of them took.
  QList<int> qtArguments;

  bool operator==(const LaunchPlan&) const = default;
};

// `arguments` holds the process arguments as given, with the executable's path first.
LaunchPlan planLaunch(const QStringList& arguments, const QString& currentFolder);

// The platform a run without a window needs when nothing else names one: "offscreen" for a developer run when there
// is no display (DISPLAY, WAYLAND_DISPLAY) and the user chose no platform (QT_QPA_PLATFORM, "-platform" or
// "--platform" among Qt's arguments); otherwise empty, and Qt picks as usual.
QString headlessPlatform(const LaunchPlan& plan, const QStringList& qtArguments,
                         const std::function<QString(const char*)>& environment);

// Qt's arguments after it took its own: what still looks like an option ("--…") is unknown, reported and ignored.
QStringList unknownOptions(const QStringList& leftByQt);

// The flags' texts.
namespace LaunchFlag {
inline const QString sample = QStringLiteral("--sample");
inline const QString selfTest = QStringLiteral("--self-test");
inline const QString dragProbe = QStringLiteral("--drag-probe");
inline const QString renderAppIcon = QStringLiteral("--render-app-icon");
inline const QString renderScreenshots = QStringLiteral("--render-screenshots");
inline const QString only = QStringLiteral("--only");  // read by the screenshot run itself
}  // namespace LaunchFlag

}  // namespace gridloom
