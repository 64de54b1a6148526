/*
 * Tests iso8601 and parseISO8601 against one fixed instant that carries microseconds. Writing
 * always yields UTC with a trailing Z, with or without milliseconds. Reading accepts a fraction or
 * an offset only when the ISO8601Forms value asks for it. Malformed text, impossible dates and
 * instants outside the clock's range all read as nullopt.
 */
#include "support/iso8601.h"

#include <gtest/gtest.h>

namespace gridloom {
namespace {

using namespace std::chrono;

// The 123456 microseconds let one instant show millisecond output, an exact six-digit read-back
// and extra digits past nanoseconds.
constexpr auto kTime = sys_days{2026y / 12 / 12} + 18h + 35min + 35s + 123456us;

TEST(ISO8601Test, WritesUTCWithWholeSecondsOrMilliseconds) {
  EXPECT_EQ(iso8601(kTime), "2026-12-12T18:35:35Z");
  EXPECT_EQ(iso8601(kTime, true), "2026-12-12T18:35:35.123Z");  // truncated, not rounded
  // One millisecond before the epoch is floored into the previous second, so it prints
  // 23:59:59.999 rather than a negative fraction.
  EXPECT_EQ(iso8601(sys_days{1970y / 1 / 1} - 1ms, true), "1969-12-31T23:59:59.999Z");
  // The clock's own range, about the years 1678 to 2261.
  EXPECT_EQ(iso8601(system_clock::time_point::min()), "1677-09-21T00:12:43Z");
  EXPECT_EQ(iso8601(system_clock::time_point::max(), true), "2262-04-11T23:47:16.854Z");
}

TEST(ISO8601Test, ReadsOnlyTheFormsAsked) {
  // The instant without its microseconds, expected wherever the text has no fraction.
  const auto whole = floor<seconds>(kTime);
  // Each form names only the field it sets, so the others stay false, and {} asks for neither
  // form.
  const ISO8601Forms fraction{.fraction = true}, offset{.offset = true};
  // An offset is subtracted to reach UTC: 19:35:35+01:00 less one hour and 13:05:35-05:30 plus
  // five and a half hours both give 18:35:35, equal to whole.
  const struct {
    const char* text;
    ISO8601Forms forms;
    std::optional<system_clock::time_point> expected;
  } cases[] = {
      {"2026-12-12T18:35:35Z", {}, whole},
      {"2026-12-12T18:35:35.123456Z", fraction, kTime},
      {"2026-12-12T18:35:35.123456789123Z", fraction, kTime + 789ns},  // digits past nanoseconds are ignored
      {"2026-12-12T18:35:35.123Z", {}, std::nullopt},
      {"2026-12-12T18:35:35.Z", fraction, std::nullopt},
      {"2026-12-12T19:35:35+01:00", offset, whole},
      {"2026-12-12T13:05:35-05:30", offset, whole},
      {"2026-12-12T19:35:35+01:00", {}, std::nullopt},
      {"2026-12-12T19:35:35+0100", offset, std::nullopt},
      {"2026-12-12T18:35:35", fraction, std::nullopt},
      {"2026-12-12", {}, std::nullopt},
      {"", {}, std::nullopt},
      {"2026-12-12 18:35:35Z", {}, std::nullopt},
      {"2026-12-12T18:35:35Zx", {}, std::nullopt},
      {"2026-13-12T18:35:35Z", {}, std::nullopt},
      {"2025-02-29T00:00:00Z", {}, std::nullopt},
      {"2026-12-12T24:00:00Z", {}, std::nullopt},
      // A leap second reads as the first second of the next minute; no minute has a 62nd second.
      {"2016-12-31T23:59:60Z", {}, sys_days{2017y / 1 / 1}},
      {"2016-12-31T23:59:61Z", {}, std::nullopt},
      {"+026-12-12T18:35:35Z", {}, std::nullopt},
      // The clock holds about the years 1678 to 2261.
      {"0001-01-01T00:00:00Z", {}, std::nullopt},
      {"9999-01-01T00:00:00Z", {}, std::nullopt},
      {"2262-04-12T00:00:00Z", {}, std::nullopt},
      {"2262-04-11T23:47:15Z", {}, sys_days{2262y / 4 / 11} + 23h + 47min + 15s},
  };
  for (const auto& c : cases) {
    // Puts the case's text into any failure message, since every case runs the same assertion.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parseISO8601(c.text, c.forms), c.expected);
  }
}

}  // namespace
}  // namespace gridloom
