/*
 * Places the data folder, named after the bundle identifier, under the generic writable data
 * location, and checks it by creating it and then opening a temporary probe file inside.
 */
#include "Gridloom/shell/app_folders.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryFile>

#include "Gridloom/model/text_catalogue.h"
#include "device/atomic_file.h"
#include "layout/brand.h"

namespace gridloom {

QString applicationDataFolder() {
  const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  return QDir(base).filePath(QString::fromUtf8(Brand::bundleIdentifier.data(), Brand::bundleIdentifier.size()));
}

QString checkDataFolder(const QString& folder) {
  try {
    createPrivateDirectories(folder.toStdString());
  } catch (const std::exception&) {
    return catalogue::text("app.dataFolderUnwritable", {folder});
  }
  // The probe is deleted when it leaves scope; either failure gives the same sentence.
  QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".write-check-XXXXXX")));
  if (!probe.open()) return catalogue::text("app.dataFolderUnwritable", {folder});
  return {};
}

}  // namespace gridloom
