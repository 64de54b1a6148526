#pragma once
// ISO 8601 internet date-times in UTC ("2026-12-12T18:35:35Z"), the one form every file of the system writes.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace gridloom {

// "2026-12-12T18:35:35Z", or with milliseconds "2026-12-12T18:35:35.123Z" (truncated, not rounded).
// Throws std::out_of_range for a year outside 0000 to 9999, which four digits cannot hold.
std::string iso8601(std::chrono::system_clock::time_point time, bool milliseconds = false);

// What a reader accepts besides "YYYY-MM-DDTHH:MM:SSZ".
struct ISO8601Forms {
  bool fraction = false;  // a fraction of a second of any length after the seconds
  bool offset = false;    // "+HH:MM" or "-HH:MM" in place of "Z"
};

// The time the text names, or nothing for text of another form, an impossible date or a time the clock cannot
// hold (about the years 1678 to 2261).
std::optional<std::chrono::system_clock::time_point> parseISO8601(std::string_view text, ISO8601Forms accepted = {});

}  // namespace gridloom
