#include "support/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace gridloom {

namespace {

[[noreturn]] void fail(const char* what, const std::filesystem::path& path, int error) {
  throw std::filesystem::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

}  // namespace

std::vector<std::uint8_t> readRegularFile(const std::filesystem::path& path, std::size_t maxBytes) {
  // Non-blocking so that a FIFO planted where the file belongs cannot hang the caller; no link is followed.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) fail("cannot read", path, errno);
  const auto abandon = [&](const char* what, int error) {
    ::close(fd);
    fail(what, path, error);
  };
  struct stat info {};
  if (::fstat(fd, &info) != 0) abandon("cannot read", errno);
  if (!S_ISREG(info.st_mode)) abandon("not a regular file", S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
  if (static_cast<std::uint64_t>(info.st_size) > maxBytes) abandon("file too large", EFBIG);

  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(info.st_size));
  std::uint8_t buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      abandon("cannot read", errno);
    }
    // The file may grow while it is read.
    if (bytes.size() + static_cast<std::size_t>(n) > maxBytes) abandon("file too large", EFBIG);
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  ::close(fd);
  return bytes;
}

}  // namespace gridloom
