/*
 * Tests BiomeSyncDB::devices, which reads device identifiers and names from a SQLite file. Each
 * case writes a database through the sqlite3 C API inside a TempFolder, then checks which table
 * and columns are chosen. Further tests check that missing, folder, text and empty paths give no
 * devices and leave no new or changed files. A write-ahead-log database must be read, including
 * writes still only in its log, without leaving extra files. Paths with URI-special characters
 * must still open.
 */
#include "usage/biome_sync_db.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "temp_folder.h"

using namespace gridloom;
using gridloom::testing::readFile;
using gridloom::testing::TempFolder;
using gridloom::testing::writeFile;

namespace gridloom {
// Lets gtest print devices as {id, name} in failure messages.
void PrintTo(const BiomeDevice& d, std::ostream* os) { *os << "{" << d.id << ", " << d.name << "}"; }
}  // namespace gridloom

namespace {

// Builds a database file with the given statements and closes it.
void makeDatabase(const std::filesystem::path& path, const std::string& sql) {
  sqlite3* db = nullptr;
  // ASSERT inside a void helper returns only from the helper; the calling test carries on.
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  // sqlite3_exec stops at the first failing statement, and its message is printed when one was
  // set.
  EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
  // sqlite3_free accepts null, so this runs whether or not an error message was set.
  sqlite3_free(error);
  sqlite3_close(db);
}

// Each call builds its database in a fresh folder, so cases never see each other's tables.
std::vector<BiomeDevice> devicesOf(const std::string& sql) {
  TempFolder temp;
  makeDatabase(temp / "sync.db", sql);
  return BiomeSyncDB::devices(temp / "sync.db");
}

}  // namespace

// Going by these cases, column names are compared in lower case. Names containing "name" are name
// columns; id, uuid or identifier endings make id columns; the first of each kind is used. Tables
// are tried in name order. Rows with a null or empty name are dropped, a null id reads as "" and
// an integer id reads as its digits.
TEST(BiomeSyncDBTest, FindsTheFirstTableWithAnIdAndANameColumn) {
  const struct {
    const char* what;
    std::string sql;
    std::vector<BiomeDevice> expected;
  } cases[] = {
      {"an _id column and a name column",
       "CREATE TABLE devices(device_id TEXT, device_name TEXT);"
       "INSERT INTO devices VALUES('A1','Ann''s iPhone'),('B2','iPad');",
       {{"A1", "Ann's iPhone"}, {"B2", "iPad"}}},
      {"rows without a name are left out, a null id reads as empty",
       "CREATE TABLE d(id, name);"
       "INSERT INTO d VALUES('x', NULL),('y',''),(NULL,'Phone'),(5,'Mac');",
       {{"", "Phone"}, {"5", "Mac"}}},
      {"column names are matched in lower case",
       "CREATE TABLE Peers(DeviceUUID, DisplayNAME); INSERT INTO Peers VALUES('U','Watch');",
       {{"U", "Watch"}}},
      {"identifier and uuid count as id columns, the first one wins",
       "CREATE TABLE p(name, platform_identifier, other_uuid); INSERT INTO p VALUES('N','I','U');",
       {{"I", "N"}}},
      {"a column that is both the first name and the first id column skips its table",
       "CREATE TABLE a(device_name_id, id, label); INSERT INTO a VALUES('n','i','l');"
       "CREATE TABLE b(id, name); INSERT INTO b VALUES('i2','from b');",
       {{"i2", "from b"}}},
      {"only the first qualifying table by name is used",
       "CREATE TABLE zeta(id, name); INSERT INTO zeta VALUES('z','Z');"
       "CREATE TABLE alpha(id, name); INSERT INTO alpha VALUES('a','A');",
       {{"a", "A"}}},
      {"a qualifying table with no named rows gives way to the next",
       "CREATE TABLE a(id, name); INSERT INTO a VALUES('x', NULL);"
       "CREATE TABLE b(id, name); INSERT INTO b VALUES('y','Y');",
       {{"y", "Y"}}},
      {"tables without an id or a name column give nothing",
       "CREATE TABLE a(id, label); INSERT INTO a VALUES(1,'x');"
       "CREATE TABLE b(title, name); INSERT INTO b VALUES(1,'x');",
       {}},
      {"quotes in table and column names",
       "CREATE TABLE \"it's \"\"odd\"\"\"(\"dev \"\"x\"\"_id\", \"it's \"\"name\"\"\");"
       "INSERT INTO \"it's \"\"odd\"\"\" VALUES('q','Quoted');",
       {{"q", "Quoted"}}},
      {"a name that could end the query stays a name",
       "CREATE TABLE \"x') UNION SELECT 1,2 --\"(id, name); INSERT INTO \"x') UNION SELECT 1,2 --\" VALUES('s','Safe');",
       {{"s", "Safe"}}},
  };
  // The case description is attached to each failure so the failing case can be told apart.
  for (const auto& c : cases) EXPECT_EQ(devicesOf(c.sql), c.expected) << c.what;
}

TEST(BiomeSyncDBTest, MissingOrBrokenDatabasesGiveNoDevicesAndCreateNothing) {
  TempFolder temp;
  // A path whose folder does not exist; the listing check at the end shows nothing was created for
  // it.
  EXPECT_TRUE(BiomeSyncDB::devices(temp / "sync" / "sync.db").empty());
  EXPECT_TRUE(BiomeSyncDB::devices(temp.path()).empty());  // a folder
  writeFile(temp / "garbage.db", "this is not a database, only some text long enough to have a header");
  EXPECT_TRUE(BiomeSyncDB::devices(temp / "garbage.db").empty());
  // Reading must leave the bytes of a non-database file unchanged.
  EXPECT_EQ(readFile(temp / "garbage.db"), "this is not a database, only some text long enough to have a header");
  writeFile(temp / "empty.db", "");
  EXPECT_TRUE(BiomeSyncDB::devices(temp / "empty.db").empty());
  // Only the two written files remain, so reading created no journal, log or database file.
  EXPECT_EQ(temp.listing(), (std::set<std::string>{"garbage.db", "empty.db"}));
}

TEST(BiomeSyncDBTest, ReadingAWriteAheadLogDatabaseLeavesNoFilesBehind) {
  TempFolder temp;
  // journal_mode=WAL is stored in the database file, so later connections also open it in
  // write-ahead-log mode.
  makeDatabase(temp / "sync.db",
               "PRAGMA journal_mode=WAL; CREATE TABLE d(id, name); INSERT INTO d VALUES('w','WAL phone');");
  // Closing the last connection checkpoints and removes the log, so only the database file is
  // present before reading.
  ASSERT_EQ(temp.listing(), std::set<std::string>{"sync.db"});
  EXPECT_EQ(BiomeSyncDB::devices(temp / "sync.db"), (std::vector<BiomeDevice>{{"w", "WAL phone"}}));
  // Reading must not leave -wal or -shm files behind.
  EXPECT_EQ(temp.listing(), std::set<std::string>{"sync.db"});

  // While a writer holds the database open, its log is read too.
  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open((temp / "sync.db").c_str(), &writer), SQLITE_OK);
  // wal_autocheckpoint=0 keeps the new row in the log rather than copying it into the database
  // file. Finding it therefore shows the log is read.
  ASSERT_EQ(sqlite3_exec(writer, "PRAGMA wal_autocheckpoint=0; INSERT INTO d VALUES('v','Logged');", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  EXPECT_EQ(BiomeSyncDB::devices(temp / "sync.db"),
            (std::vector<BiomeDevice>{{"w", "WAL phone"}, {"v", "Logged"}}));
  // Closed only after the check, so the writer held the database open during the read.
  sqlite3_close(writer);
}

TEST(BiomeSyncDBTest, PathsWithCharactersSpecialToURIs) {
  TempFolder temp;
  // A space, ?, # and % all carry meaning in a URI, so this folder name checks that the path is
  // opened as given.
  const auto path = temp / "a ?b#c%d" / "sync.db";
  std::filesystem::create_directories(path.parent_path());
  makeDatabase(path, "CREATE TABLE d(id, name); INSERT INTO d VALUES('1','One');");
  EXPECT_EQ(BiomeSyncDB::devices(path), (std::vector<BiomeDevice>{{"1", "One"}}));
}
