/*
 * Turns the raw argument list into a LaunchPlan in two passes: a scan in run order picks the one
 * developer run whose values are all present, then a marking pass splits our flags and their
 * values from what goes to Qt. headlessPlatform and unknownOptions work on Qt's side of that
 * split.
 */
#include "Gridloom/shell/launch_plan.h"

#include <QDir>

namespace gridloom {

namespace {

// A developer flag, and how many arguments right after its first occurrence it takes.
struct FlagSpec {
  const QString* text;
  int values;
};

// The values after a flag's first occurrence, or nothing when too few follow it.
std::optional<QStringList> valuesAfter(const QStringList& args, const QString& flag, int count) {
  const int at = static_cast<int>(args.indexOf(flag, 1));
  // Searching from 1 skips the executable's path. With [exe, "--drag-probe"] and count 1, at 1 + 1
  // reaches the size 2, so nothing. A count of 0 always yields an empty list once the flag is
  // found.
  if (at < 0 || at + count >= args.size()) return std::nullopt;
  return args.mid(at + 1, count);
}

}  // namespace

LaunchPlan planLaunch(const QStringList& args, const QString& currentFolder) {
  const auto has = [&](const QString& flag) { return args.indexOf(flag, 1) >= 0; };
  LaunchPlan plan;
  plan.headlessRender = has(LaunchFlag::renderScreenshots) || has(LaunchFlag::selfTest) ||
                        has(LaunchFlag::renderAppIcon);
  plan.headless = plan.headlessRender || has(LaunchFlag::dragProbe);
  // Only the screenshot run and the self-test get the headless model; the app icon and the drag
  // probe get the live one.
  plan.model = has(LaunchFlag::renderScreenshots) || has(LaunchFlag::selfTest) ? ModelKind::headless : ModelKind::live;
  plan.openMainWindow = !plan.headless;
  plan.hideWindows = plan.headlessRender;
  plan.quitOnLastWindowClosed = !(has(LaunchFlag::renderScreenshots) || has(LaunchFlag::selfTest));
  plan.openSample = !plan.headless && has(LaunchFlag::sample);

  const QDir here(currentFolder);
  const auto absolute = [&](const QStringList& paths) {
    QStringList out;
    for (const QString& p : paths) out << QDir::cleanPath(here.absoluteFilePath(p));
    return out;
  };

  const FlagSpec order[] = {{&LaunchFlag::selfTest, 0},
                            {&LaunchFlag::dragProbe, 1},
                            {&LaunchFlag::renderAppIcon, 2},
                            {&LaunchFlag::renderScreenshots, 1}};
  const DeveloperRun runs[] = {DeveloperRun::selfTest, DeveloperRun::dragProbe, DeveloperRun::renderAppIcon,
                               DeveloperRun::renderScreenshots};
  // The first flag in this order with all its values wins. missingValue keeps the first present
  // flag that lacked values, and it is cleared once a later flag starts: [exe,
  // "--render-screenshots", "out", "--drag-probe"] records "--drag-probe", then starts the
  // screenshots with "out".
  for (int i = 0; i < 4; ++i) {
    if (!has(*order[i].text)) continue;
    if (const auto values = valuesAfter(args, *order[i].text, order[i].values)) {
      plan.run = runs[i];
      plan.runPaths = absolute(*values);
      plan.missingValue.clear();
      break;
    }
    if (plan.missingValue.isEmpty()) plan.missingValue = *order[i].text;
  }

  // Ours: every occurrence of a flag, and the values after each flag's first occurrence (also those of "--only",
  // which the screenshot run reads). The rest is Qt's.
  QList<bool> ours(args.size(), false);
  const auto take = [&](const QString& flag, int values) {
    const int at = static_cast<int>(args.indexOf(flag, 1));
    // Marks values only as far as the list goes, so a flag short of values still keeps what
    // follows it from Qt.
    for (int k = 1; at >= 0 && k <= values && at + k < args.size(); ++k) ours[at + k] = true;
  };
  for (const FlagSpec& f : order) take(*f.text, f.values);
  take(LaunchFlag::only, 1);
  const QString known[] = {LaunchFlag::sample, LaunchFlag::selfTest, LaunchFlag::dragProbe, LaunchFlag::renderAppIcon,
                           LaunchFlag::renderScreenshots, LaunchFlag::only};
  for (int i = 1; i < args.size(); ++i)
    if (std::find(std::begin(known), std::end(known), args[i]) != std::end(known)) ours[i] = true;
  for (int i = 0; i < args.size(); ++i)
    if (i == 0 || !ours[i]) plan.qtArguments << i;
  return plan;
}

QString headlessPlatform(const LaunchPlan& plan, const QStringList& qtArguments,
                         const std::function<QString(const char*)>& environment) {
  if (!plan.headless) return {};
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    if (!environment(name).isEmpty()) return {};
  for (const QString& argument : qtArguments.mid(1))
    if (argument == QLatin1String("-platform") || argument == QLatin1String("--platform")) return {};
  return QStringLiteral("offscreen");
}

QStringList unknownOptions(const QStringList& leftByQt) {
  QStringList out;
  for (const QString& argument : leftByQt.mid(1))
    if (argument.startsWith(QStringLiteral("--"))) out << argument;
  return out;
}

}  // namespace gridloom
