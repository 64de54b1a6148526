// The built application started for a developer run in a bare session (no display, no platform named, no runtime
// folder): it draws off screen and writes only its status line; values of its flags that look like Qt's options
// stay its own.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

struct Ended {
  int status = -1;
  QString errors;
};

Ended launch(const QStringList& arguments, const QString& folder, const QStringList& extra = {}) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"})
    environment.remove(QString::fromLatin1(name));
  for (const QString& pair : extra) environment.insert(pair.section('=', 0, 0), pair.section('=', 1));
  environment.insert("HOME", folder);
  environment.insert("XDG_CONFIG_HOME", folder + "/config");
  environment.insert("XDG_DATA_HOME", folder + "/data");
  QProcess process;
  process.setProcessEnvironment(environment);
  process.setWorkingDirectory(folder);
  process.start(QString::fromUtf8(GRIDLOOM_APP_PATH), arguments);
  if (!process.waitForFinished(180000)) {
    process.kill();
    process.waitForFinished();
    return {};
  }
  Ended ended;
  if (process.exitStatus() == QProcess::NormalExit) ended.status = process.exitCode();
  ended.errors = QString::fromUtf8(process.readAllStandardError());
  return ended;
}

bool onlyTheStatusLine(const QString& errors) {
  return QRegularExpression(QStringLiteral("\\Aheadless: isActive=(true|false)\\n\\z")).match(errors).hasMatch();
}

}  // namespace

TEST(HeadlessLaunch, RunsWithoutADisplayDrawOffScreenAndWriteOnlyTheirStatusLine) {
  QTemporaryDir dir;
  QDir(dir.path()).mkpath("set");  // the icon run fills a folder that exists
  const struct {
    const char* name;
    QStringList arguments;
    bool statusLine;
  } runs[] = {
      {"self-test", {"--self-test"}, true},
      {"drag probe", {"--drag-probe", "probe"}, true},
      {"app icon", {"--render-app-icon", "set", "icon.png"}, false},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.name);
    const Ended ended = launch(run.arguments, dir.path());
    EXPECT_EQ(ended.status, 0) << ended.errors.toStdString();
    if (run.statusLine) EXPECT_TRUE(onlyTheStatusLine(ended.errors)) << ended.errors.toStdString();
    else EXPECT_EQ(ended.errors, QString());
  }
  EXPECT_FALSE(QImage(dir.filePath("icon.png")).isNull());
}

// The start-up benchmark's end point: a normal run ends by itself at its first frame, on the welcome screen and on the
// sample's editor, whose screens paint every pixel themselves (their content widget gets no paint of its own).
TEST(HeadlessLaunch, ANormalRunReachesItsFirstFrame) {
  for (const QStringList& arguments : {QStringList{}, QStringList{"--sample"}}) {
    QTemporaryDir dir;
    const Ended ended = launch(arguments, dir.path(), {"QT_QPA_PLATFORM=offscreen", "GRIDLOOM_EXIT_AFTER_FIRST_FRAME=1"});
    EXPECT_EQ(ended.status, 0) << arguments.join(' ').toStdString() << ended.errors.toStdString();
  }
}

// "--reverse" is the screenshot run's output folder here, not Qt's right-to-left switch, and "--only 01" is read.
TEST(HeadlessLaunch, FlagValuesThatLookLikeQtOptionsStayOurs) {
  QTemporaryDir dir;
  const Ended ended = launch({"--render-screenshots", "--reverse", "--only", "01"}, dir.path());
  ASSERT_EQ(ended.status, 0) << ended.errors.toStdString();
  EXPECT_TRUE(onlyTheStatusLine(ended.errors)) << ended.errors.toStdString();
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("--only")));
  const QStringList shots = QDir(dir.filePath("--reverse")).entryList({"*.png"}, QDir::Files);
  ASSERT_EQ(shots, QStringList{"01-welcome.png"});

  // The same scene asked for plainly: the picture is not mirrored.
  ASSERT_EQ(launch({"--render-screenshots", "plain", "--only", "01"}, dir.path()).status, 0);
  const QImage reversed(dir.filePath("--reverse/01-welcome.png"));
  const QImage plain(dir.filePath("plain/01-welcome.png"));
  ASSERT_FALSE(plain.isNull());
  EXPECT_EQ(reversed, plain);
}
