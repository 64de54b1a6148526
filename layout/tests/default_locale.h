#pragma once
// Sets ICU's default locale, which the code reads as the user's, for one scope, so that a test never depends on
// the locale of the machine it runs on.
#include <unicode/locid.h>

namespace gridloom::fixture {

class DefaultLocale {
 public:
  explicit DefaultLocale(const char* identifier) : previous_(icu::Locale::getDefault()) { set(icu::Locale(identifier)); }
  ~DefaultLocale() { set(previous_); }
  DefaultLocale(const DefaultLocale&) = delete;
  DefaultLocale& operator=(const DefaultLocale&) = delete;

 private:
  static void set(const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(locale, status);
  }
  icu::Locale previous_;
};

// The locales whose name order must not differ from en_US for names that differ only in case or in the width of
// their numbers: "C" and "POSIX" as the C library names them, ICU's name for them, and a locale ICU does not know.
inline constexpr const char* kLocalesOrderingLikeEnglish[] = {"en_US", "C", "POSIX", "en_US_POSIX", "C.UTF-8",
                                                              "xx_YY"};

}  // namespace gridloom::fixture
