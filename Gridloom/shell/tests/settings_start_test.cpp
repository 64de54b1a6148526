// The application itself, started on files it cannot use: a settings file it cannot read (a window comes up and
// SIGTERM still ends it as Quit does), saved profiles it cannot read (named in a warning and on standard error).
#include <signal.h>
#include <sys/stat.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace gridloom {
namespace {

// Starts the application offscreen with its settings and data below `home`.
void startIn(QProcess& app, const QTemporaryDir& home, const QStringList& arguments) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("HOME"), home.path());
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
  env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  app.setProcessEnvironment(env);
  app.start(QString::fromUtf8(GRIDLOOM_APP_PATH), arguments);
}

// Standard error until it holds `text`, the application ends, or a minute has passed.
QByteArray errorsUntil(QProcess& app, const QByteArray& text) {
  QByteArray errors;
  QElapsedTimer waited;
  waited.start();
  while (!errors.contains(text) && app.state() == QProcess::Running && waited.elapsed() < 60'000) {
    app.waitForReadyRead(1000);
    errors += app.readAllStandardError();
  }
  return errors;
}

TEST(SettingsAtStart, AFifoForTheSettingsIsSetAsideAndTermEndsTheRunCleanly) {
  QTemporaryDir home;
  const QString folder = home.filePath(QStringLiteral("config/com.vantiro"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString settings = folder + QStringLiteral("/gridloom.conf");
  ASSERT_EQ(::mkfifo(QFile::encodeName(settings).constData(), 0600), 0);  // nobody ever writes to it

  QProcess app;
  startIn(app, home, {});
  ASSERT_TRUE(app.waitForStarted(30'000));

  // The notice on standard error comes once the window is up.
  const QByteArray errors = errorsUntil(app, "set-aside");
  ASSERT_TRUE(errors.contains(QFile::encodeName(settings + QStringLiteral(".set-aside")))) << errors.toStdString();
  struct stat aside {};
  ASSERT_EQ(::stat(QFile::encodeName(settings + QStringLiteral(".set-aside")).constData(), &aside), 0);
  EXPECT_TRUE(S_ISFIFO(aside.st_mode));
  EXPECT_FALSE(QFileInfo::exists(settings) && !QFileInfo(settings).isFile()) << "only a settings file may be there now";

  ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
  ASSERT_TRUE(app.waitForFinished(30'000));
  EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(app.exitCode(), 0);
}

TEST(FilesAtStart, UnreadableProfilesOfTheSampleAreNamedOnStandardError) {
  QTemporaryDir home;
  const QString profiles = home.filePath(QStringLiteral("data/com.vantiro.gridloom/profiles/sample"));
  ASSERT_TRUE(QDir().mkpath(profiles));
  QFile truncated(profiles + QStringLiteral("/truncated.json"));
  ASSERT_TRUE(truncated.open(QIODevice::WriteOnly));
  truncated.write("{\"installed\": [], \"layout\": {");
  truncated.close();

  QProcess app;
  startIn(app, home, {QStringLiteral("--sample")});
  ASSERT_TRUE(app.waitForStarted(30'000));
  const QByteArray errors = errorsUntil(app, "truncated.json");
  EXPECT_TRUE(errors.contains(QFile::encodeName(QStringLiteral("Gridloom couldn’t read the saved profile truncated.json in ") +
                                                profiles)))
      << errors.toStdString();
  ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
  ASSERT_TRUE(app.waitForFinished(30'000));
  EXPECT_EQ(app.exitCode(), 0);
}

}  // namespace
}  // namespace gridloom
