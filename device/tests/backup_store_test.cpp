/*
 * These tests cover BackupStore, which keeps each phone's backups under devices/<hex
 * udid>/backups/<id>, each holding four files. save writes the files through a replaceable file
 * writer and reads them back. It then prunes to keepNewest plus the original. list orders backups
 * newest first, mainly by meta.json's sequence, and marks damage found by a quick look. load and
 * loadIntact read a backup back, and loadIntact refuses anything that disagrees with meta.json or
 * device.json. Every test works under its own temporary root. Its times are offsets from t0_, so
 * ids and whole-second createdAt values follow from the fake clock's start.
 */
#include "device/backup_store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "device/device_error.h"
#include "device/fingerprint.h"
#include "device/testing/fake_clock.h"
#include "device/testing/fake_transport.h"
#include "layout/plist.h"

namespace gridloom {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Reads the whole file as raw bytes into a string, for exact byte comparisons.
std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Creates or truncates the file and writes text as raw bytes.
void writeText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Returns only the permission bits; a path stat cannot read gives 0, because st starts zeroed.
unsigned modeOf(const fs::path& path) {
  struct stat st{};
  ::stat(path.c_str(), &st);
  return st.st_mode & 0777;
}

class BackupStoreTest : public ::testing::Test {
 protected:
  // The root is named by process id and test name, so concurrent runs and tests never share it;
  // leftovers from an earlier run are removed first.
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("gridloom-backups-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
  }
  // Owner permissions are restored first because one test strips them from a folder; the
  // error_code overloads keep teardown from throwing.
  void TearDown() override {
    std::error_code ec;
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
  }

  // Dock com.a and one page of apps. Three installed apps, the first in category Games. The
  // fingerprint is computed from the same bytes and list that save records.
  Snapshot snapshot(TimePoint takenAt, std::vector<std::string> page = {"com.b", "com.c"}) const {
    Snapshot s;
    s.device = testing::iPhone("00008140-001A");
    s.rawIconState = testing::appsIconState({"com.a"}, {page});
    s.installed = {testing::userApp("com.a", "Alpha"), testing::userApp("com.b"), testing::userApp("com.c")};
    s.installed[0].category = "Games";
    s.takenAt = takenAt;
    s.fingerprint = Fingerprint::layout(s.rawIconState, s.installed);
    return s;
  }

  fs::path root_;
  // The extra 456 microseconds sit below the millisecond precision of ids, so they show up only in
  // full-precision values returned by save.
  const TimePoint t0_ = testing::FakeClock::start() + 456us;
};

TEST_F(BackupStoreTest, SaveWritesFourFilesThatLoadBackUnchanged) {
  const BackupStore store(root_ / "app");
  const Snapshot s = snapshot(t0_);
  const BackupInfo info = store.save(s);

  // The id is t0_ at millisecond precision with dashes in place of colons. It is original as the
  // first save, and counts 3 items: com.a plus the two page apps.
  EXPECT_EQ(info, (BackupInfo{"2026-12-12T18-35-35.123Z", s.device.udid, "Test iPhone", t0_, true, 3}));
  const fs::path phone = root_ / "app" / "devices" / Fingerprint::hex(s.device.udid);
  const fs::path folder = phone / "backups" / info.id;
  EXPECT_EQ(readText(folder / "iconstate.bplist"), std::string(s.rawIconState.begin(), s.rawIconState.end()));
  // Every folder save creates, from the root down to the backup itself, is owner-only.
  for (const fs::path& f : {root_ / "app", root_ / "app" / "devices", phone, phone / "backups", folder})
    EXPECT_EQ(modeOf(f), 0700u) << f;

  const std::string meta = readText(folder / "meta.json");
  EXPECT_NE(meta.find('\n'), std::string::npos);  // pretty-printed
  // meta.json keeps createdAt in whole seconds, and the first save gets sequence 1.
  EXPECT_EQ(nlohmann::json::parse(meta), nlohmann::json::parse(R"({"createdAt":"2026-12-12T18:35:35Z",
      "fingerprint":")" + s.fingerprint + R"(","isOriginal":true,"itemCount":3,"sequence":1})"));
  const auto device = nlohmann::json::parse(readText(folder / "device.json"));
  EXPECT_EQ(device["udid"], "00008140-001A");
  EXPECT_EQ(nlohmann::json::parse(readText(folder / "installed.json"))[0]["category"], "Games");

  const BackupStore::Loaded loaded = store.load(info);
  // Loading returns exactly the bytes, installed list and device that were saved.
  EXPECT_EQ(loaded, (BackupStore::Loaded{s.rawIconState, s.installed, s.device}));

  // Listing reads whole seconds back; save returned full precision.
  const auto listed = store.list(s.device.udid);
  ASSERT_EQ(listed.size(), 1u);
  // For example, the .123 milliseconds and 456 microseconds are both dropped here.
  EXPECT_EQ(listed[0].createdAt, std::chrono::floor<std::chrono::seconds>(t0_));
  EXPECT_EQ(listed[0].id, info.id);
  EXPECT_TRUE(listed[0].isOriginal);
}

TEST_F(BackupStoreTest, OnlyTheFirstListedBackupIsOriginal) {
  const BackupStore store(root_);
  EXPECT_TRUE(store.save(snapshot(t0_)).isOriginal);
  // A second save finds a readable earlier backup, so it is not original.
  EXPECT_FALSE(store.save(snapshot(t0_ + 1s)).isOriginal);
  // With every earlier backup unreadable, the next one is original again.
  for (const auto& b : store.list("00008140-001A")) fs::remove(store.backupsFolder(b.udid) / b.id / "meta.json");
  EXPECT_TRUE(store.save(snapshot(t0_ + 2s)).isOriginal);
  // An undecodable icon state is still backed up, with no items counted.
  Snapshot garbage = snapshot(t0_ + 3s);
  // A single byte that is no property list; save still stores it.
  garbage.rawIconState = {'x'};
  EXPECT_EQ(store.save(garbage).itemCount, 0);
}

TEST_F(BackupStoreTest, EqualTimesGetDistinctIdsNewestFirst) {
  const BackupStore store(root_);
  const BackupInfo first = store.save(snapshot(t0_));
  // Same time as the first save, so the id gains a dash and four uppercase hex digits to stay
  // unique.
  const BackupInfo second = store.save(snapshot(t0_, {"com.c"}));
  const BackupInfo third = store.save(snapshot(t0_ + 200ms, {"com.b"}));  // same second, later millisecond
  EXPECT_EQ(first.id, "2026-12-12T18-35-35.123Z");
  EXPECT_TRUE(std::regex_match(second.id, std::regex(R"(2026-12-12T18-35-35\.123Z-[0-9A-F]{4})"))) << second.id;
  const auto listed = store.list("00008140-001A");
  ASSERT_EQ(listed.size(), 3u);
  // All three share one whole second in meta.json: the id breaks the tie, later first.
  EXPECT_EQ(listed[0].id, third.id);
  EXPECT_EQ(listed[1].id, second.id);
  EXPECT_EQ(listed[2].id, first.id);
  // The suffixed id loads the second save's own content, not the first's.
  EXPECT_EQ(store.load(second).iconState, snapshot(t0_, {"com.c"}).rawIconState);
}

TEST_F(BackupStoreTest, PruneKeepsTheNewestAndTheOriginal) {
  BackupStore store(root_);
  // Keep the three newest besides the original.
  store.setKeepNewest(3);
  std::vector<BackupInfo> saved;
  for (int i = 0; i < 4; ++i) saved.push_back(store.save(snapshot(t0_ + std::chrono::seconds(i))));
  EXPECT_EQ(store.list("00008140-001A").size(), 4u);  // the original is the oldest and one of four
  saved.push_back(store.save(snapshot(t0_ + 4s)));
  saved.push_back(store.save(snapshot(t0_ + 5s)));
  std::vector<std::string> ids;
  for (const auto& b : store.list("00008140-001A")) ids.push_back(b.id);
  // After six saves with three kept: saves 5, 4 and 3 plus the original save 0; saves 1 and 2 are
  // deleted.
  EXPECT_EQ(ids, (std::vector<std::string>{saved[5].id, saved[4].id, saved[3].id, saved[0].id}));
  EXPECT_FALSE(fs::exists(store.backupsFolder("00008140-001A") / saved[1].id));

  store.setKeepNewest(-5);  // never negative
  EXPECT_EQ(store.keepNewest(), 0);
}

// The backup just written is the newest whatever the clock says, and pruning never takes it.
TEST_F(BackupStoreTest, ClockSetBackNeverPrunesTheNewBackup) {
  // Each keep value, including 0, must still keep the backup just written.
  for (std::int64_t keep : {0, 1, 2}) {
    SCOPED_TRACE(keep);
    fs::remove_all(root_);
    BackupStore store(root_, keep);
    // The original and a later backup carry times one and two hours past t0_, so the third save is
    // dated earliest.
    const BackupInfo original = store.save(snapshot(t0_ + 1h));
    const BackupInfo later = store.save(snapshot(t0_ + 2h));
    const BackupInfo setBack = store.save(snapshot(t0_));  // the clock went back an hour and more
    std::vector<std::string> ids;
    for (const auto& b : store.list(setBack.udid)) ids.push_back(b.id);
    // Expected order: the new backup first despite its early time, then the later one only when
    // two may be kept, then the original.
    std::vector<std::string> expected{setBack.id};
    if (keep >= 2) expected.push_back(later.id);
    expected.push_back(original.id);
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(store.load(setBack).iconState, snapshot(t0_).rawIconState);
  }
}

// Backups written before the sequence existed sort by time among themselves and before every new one.
TEST_F(BackupStoreTest, BackupsWithoutASequenceAreOlderThanNewOnes) {
  const BackupStore store(root_);
  const BackupInfo a = store.save(snapshot(t0_ + 5s));
  const BackupInfo b = store.save(snapshot(t0_ + 9s));
  for (const BackupInfo& old : {a, b}) {
    const fs::path meta = store.backupsFolder(old.udid) / old.id / "meta.json";
    auto json = nlohmann::json::parse(readText(meta));
    // Removing sequence makes these look like backups from before the field existed.
    json.erase("sequence");
    writeText(meta, json.dump());
  }
  const BackupInfo c = store.save(snapshot(t0_));
  const auto listed = store.list(c.udid);
  ASSERT_EQ(listed.size(), 3u);
  // c was saved last but dated earliest, yet leads; a and b follow by time, 9s before 5s.
  EXPECT_EQ(listed[0].id, c.id);
  EXPECT_EQ(listed[1].id, b.id);
  EXPECT_EQ(listed[2].id, a.id);
}

// Pruning deletes only backups the store wrote: never a folder without meta.json (a save cut short, or a person's
// folder under a backup's name), one whose meta.json is not the store's, one holding anything more, or a link.
TEST_F(BackupStoreTest, PruningDeletesOnlyWhatTheStoreWrote) {
  // Keeps one newest backup besides the original.
  BackupStore store(root_, 1);
  const BackupInfo first = store.save(snapshot(t0_));
  const fs::path backups = store.backupsFolder(first.udid);
  const BackupInfo withNote = store.save(snapshot(t0_ + 1s));
  writeText(backups / withNote.id / "note.txt", "my own notes");  // a person's file in an old backup
  fs::create_directory(backups / "cut-short");
  writeText(backups / "cut-short" / "iconstate.bplist", "x");
  writeText(backups / "cut-short" / ".installed.json.Ab12Cd", "[");
  fs::create_directory(backups / "2020-01-01T00-00-00.000Z");  // named like a backup, holding a person's photo
  writeText(backups / "2020-01-01T00-00-00.000Z" / "photo.jpg", "jpeg");
  fs::create_directory(backups / "2020-01-02T00-00-00.000Z");  // a meta.json that is not the store's
  writeText(backups / "2020-01-02T00-00-00.000Z" / "meta.json", "{\"mine\": true}");
  fs::create_directory(root_ / "outside");
  writeText(root_ / "outside" / "meta.json", readText(backups / first.id / "meta.json"));
  fs::create_directory_symlink(root_ / "outside", backups / "a-link");  // links are never followed
  // These two saves trigger pruning with the planted entries already in place.
  const BackupInfo plain = store.save(snapshot(t0_ + 2s));
  const BackupInfo newest = store.save(snapshot(t0_ + 3s));

  for (const char* kept : {"cut-short", "2020-01-01T00-00-00.000Z", "2020-01-02T00-00-00.000Z"})
    EXPECT_TRUE(fs::is_directory(backups / kept)) << kept;
  EXPECT_EQ(readText(backups / "2020-01-01T00-00-00.000Z" / "photo.jpg"), "jpeg");
  EXPECT_EQ(readText(backups / "cut-short" / "iconstate.bplist"), "x");
  EXPECT_EQ(readText(backups / withNote.id / "note.txt"), "my own notes");
  // kFileNames lists the four files a backup holds; the backup with an extra file keeps all of
  // them.
  for (const char* name : BackupStore::kFileNames)
    EXPECT_TRUE(fs::exists(backups / withNote.id / name)) << "a backup holding a person's file stays whole: " << name;
  EXPECT_TRUE(fs::is_symlink(backups / "a-link"));
  EXPECT_TRUE(fs::exists(root_ / "outside" / "meta.json"));
  EXPECT_FALSE(fs::exists(backups / plain.id)) << "an old backup the store wrote is pruned";
  EXPECT_TRUE(fs::exists(backups / first.id / "meta.json")) << "the original stays";
  EXPECT_TRUE(fs::exists(backups / newest.id / "meta.json"));
}

// Listing looks at kinds, sizes and the first and last bytes of the large files and reads the small JSON files: each
// damage that shows that way marks the backup, with what is wrong and where, and listing never blocks or reads a
// file whole.
TEST_F(BackupStoreTest, ListingMarksDamagedBackupsWithWhy) {
  using P = BackupDamage::Problem;
  const BackupStore store(root_);
  const std::string udid = "00008140-001A";
  // A valid device.json whose udid is OTHER.
  const std::string otherDevice = R"({"deviceClass":"iPhone","name":"Other","osVersion":"18.0",)"
                                  R"("productType":"iPhone17,1","udid":"OTHER"})";
  struct Row {
    const char* name;
    std::function<void(const fs::path& folder)> plant;
    std::optional<BackupDamage> damage;
  };
  const std::vector<Row> rows{
      {"intact", [](const fs::path&) {}, std::nullopt},
      {"random icon state", [](const fs::path& f) { writeText(f / "iconstate.bplist", std::string(4096, '\x5a')); },
       BackupDamage{P::undecodable, "iconstate.bplist"}},
      {"truncated icon state",
       [](const fs::path& f) {
         const std::string bytes = readText(f / "iconstate.bplist");
         // Dropping the last five bytes damages the end of the binary property list, where its
         // trailer sits, so the glance at the last bytes finds it.
         writeText(f / "iconstate.bplist", bytes.substr(0, bytes.size() - 5));
       },
       BackupDamage{P::undecodable, "iconstate.bplist"}},
      {"empty icon state", [](const fs::path& f) { writeText(f / "iconstate.bplist", ""); },
       BackupDamage{P::empty, "iconstate.bplist"}},
      {"100 MB icon state", [](const fs::path& f) { fs::resize_file(f / "iconstate.bplist", 100u << 20); },
       BackupDamage{P::tooLarge, "iconstate.bplist"}},
      {"no icon state", [](const fs::path& f) { fs::remove(f / "iconstate.bplist"); },
       BackupDamage{P::missing, "iconstate.bplist"}},
      {"icon state a link",
       [](const fs::path& f) {
         fs::rename(f / "iconstate.bplist", f / "elsewhere");
         fs::create_symlink(f / "elsewhere", f / "iconstate.bplist");
       },
       BackupDamage{P::notAFile, "iconstate.bplist"}},
      {"FIFO for installed.json",
       [](const fs::path& f) {
         fs::remove(f / "installed.json");
         ASSERT_EQ(::mkfifo((f / "installed.json").c_str(), 0600), 0);  // nobody ever writes to it
       },
       BackupDamage{P::notAFile, "installed.json"}},
      {"folder for installed.json",
       [](const fs::path& f) {
         fs::remove(f / "installed.json");
         fs::create_directory(f / "installed.json");
       },
       BackupDamage{P::notAFile, "installed.json"}},
      {"installed.json no array", [](const fs::path& f) { writeText(f / "installed.json", "{}"); },
       BackupDamage{P::undecodable, "installed.json"}},
      {"device.json garbage", [](const fs::path& f) { writeText(f / "device.json", "{\"udid\": 1}"); },
       BackupDamage{P::undecodable, "device.json"}},
      {"device.json of another phone", [&](const fs::path& f) { writeText(f / "device.json", otherDevice); },
       BackupDamage{P::otherDevice}},
      {"meta.json garbage", [](const fs::path& f) { writeText(f / "meta.json", "{"); },
       BackupDamage{P::undecodable, "meta.json"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove_all(root_);
    // Each row saves afresh into an emptied root, so one row's damage cannot leak into the next.
    const BackupInfo saved = store.save(snapshot(t0_));
    row.plant(store.backupsFolder(udid) / saved.id);
    const auto listed = store.list(udid);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].id, saved.id);
    EXPECT_EQ(listed[0].damage, row.damage);
    // A damaged meta.json leaves only the folder's name, with its milliseconds, to date it by.
    const bool named = row.damage && row.damage->file == "meta.json";
    // The folder name yields t0_ to the millisecond, that is t0_ less 456us; otherwise meta.json
    // gives whole seconds.
    EXPECT_EQ(listed[0].createdAt, named ? t0_ - 456us : std::chrono::floor<std::chrono::seconds>(t0_));
    // The first backup that can be restored is the original, whatever damaged ones came before.
    EXPECT_EQ(store.save(snapshot(t0_ + 1s)).isOriginal, row.damage.has_value());
  }
}

// The check before a restore decodes what listing only glanced at and compares it with the backup's own meta.json
// and device.json; each failure is the same refusal, naming what is wrong.
TEST_F(BackupStoreTest, LoadIntactRefusesWhatDisagreesWithItself) {
  using P = BackupDamage::Problem;
  const BackupStore store(root_);
  const std::string udid = "00008140-001A";
  struct Row {
    const char* name;
    std::function<void(const fs::path& folder)> plant;
    BackupDamage damage;
  };
  const auto emptyLists = [](const fs::path& f) {
    // A sound property list holding [[]]: an empty dock and no pages, where meta.json counts three items.
    const Bytes bytes = Plist::data(PlistValue(PlistArray{PlistValue(PlistArray{})}));
    writeText(f / "iconstate.bplist", std::string(bytes.begin(), bytes.end()));
  };
  const std::vector<Row> rows{
      {"icon state of [[]]", emptyLists, BackupDamage{P::itemCountDiffers, "iconstate.bplist", 3, 0}},
      {"meta.json counting more",
       [](const fs::path& f) {
         auto meta = nlohmann::json::parse(readText(f / "meta.json"));
         meta["itemCount"] = 19;
         writeText(f / "meta.json", meta.dump());
       },
       BackupDamage{P::itemCountDiffers, "iconstate.bplist", 19, 3}},
      {"installed.json garbled", [](const fs::path& f) { writeText(f / "installed.json", "[{\"bundleID\": 3}"); },
       BackupDamage{P::undecodable, "installed.json"}},
      {"icon state garbled inside",
       [](const fs::path& f) {
         std::string bytes = readText(f / "iconstate.bplist");
         // Bytes from offset 8 to 40 before the end are overwritten. This keeps the 8-byte bplist
         // header and the trailer, so only a full decode finds the damage.
         for (std::size_t i = 8; i < bytes.size() - 40; ++i) bytes[i] = '\xff';
         writeText(f / "iconstate.bplist", bytes);
       },
       BackupDamage{P::undecodable, "iconstate.bplist"}},
      {"100 MB icon state", [](const fs::path& f) { fs::resize_file(f / "iconstate.bplist", 100u << 20); },
       BackupDamage{P::tooLarge, "iconstate.bplist"}},
      {"FIFO for installed.json",
       [](const fs::path& f) {
         fs::remove(f / "installed.json");
         ASSERT_EQ(::mkfifo((f / "installed.json").c_str(), 0600), 0);
       },
       BackupDamage{P::notAFile, "installed.json"}},
      {"device.json of another phone",
       [](const fs::path& f) {
         auto device = nlohmann::json::parse(readText(f / "device.json"));
         device["udid"] = "OTHER";
         writeText(f / "device.json", device.dump());
       },
       BackupDamage{P::otherDevice}},
      {"no meta.json", [](const fs::path& f) { fs::remove(f / "meta.json"); }, BackupDamage{P::missing, "meta.json"}},
      {"folder gone", [](const fs::path& f) { fs::remove_all(f); }, BackupDamage{P::gone}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove_all(root_);
    const Snapshot s = snapshot(t0_);
    const BackupInfo saved = store.save(s);
    // Each row first proves the fresh backup loads intact, so the refusal below is caused by the
    // plant.
    ASSERT_EQ(store.loadIntact(saved), (BackupStore::Loaded{s.rawIconState, s.installed, s.device}));
    row.plant(store.backupsFolder(udid) / saved.id);
    try {
      store.loadIntact(saved);
      ADD_FAILURE() << "a damaged backup was loaded for a restore";
    } catch (const DeviceError& e) {
      EXPECT_EQ(e, DeviceError::backupDamaged(row.damage));
    }
  }
  // An id that leaves the backups folder throws filesystem_error rather than a backupDamaged
  // refusal.
  const BackupInfo outside{"../..", udid, "Test iPhone", t0_, false, 3};
  EXPECT_THROW(store.loadIntact(outside), fs::filesystem_error);
}

// Not backups at all, so never listed: a plain file, a folder without meta.json, one whose meta.json cannot be read
// and whose name is no backup's, and a link (damaged backups are listed, see below).
TEST_F(BackupStoreTest, ListLeavesOutWhatIsNoBackup) {
  const BackupStore store(root_);
  // An unknown phone gives an empty list, not an error.
  EXPECT_TRUE(store.list("unknown").empty());
  const BackupInfo good = store.save(snapshot(t0_));
  const fs::path backups = store.backupsFolder(good.udid);
  writeText(backups / "a-plain-file", "x");
  fs::create_directory(backups / "no-meta");
  writeText(backups / "no-meta" / "device.json", readText(backups / good.id / "device.json"));
  fs::create_directory(backups / "bad-date");
  writeText(backups / "bad-date" / "device.json", readText(backups / good.id / "device.json"));
  writeText(backups / "bad-date" / "meta.json",
            R"({"createdAt":"yesterday","fingerprint":"1","isOriginal":false,"itemCount":1})");
  fs::create_directory_symlink(backups / good.id, backups / "a-link");

  const auto listed = store.list(good.udid);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].id, good.id);

  if (::geteuid() != 0) {  // permissions do not stop root
    fs::permissions(backups, fs::perms::none);
    // An unreadable backups folder lists as empty rather than throwing.
    EXPECT_TRUE(store.list(good.udid).empty());
    fs::permissions(backups, fs::perms::owner_all);
  }
}

TEST_F(BackupStoreTest, LoadReportsDamageAndRefusesIdsOutsideTheStore) {
  const BackupStore store(root_);
  const BackupInfo info = store.save(snapshot(t0_));
  writeText(store.backupsFolder(info.udid) / info.id / "installed.json", "[{\"bundleID\": 3}");
  ASSERT_EQ(store.list(info.udid).size(), 1u);  // listing checks meta.json and device.json only
  try {
    store.load(info);
    FAIL() << "damaged installed.json loaded";
  } catch (const fs::filesystem_error& e) {
    EXPECT_EQ(e.path1().filename(), "installed.json");
    // load reports the bad installed.json as a filesystem_error naming the file, with
    // illegal_byte_sequence as the code.
    EXPECT_EQ(e.code(), std::make_error_code(std::errc::illegal_byte_sequence));
  }
  // Empty, current, parent, climbing and nested ids are all refused before any file is read.
  for (const char* id : {"", ".", "..", "../../x", "a/b"}) {
    BackupInfo escape = info;
    escape.id = id;
    EXPECT_THROW(store.load(escape), fs::filesystem_error) << id;
  }
  BackupInfo gone = info;
  gone.id = "2020-01-01T00-00-00.000Z";
  // A well-formed id with no folder behind it also throws.
  EXPECT_THROW(store.load(gone), fs::filesystem_error);
}

// A save cut short at any of the four files, by a failed write or by a crash that leaves a temporary file,
// lists nothing new, leaves the earlier backup byte for byte, and does not block the next save.
TEST_F(BackupStoreTest, InterruptedSaveLeavesNoPartialBackup) {
  // failAt picks which of save's four file writes fails; leaveTemporary adds a partial temporary
  // file, as a crash would.
  for (int failAt = 0; failAt < 4; ++failAt) {
    for (bool leaveTemporary : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "file " << failAt << (leaveTemporary ? " crash" : " failure"));
      fs::remove_all(root_);
      BackupStore store(root_);
      const Snapshot first = snapshot(t0_);
      const BackupInfo kept = store.save(first);
      const fs::path keptFolder = store.backupsFolder(kept.udid) / kept.id;
      std::map<std::string, std::string> before;
      for (const char* name : BackupStore::kFileNames) before[name] = readText(keptFolder / name);

      int file = 0;
      // The writer replaces the atomic write for each file save writes, and the counter selects
      // the one that fails.
      store.setFileWriter([&](const fs::path& path, std::span<const std::uint8_t> bytes) {
        if (file++ == failAt) {
          // Leaves the first byte in a temporary file beside the target, as a write cut off
          // mid-way would.
          if (leaveTemporary) writeText(path.string() + ".tmp-crash", std::string(bytes.begin(), bytes.begin() + 1));
          throw fs::filesystem_error("cannot write", path, std::make_error_code(std::errc::no_space_on_device));
        }
        BackupStore::atomicWriteFile(path, bytes);
      });
      EXPECT_THROW(store.save(snapshot(t0_ + 1s, {"com.c"})), fs::filesystem_error);
      if (!leaveTemporary) {  // a failure takes its folder away; only a crash can leave one behind
        std::vector<std::string> folders;
        for (const auto& entry : fs::directory_iterator(store.backupsFolder(kept.udid)))
          folders.push_back(entry.path().filename().string());
        EXPECT_EQ(folders, std::vector<std::string>{kept.id});
      }

      const auto listed = store.list(kept.udid);
      ASSERT_EQ(listed.size(), 1u);
      // Two listings in a row agree, so the leftover temporary file changes nothing between calls.
      EXPECT_EQ(listed[0], store.list(kept.udid)[0]);
      EXPECT_EQ(listed[0].id, kept.id);
      for (const char* name : BackupStore::kFileNames) EXPECT_EQ(readText(keptFolder / name), before[name]) << name;
      EXPECT_EQ(store.load(kept), (BackupStore::Loaded{first.rawIconState, first.installed, first.device}));

      // A null writer puts back the default atomic write.
      store.setFileWriter(nullptr);
      const BackupInfo next = store.save(snapshot(t0_ + 1s, {"com.c"}));
      // The earlier backup is intact, so the next save is not original.
      EXPECT_FALSE(next.isOriginal);
      EXPECT_EQ(store.list(kept.udid).size(), 2u);
    }
  }
}

TEST_F(BackupStoreTest, ReadBackMismatchIsABackupFailure) {
  // Indexes into kFileNames; the corrupted file must be the one the error names.
  for (int corruptAt : {1, 3}) {
    fs::remove_all(root_);
    BackupStore store(root_);
    int file = 0;
    store.setFileWriter([&](const fs::path& path, std::span<const std::uint8_t> bytes) {
      Bytes written(bytes.begin(), bytes.end());
      // Flipping bit 0x20 of the last byte makes what lands on disk differ from what save handed
      // over, which its read-back catches.
      if (file++ == corruptAt) written.back() ^= 0x20;
      BackupStore::atomicWriteFile(path, written);
    });
    try {
      store.save(snapshot(t0_));
      FAIL() << "corrupted write accepted";
    } catch (const DeviceError& e) {
      EXPECT_EQ(e, DeviceError::backupFailed(std::string("read-back mismatch: ") + BackupStore::kFileNames[corruptAt]));
    }
    // After a mismatch the backups folder holds nothing.
    EXPECT_TRUE(fs::is_empty(store.backupsFolder(snapshot(t0_).device.udid))) << "what the save wrote stays";
  }
}

TEST_F(BackupStoreTest, UnwritableRootFailsTheSave) {
  fs::create_directories(root_);
  writeText(root_ / "file", "x");
  // The root lies beneath a regular file, so save cannot create its folders and throws, and list
  // finds nothing.
  const BackupStore store(root_ / "file" / "app");
  EXPECT_THROW(store.save(snapshot(t0_)), fs::filesystem_error);
  EXPECT_TRUE(store.list("00008140-001A").empty());
}

}  // namespace
}  // namespace gridloom
