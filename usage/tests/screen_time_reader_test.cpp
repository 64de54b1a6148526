/*
 * Tests the Screen Time path: SEGB header detection, the Full Disk Access probe,
 * BiomeScreenTimeReader on a temporary store, and result equality with the fixed reader. The Biome
 * helper gives each test a fresh root under a TempFolder and the stream folder of one device in
 * it. `bytes` builds file contents with the four-byte marker at a chosen offset. Results are
 * compared whole, case and text, and PrintTo shows both when a comparison fails.
 */
#include "usage/screen_time_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "temp_folder.h"

using namespace gridloom;
using gridloom::testing::TempFolder;
using gridloom::testing::writeFile;

namespace gridloom {
// Prints the reason as its enum number together with the text, so a failing comparison shows both.
void PrintTo(const ScreenTimeResult& r, std::ostream* os) {
  if (const auto* u = std::get_if<ScreenTimeUnavailable>(&r)) {
    *os << "unavailable(" << static_cast<int>(u->reason()) << ", \"" << u->text() << "\")";
  } else {
    *os << "available";
  }
}
}  // namespace gridloom

namespace {

// The reader appends this suffix to the file name when a header is missing; it must match exactly.
const std::string kNoHeader = " has no SEGB header; usage unavailable on this macOS version";
const ScreenTimeResult kNotVerified =
    ScreenTimeUnavailable::parserNotVerified("SEGB record layout not verified on this macOS version");

// Filler bytes are 0x01 so that only the placed marker can match. A marker that would run past the
// end is left out, so bytes(3, 0) holds no marker.
std::string bytes(std::size_t size, std::size_t magicAt) {
  std::string out(size, '\x01');
  if (magicAt + 4 <= size) out.replace(magicAt, 4, "SEGB");
  return out;
}

// A Biome-like root with the stream folder of one device.
struct Biome {
  TempFolder temp;
  std::filesystem::path root = temp / "Biome";
  std::filesystem::path device(const std::string& id = "DEVICE-1") const {
    return BiomePaths::inFocusStream(root) / id;
  }
  ScreenTimeResult read(const std::string& id = "DEVICE-1") const { return BiomeScreenTimeReader(root).read(id); }
};

}  // namespace

TEST(SEGBTest, HeaderAtByte52OrByte0) {
  // No bytes at all give unrecognised.
  EXPECT_EQ(SEGB::detectHeader({}), SEGB::Header::unrecognised);
  // A marker at 52 needs at least 56 bytes and one at 0 needs at least 4. Any other offset, such
  // as 1 or 51, is unrecognised.
  const struct {
    std::size_t size, magicAt;
    SEGB::Header expected;
  } cases[] = {
      {56, 52, SEGB::Header::magicAt52}, {60, 52, SEGB::Header::magicAt52}, {55, 51, SEGB::Header::unrecognised},
      {40, 0, SEGB::Header::magicAt0},   {4, 0, SEGB::Header::magicAt0},    {3, 0, SEGB::Header::unrecognised},
      {64, 1, SEGB::Header::unrecognised},
  };
  for (const auto& c : cases) {
    const std::string b = bytes(c.size, c.magicAt);
    EXPECT_EQ(SEGB::detectHeader({reinterpret_cast<const std::uint8_t*>(b.data()), b.size()}), c.expected)
        << c.size << " bytes, magic at " << c.magicAt;
  }
  // With markers at both 0 and 52, the one at 52 is reported.
  std::string both = bytes(64, 0);
  both.replace(52, 4, "SEGB");
  EXPECT_EQ(SEGB::detectHeader({reinterpret_cast<const std::uint8_t*>(both.data()), both.size()}),
            SEGB::Header::magicAt52);
}

TEST(FullDiskAccessTest, ProbeByListing) {
  TempFolder temp;
  // A readable folder is granted; a missing path or a regular file is notApplicable.
  EXPECT_EQ(FullDiskAccess::status(temp.path()), FullDiskAccess::Status::granted);
  EXPECT_EQ(FullDiskAccess::status(temp / "missing"), FullDiskAccess::Status::notApplicable);
  writeFile(temp / "file", "x");
  EXPECT_EQ(FullDiskAccess::status(temp / "file"), FullDiskAccess::Status::notApplicable);
  // Only EACCES and EPERM count as permission errors.
  EXPECT_TRUE(FullDiskAccess::isPermissionError(EACCES));
  EXPECT_TRUE(FullDiskAccess::isPermissionError(EPERM));
  EXPECT_FALSE(FullDiskAccess::isPermissionError(ENOENT));
  EXPECT_EQ(FullDiskAccess::settingsURL, "x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles");
}

TEST(BiomeScreenTimeReaderTest, AMissingStoreHasNoSyncedData) {
  Biome biome;
  // A missing root is notApplicable, not denied, so read goes on and reports noSyncedData for the
  // device folder.
  EXPECT_EQ(FullDiskAccess::status(biome.root), FullDiskAccess::Status::notApplicable);
  EXPECT_EQ(biome.read(), ScreenTimeResult(ScreenTimeUnavailable::noSyncedData(biome.device().string())));
  // Reading a missing store must not create any folder.
  EXPECT_FALSE(std::filesystem::exists(biome.root)) << "reading created the store";
  EXPECT_EQ(BiomePaths::root().filename(), "Biome");
  // The sync database is sync/sync.db under the given root.
  EXPECT_EQ(BiomePaths::syncDatabase("/r"), std::filesystem::path("/r/sync/sync.db"));
}

TEST(BiomeScreenTimeReaderTest, StreamFoldersAndTheirHeaders) {
  using Files = std::vector<std::pair<std::string, std::string>>;
  // Hidden-only folders count as empty, and files with markers at 0 or 52 end in kNotVerified. The
  // first bad file in path order decides even when a good file sorts earlier, and an empty file
  // cannot be read.
  const struct {
    const char* what;
    Files files;
    std::optional<ScreenTimeResult> expected;  // none: noSyncedData for the device folder
  } cases[] = {
      {"an empty folder", {}, std::nullopt},
      {"only hidden entries", {{".DS_Store", bytes(64, 0)}, {".tombstone", bytes(64, 52)}}, std::nullopt},
      {"headers at byte 0 and byte 52", {{"a", bytes(40, 0)}, {"b", bytes(60, 52)}, {".x", "junk"}}, kNotVerified},
      {"a short file", {{"a", bytes(40, 0)}, {"short", "SEG"}},
       ScreenTimeUnavailable::unrecognisedFormat("short" + kNoHeader)},
      {"the first bad file by path decides", {{"z-bad", "nope"}, {"m-bad", "nope"}, {"a-good", bytes(56, 52)}},
       ScreenTimeUnavailable::unrecognisedFormat("m-bad" + kNoHeader)},
      {"an empty file", {{"empty", ""}}, ScreenTimeUnavailable::unrecognisedFormat("could not read empty")},
  };
  for (const auto& c : cases) {
    Biome biome;
    // The device folder exists in every case, so an empty file list gives noSyncedData for that
    // folder rather than a listing error.
    std::filesystem::create_directories(biome.device());
    for (const auto& [name, content] : c.files) writeFile(biome.device() / name, content);
    const ScreenTimeResult expected =
        c.expected ? *c.expected : ScreenTimeUnavailable::noSyncedData(biome.device().string());
    EXPECT_EQ(biome.read(), expected) << c.what;
  }
}

TEST(BiomeScreenTimeReaderTest, EntriesThatAreNotFilesCannotBeRead) {
  Biome biome;
  // "a" sorts first and passes; the folder after it then fails readHeader's regular-file check.
  std::filesystem::create_directories(biome.device() / "b-folder");
  writeFile(biome.device() / "a", bytes(64, 0));
  EXPECT_EQ(biome.read(), ScreenTimeResult(ScreenTimeUnavailable::unrecognisedFormat("could not read b-folder")));

  Biome withPipe;
  std::filesystem::create_directories(withPipe.device());
  // A pipe with no writer is refused by readHeader's non-blocking open and regular-file check
  // instead of blocking.
  ASSERT_EQ(::mkfifo((withPipe.device() / "pipe").c_str(), 0600), 0);
  EXPECT_EQ(withPipe.read(), ScreenTimeResult(ScreenTimeUnavailable::unrecognisedFormat("could not read pipe")));
}

TEST(BiomeScreenTimeReaderTest, DeviceIdentifiersNameOneFolderOnly) {
  Biome biome;
  // Valid stream files outside the device's folder that a path-walking identifier could reach.
  writeFile(biome.root / "streams/restricted/App.InFocus/elsewhere/a", bytes(64, 0));
  writeFile(biome.device("real") / "a", bytes(64, 0));
  const auto streams = BiomePaths::inFocusStream(biome.root);
  // Each refused identifier, including one with an embedded NUL, is reported as the stream folder
  // text plus the identifier verbatim. None of them reaches elsewhere/a.
  for (const std::string& id : std::vector<std::string>{"../elsewhere", "", ".", "..", "real/", std::string("real\0x", 6)}) {
    EXPECT_EQ(biome.read(id), ScreenTimeResult(ScreenTimeUnavailable::noSyncedData((streams / "").string() + id)))
        << id;
  }
  // The plain identifier reaches its valid file and gets the not-verified result.
  EXPECT_EQ(biome.read("real"), kNotVerified);
}

TEST(BiomeScreenTimeReaderTest, RefusedFoldersAskForFullDiskAccess) {
  // Permission bits do not restrict root, so the refusals cannot be produced.
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not apply to root";
  Biome biome;
  writeFile(biome.device() / "a", bytes(64, 0));
  // With the device folder unreadable, listing it fails with a permission error.
  std::filesystem::permissions(biome.device(), std::filesystem::perms::none);
  EXPECT_EQ(biome.read(), ScreenTimeResult(ScreenTimeUnavailable::fullDiskAccessNeeded()));
  // Restored so the next steps and the folder's removal can reach it.
  std::filesystem::permissions(biome.device(), std::filesystem::perms::owner_all);

  std::filesystem::permissions(biome.root, std::filesystem::perms::none);
  // With the root itself unreadable the probe reports denied, and read stops there.
  EXPECT_EQ(FullDiskAccess::status(biome.root), FullDiskAccess::Status::denied);
  EXPECT_EQ(biome.read(), ScreenTimeResult(ScreenTimeUnavailable::fullDiskAccessNeeded()));
  std::filesystem::permissions(biome.root, std::filesystem::perms::owner_all);
}

TEST(ScreenTimeResultTest, EqualityAndTheFixedReader) {
  EXPECT_EQ(ScreenTimeUnavailable::fullDiskAccessNeeded(), ScreenTimeUnavailable::fullDiskAccessNeeded());
  // Equality compares both case and text.
  EXPECT_NE(ScreenTimeUnavailable::unrecognisedFormat("a"), ScreenTimeUnavailable::unrecognisedFormat("b"));
  EXPECT_NE(ScreenTimeUnavailable::unrecognisedFormat("a"), ScreenTimeUnavailable::parserNotVerified("a"));
  // parserNotVerified uses its text as what() with no prefix.
  EXPECT_STREQ(ScreenTimeUnavailable::parserNotVerified("SEGB record layout not verified").what(),
               "SEGB record layout not verified");

  // A date 20000 days after Usage::Date's zero point, with a seven-day window after it.
  const auto from = Usage::Date{} + std::chrono::hours(24 * 20000);
  const auto to = from + std::chrono::hours(24 * 7);
  const Usage usage = screenTimeUsage({{"com.a", 12}, {"com.b", 0}}, from, to);
  EXPECT_EQ(usage.source, Usage::Source(Usage::ScreenTime{from, to}));
  EXPECT_EQ(usage.weight, (std::map<std::string, double>{{"com.a", 12.0}, {"com.b", 0.0}}));
  // Different weights and a later end both make the results unequal.
  EXPECT_NE(ScreenTimeResult(ScreenTimeAvailable{usage}),
            ScreenTimeResult(ScreenTimeAvailable{screenTimeUsage({{"com.a", 12}}, from, to + std::chrono::hours(1))}));

  const StaticScreenTimeReader reader(ScreenTimeAvailable{usage});
  // The fixed reader ignores the identifier, even one holding a path step.
  for (const char* id : {"", "DEVICE-1", "../anything"}) {
    EXPECT_EQ(reader.read(id), ScreenTimeResult(ScreenTimeAvailable{usage})) << id;
  }
}
