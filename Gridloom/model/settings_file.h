#pragma once
// The user's settings file, looked at before QSettings opens it: QSettings reads the whole file with a blocking
// open, so a FIFO in its place would hang the start with no window.
#include <QString>
#include <optional>

class QSettings;

namespace gridloom {

// Where QSettings("com.vantiro", "gridloom") keeps the user's settings, and the organisation's file it also reads.
QString defaultSettingsFile();
QString defaultOrganisationSettingsFile();

// When something other than a regular file (a FIFO, folder, socket or device; links followed) stands at `path`, it
// is renamed beside itself ("….set-aside", "….set-aside-2", …) so that QSettings starts from defaults. Returns the
// notice that says so, naming both paths, or that it could not be moved; none when the path is a regular file or
// missing. Never blocks and never throws.
std::optional<QString> setAsideUnusableSettings(const QString& path);

// The notice for settings that QSettings opened but could not read (garbage, a file it may not read); none when it
// read them.
std::optional<QString> unreadableSettingsNotice(const QSettings& settings);

}  // namespace gridloom
