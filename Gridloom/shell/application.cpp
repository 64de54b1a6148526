#include "Gridloom/shell/application.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

#include "Gridloom/devtools/developer_runs.h"
#include "Gridloom/model/app_model.h"
#include "Gridloom/model/text_catalogue.h"
#include "Gridloom/shell/app_folders.h"
#include "Gridloom/shell/build_info.h"
#include "Gridloom/shell/desktop_portal.h"
#include "Gridloom/shell/launch_plan.h"
#include "Gridloom/shell/main_window.h"
#include "Gridloom/shell/sample_launch.h"
#include "Gridloom/shell/service_wiring.h"
#include "Gridloom/shell/updater.h"
#include "Gridloom/style/app_icon_art.h"
#include "Gridloom/style/application_style.h"
#include "Gridloom/style/drawing_cache.h"
#include "Gridloom/style/focus_ring.h"
#include "Gridloom/style/theme.h"
#include "Gridloom/window/settings_window.h"
#include "layout/brand.h"

// The model library's resources (the sample phone) are linked from a static library: register them by name.
static void initModelResources() { Q_INIT_RESOURCE(model); }

namespace gridloom {

namespace {

void printError(const QString& line) {
  const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
  std::fflush(stderr);
}

QString missingValueText(const QString& flag) {
  if (flag == LaunchFlag::renderAppIcon)
    return QStringLiteral("Gridloom: %1 needs two paths: the icon-set folder, then the 1024-pixel image file").arg(flag);
  return QStringLiteral("Gridloom: %1 needs an output folder").arg(flag);
}

QIcon applicationIcon() {
  QIcon icon;
  for (const int side : {16, 32, 64, 128, 256}) icon.addPixmap(QPixmap::fromImage(renderAppIconImage(side)));
  return icon;
}

SettingsActions settingsActions(AppModel& model, bool live) {
  SettingsActions a;
  QPointer<AppModel> m(&model);
  a.assistantsChanged = [m](bool on) {
    if (m && m->hooks().assistantsChanged) m->hooks().assistantsChanged(on);
  };
  a.checkForUpdates = [m] {
    if (m && m->hooks().checkForUpdates) m->hooks().checkForUpdates();
  };
  a.screenTimeAvailable = model.hooks().screenTimeAvailable;
  if (live) watchUpdater(a, Updater::shared());
  a.helperPath = catalogue::assistantHelperPath();
  a.version = buildInfo().value(BuildInfoKey::version);
  a.noticesFile = findNoticesFile(QCoreApplication::applicationDirPath());
  if (const auto call = regionSettingsCall([](const QString& p) { return QStandardPaths::findExecutable(p); }))
    a.openRegionSettings = [call = *call] { QProcess::startDetached(call.program, call.arguments); };
  return a;
}

// A run without a window writes only its status line to standard error. Qt's notes about the environment it runs
// in are dropped: the off-screen platform names each window feature it lacks ("This plugin does not support
// propagateSizeHints()"), and a session without XDG_RUNTIME_DIR gets a default folder. Everything else is kept.
QtMessageHandler defaultMessageHandler = nullptr;

bool isPlatformNote(QtMsgType type, const QString& message) {
  return type == QtWarningMsg && (message.startsWith(QLatin1String("This plugin does not support")) ||
                                  message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")));
}

void quietPlatformNotes() {
  defaultMessageHandler = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context,
                                                    const QString& message) {
    if (isPlatformNote(type, message)) return;
    if (defaultMessageHandler) defaultMessageHandler(type, context, message);
  });
}

int signalPipe[2] = {-1, -1};

void onTerminationSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
}

// SIGTERM (logout, a service manager, CI), SIGINT and SIGHUP end a normal run the way Quit does, with status 0. The
// handler only writes a byte; the event loop reads it and quits.
void quitOnTerminationSignals(QObject* owner) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, owner);
  QObject::connect(notifier, &QSocketNotifier::activated, owner, [] {
    char byte;
    [[maybe_unused]] const ssize_t n = ::read(signalPipe[0], &byte, 1);
    QCoreApplication::quit();
  });
  struct sigaction action {};
  action.sa_handler = onTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

// The first frame of the main window's content showing the editor (with "--sample") or anything (without): the
// start-up benchmark's end point (GRIDLOOM_EXIT_AFTER_FIRST_FRAME=1 ends a normal run there with status 0), and
// the end of start-up, after which soft shadows and the dithered background are no longer left for a worker.
// Watched application-wide: a screen that paints every pixel itself covers the content widget, which then gets no
// paint event of its own.
class FirstFrame : public QObject {
 public:
  FirstFrame(AppModel& model, bool waitForEditor, std::function<void()> reached, QWidget* content)
      : QObject(content), model_(&model), content_(content), waitForEditor_(waitForEditor), reached_(std::move(reached)) {
    qApp->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint || done_ || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget != content_ && !content_->isAncestorOf(widget)) return false;
    if (!waitForEditor_ || (model_ && model_->mode() == AppMode::editor)) {
      done_ = true;
      qApp->removeEventFilter(this);
      QTimer::singleShot(0, this, reached_);
    }
    return false;
  }

 private:
  QPointer<AppModel> model_;
  QWidget* content_;
  bool waitForEditor_;
  std::function<void()> reached_;
  bool done_ = false;
};

}  // namespace

void writeHeadlessStatus() {
  const bool active = QGuiApplication::applicationState() == Qt::ApplicationActive;
  const char* line = active ? "headless: isActive=true\n" : "headless: isActive=false\n";
  // Unbuffered on purpose: the process ends right after.
  [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, line, std::char_traits<char>::length(line));
}

int runApplication(int argc, char* argv[]) {
  // Before anything else: the desktop's font configuration, read while the rest starts up.
  prepareFonts();
  // Planned from the arguments as given: Qt would take "--reverse", "--style X", … even where they are a flag's value.
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  const LaunchPlan plan = planLaunch(arguments, QDir::currentPath());
  std::vector<char*> qtArgv;
  QStringList qtArguments;
  for (const int i : plan.qtArguments) {
    qtArgv.push_back(argv[i]);
    qtArguments << arguments[i];
  }
  // A run without a window needs no display: without one it draws off screen rather than abort.
  static char platformOption[] = "-platform";
  const auto environment = [](const char* name) { return qEnvironmentVariable(name); };
  QByteArray platform = headlessPlatform(plan, qtArguments, environment).toLocal8Bit();
  if (!platform.isEmpty()) {
    qtArgv.push_back(platformOption);
    qtArgv.push_back(platform.data());
  }
  if (plan.headless) quietPlatformNotes();
  int qtArgc = int(qtArgv.size());
  qtArgv.push_back(nullptr);
  QApplication app(qtArgc, qtArgv.data());
  QApplication::setOrganizationName(QStringLiteral("com.vantiro"));
  QApplication::setApplicationName(QStringLiteral("gridloom"));
  QApplication::setApplicationDisplayName(QString::fromUtf8(Brand::displayName.data(), Brand::displayName.size()));
  QGuiApplication::setDesktopFileName(QString::fromUtf8(Brand::bundleIdentifier.data(), Brand::bundleIdentifier.size()));

  for (const QString& option : unknownOptions(QCoreApplication::arguments()))
    printError(QStringLiteral("Gridloom: ignoring unknown option %1").arg(option));
  installApplicationStyle();
  registerFonts();
  initModelResources();
  installFocusRings();

  if (plan.run == DeveloperRun::none && !plan.missingValue.isEmpty()) {
    printError(missingValueText(plan.missingValue));
    return 2;
  }
  QApplication::setQuitOnLastWindowClosed(plan.quitOnLastWindowClosed);

  if (plan.run == DeveloperRun::renderAppIcon) {
    const IconWriteResult result = renderAppIcon(plan.runPaths.value(0), plan.runPaths.value(1));
    for (const QString& failure : result.failures) printError(QStringLiteral("Gridloom: could not write %1").arg(failure));
    return result.ok() ? 0 : 1;
  }
  DesktopPortal* portal = followDesktopAppearance(&app);
  applyAppearanceToApplication();

  // Before the model: a slow start still ends cleanly on SIGTERM.
  if (plan.openMainWindow) quitOnTerminationSignals(&app);
  const bool live = plan.model == ModelKind::live;
  std::unique_ptr<AppModel> model = live ? makeLiveModel() : makeHeadlessModel();

  std::unique_ptr<MainWindow> window;
  std::unique_ptr<SettingsWindow> settings;
  if (plan.openMainWindow) {
    window = std::make_unique<MainWindow>(*model, [&settings, &model, live] {
      if (!settings) settings = std::make_unique<SettingsWindow>(settingsActions(*model, live));
      settings->show();
      settings->raise();
      settings->activateWindow();
    });
    const bool exitAfterFirstFrame = qEnvironmentVariableIntValue("GRIDLOOM_EXIT_AFTER_FIRST_FRAME") == 1;
    // Developer runs paint into images, which never leave anything for later.
    setDecorationsDeferred(plan.run == DeveloperRun::none);
    new FirstFrame(*model, plan.openSample, [exitAfterFirstFrame] {
      // The benchmark times start-up: the process ends at once, without the teardown of a whole window and before
      // the work left for after the first frame starts.
      if (exitAfterFirstFrame) std::_Exit(0);
      setDecorationsDeferred(false);
      // Five sizes of the icon with their soft shadows: drawn once the window shows, where the desktop picks it up.
      QApplication::setWindowIcon(applicationIcon());
    }, window->centralWidget());
    portal->takeAnswerIfArrived();  // asked before the model and window were built; not waited for
    const auto warn = [&window](const QString& problem) {
      printError(problem);
      auto* box = new QMessageBox(QMessageBox::Warning, window->windowTitle(), problem, QMessageBox::Ok, window.get());
      box->setTextFormat(Qt::PlainText);
      box->setAttribute(Qt::WA_DeleteOnClose);
      box->open();
    };
    // Files found unusable while the application runs are told as the settings file is at start; connected
    // before the sample opens, whose profiles may be among them.
    QObject::connect(model.get(), &AppModel::fileNotice, window.get(), [&window, warn](const QString& notice) {
      window->show();
      warn(notice);
    });
    if (plan.openSample) {
      openSampleThenShow(*model, *window);
    } else {
      window->show();
    }
    const QString problem = checkDataFolder(applicationDataFolder());
    // A warning stands over the window: it shows at once then, whatever the sample is doing.
    if (!problem.isEmpty() || model->settingsNotice()) window->show();
    if (!problem.isEmpty()) {
      warn(problem);
    } else {
      startAssistantsIfEnabled(*model);
    }
    if (const auto& notice = model->settingsNotice()) warn(*notice);
  }

  const auto finish = [](int status) {
    writeHeadlessStatus();
    QCoreApplication::exit(status);
  };
  QTimer::singleShot(0, &app, [&plan, &arguments, finish] {
    if (plan.hideWindows)
      for (QWidget* w : QApplication::topLevelWidgets()) w->hide();
    switch (plan.run) {
      case DeveloperRun::selfTest: runSelfTest(finish); break;
      case DeveloperRun::dragProbe: runDragProbe(plan.runPaths.value(0), finish); break;
      case DeveloperRun::renderScreenshots:
        runScreenshots(plan.runPaths.value(0), arguments, finish);
        break;
      case DeveloperRun::renderAppIcon:
      case DeveloperRun::none: break;
    }
  });
  const int status = QApplication::exec();
  settings.reset();
  window.reset();
  return status;
}

}  // namespace gridloom
