/*
 * Formats a point in time with ICU as a medium-length date, with a short time when asked, in the
 * given locale or the default one.
 */
#include "Gridloom/inspector/date_text.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>

namespace gridloom {

QString abbreviatedDate(std::chrono::system_clock::time_point when, bool withTime,
                        const std::string& localeIdentifier) {
  const icu::Locale locale =
      localeIdentifier.empty() ? icu::Locale::getDefault() : icu::Locale::createFromName(localeIdentifier.c_str());
  std::unique_ptr<icu::DateFormat> format(
      withTime ? icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort, locale)
               : icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, locale));
  // ICU formats a UDate, milliseconds since the epoch held in a double.
  const double millis = double(std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count());
  // If ICU gives no formatter, the seconds since the epoch are returned as plain digits.
  if (!format) return QString::number(millis / 1000.0, 'f', 0);
  icu::UnicodeString out;
  format->format(millis, out);
  // UnicodeString holds UTF-16 as QString does, so the buffer is copied across as it is.
  return QString(reinterpret_cast<const QChar*>(out.getBuffer()), out.length());
}

}  // namespace gridloom
