#include "Gridloom/shell/app_folders.h"

#include <QDir>
#include <QTemporaryFile>

#include "Gridloom/model/text_catalogue.h"
#include "layout/brand.h"
#include "support/atomic_file.h"
#include "support/data_folder.h"

namespace gridloom {

QString applicationDataFolder() {
  return QString::fromStdString(applicationDataFolder(Brand::bundleIdentifier).string());
}

QString checkDataFolder(const QString& folder) {
  try {
    createPrivateDirectories(folder.toStdString());
  } catch (const std::exception&) {
    return catalogue::text("app.dataFolderUnwritable", {folder});
  }
  QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".write-check-XXXXXX")));
  if (!probe.open()) return catalogue::text("app.dataFolderUnwritable", {folder});
  return {};
}

}  // namespace gridloom
