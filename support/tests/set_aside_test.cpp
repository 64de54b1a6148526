/*
 * Tests setAside, which renames an entry of any kind to a free name beside it. The name tried
 * first is "<name>.set-aside", then "<name>.set-aside-2". Links, FIFOs and folders are moved as
 * they stand, and a missing entry throws a filesystem_error naming it.
 */
#include "support/set_aside.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace gridloom {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Whatever stands in the way is moved, not followed and not opened, to the first name beside it that nothing
// holds; nothing is ever overwritten.
TEST(SetAsideTest, MovesAnyKindOfEntryToTheFirstFreeNameBesideIt) {
  // The process id keeps concurrent runs of this test out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("gridloom-set-aside-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "target") << "mine";
  fs::create_symlink(dir / "target", dir / "link");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);  // opening it would wait for a writer
  fs::create_directory(dir / "folder");
  std::ofstream(dir / "folder" / "inside") << "kept";

  EXPECT_EQ(setAside(dir / "link"), dir / "link.set-aside");
  EXPECT_TRUE(fs::is_symlink(dir / "link.set-aside"));
  // The target keeps its content, showing that the link itself moved and was not followed.
  EXPECT_EQ(readAll(dir / "target"), "mine");
  EXPECT_EQ(setAside(dir / "fifo"), dir / "fifo.set-aside");
  EXPECT_TRUE(fs::is_fifo(dir / "fifo.set-aside"));
  EXPECT_EQ(setAside(dir / "folder"), dir / "folder.set-aside");
  // A folder moves whole, with its contents intact.
  EXPECT_EQ(readAll(dir / "folder.set-aside" / "inside"), "kept");

  // With "target.set-aside" already taken, the next name is "-2", and the earlier entry keeps
  // "earlier".
  std::ofstream(dir / "target.set-aside") << "earlier";
  EXPECT_EQ(setAside(dir / "target"), dir / "target.set-aside-2");
  EXPECT_EQ(readAll(dir / "target.set-aside"), "earlier");
  EXPECT_EQ(readAll(dir / "target.set-aside-2"), "mine");
  EXPECT_FALSE(fs::exists(dir / "target"));

  try {
    setAside(dir / "missing");
    ADD_FAILURE() << "nothing was there to move";
  } catch (const fs::filesystem_error& e) {
    EXPECT_EQ(e.path1(), dir / "missing");
    EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace gridloom
