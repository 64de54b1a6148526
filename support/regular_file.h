#pragma once
// Reading a whole file that the system itself keeps (backups, profiles, rankings), bounded in size.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace gridloom {

// The bytes of the regular file at `path`. A symbolic link, folder, FIFO or device is refused without blocking;
// a file larger than `maxBytes` is refused before it is read into memory. Throws
// std::filesystem::filesystem_error naming the path: the system's error, ELOOP for a link, EINVAL for another kind
// of file, EFBIG for a file over the limit.
std::vector<std::uint8_t> readRegularFile(const std::filesystem::path& path, std::size_t maxBytes);

}  // namespace gridloom
