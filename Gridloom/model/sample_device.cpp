/*
 * Names each SampleDevice by its case name, parses those names back, and maps each to a device
 * profile: three phones by model identifier, the foldable and the tablet.
 */
#include "Gridloom/model/sample_device.h"

namespace gridloom {

std::string_view toString(SampleDevice device) noexcept {
  switch (device) {
    case SampleDevice::iPhone17Pro: return "iPhone17Pro";
    case SampleDevice::iPhone16e: return "iPhone16e";
    case SampleDevice::iPhoneSE: return "iPhoneSE";
    case SampleDevice::iPhoneDuo: return "iPhoneDuo";
    case SampleDevice::iPadAir11: return "iPadAir11";
  }
  // Only for values outside the enumerators, which read as iPhone17Pro, as the profile fallback
  // below does.
  return "iPhone17Pro";
}

std::optional<SampleDevice> sampleDeviceFromString(std::string_view text) noexcept {
  for (SampleDevice d : allSampleDevices)
    if (toString(d) == text) return d;
  return std::nullopt;
}

DeviceProfile sampleDeviceProfile(SampleDevice device) {
  switch (device) {
    case SampleDevice::iPhone17Pro: return DeviceProfile::phone("iPhone17,1");
    case SampleDevice::iPhone16e: return DeviceProfile::phone("iPhone17,5");
    case SampleDevice::iPhoneSE: return DeviceProfile::phone("iPhone14,6");
    case SampleDevice::iPhoneDuo: return DeviceProfile::foldable();
    case SampleDevice::iPadAir11: return DeviceProfile::tablet();
  }
  // Falls back to the same phone as iPhone17Pro.
  return DeviceProfile::phone("iPhone17,1");
}

}  // namespace gridloom
