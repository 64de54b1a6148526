/*
 * Implements the atomic write with POSIX calls. The bytes go to a hidden temporary file beside the
 * target and are flushed with fsync. The temporary file is then renamed over the target, and the
 * folder is synced so that the rename itself is also stored. Every error becomes a
 * std::filesystem::filesystem_error carrying errno.
 */
#include "support/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace gridloom {

namespace {

[[noreturn]] void fail(const char* what, const std::filesystem::path& path, int error) {
  throw std::filesystem::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

void syncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;  // durability of the rename is best effort; the content is already synced
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  // For "/a/b/prefs.json" the template is "/a/b/.prefs.json.XXXXXX". mkostemp replaces the X's in
  // place, so temp must be a mutable string in the target's folder.
  std::string temp = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) fail("cannot create a temporary file", path, errno);

  auto abandon = [&](const char* what, int error) {
    ::close(fd);
    ::unlink(temp.c_str());
    fail(what, path, error);
  };
  std::size_t written = 0;
  // write may take fewer bytes than asked, so the loop resumes at the offset reached. EINTR
  // retries without progress.
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      abandon("cannot write", errno);
    }
    written += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) abandon("cannot flush", errno);
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    fail("cannot close", path, error);
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    fail("cannot replace", path, error);
  }
  syncFolder(folder);
}

void createPrivateDirectories(const std::filesystem::path& folder) {
  if (folder.empty()) return;
  struct stat info {};
  if (::stat(folder.c_str(), &info) == 0) {
    if (!S_ISDIR(info.st_mode)) fail("not a folder", folder, ENOTDIR);
    return;
  }
  if (errno != ENOENT) fail("cannot inspect folder", folder, errno);
  const auto parent = folder.parent_path();
  if (!parent.empty() && parent != folder) createPrivateDirectories(parent);
  // EEXIST is tolerated, so a folder created between the stat and the mkdir does not fail.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) fail("cannot create folder", folder, errno);
}

}  // namespace gridloom
