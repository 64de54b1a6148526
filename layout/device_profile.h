#pragma once
// Home Screen geometry of a device, and the apps installed on it.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "layout/plist.h"

namespace gridloom {

struct DeviceProfile {
  enum class Cutout { dynamicIsland, notch, homeButton, none };
  enum class Form { phone, foldableOpen, tablet };

  Cutout cutout = Cutout::dynamicIsland;
  double cornerRadius = 62;
  std::int64_t columns = 4;
  std::int64_t rows = 6;
  std::int64_t dockCapacity = 4;
  std::int64_t folderPageCapacity = 9;
  std::int64_t maxPages = 15;
  Form form = Form::phone;
  double screenWidth = 402;
  double screenHeight = 874;
  std::int64_t pagesShownTogether = 1;

  bool operator==(const DeviceProfile&) const = default;

  // columns × rows; saturates instead of overflowing on absurd values.
  std::int64_t cellsPerPage() const noexcept;

  // The profile of a phone model by its "ProductType" (exact, case-sensitive); unknown models get the newest size.
  static DeviceProfile phone(std::string_view productType);
  static DeviceProfile foldable();
  static DeviceProfile tablet();

  // Adjusts the profile from the Home Screen metrics a phone reports. Unusable values leave fields as they were.
  void apply(const PlistDictionary& metrics);
};

std::string_view toString(DeviceProfile::Cutout cutout) noexcept;
std::string_view toString(DeviceProfile::Form form) noexcept;
std::optional<DeviceProfile::Cutout> cutoutFromString(std::string_view text) noexcept;
std::optional<DeviceProfile::Form> formFromString(std::string_view text) noexcept;

struct InstalledApp {
  enum class AppType { user, system, other };

  std::string bundleID;
  std::string name;
  AppType type = AppType::user;
  bool isHiddenService = false;
  std::optional<std::string> category;
  std::optional<std::string> version;

  bool operator==(const InstalledApp&) const = default;

  bool isUserOrSystem() const noexcept { return type == AppType::user || type == AppType::system; }
};

// "User", "System", "other" — the installation service's own spelling.
std::string_view toString(InstalledApp::AppType type) noexcept;
std::optional<InstalledApp::AppType> appTypeFromString(std::string_view text) noexcept;

}  // namespace gridloom

template <>
struct std::hash<gridloom::InstalledApp> {
  std::size_t operator()(const gridloom::InstalledApp& app) const noexcept;
};
