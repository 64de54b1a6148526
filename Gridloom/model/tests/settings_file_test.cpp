// The settings file as start-up finds it: whatever stands there, the model is made without waiting, starts from
// defaults when it cannot read it, and says what happened.
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "Gridloom/model/app_model.h"
#include "Gridloom/model/settings_file.h"
#include "Gridloom/model/text_catalogue.h"

namespace gridloom {
namespace {

TEST(SettingsFile, TheDefaultPlaceIsWhereQSettingsKeepsThem) {
  EXPECT_EQ(defaultSettingsFile(), QSettings(QStringLiteral("com.vantiro"), QStringLiteral("gridloom")).fileName());
}

TEST(SettingsFile, WhateverStandsInTheirPlaceTheModelStartsAndSaysWhatItFound) {
  struct Row {
    const char* name;
    std::function<void(const QString& path)> plant;
    bool setAside;    // moved to "….set-aside"
    bool noticed;     // the model has a notice naming the file
    bool keepsValue;  // a value that was there is kept
  };
  const auto write = [](const QString& path, const std::string& bytes) {
    std::ofstream(path.toStdString(), std::ios::binary) << bytes;
  };
  const Row rows[] = {
      {"missing", [](const QString&) {}, false, false, false},
      {"a settings file", [&](const QString& p) { write(p, "[General]\nother=kept\n"); }, false, false, true},
      // Opening a FIFO for reading waits for a writer: QSettings would hang the start.
      {"a FIFO", [](const QString& p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0); }, true,
       true, false},
      {"a folder", [](const QString& p) { ASSERT_TRUE(QDir().mkpath(p)); }, true, true, false},
      {"garbage",
       [&](const QString& p) {
         static const char kGarbage[] = "[Gene\0ral\n=\x01\xff\n\"x";  // a NUL inside, so the length by size
         write(p, std::string(kGarbage, sizeof kGarbage - 1));
       },
       false, true, false},
      {"huge garbage", [&](const QString& p) { write(p, std::string(8 << 20, '\x01') + "\n[\n=\n"); }, false, true,
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("gridloom.conf"));
    row.plant(path);
    AppModelContext context;
    context.settingsFile = path;
    context.appFolder = dir.filePath(QStringLiteral("data")).toStdString();
    {
      AppModel model(context);
      const QString aside = path + QStringLiteral(".set-aside");
      EXPECT_EQ(QFileInfo::exists(aside), row.setAside);
      if (row.setAside) {
        EXPECT_EQ(model.settingsNotice(), catalogue::text("app.settingsSetAside", {path, aside}));
      } else if (row.noticed) {
        EXPECT_EQ(model.settingsNotice(), catalogue::text("app.settingsUnreadable", {path}));
      } else {
        EXPECT_EQ(model.settingsNotice(), std::nullopt);
      }
      model.finishCoachMarks();  // writes the tour's setting
    }
    // Settings are kept from now on, beside what was there when it could be read.
    const QSettings after(path, QSettings::IniFormat);
    EXPECT_TRUE(after.value(QStringLiteral("coachMarksSeen")).toBool());
    EXPECT_EQ(after.value(QStringLiteral("other")).toString() == QStringLiteral("kept"), row.keepsValue);
  }
}

TEST(SettingsFile, AnotherSetAsideFileIsKeptAndTheNextNameTaken) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("gridloom.conf"));
  ASSERT_TRUE(QDir().mkpath(path + QStringLiteral(".set-aside")));
  ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
  EXPECT_EQ(setAsideUnusableSettings(path),
            catalogue::text("app.settingsSetAside", {path, path + QStringLiteral(".set-aside-2")}));
  EXPECT_TRUE(QFileInfo(path + QStringLiteral(".set-aside")).isDir());
  EXPECT_FALSE(QFileInfo::exists(path));
}

}  // namespace
}  // namespace gridloom
