#pragma once
// Where the application keeps its files: backups, the apply log, profiles, rankings and the assistant socket.
#include <filesystem>
#include <string_view>

namespace gridloom {

// $XDG_DATA_HOME when it is an absolute path, else the home folder's ".local/share"; then `bundleIdentifier`
// (the application passes Brand::bundleIdentifier). Creates nothing.
std::filesystem::path applicationDataFolder(std::string_view bundleIdentifier);

// $HOME when set, else the user's home folder from the password database, else "/".
std::filesystem::path homeFolder();

}  // namespace gridloom
