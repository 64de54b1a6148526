#pragma once
// ISO 8601 internet date-times in UTC, as backups and the apply log write them.
#include <optional>
#include <string>
#include <string_view>

#include "device/device_model.h"

namespace gridloom {

// "2026-12-12T18:35:35Z", or with milliseconds "2026-12-12T18:35:35.123Z" (truncated, not rounded).
std::string iso8601(TimePoint time, bool milliseconds = false);
// Reads the form above, with or without a fraction of any length; only the designator Z is accepted.
std::optional<TimePoint> parseIso8601(std::string_view text);

}  // namespace gridloom
