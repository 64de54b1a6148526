#include "support/set_aside.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace gridloom {

std::filesystem::path setAside(const std::filesystem::path& path) {
  int error = EEXIST;  // every name taken
  for (int n = 1; n < 1000; ++n) {
    std::filesystem::path aside = path;
    aside += n == 1 ? std::string(".set-aside") : ".set-aside-" + std::to_string(n);
    // RENAME_NOREPLACE: a name taken since it was looked at is never overwritten.
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return aside;
    error = errno;
    if (error == EEXIST) continue;
    if (error != EINVAL && error != ENOSYS) break;
    // A file system without RENAME_NOREPLACE: look first, then rename.
    struct stat taken {};
    if (::lstat(aside.c_str(), &taken) == 0) {
      error = EEXIST;
      continue;
    }
    if (::rename(path.c_str(), aside.c_str()) == 0) return aside;
    error = errno;
    break;
  }
  throw std::filesystem::filesystem_error("cannot set aside", path, std::error_code(error, std::generic_category()));
}

}  // namespace gridloom
