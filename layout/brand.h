#pragma once
// The product's fixed names, spelled once for both programs.
#include <string>
#include <string_view>

namespace gridloom {

// Holds no state: every member is static.
struct Brand {
  Brand() = delete;

  static constexpr std::string_view displayName = "Gridloom";
  static constexpr std::string_view bundleIdentifier = "com.vantiro.gridloom";
  static constexpr std::string_view lockdownLabel = "gridloom";
  static constexpr std::string_view helperExecutableName = "gridloom-mcp";

  // The product's web site: scheme and host only.
  static const std::string& homepage();

  // A path below the web site, joined with exactly one slash whether or not the address ends in one.
  static std::string homepageLink(std::string_view path);

  // The inspector's help link on how swipes are estimated.
  static std::string swipeMethodLink();

  // Where the helper lives inside the installed application bundle on macOS.
  static std::string helperPathInBundle();
};

}  // namespace gridloom
