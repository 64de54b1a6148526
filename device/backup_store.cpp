#include "device/backup_store.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

#include "device/device_error.h"
#include "device/fingerprint.h"
#include "layout/icon_state_codec.h"
#include "layout/json_form.h"
#include "layout/plist.h"
#include "support/atomic_file.h"
#include "support/iso8601.h"
#include "support/regular_file.h"

namespace gridloom {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void throwErrno(const std::string& what, const fs::path& path, int error) {
  throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

[[noreturn]] void throwUndecodable(const fs::path& path, const std::string& cause) {
  throw fs::filesystem_error("cannot decode " + path.filename().string() + ": " + cause, path,
                             std::make_error_code(std::errc::illegal_byte_sequence));
}

// Every file of a backup is at most as large as the property lists the system reads.
Bytes readFile(const fs::path& path) { return readRegularFile(path, Plist::kMaxInputBytes); }

nlohmann::json readJSON(const fs::path& path) {
  const Bytes bytes = readFile(path);
  try {
    return nlohmann::json::parse(bytes.begin(), bytes.end());
  } catch (const nlohmann::json::exception& e) {
    throwUndecodable(path, e.what());
  }
}

Bytes jsonBytes(const nlohmann::json& json) {
  const std::string text = json.dump(2) + "\n";
  return Bytes(text.begin(), text.end());
}

std::int64_t homeScreenItemCount(const Snapshot& snapshot) {
  try {
    return static_cast<std::int64_t>(IconStateCodec::decode(snapshot.rawIconState, snapshot.installed)
                                         .homeScreenItems()
                                         .size());
  } catch (...) {
    return 0;
  }
}

}  // namespace

BackupStore::BackupStore(fs::path root, std::int64_t keepNewest)
    : root_(std::move(root)), keepNewest_(keepNewest < 0 ? 0 : keepNewest), writer_(&BackupStore::atomicWriteFile) {}

void BackupStore::setFileWriter(FileWriter writer) {
  writer_ = writer ? std::move(writer) : FileWriter(&BackupStore::atomicWriteFile);
}

fs::path BackupStore::phoneFolder(const std::string& udid) const { return root_ / "devices" / Fingerprint::hex(udid); }

fs::path BackupStore::backupsFolder(const std::string& udid) const { return phoneFolder(udid) / "backups"; }

std::string BackupStore::backupID(TimePoint time) {
  std::string id = iso8601(time, true);
  std::replace(id.begin(), id.end(), ':', '-');
  return id;
}

std::string BackupStore::suffixedID(const std::string& id) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::random_device random;
  const unsigned bits = random();
  std::string out = id + "-";
  for (int i = 3; i >= 0; --i) out.push_back(kHex[(bits >> (i * 4)) & 0xF]);
  return out;
}

bool BackupStore::isPlainName(const std::string& id) noexcept {
  return !id.empty() && id != "." && id != ".." && id.find('/') == std::string::npos &&
         id.find('\0') == std::string::npos;
}

void BackupStore::atomicWriteFile(const fs::path& path, std::span<const std::uint8_t> bytes) {
  // Flushes the file and its folder entry: a backup counts only once both are on disk.
  writeFileAtomically(path, bytes);
}

nlohmann::json BackupStore::metaToJSON(const Meta& meta) {
  return {{"createdAt", iso8601(meta.createdAt)},
          {"isOriginal", meta.isOriginal},
          {"itemCount", meta.itemCount},
          {"fingerprint", meta.fingerprint},
          {"sequence", meta.sequence}};
}

BackupStore::Meta BackupStore::metaFromJSON(const nlohmann::json& json) {
  using namespace json_form;
  requireObject(json, "");
  Meta meta;
  const std::string created = requireString(requireKey(json, "createdAt", ""), "createdAt");
  const auto createdAt = parseISO8601(created, {.fraction = true});
  if (!createdAt) throw JSONFormError("createdAt", "not an ISO 8601 date-time");
  meta.createdAt = *createdAt;
  meta.isOriginal = requireBool(requireKey(json, "isOriginal", ""), "isOriginal");
  meta.itemCount = requireInteger(requireKey(json, "itemCount", ""), "itemCount");
  meta.fingerprint = requireString(requireKey(json, "fingerprint", ""), "fingerprint");
  if (const auto it = json.find("sequence"); it != json.end()) meta.sequence = requireInteger(*it, "sequence");
  return meta;
}

BackupInfo BackupStore::save(const Snapshot& snapshot) const {
  const fs::path backups = backupsFolder(snapshot.device.udid);
  createPrivateDirectories(backups);

  removeLeftovers(backups);
  const std::vector<Listed> existing = listWithSequence(snapshot.device.udid);
  std::int64_t sequence = 1;
  for (const Listed& b : existing) sequence = std::max(sequence, b.sequence + 1);

  // The id must name no listed backup, and no folder left behind by a save that was cut short either.
  std::string id = backupID(snapshot.takenAt);
  const auto taken = [&](const std::string& candidate) {
    std::error_code ec;
    return std::any_of(existing.begin(), existing.end(), [&](const Listed& b) { return b.info.id == candidate; }) ||
           fs::exists(fs::symlink_status(backups / candidate, ec));
  };
  const std::string base = id;
  for (int attempt = 0; taken(id) && attempt < 16; ++attempt) id = suffixedID(base);
  const fs::path folder = backups / id;
  if (::mkdir(folder.c_str(), 0700) != 0) throwErrno("cannot create backup folder", folder, errno);

  const bool isOriginal = existing.empty();
  const std::int64_t itemCount = homeScreenItemCount(snapshot);

  nlohmann::json installed = nlohmann::json::array();
  for (const auto& app : snapshot.installed) installed.push_back(json_form::toJSON(app));
  const Meta meta{snapshot.takenAt, isOriginal, itemCount, snapshot.fingerprint, sequence};
  const Bytes contents[4] = {snapshot.rawIconState, jsonBytes(installed), jsonBytes(toJSON(snapshot.device)),
                             jsonBytes(metaToJSON(meta))};

  for (int i = 0; i < 4; ++i) {
    const fs::path path = folder / kFileNames[i];
    writer_(path, contents[i]);
    if (readFile(path) != contents[i]) {
      throw DeviceError::backupFailed(std::string("read-back mismatch: ") + kFileNames[i]);
    }
  }

  prune(snapshot.device.udid, id);
  return BackupInfo{id, snapshot.device.udid, snapshot.device.name, snapshot.takenAt, isOriginal, itemCount};
}

std::vector<BackupInfo> BackupStore::list(const std::string& udid) const {
  std::vector<BackupInfo> result;
  for (Listed& b : listWithSequence(udid)) result.push_back(std::move(b.info));
  return result;
}

void BackupStore::removeLeftovers(const fs::path& backups) const {
  std::error_code ec;
  fs::directory_iterator it(backups, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code statError;
    if (!fs::is_directory(it->symlink_status(statError)) || statError) continue;
    if (!isPlainName(it->path().filename().string())) continue;
    // meta.json is written last: without it the folder is what a save cut short left, never a complete backup.
    if (fs::symlink_status(it->path() / "meta.json", statError).type() != fs::file_type::not_found) continue;
    std::error_code removeError;
    fs::remove_all(it->path(), removeError);  // a leftover that stays is still never listed
  }
}

std::vector<BackupStore::Listed> BackupStore::listWithSequence(const std::string& udid) const {
  std::vector<Listed> result;
  const fs::path backups = backupsFolder(udid);
  std::error_code ec;
  fs::directory_iterator it(backups, ec), end;
  if (ec) return result;
  for (; it != end; it.increment(ec)) {
    if (ec) break;
    const std::string name = it->path().filename().string();
    // Plain folders only: a symbolic link could lead a later restore or prune outside the store.
    std::error_code statError;
    if (!fs::is_directory(it->symlink_status(statError)) || statError || !isPlainName(name)) continue;
    try {
      const Meta meta = metaFromJSON(readJSON(it->path() / "meta.json"));
      const DeviceInfo device = deviceInfoFromJSON(readJSON(it->path() / "device.json"));
      result.push_back({BackupInfo{name, device.udid, device.name, meta.createdAt, meta.isOriginal, meta.itemCount},
                        meta.sequence});
    } catch (...) {
      // Incomplete or damaged: not listed, not restorable, not pruned.
    }
  }
  std::sort(result.begin(), result.end(), [](const Listed& a, const Listed& b) {
    if (a.sequence != b.sequence) return a.sequence > b.sequence;
    if (a.info.createdAt != b.info.createdAt) return a.info.createdAt > b.info.createdAt;
    return a.info.id > b.info.id;
  });
  return result;
}

BackupStore::Loaded BackupStore::load(const BackupInfo& backup) const {
  const fs::path backups = backupsFolder(backup.udid);
  if (!isPlainName(backup.id)) {
    throw fs::filesystem_error("not a backup id", backups / backup.id, std::make_error_code(std::errc::invalid_argument));
  }
  const fs::path folder = backups / backup.id;
  std::error_code ec;
  if (fs::is_symlink(fs::symlink_status(folder, ec))) throwErrno("not a backup folder", folder, ELOOP);

  Loaded loaded;
  loaded.iconState = readFile(folder / "iconstate.bplist");
  const fs::path installedPath = folder / "installed.json";
  const nlohmann::json installed = readJSON(installedPath);
  try {
    if (!installed.is_array()) throw std::invalid_argument("not an array");
    for (const auto& app : installed) loaded.installed.push_back(json_form::installedAppFromJSON(app));
  } catch (const std::exception& e) {
    throwUndecodable(installedPath, e.what());
  }
  const fs::path devicePath = folder / "device.json";
  const nlohmann::json device = readJSON(devicePath);
  try {
    loaded.device = deviceInfoFromJSON(device);
  } catch (const std::exception& e) {
    throwUndecodable(devicePath, e.what());
  }
  return loaded;
}

void BackupStore::prune(const std::string& udid, const std::string& keep) const {
  const std::vector<BackupInfo> all = list(udid);
  if (static_cast<std::int64_t>(all.size()) <= keepNewest_) return;
  const fs::path backups = backupsFolder(udid);
  for (std::size_t i = static_cast<std::size_t>(keepNewest_); i < all.size(); ++i) {
    if (all[i].isOriginal || all[i].id == keep) continue;
    std::error_code ec;
    fs::remove_all(backups / all[i].id, ec);  // a failed deletion keeps the backup
  }
}

}  // namespace gridloom
