#include "device/usb/usb_presence.h"

#include <fstream>
#include <string>

namespace gridloom {

namespace {

std::string firstLine(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

}  // namespace

bool appleUSBPhoneAttached(const std::filesystem::path& root) {
  std::error_code ec;
  std::filesystem::directory_iterator it(root, ec);
  if (ec) return false;
  for (const auto& entry : it) {
    const auto& dir = entry.path();
    if (firstLine(dir / "idVendor") != "05ac") continue;
    if (firstLine(dir / "product").find("iPhone") != std::string::npos) return true;
  }
  return false;
}

}  // namespace gridloom
