#pragma once
// One arbitrary JSON value, and the JSON settings every assistant socket message uses.
//
// Every number is a double (there is no integer case). Text written by this module is compact unless asked
// otherwise, with object keys in ascending byte order, "/" unescaped and whole numbers without a fraction
// (24, not 24.0). Reading is nlohmann-json's, bounded in nesting depth so that absurd input fails cleanly.
#include <cstddef>
#include <cstdint>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace gridloom {

// Text that is not valid JSON, or JSON of the wrong shape for the type read from it. The message is one
// sentence that says why; it reaches an assistant after "Could not read that request: ".
class JSONDecodingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A value that cannot be written as JSON: a number that is not finite.
class JSONEncodingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Deepest nesting of arrays and objects that reading accepts.
inline constexpr std::size_t kMaxJSONDepth = 512;

struct JSONNull {
  bool operator==(const JSONNull&) const = default;
};

class JSONValue {
 public:
  using Array = std::vector<JSONValue>;
  using Object = std::map<std::string, JSONValue, std::less<>>;
  // Cases in declaration order: bool, number, string, array, object, null.
  using Storage = std::variant<bool, double, std::string, Array, Object, JSONNull>;

  JSONValue() : value(JSONNull{}) {}
  JSONValue(std::nullptr_t) : value(JSONNull{}) {}
  JSONValue(JSONNull) : value(JSONNull{}) {}
  JSONValue(bool b) : value(b) {}
  JSONValue(double d) : value(d) {}
  JSONValue(int i) : value(static_cast<double>(i)) {}
  JSONValue(long i) : value(static_cast<double>(i)) {}
  JSONValue(long long i) : value(static_cast<double>(i)) {}
  JSONValue(const char* s) : value(std::string(s)) {}
  JSONValue(std::string s) : value(std::move(s)) {}
  JSONValue(std::string_view s) : value(std::string(s)) {}
  JSONValue(Array a) : value(std::move(a)) {}
  JSONValue(Object o) : value(std::move(o)) {}

  Storage value;

  // Numbers compare as doubles (1 == 1.0); objects by their key sets and values; arrays in order.
  bool operator==(const JSONValue&) const = default;

  bool isNull() const noexcept { return std::holds_alternative<JSONNull>(value); }
  bool isBool() const noexcept { return std::holds_alternative<bool>(value); }
  bool isNumber() const noexcept { return std::holds_alternative<double>(value); }
  bool isString() const noexcept { return std::holds_alternative<std::string>(value); }
  bool isArray() const noexcept { return std::holds_alternative<Array>(value); }
  bool isObject() const noexcept { return std::holds_alternative<Object>(value); }
  const bool* asBool() const noexcept { return std::get_if<bool>(&value); }
  const double* asNumber() const noexcept { return std::get_if<double>(&value); }
  const std::string* asString() const noexcept { return std::get_if<std::string>(&value); }
  const Array* asArray() const noexcept { return std::get_if<Array>(&value); }
  const Object* asObject() const noexcept { return std::get_if<Object>(&value); }
  // The member under key of an object; nullptr for a missing key or a value that is not an object.
  const JSONValue* member(std::string_view key) const noexcept;

  // Reads one JSON text (surrounding white space allowed). Throws JSONDecodingError for text that is not valid
  // JSON or UTF-8, nested deeper than kMaxJSONDepth, or holding a number too large for a double.
  static JSONValue parse(std::string_view text);

  // From nlohmann-json, for payloads built there. Throws JSONEncodingError for a number that is not finite.
  static JSONValue fromJSON(const nlohmann::json& json);
  // To nlohmann-json: whole numbers that fit 64 bits become integers. Throws JSONEncodingError when a number is
  // not finite.
  nlohmann::json toJSON() const;

  // The compact socket form: keys sorted, "/" unescaped, whole numbers without a fraction. Throws
  // JSONEncodingError when a number is not finite.
  std::string encoded() const;

  // The JSON text of the value, pretty (indented) or compact, keys sorted, "/" unescaped. Never throws: a value
  // that cannot be written gives "null"; text that is not valid UTF-8 gets replacement characters.
  std::string jsonText(bool pretty = false) const;
};

// Readable test output: the compact text.
inline std::ostream& operator<<(std::ostream& os, const JSONValue& v) { return os << v.jsonText(); }

// The deepest nesting of arrays and objects in a JSON text, strings skipped; works on malformed text too.
std::size_t jsonNestingDepth(std::string_view text) noexcept;

// Reads a JSON text into nlohmann-json with the depth limit and number check of JSONValue::parse. Throws
// JSONDecodingError, also for a NUL byte anywhere in the text (nlohmann-json would take it for the end of the input
// and ignore what follows). parseJSONDocument (json_read.h) also keeps number literals.
nlohmann::json parseJSONText(std::string_view text);

// A JSON number literal cut toward zero, computed on its decimal digits, never through a double.
struct WholePart {
  std::int64_t value = 0;
  bool exact = false;  // nothing was cut: the literal is a whole number ("7", "7.0", "7e0", "0.7e1")
};
// Nothing when the literal is not a JSON number or its cut value lies outside the signed 64-bit range.
std::optional<WholePart> wholePartOf(std::string_view numberLiteral);

// Writes nlohmann-json in the compact socket form; invalid UTF-8 in strings is replaced, never thrown.
// Floating-point numbers must already be finite (use JSONValue::toJSON to build them).
std::string dumpCompact(const nlohmann::json& json);

}  // namespace gridloom
