#pragma once
// The built-in sample phone, read from the "sample-layout" JSON resource: the same values a real phone's read
// yields (layout, installed apps, usage) plus icon colours and a device name.
//
// The file, as this loader reads it (unknown keys such as "sf" are ignored):
//   { "name": str, "activity": {"from": str, "to": str},
//     "apps": [{"id", "name", "category", "color": str, "launches": number}],
//     "widgets": [{"id", "name", "size", "color": str}],
//     "dock": [entry], "pages": [[entry]], "libraryOnly": [str] }
//   entry: "app id" | {"widget": "widget id"} | {"folder": "name", "pages": [[entry]]}
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "layout/device_profile.h"
#include "layout/model.h"
#include "layout/usage.h"

namespace gridloom {

struct SampleData {
  Layout layout;  // the App Bank is empty
  std::vector<InstalledApp> installed;
  Usage usage;                               // source sample; launch counts as weights
  std::map<std::string, std::string> colors;  // app or widget id to colour text
  std::string deviceName;

  bool operator==(const SampleData&) const = default;

  // Throws JSONFormError (layout/json_form.h) when the bytes are no JSON or do not have the file's shape, and
  // LayoutError::malformed for an entry that names an unknown app ("sample: unknown app <id>") or a widget that is
  // unknown or has a bad size ("sample: bad widget <id>").
  static SampleData fromJSON(std::span<const std::uint8_t> json);
  static SampleData fromJSON(std::string_view json) {
    return fromJSON(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(json.data()), json.size()));
  }
};

}  // namespace gridloom
