#pragma once
// A file no one may change, remove or rename, not even root (the immutable attribute, as `chattr +i` sets it), for
// tests of what a write does when it meets one. Setting it needs a file system that keeps the attribute and the right
// to set it; a test that gets false says it skipped.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>

namespace gridloom::testing {

// Sets or clears the attribute; true when it is now as asked. Clear it at the end, or the test's folder stays.
inline bool setImmutable(const std::filesystem::path& path, bool immutable) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return done;
}

}  // namespace gridloom::testing
