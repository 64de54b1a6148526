/*
 * Resolves the home folder and the per-application data folder from environment variables, falling
 * back to the password database. Nothing on disk is created or checked.
 */
#include "support/data_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace gridloom {

std::filesystem::path homeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  passwd entry{};
  passwd* found = nullptr;
  char buffer[4096];
  // getpwuid_r writes into the caller's buffer, so the lookup is reentrant. A failed or missing
  // entry falls through to "/".
  if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir)
    return found->pw_dir;
  return "/";
}

std::filesystem::path applicationDataFolder(std::string_view bundleIdentifier) {
  std::filesystem::path data;
  // The XDG rule: a relative value is invalid and ignored.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
    data = xdg;
  } else {
    data = homeFolder() / ".local" / "share";
  }
  return data / bundleIdentifier;
}

}  // namespace gridloom
