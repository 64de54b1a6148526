#pragma once
// Reading a whole file that the system itself keeps (backups, profiles, rankings), bounded in size, and appending
// lines to one (the apply log).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace gridloom {

// The bytes of the regular file at `path`. A symbolic link, folder, FIFO or device is refused without blocking;
// a file larger than `maxBytes` is refused before it is read into memory. Throws
// std::filesystem::filesystem_error naming the path: the system's error, ELOOP for a link, EINVAL for another kind
// of file, EFBIG for a file over the limit.
std::vector<std::uint8_t> readRegularFile(const std::filesystem::path& path, std::size_t maxBytes);

// The size of the regular file at `path` and up to `head` bytes from its start and `tail` bytes from its end (fewer
// when the file is shorter), read without reading what lies between: a look at a file that may be large. Refused
// as readRegularFile refuses, without blocking; the size limit is not applied.
struct RegularFileEnds {
  std::uint64_t size = 0;
  std::vector<std::uint8_t> head, tail;
};
RegularFileEnds readRegularFileEnds(const std::filesystem::path& path, std::size_t head, std::size_t tail);

// Appends `line` (which ends with its own line feed) to the regular file at `path` in one write, creating the file
// with the bits 0600 when missing. When the file's last byte is not a line feed (a line cut short), a line feed is
// written first, so the new line is not glued to the broken one. A symbolic link, folder, FIFO or device is refused
// without blocking. Throws std::filesystem::filesystem_error naming the path, as readRegularFile does, or with the
// system's error of a failed or short write.
void appendLineToRegularFile(const std::filesystem::path& path, std::string_view line);

}  // namespace gridloom
