#pragma once
// Property-list values and the one road every property-list read and write of the system takes.
//
// Reading accepts binary (bplist00), XML and the old text (OpenStep) form; writing always produces a binary
// property list, format version 1.0. Value types survive a round trip: integers and reals stay distinct, negative
// and unsigned 64-bit integers, dates (seconds since 2001-01-01, full double precision), data and booleans keep
// their type and value.
//
// Limits for input from outside (a phone, a backup file): at most kMaxInputBytes of input and containers nested at
// most kMaxDepth deep; anything beyond, and any malformed input, throws LayoutError::malformed with a message that
// begins "property list: ".
#include <compare>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "layout/layout_error.h"
#include "layout/model.h"  // Bytes

namespace gridloom {

// A property-list integer: any value of a signed or an unsigned 64-bit integer. -1 and 2^64-1 are different values.
class PlistInteger {
 public:
  constexpr PlistInteger() = default;
  constexpr PlistInteger(std::int64_t value) noexcept  // NOLINT: an integer is a property-list integer
      : bits_(static_cast<std::uint64_t>(value)), negative_(value < 0) {}
  static constexpr PlistInteger fromUnsigned(std::uint64_t value) noexcept {
    PlistInteger i;
    i.bits_ = value;
    return i;
  }

  constexpr bool isNegative() const noexcept { return negative_; }
  // The value as int64, when it fits (everything except unsigned values above INT64_MAX).
  constexpr std::optional<std::int64_t> int64() const noexcept {
    if (!negative_ && bits_ > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<std::int64_t>(bits_);
  }
  // The value as uint64, when it is not negative.
  constexpr std::optional<std::uint64_t> uint64() const noexcept {
    if (negative_) return std::nullopt;
    return bits_;
  }
  // Two's-complement bits; with isNegative() they determine the value.
  constexpr std::uint64_t bits() const noexcept { return bits_; }

  constexpr bool operator==(const PlistInteger&) const = default;

 private:
  std::uint64_t bits_ = 0;
  bool negative_ = false;
};

// A property-list date: seconds since 2001-01-01T00:00:00Z, as the binary form stores it.
struct PlistDate {
  double secondsSinceReferenceDate = 0;
  bool operator==(const PlistDate&) const = default;
};

class PlistValue;
using PlistArray = std::vector<PlistValue>;
using PlistDictionary = std::map<std::string, PlistValue, std::less<>>;

// One property-list value. Alternatives in this order: dictionary, array, string, integer, real, boolean, date, data.
class PlistValue {
 public:
  using Storage =
      std::variant<PlistDictionary, PlistArray, std::string, PlistInteger, double, bool, PlistDate, Bytes>;

  PlistValue() : storage_(PlistDictionary{}) {}
  PlistValue(PlistDictionary v) : storage_(std::move(v)) {}  // NOLINT: implicit by design, like the types
  PlistValue(PlistArray v) : storage_(std::move(v)) {}       // NOLINT
  PlistValue(std::string v) : storage_(std::move(v)) {}      // NOLINT
  PlistValue(std::string_view v) : storage_(std::string(v)) {}  // NOLINT
  PlistValue(const char* v) : storage_(std::string(v)) {}    // NOLINT
  PlistValue(PlistInteger v) : storage_(v) {}                // NOLINT
  template <typename T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
  PlistValue(T v)  // NOLINT: every integer type becomes a property-list integer
      : storage_(std::is_signed_v<T> ? PlistInteger(static_cast<std::int64_t>(v))
                                     : PlistInteger::fromUnsigned(static_cast<std::uint64_t>(v))) {}
  PlistValue(double v) : storage_(v) {}      // NOLINT
  PlistValue(bool v) : storage_(v) {}        // NOLINT
  PlistValue(PlistDate v) : storage_(v) {}   // NOLINT
  PlistValue(Bytes v) : storage_(std::move(v)) {}  // NOLINT

  // Out of line: inlined, GCC 12 takes moves of the variant's map for reads of uninitialised memory and warns in
  // every file that builds a value.
  PlistValue(const PlistValue&);
  PlistValue(PlistValue&&) noexcept;
  PlistValue& operator=(const PlistValue&);
  PlistValue& operator=(PlistValue&&) noexcept;
  ~PlistValue();

  const Storage& storage() const noexcept { return storage_; }
  Storage& storage() noexcept { return storage_; }

  bool isDictionary() const noexcept { return std::holds_alternative<PlistDictionary>(storage_); }
  bool isArray() const noexcept { return std::holds_alternative<PlistArray>(storage_); }
  bool isString() const noexcept { return std::holds_alternative<std::string>(storage_); }
  bool isInteger() const noexcept { return std::holds_alternative<PlistInteger>(storage_); }
  bool isReal() const noexcept { return std::holds_alternative<double>(storage_); }
  bool isBoolean() const noexcept { return std::holds_alternative<bool>(storage_); }
  bool isDate() const noexcept { return std::holds_alternative<PlistDate>(storage_); }
  bool isData() const noexcept { return std::holds_alternative<Bytes>(storage_); }

  // The value of one type, or nullptr when the value has another type.
  const PlistDictionary* dictionary() const noexcept { return std::get_if<PlistDictionary>(&storage_); }
  PlistDictionary* dictionary() noexcept { return std::get_if<PlistDictionary>(&storage_); }
  const PlistArray* array() const noexcept { return std::get_if<PlistArray>(&storage_); }
  PlistArray* array() noexcept { return std::get_if<PlistArray>(&storage_); }
  const std::string* string() const noexcept { return std::get_if<std::string>(&storage_); }
  const PlistInteger* integer() const noexcept { return std::get_if<PlistInteger>(&storage_); }
  const double* real() const noexcept { return std::get_if<double>(&storage_); }
  const bool* boolean() const noexcept { return std::get_if<bool>(&storage_); }
  const PlistDate* date() const noexcept { return std::get_if<PlistDate>(&storage_); }
  const Bytes* data() const noexcept { return std::get_if<Bytes>(&storage_); }

  // The name of the value's type ("dictionary", "array", "string", "integer", "real", "boolean", "date", "data").
  std::string_view typeName() const noexcept;

  // Structural equality: same type and equal value (reals and dates numerically, so NaN differs from itself).
  friend bool operator==(const PlistValue& a, const PlistValue& b) { return a.storage_ == b.storage_; }

 private:
  Storage storage_;
};

// A readable one-line form for test output and logs, in the style of the text form:
// {a = (1, 2.5, <*BY>, <*D0>, <00ff>, "text");}. Integers print bare, reals always with a point or exponent.
std::string toDebugString(const PlistValue& value);
std::ostream& operator<<(std::ostream& os, const PlistValue& value);

// Property-list bytes to values and back. Stateless; safe on any thread.
struct Plist {
  Plist() = delete;

  static constexpr std::size_t kMaxInputBytes = 64u << 20;  // 64 MiB; an icon state is about 100 KB
  static constexpr int kMaxDepth = 128;                     // nested arrays and dictionaries

  // Reads any encoding (binary, XML, old text). Throws LayoutError::malformed.
  static PlistValue object(std::span<const std::uint8_t> bytes);
  static PlistValue object(std::string_view bytes) {
    return object(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  }
  // Reads a value that must be a dictionary; another top value throws malformed "item is not a dictionary".
  static PlistDictionary dictionary(std::span<const std::uint8_t> bytes);
  // Writes a binary property list, format version 1.0. Throws LayoutError::malformed for a string that is not
  // valid UTF-8 (it has no binary form).
  static Bytes data(const PlistValue& value);
  // True when `head` (the first bytes, at least 8) and `tail` (the last 32) of `size` bytes frame a binary property
  // list: its signature, and a trailer whose sizes and offsets fit. The objects between are not looked at, so a file
  // can be checked without reading it whole.
  static bool framesBinary(std::span<const std::uint8_t> head, std::span<const std::uint8_t> tail, std::uint64_t size);
};

}  // namespace gridloom
