#include "usage/biome_store.h"

#include <dirent.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace gridloom {

namespace BiomePaths {

std::filesystem::path root() {
  std::filesystem::path home;
  if (const char* env = std::getenv("HOME"); env && *env) {
    home = env;
  } else {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir) {
      home = found->pw_dir;
    }
  }
  return home / "Library" / "Biome";
}

std::filesystem::path inFocusStream(const std::filesystem::path& root) {
  return root / "streams" / "restricted" / "App.InFocus" / "remote";
}

std::filesystem::path syncDatabase(const std::filesystem::path& root) { return root / "sync" / "sync.db"; }

}  // namespace BiomePaths

namespace SEGB {

Header detectHeader(std::span<const std::uint8_t> bytes) noexcept {
  static constexpr std::uint8_t kMagic[4] = {'S', 'E', 'G', 'B'};
  if (bytes.size() >= 56 && std::memcmp(bytes.data() + 52, kMagic, 4) == 0) return Header::magicAt52;
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), kMagic, 4) == 0) return Header::magicAt0;
  return Header::unrecognised;
}

}  // namespace SEGB

namespace FullDiskAccess {

bool isPermissionError(int errorNumber) noexcept { return errorNumber == EACCES || errorNumber == EPERM; }

Status status(const std::filesystem::path& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return isPermissionError(errno) ? Status::denied : Status::notApplicable;
  errno = 0;
  while (::readdir(dir) != nullptr) {
  }
  const int readError = errno;
  ::closedir(dir);
  if (readError != 0) return isPermissionError(readError) ? Status::denied : Status::notApplicable;
  return Status::granted;
}

}  // namespace FullDiskAccess

}  // namespace gridloom
