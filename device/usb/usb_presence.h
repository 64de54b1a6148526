#pragma once
// Tells whether an Apple phone sits on the USB bus, from the kernel's USB device tree (sysfs), independently of
// the multiplexer daemon. Never fails: an unreadable tree answers false.
#include <filesystem>
#include <string>
#include <vector>

namespace gridloom {

// `root` is the folder of USB devices, "/sys/bus/usb/devices" on Linux; tests pass a folder of their own.
// A device counts when its "idVendor" is Apple's (05ac) and its "product" contains "iPhone" (case-sensitive).
bool appleUSBPhoneAttached(const std::filesystem::path& root = "/sys/bus/usb/devices");

// Whether a phone on the bus is none of the phones listed by UDID. A phone's USB serial number is its UDID without
// the dash, so the two are compared without dashes and case; a phone whose serial cannot be read counts as listed
// whenever any phone is listed.
bool unlistedUSBPhoneAttached(const std::vector<std::string>& listedUDIDs,
                              const std::filesystem::path& root = "/sys/bus/usb/devices");

}  // namespace gridloom
