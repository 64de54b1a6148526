// The fake sysfs tree looks like the kernel's to a reader that follows links and reads the two files.
#include <gtest/gtest.h>

#include <fstream>

#include "tools/phone-sim/fake_sysfs.h"
#include "tools/phone-sim/phone_simulator.h"

namespace gridloom::sim {
namespace {

std::string read(const std::filesystem::path& file) {
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// addTypicalBus lays out the entries this test expects: usb1, the phone at 1-1 with its interface
// 1-1:1.0, an iPad at 1-2 and a non-Apple device at 1-3. The 2-1 added here has no product name.
TEST(FakeSysfsTree, WritesDevicesAsTheKernelShowsThem) {
  TempFolder folder;
  FakeSysfsTree tree(folder.path() / "bus" / "usb" / "devices");
  tree.addTypicalBus();
  tree.addDevice("2-1", "05ac", std::nullopt);

  const auto root = tree.root();
  // Values end in a newline, as the kernel's attribute files do.
  EXPECT_EQ(read(root / "1-1" / "idVendor"), "05ac\n");
  EXPECT_EQ(read(root / "1-1" / "product"), "iPhone\n");
  EXPECT_TRUE(std::filesystem::is_symlink(root / "1-1"));
  EXPECT_EQ(read(root / "1-2" / "product"), "iPad\n");
  EXPECT_EQ(read(root / "1-3" / "idVendor"), "046d\n");
  // Interface entries carry no idVendor, so a reader walking the tree can skip them by that file
  // alone.
  EXPECT_FALSE(std::filesystem::exists(root / "1-1:1.0" / "idVendor"));
  EXPECT_FALSE(std::filesystem::exists(root / "2-1" / "product"));

  std::set<std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(root)) entries.insert(entry.path().filename());
  // The listing must hold exactly these six names, with nothing extra from the helper.
  EXPECT_EQ(entries, (std::set<std::string>{"usb1", "1-1", "1-1:1.0", "1-2", "1-3", "2-1"}));

  // remove takes the device's link away, as an unplug would.
  tree.remove("1-1");
  EXPECT_FALSE(std::filesystem::exists(root / "1-1"));
}

}  // namespace
}  // namespace gridloom::sim
