/*
 * Tests ManualRanking and ManualRankingStore, which keep an ordered list of identifiers for one
 * device as a JSON file. The `at` helper builds UTC time points from calendar fields, and kMarch
 * is the date most tests store. Covered here are repeated identifiers, strict UTC date text, and
 * how device identifiers become file names inside the store folder. Also covered are saving and
 * loading, folder permissions, and decode, read and write errors that leave files untouched. The
 * rest covers removal, usage weights and the default folder.
 */
#include "usage/manual_ranking_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "temp_folder.h"

using namespace gridloom;
using namespace std::chrono;
using gridloom::testing::readFile;
using gridloom::testing::TempFolder;
using gridloom::testing::writeFile;

namespace {

system_clock::time_point at(int y, unsigned mo, unsigned d, int h, int mi, int s) {
  // sys_days counts days in UTC, so no local time zone applies.
  return system_clock::time_point{sys_days{year{y} / mo / d} + hours{h} + minutes{mi} + seconds{s}};
}

const auto kMarch = at(2025, 3, 1, 9, 30, 0);

}  // namespace

TEST(ManualRankingTest, RepeatedIdentifiersKeepTheirFirstPlace) {
  // The last two strings are the precomposed and the combining-accent spellings of café. Only the
  // first survives, so canonically equal identifiers count as repeats.
  const ManualRanking ranking("phone", {"A", "B", "A", "C", "B", "caf\xC3\xA9", "cafe\xCC\x81"}, kMarch);
  EXPECT_EQ(ranking.ranked, (std::vector<std::string>{"A", "B", "C", "caf\xC3\xA9"}));
}

TEST(ManualRankingTest, DatesReadAndWriteInUTCWithoutFractions) {
  const auto dateOf = [](const std::string& text) {
    return manualRankingFromJSON({{"deviceID", "p"}, {"ranked", nlohmann::json::array()}, {"updatedAt", text}})
        .updatedAt;
  };
  EXPECT_EQ(toJSON(ManualRanking("p", {}, kMarch))["updatedAt"], "2025-03-01T09:30:00Z");
  // 999 ms are dropped, not rounded up to the next second.
  EXPECT_EQ(toJSON(ManualRanking("p", {}, kMarch + milliseconds(999)))["updatedAt"], "2025-03-01T09:30:00Z");
  EXPECT_EQ(dateOf("2025-03-01T09:30:00Z"), kMarch);
  // Offsets are applied: 10:30 at +01:00 and 04:00 at -05:30 are both 09:30 UTC.
  EXPECT_EQ(dateOf("2025-03-01T10:30:00+01:00"), kMarch);
  EXPECT_EQ(dateOf("2025-03-01T04:00:00-05:30"), kMarch);
  // Rejected: fractional seconds, a missing offset or time, an impossible day, hour or month, a
  // space instead of T, and an empty string. Also rejected are an offset without a colon, year 1,
  // and a sign before the year.
  for (const char* bad : {"2025-03-01T09:30:00.000Z", "2025-03-01T09:30:00", "2025-03-01", "2025-02-30T09:30:00Z",
                          "2025-03-01 09:30:00Z", "2025-03-01T24:00:00Z", "2025-13-01T09:30:00Z", "",
                          "2025-03-01T09:30:00+0100", "0001-01-01T00:00:00Z", "+025-03-01T09:30:00Z"}) {
    EXPECT_THROW(dateOf(bad), ManualRankingFormatError) << bad;
  }
}

TEST(ManualRankingStoreTest, FileNamesNeverLeaveTheFolder) {
  // Letters, digits and hyphens are kept. Every other character, counted by Unicode scalar,
  // becomes one underscore, as does each byte that is not UTF-8. An empty identifier becomes
  // "device".
  const struct {
    const char* deviceID;
    const char* fileName;
  } cases[] = {
      {"", "ranking-device.json"},
      {"00008110-001A2B3C4D5E801E", "ranking-00008110-001A2B3C4D5E801E.json"},
      {"Ann's phone 2.0", "ranking-Ann_s_phone_2_0.json"},
      {"caf\xC3\xA9", "ranking-caf_.json"},        // one precomposed scalar
      {"cafe\xCC\x81", "ranking-cafe_.json"},      // plain letter, then the combining accent
      {"\xF0\x9F\x93\xB1", "ranking-_.json"},      // a four-byte scalar is still one character
      {"../../etc/passwd", "ranking-______etc_passwd.json"},
      {"..", "ranking-__.json"},
      {"a\xFF" "b", "ranking-a_b.json"},           // bytes that are not UTF-8
      {"a\0b", "ranking-a.json"},
  };
  // A const char* ends at the first NUL, so "a\0b" in the table is just "a".
  for (const auto& c : cases) EXPECT_EQ(ManualRankingStore::fileName(c.deviceID), c.fileName) << c.deviceID;
  // With its length given, the NUL is kept and replaced like any other character.
  EXPECT_EQ(ManualRankingStore::fileName(std::string("a\0b", 3)), "ranking-a_b.json");

  const ManualRankingStore store("/data/usage");
  // The cleaned name is joined to the folder, so "../x" stays inside /data/usage.
  EXPECT_EQ(store.filePath("../x"), std::filesystem::path("/data/usage/ranking-___x.json"));
}

TEST(ManualRankingStoreTest, SaveAndLoad) {
  TempFolder temp;
  const ManualRankingStore store(temp / "app" / "usage");
  // Loading from a folder that does not exist gives none rather than throwing.
  EXPECT_EQ(store.load("phone"), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(temp / "app")) << "reading created the folder";

  const ManualRanking ranking("phone", {"com.b", "com.a"}, kMarch);
  store.save(ranking);
  EXPECT_EQ(store.load("phone"), ranking);

  const std::string text = readFile(temp / "app/usage/ranking-phone.json");
  // Saved as two-space indented JSON with the keys in this order and no trailing newline.
  EXPECT_EQ(text,
            "{\n"
            "  \"deviceID\": \"phone\",\n"
            "  \"ranked\": [\n"
            "    \"com.b\",\n"
            "    \"com.a\"\n"
            "  ],\n"
            "  \"updatedAt\": \"2025-03-01T09:30:00Z\"\n"
            "}");
  // Only the folders and the ranking exist, so saving left no temporary file.
  EXPECT_EQ(temp.listing(), (std::set<std::string>{"app", "app/usage", "app/usage/ranking-phone.json"}));
  struct stat info {};
  ASSERT_EQ(::stat((temp / "app").c_str(), &info), 0);
  // The created app folder is readable and writable by its owner only.
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // Replacing keeps one file; the fraction of a second is not stored.
  const ManualRanking later("phone", {"com.c"}, kMarch + hours(1) + milliseconds(250));
  store.save(later);
  EXPECT_EQ(store.load("phone")->ranked, later.ranked);
  // Only whole seconds survive the round trip; the 250 ms are dropped.
  EXPECT_EQ(store.load("phone")->updatedAt, kMarch + hours(1));
  // Still three entries: the file was replaced, not joined by a second one.
  EXPECT_EQ(temp.listing().size(), 3u);
}

TEST(ManualRankingStoreTest, IdentifiersThatCleanAlikeShareOneFile) {
  TempFolder temp;
  const ManualRankingStore store(temp.path());
  // "a.b" and "a/b" both clean to a_b, so the second save replaces the first.
  store.save(ManualRanking("a.b", {"first"}, kMarch));
  store.save(ManualRanking("a/b", {"second"}, kMarch));
  for (const char* id : {"a.b", "a/b", "a b", "a_b"}) {
    const auto loaded = store.load(id);
    ASSERT_TRUE(loaded) << id;
    EXPECT_EQ(loaded->ranked, std::vector<std::string>{"second"});
    EXPECT_EQ(loaded->deviceID, "a/b");  // the stored identifier, not the one asked for
  }
  EXPECT_EQ(temp.listing(), std::set<std::string>{"ranking-a_b.json"});
}

TEST(ManualRankingStoreTest, StoredValuesLoadAsTheyAre) {
  TempFolder temp;
  const ManualRankingStore store(temp.path());
  // Keys in another order and an extra key are accepted. Repeats in ranked and a different stored
  // device identifier come back as written.
  writeFile(store.filePath("p"),
            R"({"updatedAt":"2025-03-01T10:30:00+01:00","ranked":["A","B","A"],"deviceID":"other","note":1})");
  const auto loaded = store.load("p");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->ranked, (std::vector<std::string>{"A", "B", "A"}));
  EXPECT_EQ(loaded->deviceID, "other");
  EXPECT_EQ(loaded->updatedAt, kMarch);
}

TEST(ManualRankingStoreTest, BadFilesThrowAndStayUntouched) {
  // Each fails decoding: empty, not JSON, unterminated, a top-level array, each of the three keys
  // missing, and keys in the wrong case. The rest have wrong types, a null in ranked, a fractional
  // date or a numeric date.
  const char* files[] = {
      "",
      "not json",
      "{\"deviceID\":\"p\",\"ranked\":[\"A\"]",
      "[]",
      R"({"ranked":["A"],"updatedAt":"2025-03-01T09:30:00Z"})",
      R"({"deviceID":"p","updatedAt":"2025-03-01T09:30:00Z"})",
      R"({"deviceID":"p","ranked":["A"]})",
      R"({"deviceid":"p","Ranked":["A"],"updated_at":"2025-03-01T09:30:00Z"})",
      R"({"deviceID":7,"ranked":["A"],"updatedAt":"2025-03-01T09:30:00Z"})",
      R"({"deviceID":"p","ranked":"A","updatedAt":"2025-03-01T09:30:00Z"})",
      R"({"deviceID":"p","ranked":["A",null],"updatedAt":"2025-03-01T09:30:00Z"})",
      R"({"deviceID":"p","ranked":["A"],"updatedAt":"2025-03-01T09:30:00.5Z"})",
      R"({"deviceID":"p","ranked":["A"],"updatedAt":762514200})",
  };
  TempFolder temp;
  const ManualRankingStore store(temp.path());
  for (const char* content : files) {
    writeFile(store.filePath("p"), content);
    try {
      store.load("p");
      ADD_FAILURE() << "loaded: " << content;
    } catch (const ManualRankingStoreError& e) {
      // Decode errors carry both their kind and the path of the file that failed.
      EXPECT_EQ(e.kind(), ManualRankingStoreError::Kind::decode) << content;
      EXPECT_EQ(e.path(), store.filePath("p"));
    }
    // A failed load leaves the bad file as it was.
    EXPECT_EQ(readFile(store.filePath("p")), content);
  }
}

TEST(ManualRankingStoreTest, FilesThatCannotBeReadThrowWithoutHanging) {
  TempFolder temp;
  const ManualRankingStore store(temp.path());
  // A folder and a named pipe at ranking file paths. Neither reads as a file, and the pipe must
  // not block waiting for a writer.
  std::filesystem::create_directory(store.filePath("dir"));
  ASSERT_EQ(::mkfifo(store.filePath("fifo").c_str(), 0600), 0);
  for (const char* id : {"dir", "fifo"}) {
    try {
      store.load(id);
      ADD_FAILURE() << id;
    } catch (const ManualRankingStoreError& e) {
      // Both are read errors, not decode errors.
      EXPECT_EQ(e.kind(), ManualRankingStoreError::Kind::read) << id;
    }
  }
}

TEST(ManualRankingStoreTest, FailedSavesKeepTheOldFile) {
  TempFolder temp;
  const ManualRankingStore store(temp.path());
  const ManualRanking good("p", {"A"}, kMarch);
  store.save(good);
  const std::string before = readFile(store.filePath("p"));

  ManualRanking notUTF8 = good;
  // A lone lead byte makes the ranking invalid UTF-8, so the save throws and the old file stays as
  // it was.
  notUTF8.ranked.push_back("\xC3");
  EXPECT_THROW(store.save(notUTF8), ManualRankingStoreError);
  EXPECT_EQ(readFile(store.filePath("p")), before);
  EXPECT_EQ(temp.listing(), std::set<std::string>{"ranking-p.json"}) << "a temporary file was left behind";

  writeFile(temp / "blocker", "a file where the folder should be");
  // The store folder would sit under a regular file, so creating it fails with not_a_directory.
  const ManualRankingStore blocked(temp / "blocker" / "usage");
  try {
    blocked.save(good);
    ADD_FAILURE();
  } catch (const ManualRankingStoreError& e) {
    EXPECT_EQ(e.kind(), ManualRankingStoreError::Kind::write);
    EXPECT_EQ(e.cause(), std::errc::not_a_directory);
  }
  EXPECT_EQ(blocked.load("p"), std::nullopt);  // a parent that is a file means no ranking
}

TEST(ManualRankingStoreTest, RemoveTwiceSucceeds) {
  TempFolder temp;
  const ManualRankingStore store(temp.path());
  store.save(ManualRanking("p", {"A"}, kMarch));
  // Removing an absent file does not throw. The same holds for a folder that was never created,
  // which removal does not create either.
  store.remove("p");
  EXPECT_NO_THROW(store.remove("p"));
  EXPECT_EQ(store.load("p"), std::nullopt);
  EXPECT_NO_THROW(ManualRankingStore(temp / "never").remove("p"));
  EXPECT_FALSE(std::filesystem::exists(temp / "never"));

  std::filesystem::create_directory(store.filePath("dir"));
  // A folder at the file path is not removed, and remove throws instead.
  EXPECT_THROW(store.remove("dir"), ManualRankingStoreError);
}

TEST(ManualRankingTest, UsageWeighsByPositionAndAddsRepeats) {
  TempFolder temp;
  const ManualRankingStore store(temp.path());
  writeFile(store.filePath("p"), R"({"deviceID":"p","ranked":["A","B","A"],"updatedAt":"2025-03-01T09:30:00Z"})");
  const Usage usage = store.load("p")->usage();
  EXPECT_EQ(usage.source, Usage::Source(Usage::ManualRanking{}));
  // Each place n weighs 1/n. A at places 1 and 3 gets 4/3 and B at place 2 gets 1/2. Scaled to
  // shares of 100 of the total 11/6, that is about 72.73 and 27.27.
  const double total = 1 + 1.0 / 2 + 1.0 / 3;
  ASSERT_EQ(usage.weight.size(), 2u);
  EXPECT_DOUBLE_EQ(usage.weight.at("A"), (1 + 1.0 / 3) / total * 100);
  EXPECT_DOUBLE_EQ(usage.weight.at("B"), (1.0 / 2) / total * 100);
  // An empty ranking gives no weights at all.
  EXPECT_TRUE(ManualRanking("p", {}, kMarch).usage().weight.empty());
}

TEST(ManualRankingStoreTest, DefaultFolderIsInTheUsersDataLocation) {
  TempFolder temp;
  // The current value is saved and restored afterwards so later tests see the environment
  // unchanged.
  const char* old = std::getenv("XDG_DATA_HOME");
  const std::string saved = old ? old : "";
  ::setenv("XDG_DATA_HOME", temp.path().c_str(), 1);
  // With XDG_DATA_HOME set, the folder is the app's identifier folder and then usage, under that
  // location.
  EXPECT_EQ(ManualRankingStore::defaultDirectory(), temp / "com.vantiro.gridloom" / "usage");
  old ? ::setenv("XDG_DATA_HOME", saved.c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
  EXPECT_TRUE(temp.listing().empty()) << "asking for the folder created it";
}
