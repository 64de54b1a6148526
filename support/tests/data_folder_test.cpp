/*
 * Checks that applicationDataFolder uses XDG_DATA_HOME only when it is an absolute path and
 * otherwise falls back to HOME's .local/share. ScopedEnvironment restores each variable it changed
 * when it leaves scope.
 */
#include "support/data_folder.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace gridloom {
namespace {

// Sets one environment variable for the life of the value.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    // A null value unsets the variable, which is how the test covers XDG_DATA_HOME being absent.
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  ~ScopedEnvironment() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(DataFolderTest, FollowsXDGDataHomeWhenItIsAbsolute) {
  const ScopedEnvironment home("HOME", "/home/ada");
  {
    const ScopedEnvironment xdg("XDG_DATA_HOME", "/data/ada");
    EXPECT_EQ(applicationDataFolder("com.example.app"), std::filesystem::path("/data/ada/com.example.app"));
  }
  // Relative, empty and unset values all take the fallback. HOME is fixed, so the expected path is
  // known.
  for (const char* ignored : {"relative/data", "", static_cast<const char*>(nullptr)}) {
    const ScopedEnvironment xdg("XDG_DATA_HOME", ignored);
    EXPECT_EQ(applicationDataFolder("com.example.app"),
              std::filesystem::path("/home/ada/.local/share/com.example.app"));
  }
}

}  // namespace
}  // namespace gridloom
