#pragma once
// The models the sample phone can be shown as, and the profile each implies.
#include <optional>
#include <string_view>

#include "layout/device_profile.h"

namespace gridloom {

enum class SampleDevice { iPhone17Pro, iPhone16e, iPhoneSE, iPhoneDuo, iPadAir11 };

inline constexpr SampleDevice allSampleDevices[] = {SampleDevice::iPhone17Pro, SampleDevice::iPhone16e,
                                                    SampleDevice::iPhoneSE, SampleDevice::iPhoneDuo,
                                                    SampleDevice::iPadAir11};

std::string_view toString(SampleDevice device) noexcept;
std::optional<SampleDevice> sampleDeviceFromString(std::string_view text) noexcept;

// iPhone17Pro is the sample phone's own model ("iPhone17,1").
DeviceProfile sampleDeviceProfile(SampleDevice device);

}  // namespace gridloom
