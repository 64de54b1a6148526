#pragma once
// Tells whether an Apple phone sits on the USB bus, from the kernel's USB device tree (sysfs), independently of
// the multiplexer daemon. Never fails: an unreadable tree answers false.
#include <filesystem>

namespace gridloom {

// `root` is the folder of USB devices, "/sys/bus/usb/devices" on Linux; tests pass a folder of their own.
// A device counts when its "idVendor" is Apple's (05ac) and its "product" contains "iPhone" (case-sensitive).
bool appleUSBPhoneAttached(const std::filesystem::path& root = "/sys/bus/usb/devices");

}  // namespace gridloom
