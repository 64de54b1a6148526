#pragma once
// The on-disk shape of the system's synced activity store ("Biome"): where its parts live, how a stream
// file announces itself, and whether this process may read it. On Linux the store does not exist; every
// path here is then simply missing.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace gridloom {

struct BiomePaths {
  BiomePaths() = delete;

  // The current user's home folder with "Library/Biome" appended.
  static std::filesystem::path root();
  // <root>/streams/restricted/App.InFocus/remote: one folder of stream files per synced device.
  static std::filesystem::path inFocusStream(const std::filesystem::path& root);
  // <root>/sync/sync.db: the database describing the synced devices.
  static std::filesystem::path syncDatabase(const std::filesystem::path& root);
};

struct SEGB {
  SEGB() = delete;

  enum class Header { magicAt52, magicAt0, unrecognised };
  // "SEGB" at byte 52 (needs 56 bytes) or else at byte 0 (needs 4 bytes).
  static Header detectHeader(std::span<const std::uint8_t> firstBytes) noexcept;
};

struct FullDiskAccess {
  FullDiskAccess() = delete;

  enum class Status { granted, denied, notApplicable };

  // Opens the Full Disk Access list of the macOS privacy settings.
  static constexpr std::string_view settingsURL =
      "x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles";

  // Lists the folder: granted when that works, denied when refused for lack of permission,
  // notApplicable otherwise (for instance when the folder does not exist).
  static Status status(const std::filesystem::path& folder);

  // True for the error numbers that mean "not allowed" (EACCES, EPERM).
  static bool isPermissionError(int errorNumber) noexcept;
};

}  // namespace gridloom
