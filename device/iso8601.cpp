/*
 * Converts between system-clock time points and UTC ISO 8601 text ending in Z. Formatting writes
 * whole seconds or milliseconds. Parsing accepts any number of fraction digits and rejects any
 * other deviation from the form.
 */
#include "device/iso8601.h"

#include <charconv>
#include <cstdio>
#include <ctime>

namespace gridloom {

std::string iso8601(TimePoint time, bool milliseconds) {
  using namespace std::chrono;
  // Flooring twice keeps the millisecond remainder between 0 and 999 even before the epoch; 1250
  // ms past a whole second gives ".250".
  const auto ms = floor<std::chrono::milliseconds>(time);
  const auto secs = floor<seconds>(ms);
  const std::time_t t = system_clock::to_time_t(secs);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buffer[64];
  if (milliseconds) {
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, int((ms - secs).count()));
  } else {
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  }
  return buffer;
}

std::optional<TimePoint> parseIso8601(std::string_view text) {
  // yyyy-MM-ddTHH:mm:ss[.f+]Z
  const auto number = [&](std::size_t pos, std::size_t len, int& out) {
    // Only ASCII digits pass, so from_chars never sees a sign, and input that is too short is
    // rejected before it is indexed.
    if (pos + len > text.size()) return false;
    for (std::size_t i = pos; i < pos + len; ++i)
      if (text[i] < '0' || text[i] > '9') return false;
    std::from_chars(text.data() + pos, text.data() + pos + len, out);
    return true;
  };
  int year, month, day, hour, minute, second;
  if (text.size() < 20 || !number(0, 4, year) || text[4] != '-' || !number(5, 2, month) || text[7] != '-' ||
      !number(8, 2, day) || text[10] != 'T' || !number(11, 2, hour) || text[13] != ':' || !number(14, 2, minute) ||
      text[16] != ':' || !number(17, 2, second))
    return std::nullopt;
  std::size_t pos = 19;
  std::chrono::nanoseconds fraction{0};
  if (text[pos] == '.') {
    ++pos;
    std::size_t start = pos;
    long long nanos = 0;
    int digits = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      // Digits past the ninth are consumed but dropped; the padding loop below turns ".5" into
      // 500000000 ns.
      if (digits < 9) {
        nanos = nanos * 10 + (text[pos] - '0');
        ++digits;
      }
      ++pos;
    }
    if (pos == start) return std::nullopt;
    for (; digits < 9; ++digits) nanos *= 10;
    fraction = std::chrono::nanoseconds(nanos);
  }
  // Z must be the final character, so offsets such as +01:00 are rejected.
  if (pos + 1 != text.size() || text[pos] != 'Z') return std::nullopt;
  using namespace std::chrono;
  const year_month_day ymd{std::chrono::year(year), std::chrono::month(unsigned(month)), std::chrono::day(unsigned(day))};
  // Rejects impossible days such as month 2, day 30; second 60 is accepted and rolls into the next
  // minute.
  if (!ymd.ok() || hour > 23 || minute > 59 || second > 60) return std::nullopt;
  const auto tp = sys_days(ymd) + hours(hour) + minutes(minute) + seconds(second) + fraction;
  // Truncates toward zero where the system clock is coarser than nanoseconds.
  return time_point_cast<system_clock::duration>(tp);
}

}  // namespace gridloom
