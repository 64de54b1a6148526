#pragma once
// One small JSON file per device, "ranking-<device>.json", in the application's folder "usage".
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "usage/manual_ranking.h"

namespace gridloom {

// A ranking file that could not be read, decoded, written or removed. `cause` holds the system error when
// there was one; the message names the file.
class ManualRankingStoreError : public std::runtime_error {
 public:
  enum class Kind { read, decode, encode, write, remove };
  ManualRankingStoreError(Kind kind, std::filesystem::path path, std::string description, std::error_code cause = {});
  Kind kind() const noexcept { return kind_; }
  const std::filesystem::path& path() const noexcept { return path_; }
  const std::error_code& cause() const noexcept { return cause_; }

 private:
  Kind kind_;
  std::filesystem::path path_;
  std::error_code cause_;
};

class ManualRankingStore {
 public:
  // The folder need not exist yet; nothing is created until a save.
  explicit ManualRankingStore(std::filesystem::path directory) : directory_(std::move(directory)) {}

  // "usage" inside the application's folder in the user's data location.
  static std::filesystem::path defaultDirectory();

  const std::filesystem::path& directory() const noexcept { return directory_; }

  // Every character but ASCII letters, digits, "-" and "_" becomes one "_" (per Unicode scalar), so the name
  // always stays inside the folder; an empty identifier becomes "device".
  static std::string fileName(std::string_view deviceID);
  std::filesystem::path filePath(std::string_view deviceID) const { return directory_ / fileName(deviceID); }

  // None when the device has no file; throws ManualRankingStoreError when the file cannot be read or decoded.
  std::optional<ManualRanking> load(std::string_view deviceID) const;
  // Creates the folder when missing and replaces the device's file atomically; throws ManualRankingStoreError,
  // leaving any existing file as it was.
  void save(const ManualRanking& ranking) const;
  // Removes the device's file if there is one; throws ManualRankingStoreError when removal fails.
  void remove(std::string_view deviceID) const;

 private:
  std::filesystem::path directory_;
};

}  // namespace gridloom
