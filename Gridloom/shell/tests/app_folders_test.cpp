#include "Gridloom/shell/app_folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace gridloom {
namespace {

TEST(AppFolders, DataFolderIsMadePrivateOrExplained) {
  QTemporaryDir root;
  const QString folder = root.filePath("data/com.vantiro.gridloom");
  EXPECT_EQ(checkDataFolder(folder), QString());
  struct stat info {};
  ASSERT_EQ(::stat(folder.toUtf8().constData(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());  // the write check leaves nothing

  // A file where a folder should be (true even for root, unlike permissions).
  QFile blocker(root.filePath("blocked"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  const QString message = checkDataFolder(root.filePath("blocked/com.vantiro.gridloom"));
  EXPECT_TRUE(message.startsWith("Gridloom can’t write to its folder ")) << message.toStdString();
  EXPECT_TRUE(message.contains(root.filePath("blocked/com.vantiro.gridloom")));
}

}  // namespace
}  // namespace gridloom
