#pragma once
// Short, stable text digests: FNV-1a 64 written in lower-case hexadecimal without leading zeros.
// `hex` names a phone in paths and logs (over its UDID); `layout` identifies one reading of a Home Screen by its
// arrangement only, so a phone that re-encodes an unchanged state gives the same fingerprint.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "layout/device_profile.h"
#include "layout/model.h"

namespace gridloom {

struct Fingerprint {
  Fingerprint() = delete;

  static std::uint64_t fnv1a64(std::span<const std::uint8_t> bytes) noexcept;

  static std::string hex(std::span<const std::uint8_t> bytes);
  static std::string hex(std::string_view text);

  // The arrangement of a raw icon state: the hash of the compact JSON of its decoded outline; the hash of the raw
  // bytes when they do not decode. Never fails.
  static std::string layout(std::span<const std::uint8_t> rawIconState, const std::vector<InstalledApp>& installed);

  // The compact JSON the layout fingerprint hashes: an array of arrays of strings, "/" written as "\/", other
  // non-ASCII characters as they are. Nothing when a token is not valid UTF-8.
  static std::optional<std::string> outlineJSON(const std::vector<std::vector<std::string>>& outline);
};

}  // namespace gridloom
