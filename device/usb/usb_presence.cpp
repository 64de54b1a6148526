#include "device/usb/usb_presence.h"

#include <algorithm>
#include <cctype>
#include <fstream>

namespace gridloom {

namespace {

std::string firstLine(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

// Upper case without dashes: the form in which a UDID and a USB serial number agree.
std::string serialForm(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != '-') out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  return out;
}

// The serial numbers of the phones on the bus, in serial form; "" for one without a readable serial.
std::vector<std::string> phoneSerials(const std::filesystem::path& root) {
  std::vector<std::string> serials;
  std::error_code ec;
  std::filesystem::directory_iterator it(root, ec);
  if (ec) return serials;
  for (const auto& entry : it) {
    const auto& dir = entry.path();
    if (firstLine(dir / "idVendor") != "05ac") continue;
    if (firstLine(dir / "product").find("iPhone") == std::string::npos) continue;
    serials.push_back(serialForm(firstLine(dir / "serial")));
  }
  return serials;
}

}  // namespace

bool appleUSBPhoneAttached(const std::filesystem::path& root) { return !phoneSerials(root).empty(); }

bool unlistedUSBPhoneAttached(const std::vector<std::string>& listedUDIDs, const std::filesystem::path& root) {
  std::vector<std::string> listed;
  for (const auto& udid : listedUDIDs) listed.push_back(serialForm(udid));
  const std::vector<std::string> onBus = phoneSerials(root);
  return std::any_of(onBus.begin(), onBus.end(), [&](const std::string& serial) {
    if (serial.empty()) return listed.empty();
    return std::find(listed.begin(), listed.end(), serial) == listed.end();
  });
}

}  // namespace gridloom
