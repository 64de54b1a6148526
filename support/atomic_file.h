#pragma once
// Whole-file writes that a reader sees either entirely or not at all.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <system_error>

namespace gridloom {

// Writes `bytes` to a temporary file in the destination's folder, flushes it to stable storage and renames
// it over `path`. On failure the old file is untouched, the temporary file removed, and the error thrown
// as std::filesystem::filesystem_error.
void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);
inline void writeFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  writeFileAtomically(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Creates the folder and any missing parents with mode 0700 (they may hold personal data).
// Throws std::filesystem::filesystem_error, also when a part of the path exists but is no folder.
void createPrivateDirectories(const std::filesystem::path& folder);

}  // namespace gridloom
