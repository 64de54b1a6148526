#pragma once
// Moving a file the system cannot use out of its way, so that it is kept for the person rather than overwritten.
#include <filesystem>

namespace gridloom {

// Renames whatever stands at `path` (a file, folder, FIFO or link; a link is moved, not followed) to the first free
// name beside it: "<path>.set-aside", then "<path>.set-aside-2" and so on. Never replaces anything. Returns the new
// path; throws std::filesystem::filesystem_error naming `path` when it cannot be moved (EEXIST when every name up to
// "-999" is taken).
std::filesystem::path setAside(const std::filesystem::path& path);

}  // namespace gridloom
