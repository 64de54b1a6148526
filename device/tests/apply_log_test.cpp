#include "device/apply_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "device/testing/fake_clock.h"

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
  blocked.append({{"udid", "x"}});
  EXPECT_EQ(readAll(dir_ / "file"), "x");  // what stood in the way is left alone
  const ApplyLog log(dir_ / "apply-log.jsonl");
  log.append({{"name", std::string("\xff\xfe")}});  // not UTF-8: dropped, nothing written
  EXPECT_FALSE(fs::exists(log.path()));
  log.append({{"udid", "y"}});  // a dropped entry does not block the next
  EXPECT_EQ(nlohmann::json::parse(readAll(log.path()))["udid"], "y");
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
