/*
 * Keeps one ranking file per device in one folder. filePath maps a device identifier to a
 * sanitised file name inside directory_. load checks that the file exists, reads it and decodes it
 * through manualRankingFromJSON; save creates the folder, encodes the ranking and writes it
 * atomically; remove unlinks the file. Every filesystem, JSON or format failure becomes a
 * ManualRankingStoreError carrying a Kind and the path, so callers handle one exception type.
 */
#include "usage/manual_ranking_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unicode/utf8.h>

#include <cerrno>

#include "layout/brand.h"
#include "support/atomic_file.h"
#include "support/data_folder.h"
#include "support/regular_file.h"

namespace gridloom {

namespace {

using Kind = ManualRankingStoreError::Kind;

std::error_code systemError(int error) { return {error, std::generic_category()}; }

// True when a file is there; false when the path or one of its parents is missing.
bool rankingFileExists(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) return true;
  // ENOTDIR covers a parent that is a plain file. Any other error, such as EACCES, throws instead
  // of reading as absent, so load never answers none for a file it cannot inspect.
  if (errno == ENOENT || errno == ENOTDIR) return false;
  throw ManualRankingStoreError(Kind::read, path, "cannot inspect the ranking file", systemError(errno));
}

// A ranking holds a few hundred identifiers; anything near this size is not one.
constexpr std::size_t kMaxRankingBytes = 16u << 20;

std::string readWholeFile(const std::filesystem::path& path) {
  try {
    // kMaxRankingBytes is 16 << 20, that is 16 MiB, far above any real ranking.
    const auto bytes = readRegularFile(path, kMaxRankingBytes);
    return std::string(bytes.begin(), bytes.end());
  } catch (const std::filesystem::filesystem_error& e) {
    throw ManualRankingStoreError(Kind::read, path, "cannot read the ranking file", e.code());
  }
}

}  // namespace

ManualRankingStoreError::ManualRankingStoreError(Kind kind, std::filesystem::path path, std::string description,
                                                 std::error_code cause)
    : std::runtime_error(description + " (" + path.string() + ")" + (cause ? ": " + cause.message() : "")),
      kind_(kind),
      path_(std::move(path)),
      cause_(cause) {}

std::filesystem::path ManualRankingStore::defaultDirectory() {
  return applicationDataFolder(Brand::bundleIdentifier) / "usage";
}

std::string ManualRankingStore::fileName(std::string_view deviceID) {
  std::string cleaned;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(deviceID.data());
  const auto length = static_cast<std::int32_t>(deviceID.size());
  for (std::int32_t i = 0; i < length;) {
    UChar32 scalar = 0;
    // U8_NEXT moves i past a whole sequence, so a two-byte "é" yields one "_": "Pé" becomes "P_".
    U8_NEXT(bytes, i, length, scalar);  // an invalid sequence reads as one negative value, so one "_"
    const bool keep = (scalar >= 'A' && scalar <= 'Z') || (scalar >= 'a' && scalar <= 'z') ||
                      (scalar >= '0' && scalar <= '9') || scalar == '-' || scalar == '_';
    // The cast is lossless because only ASCII scalars are kept.
    cleaned += keep ? static_cast<char>(scalar) : '_';
  }
  // Every scalar adds one character, so this only happens for an empty identifier, giving
  // "ranking-device.json".
  if (cleaned.empty()) cleaned = "device";
  return "ranking-" + cleaned + ".json";
}

std::optional<ManualRanking> ManualRankingStore::load(std::string_view deviceID) const {
  const auto path = filePath(deviceID);
  if (!rankingFileExists(path)) return std::nullopt;
  // Read failures throw with Kind::read before parsing starts, so the decode kinds below only
  // concern the content.
  const std::string bytes = readWholeFile(path);
  try {
    // The deviceID inside the file is returned as stored and is not compared with the one
    // requested.
    return manualRankingFromJSON(nlohmann::json::parse(bytes));
  } catch (const nlohmann::json::exception& e) {
    throw ManualRankingStoreError(Kind::decode, path, std::string("the ranking file is not valid JSON: ") + e.what());
  } catch (const ManualRankingFormatError& e) {
    throw ManualRankingStoreError(Kind::decode, path, std::string("the ranking file cannot be decoded: ") + e.what());
  }
}

void ManualRankingStore::save(const ManualRanking& ranking) const {
  const auto path = filePath(ranking.deviceID);
  try {
    // The folder is created before encoding, so a ranking that fails to encode can still leave a
    // newly created empty folder.
    createPrivateDirectories(directory_);
  } catch (const std::filesystem::filesystem_error& e) {
    throw ManualRankingStoreError(Kind::write, directory_, "cannot create the ranking folder", e.code());
  }
  std::string bytes;
  try {
    // dump throws on strings that are not valid UTF-8, and toJSON throws for an unformattable
    // time; both map to Kind::encode.
    bytes = toJSON(ranking).dump(2);
  } catch (const nlohmann::json::exception& e) {  // text that is not UTF-8
    throw ManualRankingStoreError(Kind::encode, path, std::string("cannot encode the ranking: ") + e.what());
  } catch (const ManualRankingFormatError& e) {
    throw ManualRankingStoreError(Kind::encode, path, std::string("cannot encode the ranking: ") + e.what());
  }
  try {
    writeFileAtomically(path, bytes);
  } catch (const std::filesystem::filesystem_error& e) {
    throw ManualRankingStoreError(Kind::write, path, "cannot write the ranking file", e.code());
  }
}

void ManualRankingStore::remove(std::string_view deviceID) const {
  const auto path = filePath(deviceID);
  if (!rankingFileExists(path)) return;
  // An ENOENT here means the file vanished between the check and the unlink, and that counts as
  // removed.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    throw ManualRankingStoreError(Kind::remove, path, "cannot remove the ranking file", systemError(errno));
  }
}

}  // namespace gridloom
