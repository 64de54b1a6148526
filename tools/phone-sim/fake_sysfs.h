// A fake /sys/bus/usb/devices tree for testing the USB presence check without a phone on the bus.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace gridloom::sim {

// Writes entries as the kernel shows them: one folder per device holding "idVendor" (four hex digits) and, when the
// device has one, "product", each text followed by a newline. Entries can be symbolic links to a device folder
// elsewhere, as they are in the real tree. The root is created if missing and is not removed by this class.
class FakeSysfsTree {
 public:
  explicit FakeSysfsTree(std::filesystem::path root);
  const std::filesystem::path& root() const { return root_; }

  // <root>/<name>/idVendor and product; returns the entry's path.
  std::filesystem::path addDevice(const std::string& name, const std::string& vendor = "05ac",
                                  const std::optional<std::string>& product = std::string("iPhone"));
  // The same device stored under <root>/../devices-real/<name> and linked from <root>/<name>.
  std::filesystem::path addLinkedDevice(const std::string& name, const std::string& vendor = "05ac",
                                        const std::optional<std::string>& product = std::string("iPhone"));
  // An interface entry ("1-1:1.0"): a folder without idVendor.
  std::filesystem::path addInterface(const std::string& name);
  void remove(const std::string& name);

  // A plugged-in iPhone ("1-1"), an iPad ("1-2"), a keyboard ("1-3") and a root hub ("usb1").
  void addTypicalBus();

 private:
  std::filesystem::path root_;
};

}  // namespace gridloom::sim
