#include "Gridloom/shell/launch_plan.h"

#include <QDir>

namespace gridloom {

namespace {

struct FlagSpec {
  const QString* text;
  int values;
};

// The values after a flag's first occurrence, or nothing when too few follow it.
std::optional<QStringList> valuesAfter(const QStringList& args, const QString& flag, int count) {
  const int at = static_cast<int>(args.indexOf(flag, 1));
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

  // Everything a flag consumed as a value is a value, never an option.
  QList<bool> consumed(args.size(), false);
  for (const FlagSpec& f : order) {
    const int at = static_cast<int>(args.indexOf(*f.text, 1));
    for (int k = 1; at >= 0 && k <= f.values && at + k < args.size(); ++k) consumed[at + k] = true;
  }
  if (const int at = static_cast<int>(args.indexOf(LaunchFlag::only, 1)); at >= 0 && at + 1 < args.size())
    consumed[at + 1] = true;
  const QString known[] = {LaunchFlag::sample, LaunchFlag::selfTest, LaunchFlag::dragProbe, LaunchFlag::renderAppIcon,
                           LaunchFlag::renderScreenshots, LaunchFlag::only};
  for (int i = 1; i < args.size(); ++i) {
    if (consumed[i] || !args[i].startsWith(QStringLiteral("--"))) continue;
    if (std::find(std::begin(known), std::end(known), args[i]) == std::end(known)) plan.unknownOptions << args[i];
  }
  return plan;
}

}  // namespace gridloom
