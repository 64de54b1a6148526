#include "device/apply_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "device/testing/fake_clock.h"
#include "tests/immutable_file.h"

namespace gridloom {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class ApplyLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("gridloom-applylog-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(ApplyLogTest, FirstAppendCreatesFolderAndOneSortedCompactLine) {
  const ApplyLog log(dir_ / "nested" / "apply-log.jsonl");
  const TimePoint at = testing::FakeClock::start();
  log.append({{"udid", "af63bd4c8601b7df"}, {"ios", "27.2"}, {"result", "applied"}, {"at", "caller's"}}, at);
  EXPECT_EQ(readAll(log.path()),
            "{\"at\":\"2026-12-12T18:35:35Z\",\"ios\":\"27.2\",\"result\":\"applied\",\"udid\":\"af63bd4c8601b7df\"}\n");
  struct stat st{};
  ASSERT_EQ(::stat((dir_ / "nested").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  log.append({{"udid", "x"}, {"ios", "18.0"}, {"backup", "a/b"}}, at + std::chrono::seconds(1));
  const std::string text = readAll(log.path());
  ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
  const auto second = nlohmann::json::parse(text.substr(text.find('\n') + 1));
  EXPECT_EQ(second["at"], "2026-12-12T18:35:36Z");
  EXPECT_EQ(second["backup"], "a/b");
}

TEST_F(ApplyLogTest, FailuresAreSwallowed) {
  fs::create_directories(dir_);
  std::ofstream(dir_ / "file") << "x";
  const ApplyLog blocked(dir_ / "file" / "apply-log.jsonl");  // parent is a file
  static_assert(noexcept(blocked.append(ApplyLog::Entry{})), "a log failure never reaches the pipeline");
  EXPECT_EQ(blocked.append({{"udid", "x"}}), std::errc::not_a_directory);
  EXPECT_EQ(readAll(dir_ / "file"), "x");  // what stood in the way is left alone
  const ApplyLog log(dir_ / "apply-log.jsonl");
  EXPECT_EQ(log.append({{"name", std::string("\xff\xfe")}}), std::errc::illegal_byte_sequence);  // not UTF-8
  EXPECT_FALSE(fs::exists(log.path()));
  EXPECT_EQ(log.append({{"udid", "y"}}), std::error_code());  // a dropped entry does not block the next
  EXPECT_EQ(nlohmann::json::parse(readAll(log.path()))["udid"], "y");
}

// What stands in the log's place and keeps the line out is returned, for the application to name.
TEST_F(ApplyLogTest, ALostLineReturnsWhatKeptItOut) {
  fs::create_directories(dir_);
  struct Row {
    const char* name;
    std::function<bool(const fs::path&)> plant;  // false: this file system cannot plant it
    std::errc error;
  };
  const std::vector<Row> rows{
      {"FIFO", [](const fs::path& p) { return ::mkfifo(p.c_str(), 0600) == 0; }, std::errc::invalid_argument},
      {"folder", [](const fs::path& p) { return fs::create_directory(p); }, std::errc::is_a_directory},
      {"immutable file",
       [](const fs::path& p) {
         std::ofstream(p) << "{}\n";
         return testing::setImmutable(p, true);
       },
       std::errc::operation_not_permitted},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const ApplyLog log(dir_ / row.name / "apply-log.jsonl");
    fs::create_directories(log.path().parent_path());
    if (!row.plant(log.path())) {
      std::cout << "skipped: this file system cannot hold a " << row.name << "\n";
      continue;
    }
    EXPECT_EQ(log.append({{"udid", "x"}}), row.error);
    EXPECT_EQ(log.append({{"udid", "x"}}), row.error);  // and again: nothing was changed on the way
    if (fs::is_regular_file(log.path())) testing::setImmutable(log.path(), false);  // so that the folder can go
  }
}

// A FIFO in the log's place, with or without a reader, gets nothing and never blocks the caller; a regular log
// whose last line was cut short gets the next record on a line of its own.
TEST_F(ApplyLogTest, OnlyARegularFileIsAppendedToAndALineCutShortIsEnded) {
  fs::create_directories(dir_);
  const ApplyLog fifo(dir_ / "apply-log.jsonl");
  ASSERT_EQ(::mkfifo(fifo.path().c_str(), 0600), 0);
  fifo.append({{"udid", "x"}});
  const int reader = ::open(fifo.path().c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  fifo.append({{"udid", "y"}});
  char byte;
  EXPECT_LE(::read(reader, &byte, 1), 0) << "nothing reached the FIFO";
  ::close(reader);
  EXPECT_TRUE(fs::is_fifo(fifo.path()));

  const ApplyLog log(dir_ / "cut.jsonl");
  std::ofstream(log.path(), std::ios::binary) << "{\"at\":\"1\"}\n{\"at\":1}";
  log.append({{"udid", "z"}}, testing::FakeClock::start());
  EXPECT_EQ(readAll(log.path()), "{\"at\":\"1\"}\n{\"at\":1}\n{\"at\":\"2026-12-12T18:35:35Z\",\"udid\":\"z\"}\n");
}

}  // namespace
}  // namespace gridloom
