/*
 * Builds the Biome store's folder and database paths under the home folder, classifies a stream
 * file's first bytes by where the "SEGB" marker sits, and probes whether a folder may be listed by
 * this process.
 */
#include "usage/biome_store.h"

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "support/data_folder.h"

namespace gridloom {

std::filesystem::path BiomePaths::root() { return homeFolder() / "Library" / "Biome"; }

std::filesystem::path BiomePaths::inFocusStream(const std::filesystem::path& root) {
  return root / "streams" / "restricted" / "App.InFocus" / "remote";
}

std::filesystem::path BiomePaths::syncDatabase(const std::filesystem::path& root) {
  return root / "sync" / "sync.db";
}

SEGB::Header SEGB::detectHeader(std::span<const std::uint8_t> bytes) noexcept {
  static constexpr std::uint8_t kMagic[4] = {'S', 'E', 'G', 'B'};
  // The byte-52 test runs first, so a buffer carrying the marker at both places reports magicAt52;
  // a buffer of 4 to 55 bytes can only match at byte 0.
  if (bytes.size() >= 56 && std::memcmp(bytes.data() + 52, kMagic, 4) == 0) return Header::magicAt52;
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), kMagic, 4) == 0) return Header::magicAt0;
  return Header::unrecognised;
}

bool FullDiskAccess::isPermissionError(int errorNumber) noexcept {
  return errorNumber == EACCES || errorNumber == EPERM;
}

FullDiskAccess::Status FullDiskAccess::status(const std::filesystem::path& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return isPermissionError(errno) ? Status::denied : Status::notApplicable;
  // readdir returns null both at the end of the listing and on error, so errno is cleared first
  // and only a nonzero value afterwards marks an error.
  errno = 0;
  while (::readdir(dir) != nullptr) {
  }
  const int readError = errno;
  ::closedir(dir);
  if (readError != 0) return isPermissionError(readError) ? Status::denied : Status::notApplicable;
  return Status::granted;
}

}  // namespace gridloom
