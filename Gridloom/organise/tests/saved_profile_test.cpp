/*
 * Tests saving, listing and removing profiles as JSON files under <base>/profiles/<folder>, in
 * temporary folders on disk and against a golden file. Each test writes with SavedProfile::save,
 * reads back with loadAll or list, and inspects the files directly. Together they cover the file
 * stem made from a name, names that collide on one file, entries that cannot be read, ordering
 * independent of the locale, whole-second timestamps, and moving aside a file that a save would
 * replace.
 */
#include "Gridloom/organise/saved_profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <sstream>

#include "layout/tests/default_locale.h"
#include "tests/immutable_file.h"

using namespace gridloom;
namespace fs = std::filesystem;
using namespace std::chrono;

namespace {

// A unique folder under /tmp made by mkdtemp, removed with all its contents on destruction.
class TempFolder {
 public:
  TempFolder() {
    char pattern[] = "/tmp/gridloom-profiles-XXXXXX";
    path_ = ::mkdtemp(pattern);
  }
  ~TempFolder() {
    // The error_code overload keeps remove_all from throwing inside the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Reads the whole file as raw bytes so comparisons see exactly what was written.
std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A profile with a dock app, a first page holding a folder that contains the same app over two
// folder pages, an empty second page and two installed entries; only the name varies between
// callers.
SavedProfile sample(std::string name = "Work days") {
  SavedProfile p;
  p.name = std::move(name);
  p.savedAt = sys_days{2026y / 3 / 1} + 9h + 30min;
  HomeItem mail{ItemID("com.apple.mobilemail"), kind::App{"com.apple.mobilemail"}, "Mail", {0xfb, 0xff, 0x01}};
  HomeItem folder{ItemID("folder:1"), kind::Folder{"Work/Play", {{mail}, {}}}, "Work/Play", {}};
  p.layout.dock = {mail};
  p.layout.pages = {{folder}, {}};
  p.installed = {{"com.apple.mobilemail", "Mail", InstalledApp::AppType::system, false, "Productivity", "18.0"},
                 {"com.example.notes", "Notes", InstalledApp::AppType::user, false, std::nullopt, std::nullopt}};
  return p;
}

}  // namespace

TEST(SavedProfileTest, FileMatchesTheGoldenFileAndReadsBack) {
  TempFolder tmp;
  const SavedProfile p = sample();
  SavedProfile::save(p, tmp.path(), "sample");
  // The file lands at <base>/profiles/<folder>/<name>.json, the name kept as it is here.
  const fs::path file = tmp.path() / "profiles" / "sample" / "Work days.json";
  const std::string written = readAll(file);
  // A byte-for-byte match with the golden file pins the exact encoding.
  EXPECT_EQ(written, readAll(fs::path(GRIDLOOM_TEST_DATA) / "profile-golden.json"));
  EXPECT_NE(written.find("\"+\\/8B\""), std::string::npos) << "Base64 solidus is escaped";
  // Loading gives back a profile equal to the one saved.
  EXPECT_EQ(SavedProfile::loadAll(tmp.path(), "sample"), std::vector<SavedProfile>{p});
}

TEST(SavedProfileTest, FileStems) {
  // Each case maps a name to its stem: an empty name falls back to profile, and in these cases
  // each dot, slash, tab, newline, emoji and invalid byte becomes one underscore, while accented
  // letters are kept.
  const std::pair<const char*, const char*> cases[] = {
      {"", "profile"},
      {"...", "___"},
      {"../x", "___x"},
      {"a/b", "a_b"},
      {"Work/Home", "Work_Home"},
      {"Caf\xC3\xA9 Work", "Caf\xC3\xA9 Work"},
      {"Cafe\xCC\x81", "Cafe\xCC\x81"},            // combining mark kept
      {"\xE6\x97\xA5\xE6\x9C\xAC 2", "\xE6\x97\xA5\xE6\x9C\xAC 2"},  // other scripts kept
      {"Fun \xF0\x9F\x8E\x89", "Fun _"},            // an emoji is one scalar
      {"a\tb\n", "a_b_"},
      {"UDID-00008030_ab", "UDID-00008030_ab"},
      {"bad\xFFutf8", "bad_utf8"},
  };
  for (const auto& [in, out] : cases) {
    SCOPED_TRACE(in);
    EXPECT_EQ(SavedProfile::fileStem(in), out);
  }
  // The folder argument is cleaned the same way, so "../.." becomes five underscores under
  // profiles rather than a parent path.
  EXPECT_EQ(SavedProfile::directory("/app", "../.."), fs::path("/app/profiles/_____"));
}

TEST(SavedProfileTest, NamesSharingAFileDoNotOverwriteEachOther) {
  TempFolder tmp;
  // "Work/Home" and "Work_Home" share the stem Work_Home, so the second save throws and the first
  // file stays.
  SavedProfile::save(sample("Work/Home"), tmp.path(), "dev");
  EXPECT_THROW(SavedProfile::save(sample("Work_Home"), tmp.path(), "dev"), SavedProfileError);
  auto listed = SavedProfile::loadAll(tmp.path(), "dev");
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].name, "Work/Home");
  // Saving the same name again replaces it.
  SavedProfile again = sample("Work/Home");
  // Dropping the empty last page makes the replacement differ from what was saved before.
  again.layout.pages.pop_back();
  SavedProfile::save(again, tmp.path(), "dev");
  EXPECT_EQ(SavedProfile::loadAll(tmp.path(), "dev"), std::vector<SavedProfile>{again});
}

TEST(SavedProfileTest, ListingSkipsWhatItCannotReadAndSortsLikeAFileBrowser) {
  TempFolder tmp;
  for (const char* name : {"Profile 10", "work", "Profile 2", "Work"}) SavedProfile::save(sample(name), tmp.path(), "d");
  const fs::path folder = SavedProfile::directory(tmp.path(), "d");
  std::string good = readAll(folder / "Profile 2.json");
  auto put = [&](const char* file, const std::string& text) { std::ofstream(folder / file) << text; };
  // upper.JSON and note.txt hold a valid profile yet are not listed: only the lowercase .json
  // extension counts.
  put("upper.JSON", good);
  put("note.txt", good);
  put("broken.json", "{\"name\":");
  // The same profile with fractional seconds in savedAt, which the reader does not accept.
  put("fraction.json", [&] {
    std::string t = good;
    t.replace(t.find("09:30:00Z"), 9, "09:30:00.5Z");
    return t;
  }());
  // Well-formed JSON with no installed field, also left out.
  put("missing.json", R"({"name":"x","savedAt":"2026-03-01T09:30:00Z","layout":{"dock":[],"pages":[],"bank":[]}})");
  fs::create_directory(folder / "dir.json");
  ASSERT_EQ(::mkfifo((folder / "pipe.json").c_str(), 0600), 0);  // opening it for reading would wait forever

  std::vector<std::string> names;
  for (const auto& p : SavedProfile::loadAll(tmp.path(), "d")) names.push_back(p.name);
  // Only the four saved profiles come back, in spite of everything else in the folder.
  ASSERT_EQ(names.size(), 4u);
  // Digit runs compare by value, so "Profile 2" comes before "Profile 10".
  EXPECT_EQ(names[0], "Profile 2");
  EXPECT_EQ(names[1], "Profile 10");
  // work and Work may come in either order; the product is zero when at least one of the two
  // compares equal to "work".
  EXPECT_EQ(localizedStandardCompare(names[2], "work") * localizedStandardCompare(names[3], "work"), 0)
      << "work and Work sort next to each other";
}

TEST(SavedProfileTest, ListingSortsAlikeInEveryLocale) {
  // The expected order ignores case and compares numbers by value under every listed locale.
  for (const char* locale : fixture::kLocalesOrderingLikeEnglish) {
    SCOPED_TRACE(locale);
    const fixture::DefaultLocale user(locale);
    TempFolder tmp;
    for (const char* name : {"Web Base", "Profile 10", "banana", "profile 2", "Zebra"})
      SavedProfile::save(sample(name), tmp.path(), "d");
    std::vector<std::string> names;
    for (const auto& p : SavedProfile::loadAll(tmp.path(), "d")) names.push_back(p.name);
    EXPECT_EQ(names, (std::vector<std::string>{"banana", "profile 2", "Profile 10", "Web Base", "Zebra"}));
  }
}

TEST(SavedProfileTest, SavedAtIsCutToWholeSeconds) {
  TempFolder tmp;
  SavedProfile p = sample();
  // A 250 ms offset is dropped on save, so the loaded profile differs from p but matches the
  // sample's whole-second time.
  p.savedAt += 250ms;
  SavedProfile::save(p, tmp.path(), "d");
  const auto listed = SavedProfile::loadAll(tmp.path(), "d");
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_NE(listed[0], p);
  EXPECT_EQ(listed[0].savedAt, sample().savedAt);
}

TEST(SavedProfileTest, ListingCreatesNothingAndDeleteIgnoresFailures) {
  TempFolder tmp;
  // A folder never saved to lists as empty, and listing creates no profiles folder.
  EXPECT_TRUE(SavedProfile::loadAll(tmp.path(), "never").empty());
  EXPECT_FALSE(fs::exists(tmp.path() / "profiles"));
  SavedProfile::remove(sample(), tmp.path(), "never");  // no such file: no error

  SavedProfile::save(sample(), tmp.path(), "d");
  // A file renamed by hand is not what the stored name maps to: nothing is removed.
  const fs::path folder = SavedProfile::directory(tmp.path(), "d");
  fs::rename(folder / "Work days.json", folder / "Renamed.json");
  SavedProfile::remove(sample(), tmp.path(), "d");
  EXPECT_EQ(SavedProfile::loadAll(tmp.path(), "d").size(), 1u);
  // Back under the stem of its stored name, the file is found and removed.
  fs::rename(folder / "Renamed.json", folder / "Work days.json");
  SavedProfile::remove(sample(), tmp.path(), "d");
  EXPECT_TRUE(SavedProfile::loadAll(tmp.path(), "d").empty());
}

// The error carries the system's reason, which the application puts in words.
TEST(SavedProfileTest, SaveReportsAnUnwritableFolderWithTheSystemsReason) {
  TempFolder tmp;
  // A plain file named profiles stands where the folder must be created, so the system reports
  // ENOTDIR.
  std::ofstream(tmp.path() / "profiles") << "a file where the folder should be";
  try {
    SavedProfile::save(sample(), tmp.path(), "d");
    ADD_FAILURE() << "saved below a file";
  } catch (const SavedProfileError& error) {
    EXPECT_EQ(error.reason(), std::error_code(ENOTDIR, std::generic_category()));
  }
}

// What cannot be read as a profile is listed apart, by path, whatever stands there (garbage, a profile cut short, a
// FIFO that is never opened the blocking way, a folder, a link); files of other extensions are no profiles at all.
TEST(SavedProfileTest, ListingNamesWhatCannotBeRead) {
  TempFolder tmp;
  SavedProfile::save(sample(), tmp.path(), "d");
  const fs::path folder = SavedProfile::directory(tmp.path(), "d");
  std::ofstream(folder / "garbage.json") << "\x01\x02";
  // The first 300 characters of a valid encoding: a profile cut short.
  std::ofstream(folder / "cut.json") << SavedProfile::encode(sample("Cut")).substr(0, 300);
  ASSERT_EQ(::mkfifo((folder / "pipe.json").c_str(), 0600), 0);
  fs::create_directory(folder / "folder.json");
  // A link is listed as unreadable even though it points at a readable profile.
  fs::create_symlink(folder / "Work days.json", folder / "link.json");
  // notes.txt shows up in neither list.
  std::ofstream(folder / "notes.txt") << "not a profile";
  const SavedProfile::Listing listing = SavedProfile::list(tmp.path(), "d");
  ASSERT_EQ(listing.profiles.size(), 1u);
  EXPECT_EQ(listing.profiles[0].profile, SavedProfile::loadAll(tmp.path(), "d")[0]);
  std::vector<std::string> unreadable;
  for (const auto& path : listing.unreadable) unreadable.push_back(path.filename().string());
  // The unreadable entries are expected in file-name order.
  EXPECT_EQ(unreadable, (std::vector<std::string>{"cut.json", "folder.json", "garbage.json", "link.json", "pipe.json"}));
}

// Saving over a file the list did not show moves it aside first, never overwriting it or what was set aside before;
// a readable profile of the same name is replaced as ever, and nothing is moved when nothing could be saved.
TEST(SavedProfileTest, SavingOverAnUnreadableFileSetsItAsideFirst) {
  TempFolder tmp;
  const fs::path folder = SavedProfile::directory(tmp.path(), "d");
  fs::create_directories(folder);
  const fs::path file = folder / "truncated.json";
  // An unreadable truncated.json, with the plain .set-aside name already taken, so the new one
  // gets the suffix -2.
  std::ofstream(file) << "{\"name\": \"truncated\", \"layout\": {";
  std::ofstream(folder / "truncated.json.set-aside") << "set aside before";
  // save returns the path it moved the old file to, or std::nullopt when nothing was moved.
  const auto aside = SavedProfile::save(sample("truncated"), tmp.path(), "d");
  ASSERT_EQ(aside, folder / "truncated.json.set-aside-2");
  EXPECT_EQ(readAll(*aside), "{\"name\": \"truncated\", \"layout\": {");
  EXPECT_EQ(readAll(folder / "truncated.json.set-aside"), "set aside before");
  EXPECT_EQ(SavedProfile::loadAll(tmp.path(), "d"), std::vector<SavedProfile>{sample("truncated")});
  EXPECT_EQ(SavedProfile::save(sample("truncated"), tmp.path(), "d"), std::nullopt);  // shown, so replaced

  // A FIFO named like the next profile is moved aside without being opened and is still a FIFO
  // afterwards.
  ASSERT_EQ(::mkfifo((folder / "pipe.json").c_str(), 0600), 0);
  const auto pipeAside = SavedProfile::save(sample("pipe"), tmp.path(), "d");
  ASSERT_EQ(pipeAside, folder / "pipe.json.set-aside");
  EXPECT_TRUE(fs::is_fifo(*pipeAside));

  // An immutable file cannot be moved, not even by root: the save fails and the file stays as it was.
  std::ofstream(folder / "locked.json") << "x";
  // setImmutable reports whether the flag could be set; when it could not, this part is skipped.
  if (gridloom::testing::setImmutable(folder / "locked.json", true)) {
    EXPECT_THROW(SavedProfile::save(sample("locked"), tmp.path(), "d"), SavedProfileError);
    EXPECT_EQ(readAll(folder / "locked.json"), "x");
    EXPECT_FALSE(fs::exists(folder / "locked.json.set-aside"));
    // Clearing the flag lets TempFolder remove the file.
    gridloom::testing::setImmutable(folder / "locked.json", false);
  } else {
    std::cout << "skipped: this file system keeps no immutable files\n";
  }
}
