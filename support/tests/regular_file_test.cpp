/*
 * Tests the bounded whole-file read, the two-ends read and the line append on real entries in a
 * temporary folder made for each test. Each refusal is checked as a filesystem_error by the errc
 * it carries. Symbolic links, folders and FIFOs are created to show that none of them is followed
 * or opened in a way that blocks.
 */
#include "support/regular_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

namespace gridloom {
namespace {

namespace fs = std::filesystem;

class RegularFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep parallel runs and separate tests out of each other's
    // folders. The remove_all just after it clears anything left by an earlier run that died.
    dir_ = fs::temp_directory_path() / ("gridloom-support-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Also checks that the error names the path read. When nothing throws, it records a failure and
  // returns the empty errc, which equals none of the expected codes.
  std::errc failure(const fs::path& path, std::size_t maxBytes) const {
    try {
      readRegularFile(path, maxBytes);
    } catch (const fs::filesystem_error& e) {
      EXPECT_EQ(e.path1(), path);
      return static_cast<std::errc>(e.code().value());
    }
    ADD_FAILURE() << path << " was read";
    return {};
  }

  fs::path dir_;
};

TEST_F(RegularFileTest, ReadsUpToTheLimitAndRefusesOneByteMore) {
  std::ofstream(dir_ / "ten") << "0123456789";
  const std::vector<std::uint8_t> ten{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(readRegularFile(dir_ / "ten", 10), ten);
  // The limit is inclusive: ten bytes read under a limit of 10 but not under 9.
  EXPECT_EQ(failure(dir_ / "ten", 9), std::errc::file_too_large);
  std::ofstream(dir_ / "empty");
  // A limit of zero still reads an empty file, to an empty vector.
  EXPECT_TRUE(readRegularFile(dir_ / "empty", 0).empty());
}

TEST_F(RegularFileTest, RefusesWhatIsNoRegularFileWithoutBlocking) {
  std::ofstream(dir_ / "real") << "x";
  fs::create_symlink(dir_ / "real", dir_ / "link");
  fs::create_directory(dir_ / "folder");
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);  // opening it for reading the ordinary way would block
  EXPECT_EQ(failure(dir_ / "missing", 100), std::errc::no_such_file_or_directory);
  // The link is refused with the loop error rather than followed, even though its target is a
  // readable regular file.
  EXPECT_EQ(failure(dir_ / "link", 100), std::errc::too_many_symbolic_link_levels);
  EXPECT_EQ(failure(dir_ / "folder", 100), std::errc::is_a_directory);
  // A FIFO is refused with invalid_argument instead of waiting for a writer.
  EXPECT_EQ(failure(dir_ / "fifo", 100), std::errc::invalid_argument);
}

// Both ends of a file of 10 bytes and of 100 MB, and ends longer than the file; what is no regular file is refused as
// a whole read refuses it. (That the middle is never read is for the benchmark of listing backups to show.)
TEST_F(RegularFileTest, ReadsBothEndsOfSmallAndLargeFiles) {
  std::ofstream(dir_ / "ten") << "0123456789";
  const RegularFileEnds ten = readRegularFileEnds(dir_ / "ten", 4, 3);
  EXPECT_EQ(ten.size, 10u);
  EXPECT_EQ(std::string(ten.head.begin(), ten.head.end()), "0123");
  EXPECT_EQ(std::string(ten.tail.begin(), ten.tail.end()), "789");
  // When either end asks for more than the file holds, that end is the whole file.
  const RegularFileEnds whole = readRegularFileEnds(dir_ / "ten", 64, 32);  // ends longer than the file
  EXPECT_EQ(std::string(whole.head.begin(), whole.head.end()), "0123456789");
  EXPECT_EQ(std::string(whole.tail.begin(), whole.tail.end()), "0123456789");

  {
    std::ofstream big(dir_ / "big");
    big << "head";
  }
  // resize_file extends the four written bytes with a hole, so the two-byte tail reads zeros.
  fs::resize_file(dir_ / "big", 100u << 20);  // sparse: the middle is never there to read
  const RegularFileEnds big = readRegularFileEnds(dir_ / "big", 4, 2);
  EXPECT_EQ(big.size, 100u << 20);
  EXPECT_EQ(std::string(big.head.begin(), big.head.end()), "head");
  EXPECT_EQ(big.tail, std::vector<std::uint8_t>(2, 0));

  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  try {
    readRegularFileEnds(dir_ / "fifo", 8, 8);
    ADD_FAILURE() << "a FIFO was read";
  } catch (const fs::filesystem_error& e) {
    EXPECT_EQ(e.code(), std::errc::invalid_argument);
  }
}

TEST_F(RegularFileTest, AppendsOnlyToARegularFileAndEndsALineCutShortFirst) {
  appendLineToRegularFile(dir_ / "log", "a\n");  // created
  struct stat info {};
  ASSERT_EQ(::stat((dir_ / "log").c_str(), &info), 0);
  // A newly created file gets owner read and write only.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  appendLineToRegularFile(dir_ / "log", "b\n");
  // Leaves "cut" without a newline, as a line cut short. The next append first ends that line,
  // giving "cut\nc\n" rather than "cutc\n".
  std::ofstream(dir_ / "log", std::ios::app) << "cut";
  appendLineToRegularFile(dir_ / "log", "c\n");
  std::ifstream in(dir_ / "log");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "a\nb\ncut\nc\n");

  fs::create_symlink(dir_ / "log", dir_ / "link");
  fs::create_directory(dir_ / "folder");
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);  // no reader: an ordinary open for writing would block
  const auto refusal = [](const fs::path& path) {
    try {
      appendLineToRegularFile(path, "x\n");
    } catch (const fs::filesystem_error& e) {
      return static_cast<std::errc>(e.code().value());
    }
    return std::errc{};
  };
  // The link is refused although its target is the very regular file appended to above.
  EXPECT_EQ(refusal(dir_ / "link"), std::errc::too_many_symbolic_link_levels);
  EXPECT_EQ(refusal(dir_ / "folder"), std::errc::is_a_directory);
  EXPECT_EQ(refusal(dir_ / "fifo"), std::errc::invalid_argument);
}

}  // namespace
}  // namespace gridloom
