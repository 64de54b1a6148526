#include "device/backup_store.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <system_error>
#include <variant>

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

using Problem = BackupDamage::Problem;
constexpr const char* kIconStateFile = BackupStore::kFileNames[0];
constexpr const char* kInstalledFile = BackupStore::kFileNames[1];
constexpr const char* kDeviceFile = BackupStore::kFileNames[2];
constexpr const char* kMetaFile = BackupStore::kFileNames[3];

BackupDamage damageIn(Problem problem, std::string file = {}) {
  BackupDamage damage;
  damage.problem = problem;
  damage.file = std::move(file);
  return damage;
}

// A failure to read one of a backup's files, as damage of that file.
BackupDamage damageOf(const fs::filesystem_error& e, const std::string& file) {
  const std::error_code code = e.code();
  if (code == std::errc::no_such_file_or_directory) return damageIn(Problem::missing, file);
  // readRegularFile's refusals: a link, a folder, or another kind of file (FIFO, socket, device).
  if (code == std::errc::too_many_symbolic_link_levels || code == std::errc::is_a_directory ||
      code == std::errc::invalid_argument)
    return damageIn(Problem::notAFile, file);
  if (code == std::errc::file_too_large) return damageIn(Problem::tooLarge, file);
  if (code == std::errc::illegal_byte_sequence) return damageIn(Problem::undecodable, file);
  return damageIn(Problem::unreadable, file);
}

// What can be seen wrong with one of a backup's files from its kind, its size and its first and last bytes, without
// reading it whole (an icon state planted at 100 MB costs two small reads) and without waiting on a FIFO.
std::optional<BackupDamage> glance(const fs::path& folder, const std::string& name) {
  RegularFileEnds ends;
  try {
    ends = readRegularFileEnds(folder / name, 64, 32);
  } catch (const fs::filesystem_error& e) {
    return damageOf(e, name);
  }
  if (ends.size == 0) return damageIn(Problem::empty, name);
  if (ends.size > Plist::kMaxInputBytes) return damageIn(Problem::tooLarge, name);
  if (name == kIconStateFile) {
    // The store keeps the phone's binary property list as it came.
    if (!Plist::framesBinary(ends.head, ends.tail, ends.size)) return damageIn(Problem::undecodable, name);
    return std::nullopt;
  }
  // The JSON files: installed.json holds an array, the others an object.
  const auto first = std::find_if(ends.head.begin(), ends.head.end(), [](std::uint8_t c) {
    return c != ' ' && c != '\t' && c != '\n' && c != '\r';
  });
  const std::uint8_t opener = name == kInstalledFile ? '[' : '{';
  if (first != ends.head.end() && *first != opener) return damageIn(Problem::undecodable, name);
  return std::nullopt;
}

// The time a backup's id names: "2026-12-12T18-35-35.123Z", perhaps with "-" and four characters after it.
std::optional<TimePoint> timeOfID(const std::string& id) {
  constexpr std::size_t kLength = 24;
  if (id.size() != kLength && !(id.size() == kLength + 5 && id[kLength] == '-')) return std::nullopt;
  std::string text = id.substr(0, kLength);
  if (text[13] != '-' || text[16] != '-') return std::nullopt;
  text[13] = text[16] = ':';
  return parseISO8601(text, {.fraction = true});
}

// Deletes a backup's folder only when it holds the four files of a backup and nothing else: whatever else a person
// put there stays, and so does the folder. meta.json goes last, so a deletion cut short leaves a folder that is
// listed as damaged and deleted by a later prune, not one that looks like no backup at all.
void removeWrittenBackup(const fs::path& folder) {
  std::error_code ec;
  std::size_t files = 0;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code statError;
    const bool regular = fs::is_regular_file(it->symlink_status(statError)) && !statError;
    if (!regular || std::find(std::begin(BackupStore::kFileNames), std::end(BackupStore::kFileNames), name) ==
                        std::end(BackupStore::kFileNames))
      return;
    ++files;
  }
  if (ec || files == 0) return;
  for (const char* name : BackupStore::kFileNames) {
    if (!fs::remove(folder / name, ec) && ec) return;  // a failed deletion keeps the rest
  }
  fs::remove(folder, ec);  // only while empty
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

namespace {

// A backup's meta.json, or what keeps it from being read.
std::variant<BackupStore::Meta, BackupDamage> readMeta(const fs::path& folder) {
  try {
    return BackupStore::metaFromJSON(readJSON(folder / kMetaFile));
  } catch (const fs::filesystem_error& e) {
    return damageOf(e, kMetaFile);
  } catch (...) {
    return damageIn(Problem::undecodable, kMetaFile);
  }
}

}  // namespace

BackupInfo BackupStore::save(const Snapshot& snapshot) const {
  const fs::path backups = backupsFolder(snapshot.device.udid);
  createPrivateDirectories(backups);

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

  // The first backup that can be restored is kept for good, whatever damaged ones came before it.
  const bool isOriginal = std::none_of(existing.begin(), existing.end(), [](const Listed& b) { return !b.info.damage; });
  const std::int64_t itemCount = homeScreenItemCount(snapshot);

  nlohmann::json installed = nlohmann::json::array();
  for (const auto& app : snapshot.installed) installed.push_back(json_form::toJSON(app));
  const Meta meta{snapshot.takenAt, isOriginal, itemCount, snapshot.fingerprint, sequence};
  const Bytes contents[4] = {snapshot.rawIconState, jsonBytes(installed), jsonBytes(toJSON(snapshot.device)),
                             jsonBytes(metaToJSON(meta))};

  try {
    for (int i = 0; i < 4; ++i) {
      const fs::path path = folder / kFileNames[i];
      writer_(path, contents[i]);
      if (readFile(path) != contents[i]) {
        throw DeviceError::backupFailed(std::string("read-back mismatch: ") + kFileNames[i]);
      }
    }
  } catch (...) {
    // A save cut short (a full disk) takes away what it wrote, and the folder it made when nothing else is in it:
    // a folder without meta.json is never listed, so nothing else would.
    std::error_code ec;
    for (const char* name : kFileNames) fs::remove(folder / name, ec);
    fs::remove(folder, ec);
    throw;
  }

  prune(snapshot.device.udid, id);
  return BackupInfo{id, snapshot.device.udid, snapshot.device.name, snapshot.takenAt, isOriginal, itemCount};
}

std::vector<BackupInfo> BackupStore::list(const std::string& udid) const {
  std::vector<BackupInfo> result;
  for (Listed& b : listWithSequence(udid)) result.push_back(std::move(b.info));
  return result;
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
    const fs::path folder = it->path();
    const auto read = readMeta(folder);
    if (const auto* metaDamage = std::get_if<BackupDamage>(&read)) {
      // Without meta.json the folder is a save cut short or none of ours; with one that cannot be read, it is shown
      // as damaged when its name says it is a backup, and never restored or pruned.
      const auto named = timeOfID(name);
      if (metaDamage->problem == Problem::missing || !named) continue;
      result.push_back({BackupInfo{name, udid, {}, *named, false, 0, *metaDamage}, 0, false});
      continue;
    }
    const Meta* meta = &std::get<Meta>(read);
    BackupInfo info{name, udid, {}, meta->createdAt, meta->isOriginal, meta->itemCount};
    std::optional<BackupDamage> deviceDamage;
    try {
      const DeviceInfo device = deviceInfoFromJSON(readJSON(folder / kDeviceFile));
      info.deviceName = device.name;
      if (device.udid != udid) deviceDamage = damageIn(Problem::otherDevice);
    } catch (const fs::filesystem_error& e) {
      deviceDamage = damageOf(e, kDeviceFile);
    } catch (...) {
      deviceDamage = damageIn(Problem::undecodable, kDeviceFile);
    }
    // The first that shows, in the order of the files.
    info.damage = glance(folder, kIconStateFile);
    if (!info.damage) info.damage = glance(folder, kInstalledFile);
    if (!info.damage) info.damage = deviceDamage;
    result.push_back({std::move(info), meta->sequence, true});
  }
  std::sort(result.begin(), result.end(), [](const Listed& a, const Listed& b) {
    if (a.sequence != b.sequence) return a.sequence > b.sequence;
    if (a.info.createdAt != b.info.createdAt) return a.info.createdAt > b.info.createdAt;
    return a.info.id > b.info.id;
  });
  return result;
}

fs::path BackupStore::folderOf(const BackupInfo& backup) const {
  const fs::path folder = backupsFolder(backup.udid) / backup.id;
  if (!isPlainName(backup.id))
    throw fs::filesystem_error("not a backup id", folder, std::make_error_code(std::errc::invalid_argument));
  return folder;
}

BackupStore::Loaded BackupStore::load(const BackupInfo& backup) const {
  const fs::path folder = folderOf(backup);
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

BackupStore::Loaded BackupStore::loadIntact(const BackupInfo& backup) const {
  const auto damaged = [](BackupDamage damage) { return DeviceError::backupDamaged(std::move(damage)); };
  const fs::path folder = folderOf(backup);
  std::error_code ec;
  if (!fs::is_directory(fs::symlink_status(folder, ec))) throw damaged(damageIn(Problem::gone));
  // What listing would see first, so that a file planted far too large or as a FIFO is named as such.
  for (const char* name : kFileNames) {
    if (auto seen = glance(folder, name)) throw damaged(*seen);
  }
  Loaded loaded;
  const auto read = readMeta(folder);
  if (const auto* metaDamage = std::get_if<BackupDamage>(&read)) throw damaged(*metaDamage);
  const Meta& meta = std::get<Meta>(read);
  try {
    loaded = load(backup);
  } catch (const fs::filesystem_error& e) {
    throw damaged(damageOf(e, e.path1().filename().string()));
  }
  if (loaded.device.udid != backup.udid) throw damaged(damageIn(Problem::otherDevice));
  std::int64_t found = 0;
  try {
    found = static_cast<std::int64_t>(IconStateCodec::decode(loaded.iconState, loaded.installed).homeScreenItems().size());
  } catch (const std::exception&) {
    throw damaged(damageIn(Problem::undecodable, kIconStateFile));
  }
  if (found != meta.itemCount) {
    BackupDamage damage = damageIn(Problem::itemCountDiffers, kIconStateFile);
    damage.expectedItems = meta.itemCount;
    damage.foundItems = found;
    throw damaged(std::move(damage));
  }
  return loaded;
}

void BackupStore::prune(const std::string& udid, const std::string& keep) const {
  // Only what the store wrote counts and goes.
  std::vector<Listed> ours = listWithSequence(udid);
  std::erase_if(ours, [](const Listed& b) { return !b.ours; });
  if (static_cast<std::int64_t>(ours.size()) <= keepNewest_) return;
  const fs::path backups = backupsFolder(udid);
  for (std::size_t i = static_cast<std::size_t>(keepNewest_); i < ours.size(); ++i) {
    if (ours[i].info.isOriginal || ours[i].info.id == keep) continue;
    removeWrittenBackup(backups / ours[i].info.id);
  }
}

}  // namespace gridloom
