#include "support/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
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

void appendLineToRegularFile(const std::filesystem::path& path, std::string_view line) {
  // Read access too, to look at the last byte. A FIFO opened this way never waits for a peer; fstat refuses it.
  const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW, 0600);
  if (fd < 0) fail("cannot append", path, errno);
  const auto abandon = [&](const char* what, int error) {
    ::close(fd);
    fail(what, path, error);
  };
  struct stat info {};
  if (::fstat(fd, &info) != 0) abandon("cannot append", errno);
  if (!S_ISREG(info.st_mode)) abandon("not a regular file", S_ISDIR(info.st_mode) ? EISDIR : EINVAL);

  std::string bytes;
  if (info.st_size > 0) {
    char last = '\n';
    const ssize_t n = ::pread(fd, &last, 1, info.st_size - 1);
    if (n < 0) abandon("cannot append", errno);
    if (n == 1 && last != '\n') bytes.push_back('\n');
  }
  bytes.append(line);
  // One write call, so that lines of concurrent appends do not interleave.
  std::string_view rest(bytes);
  while (!rest.empty()) {
    const ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) abandon("cannot append", n < 0 ? errno : EIO);
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  if (::close(fd) != 0) fail("cannot append", path, errno);
}

}  // namespace gridloom
