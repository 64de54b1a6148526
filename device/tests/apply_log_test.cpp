#include "device/apply_log.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "device/iso8601.h"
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
  EXPECT_EQ(readAll(log.url()),
            "{\"at\":\"2026-12-12T18:35:35Z\",\"ios\":\"27.2\",\"result\":\"applied\",\"udid\":\"af63bd4c8601b7df\"}\n");
  struct stat st{};
  ASSERT_EQ(::stat((dir_ / "nested").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  log.append({{"udid", "x"}, {"ios", "18.0"}, {"backup", "a/b"}}, at + std::chrono::seconds(1));
  const std::string text = readAll(log.url());
  ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
  const auto second = nlohmann::json::parse(text.substr(text.find('\n') + 1));
  EXPECT_EQ(second["at"], "2026-12-12T18:35:36Z");
  EXPECT_EQ(second["backup"], "a/b");
}

TEST_F(ApplyLogTest, FailuresAreSwallowed) {
  fs::create_directories(dir_);
  std::ofstream(dir_ / "file") << "x";
  const ApplyLog blocked(dir_ / "file" / "apply-log.jsonl");  // parent is a file
  EXPECT_NO_THROW(blocked.append({{"udid", "x"}}));
  const ApplyLog log(dir_ / "apply-log.jsonl");
  log.append({{"name", std::string("\xff\xfe")}});  // not UTF-8: dropped, nothing written
  EXPECT_FALSE(fs::exists(log.url()));
}

TEST(Iso8601Test, WritesAndReadsInternetDateTimes) {
  const TimePoint t = testing::FakeClock::start() + std::chrono::microseconds(456);
  EXPECT_EQ(iso8601(t), "2026-12-12T18:35:35Z");
  EXPECT_EQ(iso8601(t, true), "2026-12-12T18:35:35.123Z");
  EXPECT_EQ(parseIso8601("2026-12-12T18:35:35.123456Z"), t);
  EXPECT_EQ(parseIso8601("2026-12-12T18:35:35Z"), std::chrono::floor<std::chrono::seconds>(t));
  // A leap second reads as the first second of the next minute.
  EXPECT_EQ(parseIso8601("2016-12-31T23:59:60Z"), parseIso8601("2017-01-01T00:00:00Z"));
  for (const char* bad : {"", "2026-12-12", "2026-12-12T18:35:35", "2026-12-12T18:35:35+01:00", "2026-13-12T18:35:35Z",
                          "2026-12-12T18:35:35.Z", "2026-12-12T18:35:35Zx", "2016-12-31T23:59:61Z"}) {
    EXPECT_EQ(parseIso8601(bad), std::nullopt) << bad;
  }
}

}  // namespace
}  // namespace gridloom
