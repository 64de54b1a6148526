#include "layout/name_collation.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stsearch.h>
#include <unicode/tblcoll.h>
#include <unicode/unistr.h>

#include <mutex>
#include <optional>

namespace gridloom {

std::string currentLocaleIdentifier() { return icu::Locale::getDefault().getName(); }

namespace {

icu::Locale localeFor(const std::string& identifier) {
  // Accept both "en_US" and the BCP 47 form "en-US".
  if (identifier.find('-') != std::string::npos) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale tagged = icu::Locale::forLanguageTag(identifier, status);
    if (U_SUCCESS(status)) return tagged;
  }
  return icu::Locale(identifier.c_str());
}

// The C library's locale as ICU names it ("c", "posix", "en_US_POSIX"), whose collation sorts by ASCII.
bool isPosixLocale(const icu::Locale& locale) {
  const std::string_view language = locale.getLanguage();
  return locale.isBogus() || language == "c" || language == "posix" ||
         (language == "en" && std::string_view(locale.getVariant()) == "POSIX");
}

std::unique_ptr<icu::Collator> collatorFor(const std::string& identifier) {
  const icu::Locale locale = localeFor(identifier);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> collator;
  if (!isPosixLocale(locale)) collator.reset(icu::Collator::createInstance(locale, status));
  // A locale ICU does not know already gets the root collation from it.
  if (!collator || U_FAILURE(status)) {
    status = U_ZERO_ERROR;
    collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) collator.reset();
  }
  return collator;
}

std::unique_ptr<icu::Collator> configured(const icu::Collator& base, icu::Collator::ECollationStrength strength,
                                          bool numeric) {
  std::unique_ptr<icu::Collator> c(base.clone());
  if (!c) return c;
  c->setStrength(strength);
  UErrorCode status = U_ZERO_ERROR;
  c->setAttribute(UCOL_NUMERIC_COLLATION, numeric ? UCOL_ON : UCOL_OFF, status);
  return c;
}

icu::StringPiece piece(std::string_view s) { return {s.data(), static_cast<int32_t>(s.size())}; }

int byteOrder(std::string_view a, std::string_view b) {
  const int c = a.compare(b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int collate(const icu::Collator& c, std::string_view a, std::string_view b) {
  UErrorCode status = U_ZERO_ERROR;
  const UCollationResult r = c.compareUTF8(piece(a), piece(b), status);
  return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

}  // namespace

// Null collators only when ICU has no collation data at all; then bytes decide.
struct NameCollation::Impl {
  std::unique_ptr<icu::Collator> primary;   // digit runs by value, nothing but the letters themselves counts
  std::unique_ptr<icu::Collator> tertiary;  // the same, then case and width break ties
  std::unique_ptr<icu::Collator> search;    // primary without numeric ordering, which string search cannot use
};

NameCollation::NameCollation() : NameCollation(currentLocaleIdentifier()) {}

NameCollation::NameCollation(const std::string& localeIdentifier) {
  auto impl = std::make_shared<Impl>();
  if (const auto base = collatorFor(localeIdentifier)) {
    impl->primary = configured(*base, icu::Collator::PRIMARY, true);
    impl->tertiary = configured(*base, icu::Collator::TERTIARY, true);
    impl->search = configured(*base, icu::Collator::PRIMARY, false);
  }
  impl_ = std::move(impl);
}

int NameCollation::compare(std::string_view a, std::string_view b) const {
  return impl_->primary ? collate(*impl_->primary, a, b) : byteOrder(a, b);
}

int NameCollation::standardCompare(std::string_view a, std::string_view b) const {
  return impl_->tertiary ? collate(*impl_->tertiary, a, b) : byteOrder(a, b);
}

std::string NameCollation::sortKey(std::string_view name) const {
  if (!impl_->primary) return std::string(name);
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(piece(name));
  std::string key(64, '\0');
  int32_t n = impl_->primary->getSortKey(text, reinterpret_cast<uint8_t*>(key.data()),
                                         static_cast<int32_t>(key.size()));
  if (n > static_cast<int32_t>(key.size())) {
    key.resize(static_cast<std::size_t>(n));
    n = impl_->primary->getSortKey(text, reinterpret_cast<uint8_t*>(key.data()), n);
  }
  key.resize(n > 0 ? static_cast<std::size_t>(n - 1) : 0);  // drop the terminating zero byte
  return key;
}

bool NameCollation::contains(std::string_view name, std::string_view query) const {
  if (query.empty()) return true;
  const auto* rules = dynamic_cast<const icu::RuleBasedCollator*>(impl_->search.get());
  if (!rules) return name.find(query) != std::string_view::npos;
  // A search keeps state in its collator: each one gets its own copy.
  std::unique_ptr<icu::RuleBasedCollator> collator(rules->clone());
  UErrorCode status = U_ZERO_ERROR;
  icu::StringSearch search(icu::UnicodeString::fromUTF8(piece(query)), icu::UnicodeString::fromUTF8(piece(name)),
                           collator.get(), nullptr, status);
  if (U_FAILURE(status)) return name.find(query) != std::string_view::npos;
  const int32_t at = search.first(status);
  return U_SUCCESS(status) && at != USEARCH_DONE;
}

namespace {

// The collation of the current locale, made again only when the locale changed.
NameCollation currentCollation() {
  static std::mutex mutex;
  static std::string identifier;
  static std::optional<NameCollation> collation;
  std::string now = currentLocaleIdentifier();
  std::lock_guard lock(mutex);
  if (!collation || identifier != now) {
    collation.emplace(now);
    identifier = std::move(now);
  }
  return *collation;
}

}  // namespace

int localizedStandardCompare(std::string_view a, std::string_view b) {
  return currentCollation().standardCompare(a, b);
}

bool localizedStandardContains(std::string_view name, std::string_view query) {
  return currentCollation().contains(name, query);
}

}  // namespace gridloom
