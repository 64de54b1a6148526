/*
 * Formats and parses UTC timestamps with std::chrono calendar types. Formatting floors the time to
 * milliseconds, seconds and days, then splits the day into a date and a time of day. Parsing
 * checks fixed separator positions and reads the digit fields. It then applies an optional
 * fraction and offset, and rejects times the system clock cannot hold.
 */
#include "support/iso8601.h"

#include <cstdio>
#include <stdexcept>

namespace gridloom {

std::string iso8601(std::chrono::system_clock::time_point time, bool milliseconds) {
  using namespace std::chrono;
  // floor rounds toward the past, so a time 0.5 s before 1970 becomes 1969-12-31T23:59:59.500
  // rather than a wrong second.
  const auto ms = floor<std::chrono::milliseconds>(time);
  const auto secs = floor<seconds>(ms);
  const auto day = floor<days>(secs);
  const year_month_day date{day};
  const hh_mm_ss clock{secs - day};
  const int y = static_cast<int>(date.year());
  if (y < 0 || y > 9999) throw std::out_of_range("date outside the years 0000 to 9999");
  char out[40];
  const int n = std::snprintf(out, sizeof out, "%04d-%02u-%02uT%02d:%02d:%02d", y, static_cast<unsigned>(date.month()),
                              static_cast<unsigned>(date.day()), static_cast<int>(clock.hours().count()),
                              static_cast<int>(clock.minutes().count()), static_cast<int>(clock.seconds().count()));
  std::string text(out, static_cast<std::size_t>(n));
  if (milliseconds) {
    std::snprintf(out, sizeof out, ".%03d", static_cast<int>((ms - secs).count()));
    text += out;
  }
  return text + "Z";
}

std::optional<std::chrono::system_clock::time_point> parseISO8601(std::string_view text, ISO8601Forms accepted) {
  using namespace std::chrono;
  // Digits at [pos, pos + len) as a number, or -1.
  const auto number = [&](std::size_t pos, std::size_t len) {
    if (pos + len > text.size()) return -1;
    int v = 0;
    for (std::size_t i = pos; i < pos + len; ++i) {
      if (text[i] < '0' || text[i] > '9') return -1;
      v = v * 10 + (text[i] - '0');
    }
    return v;
  };
  // The shortest accepted text, "YYYY-MM-DDTHH:MM:SSZ", is 20 characters. That makes reading
  // text[19] below always in bounds.
  if (text.size() < 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':')
    return std::nullopt;
  const int y = number(0, 4), mo = number(5, 2), d = number(8, 2), h = number(11, 2), mi = number(14, 2),
            s = number(17, 2);
  if (y < 0 || mo < 0 || d < 0 || h < 0 || mi < 0 || s < 0) return std::nullopt;

  std::size_t pos = 19;
  nanoseconds fraction{0};
  if (accepted.fraction && text[pos] == '.') {
    const std::size_t start = ++pos;
    long long nanos = 0;
    int digits = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
      // Digits past the ninth are consumed but dropped, so the fraction is truncated to
      // nanoseconds.
      if (digits < 9) nanos = nanos * 10 + (text[pos] - '0'), ++digits;
    }
    if (pos == start) return std::nullopt;
    // Scales the digits read to nanoseconds. ".25" reads 25 with two digits, and seven
    // multiplications by ten give 250000000.
    for (; digits < 9; ++digits) nanos *= 10;
    fraction = nanoseconds(nanos);
  }
  minutes shift{0};
  if (pos + 1 == text.size() && text[pos] == 'Z') {
    // UTC
  } else if (accepted.offset && pos + 6 == text.size() && (text[pos] == '+' || text[pos] == '-') &&
             text[pos + 3] == ':') {
    const int oh = number(pos + 1, 2), om = number(pos + 4, 2);
    if (oh < 0 || oh > 23 || om < 0 || om > 59) return std::nullopt;
    shift = hours(oh) + minutes(om);
    // An offset names local time ahead of UTC, so "+01:00" subtracts an hour: 09:30+01:00 becomes
    // 08:30 UTC.
    if (text[pos] == '+') shift = -shift;
  } else {
    return std::nullopt;
  }

  const year_month_day date{year(y), month(static_cast<unsigned>(mo)), day(static_cast<unsigned>(d))};
  // A seconds value of 60 passes this check and adds a whole minute, landing on the next minute's
  // :00.
  if (!date.ok() || h > 23 || mi > 59 || s > 60) return std::nullopt;
  const auto time = sys_days(date) + hours(h) + minutes(mi) + seconds(s) + shift;
  // The clock counts nanoseconds in 64 bits.
  if (time < ceil<seconds>(system_clock::time_point::min()) ||
      time >= floor<seconds>(system_clock::time_point::max()))
    return std::nullopt;
  // The fraction is added only after the range check.
  return time_point_cast<system_clock::duration>(time + fraction);
}

}  // namespace gridloom
