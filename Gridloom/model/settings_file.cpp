#include "Gridloom/model/settings_file.h"

#include <sys/stat.h>

#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <filesystem>

#include "Gridloom/model/text_catalogue.h"
#include "support/set_aside.h"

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
  try {
    const std::filesystem::path aside = setAside(std::filesystem::path(native.constData()));
    return catalogue::text("app.settingsSetAside", {path, QFile::decodeName(aside.c_str())});
  } catch (const std::filesystem::filesystem_error& e) {
    return catalogue::text("app.settingsNotMoved", {path, QString::fromStdString(e.code().message())});
  }
}

std::optional<QString> unreadableSettingsNotice(const QSettings& settings) {
  if (settings.status() == QSettings::NoError) return std::nullopt;
  return catalogue::text("app.settingsUnreadable", {settings.fileName()});
}

}  // namespace gridloom
