#pragma once
// The product's fixed names, spelled once for both programs.
#include <string>
#include <string_view>

namespace gridloom::Brand {

inline constexpr std::string_view displayName = "Gridloom";
inline constexpr std::string_view bundleIdentifier = "com.vantiro.gridloom";
inline constexpr std::string_view lockdownLabel = "gridloom";
inline constexpr std::string_view helperExecutableName = "gridloom-mcp";

// The product's web site: scheme and host only.
const std::string& homepage();

// A path below the web site, joined with exactly one slash whether or not the address ends in one.
std::string homepageLink(std::string_view path);

// The inspector's help link on how swipes are estimated.
std::string swipeMethodLink();

// Where the helper lives inside the installed application bundle on macOS.
std::string helperPathInBundle();

}  // namespace gridloom::Brand
