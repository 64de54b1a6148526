#include "support/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>
#include <system_error>

namespace gridloom {

namespace {

[[noreturn]] void failWith(const char* what, const std::filesystem::path& path, int error) {
  throw std::filesystem::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

// An open regular file. Opened without blocking, so that a FIFO planted where the file belongs cannot hang the
// caller; anything but a regular file is refused, and no link is followed.
class RegularFile {
 public:
  RegularFile(const std::filesystem::path& path, int flags, const char* what) : path_(path), what_(what) {
    fd_ = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW, 0600);
    if (fd_ < 0) failWith(what, path, errno);
    if (::fstat(fd_, &info) != 0) abandon(what, errno);
    if (!S_ISREG(info.st_mode)) abandon("not a regular file", S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
  }
  ~RegularFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;

  int fd() const { return fd_; }
  [[noreturn]] void abandon(const char* what, int error) {
    ::close(std::exchange(fd_, -1));
    failWith(what, path_, error);
  }
  // The system's error of the last call, under this file's failure text.
  [[noreturn]] void abandon() { abandon(what_, errno); }
  void close() {
    if (::close(std::exchange(fd_, -1)) != 0) failWith(what_, path_, errno);
  }

  struct stat info {};

 private:
  const std::filesystem::path& path_;
  const char* what_;
  int fd_ = -1;
};

}  // namespace

std::vector<std::uint8_t> readRegularFile(const std::filesystem::path& path, std::size_t maxBytes) {
  RegularFile file(path, O_RDONLY, "cannot read");
  if (static_cast<std::uint64_t>(file.info.st_size) > maxBytes) file.abandon("file too large", EFBIG);

  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(file.info.st_size));
  std::uint8_t buffer[65536];
  for (;;) {
    const ssize_t n = ::read(file.fd(), buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      file.abandon();
    }
    // The file may grow while it is read.
    if (bytes.size() + static_cast<std::size_t>(n) > maxBytes) file.abandon("file too large", EFBIG);
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  return bytes;
}

RegularFileEnds readRegularFileEnds(const std::filesystem::path& path, std::size_t head, std::size_t tail) {
  RegularFile file(path, O_RDONLY, "cannot read");
  RegularFileEnds ends;
  ends.size = static_cast<std::uint64_t>(file.info.st_size);
  const auto readAt = [&](std::vector<std::uint8_t>& out, std::size_t n, std::uint64_t offset) {
    out.resize(static_cast<std::size_t>(std::min<std::uint64_t>(n, ends.size)));
    std::size_t got = 0;
    while (got < out.size()) {
      const ssize_t r = ::pread(file.fd(), out.data() + got, out.size() - got, static_cast<off_t>(offset + got));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) file.abandon();
      if (r == 0) break;  // the file shrank meanwhile
      got += static_cast<std::size_t>(r);
    }
    out.resize(got);
  };
  readAt(ends.head, head, 0);
  readAt(ends.tail, tail, ends.size - std::min<std::uint64_t>(tail, ends.size));
  return ends;
}

void appendLineToRegularFile(const std::filesystem::path& path, std::string_view line) {
  // Read access too, to look at the last byte.
  RegularFile file(path, O_RDWR | O_APPEND | O_CREAT, "cannot append");
  std::string bytes;
  if (file.info.st_size > 0) {
    char last = '\n';
    const ssize_t n = ::pread(file.fd(), &last, 1, file.info.st_size - 1);
    if (n < 0) file.abandon();
    if (n == 1 && last != '\n') bytes.push_back('\n');
  }
  bytes.append(line);
  // One write call, so that lines of concurrent appends do not interleave.
  std::string_view rest(bytes);
  while (!rest.empty()) {
    const ssize_t n = ::write(file.fd(), rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) file.abandon();
    if (n == 0) file.abandon("cannot append", EIO);
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  file.close();
}

}  // namespace gridloom
