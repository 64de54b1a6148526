#pragma once
// Backups of a phone's Home Screen on this computer, one folder per backup:
//   <root>/devices/<Fingerprint::hex(udid)>/backups/<id>/{iconstate.bplist, installed.json, device.json, meta.json}
// Each file is written atomically (flushed to stable storage once) and read back before the next; meta.json comes
// last, so a folder with a readable meta.json is complete and a save cut short is never listed. Nothing the store
// did not write is ever deleted: a folder without meta.json (a save cut short, or a person's) stays as it is.
//
// A listed backup whose files listing can see are wrong (missing, no regular file, empty, far too large, not framed
// as their form, another phone's) carries its BackupDamage, and so does one whose meta.json cannot be read when the
// folder bears a backup's name (dated by it). loadIntact decodes everything and compares it with the backup's own
// meta.json and device.json before a restore may write it; a damaged backup is never restored.
//
// Backups are ordered by a sequence number that each save sets one above the highest listed, so a clock set back
// never makes a new backup look older than the ones before it. Backups from before the sequence existed count as 0
// and keep their order by creation time among themselves.
//
// Store failures are std::filesystem::filesystem_error values naming the file (decoding failures carry
// std::errc::illegal_byte_sequence), except a read-back mismatch, which is DeviceError::backupFailed.
// Operations on different phones may run on different threads at once.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "device/device_model.h"
#include "layout/device_profile.h"
#include "layout/model.h"

namespace gridloom {

class BackupStore {
 public:
  // The content of meta.json.
  struct Meta {
    TimePoint createdAt;  // whole seconds in the file
    bool isOriginal = false;
    std::int64_t itemCount = 0;
    std::string fingerprint;
    std::int64_t sequence = 0;  // "sequence" in the file; absent (0) in backups written before it existed
    bool operator==(const Meta&) const = default;
  };

  // What load returns: the stored icon state, installed apps and device.
  struct Loaded {
    Bytes iconState;
    std::vector<InstalledApp> installed;
    DeviceInfo device;
    bool operator==(const Loaded&) const = default;
  };

  // Writes one file in place of `path`, completely or not at all. Replaceable so tests can fail or corrupt writes.
  using FileWriter = std::function<void(const std::filesystem::path& path, std::span<const std::uint8_t> bytes)>;

  static constexpr std::int64_t kDefaultKeepNewest = 20;
  static constexpr const char* kFileNames[4] = {"iconstate.bplist", "installed.json", "device.json", "meta.json"};

  explicit BackupStore(std::filesystem::path root, std::int64_t keepNewest = kDefaultKeepNewest);

  const std::filesystem::path& root() const noexcept { return root_; }
  std::int64_t keepNewest() const noexcept { return keepNewest_; }
  void setKeepNewest(std::int64_t keep) noexcept { keepNewest_ = keep < 0 ? 0 : keep; }
  void setFileWriter(FileWriter writer);

  // Stores a backup of the snapshot, then prunes, never removing the backup it has just written. Throws (see above).
  BackupInfo save(const Snapshot& snapshot) const;
  // Newest first: by sequence, then creation time, then id, later first. Never fails and never reads a file whole
  // but the two small JSON files: damage that shows is marked (see above), folders that are no backups are left out.
  std::vector<BackupInfo> list(const std::string& udid) const;
  // Reads a backup's icon state, installed apps and device. Throws the first failure; an id that is not a plain
  // folder name is refused.
  Loaded load(const BackupInfo& backup) const;
  // load, after which the icon state must decode with the stored apps into as many Home Screen items as meta.json
  // says, and device.json must name the phone the backup is filed under. Every failure is thrown as
  // DeviceError::backupDamaged; an id that is not a plain folder name stays a filesystem_error.
  Loaded loadIntact(const BackupInfo& backup) const;
  // Deletes all but the newest keepNewest backups, excepting originals, the backup `keep`, and every folder the
  // store did not write: one whose meta.json does not read as ours, or that holds anything besides the four files.
  // Never fails.
  void prune(const std::string& udid, const std::string& keep = {}) const;

  std::filesystem::path phoneFolder(const std::string& udid) const;
  std::filesystem::path backupsFolder(const std::string& udid) const;

  // The id a backup taken at `time` gets: ISO 8601 with milliseconds, ":" replaced by "-".
  static std::string backupID(TimePoint time);
  // An id with "-" and four random upper-case hexadecimal digits appended.
  static std::string suffixedID(const std::string& id);
  // True for a single, ordinary folder name: not empty, not "." or "..", no "/" and no NUL.
  static bool isPlainName(const std::string& id) noexcept;

  // The default writer: temporary file in the same folder, fsync, rename, fsync of the folder (one of each).
  static void atomicWriteFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

  static nlohmann::json metaToJSON(const Meta& meta);
  static Meta metaFromJSON(const nlohmann::json& json);

 private:
  struct Listed {
    BackupInfo info;
    std::int64_t sequence = 0;
    bool ours = false;  // its meta.json reads as the store writes it
  };
  std::vector<Listed> listWithSequence(const std::string& udid) const;
  // The backup's folder; throws filesystem_error for an id that is not a plain folder name.
  std::filesystem::path folderOf(const BackupInfo& backup) const;

  std::filesystem::path root_;
  std::int64_t keepNewest_;
  FileWriter writer_;
};

}  // namespace gridloom
