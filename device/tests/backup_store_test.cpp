#include "device/backup_store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "device/device_error.h"
#include "device/fingerprint.h"
#include "device/testing/fake_clock.h"
#include "device/testing/fake_transport.h"

namespace gridloom {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void writeText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

unsigned modeOf(const fs::path& path) {
  struct stat st{};
  ::stat(path.c_str(), &st);
  return st.st_mode & 0777;
}

class BackupStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("gridloom-backups-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
  }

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
  const TimePoint t0_ = testing::FakeClock::start() + 456us;
};

TEST_F(BackupStoreTest, SaveWritesFourFilesThatLoadBackUnchanged) {
  const BackupStore store(root_ / "app");
  const Snapshot s = snapshot(t0_);
  const BackupInfo info = store.save(s);

  EXPECT_EQ(info, (BackupInfo{"2026-12-12T18-35-35.123Z", s.device.udid, "Test iPhone", t0_, true, 3}));
  const fs::path phone = root_ / "app" / "devices" / Fingerprint::hex(s.device.udid);
  const fs::path folder = phone / "backups" / info.id;
  EXPECT_EQ(readText(folder / "iconstate.bplist"), std::string(s.rawIconState.begin(), s.rawIconState.end()));
  for (const fs::path& f : {root_ / "app", root_ / "app" / "devices", phone, phone / "backups", folder})
    EXPECT_EQ(modeOf(f), 0700u) << f;

  const std::string meta = readText(folder / "meta.json");
  EXPECT_NE(meta.find('\n'), std::string::npos);  // pretty-printed
  EXPECT_EQ(nlohmann::json::parse(meta), nlohmann::json::parse(R"({"createdAt":"2026-12-12T18:35:35Z",
      "fingerprint":")" + s.fingerprint + R"(","isOriginal":true,"itemCount":3,"sequence":1})"));
  const auto device = nlohmann::json::parse(readText(folder / "device.json"));
  EXPECT_EQ(device["udid"], "00008140-001A");
  EXPECT_EQ(nlohmann::json::parse(readText(folder / "installed.json"))[0]["category"], "Games");

  const BackupStore::Loaded loaded = store.load(info);
  EXPECT_EQ(loaded, (BackupStore::Loaded{s.rawIconState, s.installed, s.device}));

  // Listing reads whole seconds back; save returned full precision.
  const auto listed = store.list(s.device.udid);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].createdAt, std::chrono::floor<std::chrono::seconds>(t0_));
  EXPECT_EQ(listed[0].id, info.id);
  EXPECT_TRUE(listed[0].isOriginal);
}

TEST_F(BackupStoreTest, OnlyTheFirstListedBackupIsOriginal) {
  const BackupStore store(root_);
  EXPECT_TRUE(store.save(snapshot(t0_)).isOriginal);
  EXPECT_FALSE(store.save(snapshot(t0_ + 1s)).isOriginal);
  // With every earlier backup unreadable, the next one is original again.
  for (const auto& b : store.list("00008140-001A")) fs::remove(store.backupsFolder(b.udid) / b.id / "meta.json");
  EXPECT_TRUE(store.save(snapshot(t0_ + 2s)).isOriginal);
  // An undecodable icon state is still backed up, with no items counted.
  Snapshot garbage = snapshot(t0_ + 3s);
  garbage.rawIconState = {'x'};
  EXPECT_EQ(store.save(garbage).itemCount, 0);
}

TEST_F(BackupStoreTest, EqualTimesGetDistinctIdsNewestFirst) {
  const BackupStore store(root_);
  const BackupInfo first = store.save(snapshot(t0_));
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
  EXPECT_EQ(store.load(second).iconState, snapshot(t0_, {"com.c"}).rawIconState);
}

TEST_F(BackupStoreTest, PruneKeepsTheNewestAndTheOriginal) {
  BackupStore store(root_);
  store.setKeepNewest(3);
  std::vector<BackupInfo> saved;
  for (int i = 0; i < 4; ++i) saved.push_back(store.save(snapshot(t0_ + std::chrono::seconds(i))));
  EXPECT_EQ(store.list("00008140-001A").size(), 4u);  // the original is the oldest and one of four
  saved.push_back(store.save(snapshot(t0_ + 4s)));
  saved.push_back(store.save(snapshot(t0_ + 5s)));
  std::vector<std::string> ids;
  for (const auto& b : store.list("00008140-001A")) ids.push_back(b.id);
  EXPECT_EQ(ids, (std::vector<std::string>{saved[5].id, saved[4].id, saved[3].id, saved[0].id}));
  EXPECT_FALSE(fs::exists(store.backupsFolder("00008140-001A") / saved[1].id));

  store.setKeepNewest(-5);  // never negative
  EXPECT_EQ(store.keepNewest(), 0);
}

// The backup just written is the newest whatever the clock says, and pruning never takes it.
TEST_F(BackupStoreTest, ClockSetBackNeverPrunesTheNewBackup) {
  for (std::int64_t keep : {0, 1, 2}) {
    SCOPED_TRACE(keep);
    fs::remove_all(root_);
    BackupStore store(root_, keep);
    const BackupInfo original = store.save(snapshot(t0_ + 1h));
    const BackupInfo later = store.save(snapshot(t0_ + 2h));
    const BackupInfo setBack = store.save(snapshot(t0_));  // the clock went back an hour and more
    std::vector<std::string> ids;
    for (const auto& b : store.list(setBack.udid)) ids.push_back(b.id);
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
    json.erase("sequence");
    writeText(meta, json.dump());
  }
  const BackupInfo c = store.save(snapshot(t0_));
  const auto listed = store.list(c.udid);
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0].id, c.id);
  EXPECT_EQ(listed[1].id, b.id);
  EXPECT_EQ(listed[2].id, a.id);
}

TEST_F(BackupStoreTest, NextSaveRemovesTheFolderOfAnInterruptedOne) {
  const BackupStore store(root_);
  const BackupInfo first = store.save(snapshot(t0_));
  const fs::path backups = store.backupsFolder(first.udid);
  fs::create_directory(backups / "cut-short");
  writeText(backups / "cut-short" / "iconstate.bplist", "x");
  writeText(backups / "cut-short" / ".installed.json.Ab12Cd", "[");
  fs::create_directory(backups / "damaged");  // complete (meta.json present) but unreadable: kept
  writeText(backups / "damaged" / "meta.json", "{");
  fs::create_directory(root_ / "outside");
  fs::create_directory_symlink(root_ / "outside", backups / "a-link");  // links are never followed

  store.save(snapshot(t0_ + 1s));
  EXPECT_FALSE(fs::exists(backups / "cut-short"));
  EXPECT_TRUE(fs::exists(backups / "damaged" / "meta.json"));
  EXPECT_TRUE(fs::is_symlink(backups / "a-link"));
  EXPECT_TRUE(fs::exists(root_ / "outside"));
  EXPECT_EQ(store.list(first.udid).size(), 2u);
}

TEST_F(BackupStoreTest, ListLeavesOutWhatCannotBeRead) {
  const BackupStore store(root_);
  EXPECT_TRUE(store.list("unknown").empty());
  const BackupInfo good = store.save(snapshot(t0_));
  const fs::path backups = store.backupsFolder(good.udid);
  writeText(backups / "a-plain-file", "x");
  fs::create_directory(backups / "no-meta");
  writeText(backups / "no-meta" / "device.json", readText(backups / good.id / "device.json"));
  fs::create_directory(backups / "bad-device");
  writeText(backups / "bad-device" / "meta.json", readText(backups / good.id / "meta.json"));
  writeText(backups / "bad-device" / "device.json", "{\"udid\": 1}");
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
    EXPECT_EQ(e.code(), std::make_error_code(std::errc::illegal_byte_sequence));
  }
  for (const char* id : {"", ".", "..", "../../x", "a/b"}) {
    BackupInfo escape = info;
    escape.id = id;
    EXPECT_THROW(store.load(escape), fs::filesystem_error) << id;
  }
  BackupInfo gone = info;
  gone.id = "2020-01-01T00-00-00.000Z";
  EXPECT_THROW(store.load(gone), fs::filesystem_error);
}

// A save cut short at any of the four files, by a failed write or by a crash that leaves a temporary file,
// lists nothing new, leaves the earlier backup byte for byte, and does not block the next save.
TEST_F(BackupStoreTest, InterruptedSaveLeavesNoPartialBackup) {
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
      store.setFileWriter([&](const fs::path& path, std::span<const std::uint8_t> bytes) {
        if (file++ == failAt) {
          if (leaveTemporary) writeText(path.string() + ".tmp-crash", std::string(bytes.begin(), bytes.begin() + 1));
          throw fs::filesystem_error("cannot write", path, std::make_error_code(std::errc::no_space_on_device));
        }
        BackupStore::atomicWriteFile(path, bytes);
      });
      EXPECT_THROW(store.save(snapshot(t0_ + 1s, {"com.c"})), fs::filesystem_error);

      const auto listed = store.list(kept.udid);
      ASSERT_EQ(listed.size(), 1u);
      EXPECT_EQ(listed[0], store.list(kept.udid)[0]);
      EXPECT_EQ(listed[0].id, kept.id);
      for (const char* name : BackupStore::kFileNames) EXPECT_EQ(readText(keptFolder / name), before[name]) << name;
      EXPECT_EQ(store.load(kept), (BackupStore::Loaded{first.rawIconState, first.installed, first.device}));

      store.setFileWriter(nullptr);
      const BackupInfo next = store.save(snapshot(t0_ + 1s, {"com.c"}));
      EXPECT_FALSE(next.isOriginal);
      EXPECT_EQ(store.list(kept.udid).size(), 2u);
    }
  }
}

TEST_F(BackupStoreTest, ReadBackMismatchIsABackupFailure) {
  for (int corruptAt : {1, 3}) {
    fs::remove_all(root_);
    BackupStore store(root_);
    int file = 0;
    store.setFileWriter([&](const fs::path& path, std::span<const std::uint8_t> bytes) {
      Bytes written(bytes.begin(), bytes.end());
      if (file++ == corruptAt) written.back() ^= 0x20;
      BackupStore::atomicWriteFile(path, written);
    });
    try {
      store.save(snapshot(t0_));
      FAIL() << "corrupted write accepted";
    } catch (const DeviceError& e) {
      EXPECT_EQ(e, DeviceError::backupFailed(std::string("read-back mismatch: ") + BackupStore::kFileNames[corruptAt]));
    }
  }
}

TEST_F(BackupStoreTest, UnwritableRootFailsTheSave) {
  fs::create_directories(root_);
  writeText(root_ / "file", "x");
  const BackupStore store(root_ / "file" / "app");
  EXPECT_THROW(store.save(snapshot(t0_)), fs::filesystem_error);
  EXPECT_TRUE(store.list("00008140-001A").empty());
}

}  // namespace
}  // namespace gridloom
