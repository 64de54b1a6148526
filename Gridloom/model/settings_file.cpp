#include "Gridloom/model/settings_file.h"

#include <sys/stat.h>

#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>

#include "Gridloom/model/text_catalogue.h"

namespace gridloom {

namespace {

// QSettings' own rule on this platform: the generic configuration folder of QStandardPaths.
QString configFolder() { return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation); }

}  // namespace

QString defaultSettingsFile() { return configFolder() + QStringLiteral("/com.vantiro/gridloom.conf"); }

QString defaultOrganisationSettingsFile() { return configFolder() + QStringLiteral("/com.vantiro.conf"); }

std::optional<QString> setAsideUnusableSettings(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  struct stat info {};
  // stat, not open: opening a FIFO for reading waits for a writer. A link to a regular file is fine.
  if (::stat(native.constData(), &info) != 0 || S_ISREG(info.st_mode)) return std::nullopt;
  errno = EEXIST;  // every name taken
  for (int n = 1; n < 1000; ++n) {
    const QString aside = path + (n == 1 ? QStringLiteral(".set-aside") : QStringLiteral(".set-aside-%1").arg(n));
    const QByteArray asideNative = QFile::encodeName(aside);
    struct stat taken {};
    if (::lstat(asideNative.constData(), &taken) == 0) continue;
    if (::rename(native.constData(), asideNative.constData()) == 0)
      return catalogue::text("app.settingsSetAside", {path, aside});
    break;
  }
  return catalogue::text("app.settingsNotMoved", {path, QString::fromLocal8Bit(std::strerror(errno))});
}

std::optional<QString> unreadableSettingsNotice(const QSettings& settings) {
  if (settings.status() == QSettings::NoError) return std::nullopt;
  return catalogue::text("app.settingsUnreadable", {settings.fileName()});
}

}  // namespace gridloom
