// Decodes arbitrary bytes as an icon state. Bad input must end in LayoutError, never a crash or hang; what decodes
// must encode, and its encoding must be a fixed point (decode and encode again give the same bytes).
#include <cstdint>
#include <cstdlib>
#include <span>

#include "layout/icon_state_codec.h"

using namespace gridloom;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<InstalledApp> installed = {
      {"com.apple.mobilephone", "Phone", InstalledApp::AppType::system, false, std::nullopt, std::nullopt},
      {"com.example.notes", "Notes", InstalledApp::AppType::user, false, std::nullopt, std::nullopt},
      {"com.example.unplaced", "Unplaced", InstalledApp::AppType::user, false, std::nullopt, std::nullopt},
  };
  const std::span<const std::uint8_t> bytes(data, size);

  // Every readable property list writes back to bytes that read as the same value.
  PlistValue value;
  try {
    value = Plist::object(bytes);
  } catch (const LayoutError&) {
    return 0;
  }
  const Bytes written = Plist::data(value);
  if (Plist::data(Plist::object(written)) != written) std::abort();

  Layout layout;
  try {
    layout = IconStateCodec::decode(bytes, installed);
  } catch (const LayoutError&) {
    return 0;
  }
  (void)IconStateCodec::outline(layout);
  const Bytes once = IconStateCodec::encodedData(layout, installed);
  const Bytes twice = IconStateCodec::encodedData(IconStateCodec::decode(once, installed), installed);
  if (once != twice) std::abort();
  return 0;
}
