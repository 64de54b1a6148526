/*
 * Implements JSONValue's conversions to and from nlohmann-json, plus three text helpers: a depth
 * scan of raw JSON text, an exact whole-part reader for number literals, and the compact dump for
 * socket messages. Reading runs parse, then parseJSONText, then fromJSON, which turns every number
 * into a double. Writing runs toJSON, then dump; toJSON turns whole doubles in the signed 64-bit
 * range back into integers so they print without a fraction. A non-finite number throws
 * JSONEncodingError, except in jsonText, which returns "null".
 */
#include "json_value.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "agent/json_read.h"

namespace gridloom {

namespace {

// 2^63 as a double: the first whole number past the signed 64-bit range.
constexpr double kTwoTo63 = 9223372036854775808.0;

}  // namespace

std::size_t jsonNestingDepth(std::string_view text) noexcept {
  std::size_t depth = 0;
  std::size_t deepest = 0;
  bool inString = false;
  bool escaped = false;
  for (const char c : text) {
    // Inside a string, brackets are ignored and a backslash makes the next character inert, so \"
    // does not end the string; for {"a":[1,"]"]} the result is 2.
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > deepest) deepest = depth;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

std::optional<WholePart> wholePartOf(std::string_view literal) {
  // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)? as digits and a decimal exponent: value = digits × 10^exponent.
  std::size_t i = 0;
  const bool negative = i < literal.size() && literal[i] == '-';
  if (negative) ++i;
  const auto isDigit = [&](std::size_t at) { return at < literal.size() && literal[at] >= '0' && literal[at] <= '9'; };
  // A leading digit is required, so "+1", ".5" and "" give nothing.
  if (!isDigit(i)) return std::nullopt;
  std::string digits;
  // A leading 0 adds no digit; in "01" the 1 is left unread and fails the end check below.
  if (literal[i] == '0') {
    ++i;
  } else {
    while (isDigit(i)) digits.push_back(literal[i++]);
  }
  long long exponent = 0;
  if (i < literal.size() && literal[i] == '.') {
    ++i;
    if (!isDigit(i)) return std::nullopt;
    while (isDigit(i)) {
      digits.push_back(literal[i++]);
      // Each fraction digit lowers the exponent by one: "12.50" gives digits "1250" and exponent
      // -2.
      --exponent;
    }
  }
  if (i < literal.size() && (literal[i] == 'e' || literal[i] == 'E')) {
    ++i;
    const bool negativeExponent = i < literal.size() && literal[i] == '-';
    if (i < literal.size() && (literal[i] == '-' || literal[i] == '+')) ++i;
    if (!isDigit(i)) return std::nullopt;
    long long written = 0;
    while (isDigit(i)) {
      // Saturates: past a billion the answer no longer depends on the exact value.
      written = std::min(written * 10 + (literal[i++] - '0'), 1'000'000'000LL);
    }
    exponent += negativeExponent ? -written : written;
  }
  if (i != literal.size()) return std::nullopt;

  const auto first = digits.find_first_not_of('0');
  // All-zero digits, as in "0.000" or "-0e5", are exactly 0.
  if (first == std::string::npos) return WholePart{0, true};
  digits.erase(0, first);
  bool exact = true;
  if (exponent < 0) {
    const auto dropped = static_cast<unsigned long long>(-exponent);
    // Every digit is cut: "0.7" gives digits "7", exponent -1, dropped 1, and so {0, not exact}.
    if (dropped >= digits.size()) return WholePart{0, false};
    const auto keep = digits.size() - static_cast<std::size_t>(dropped);
    // Exact only when the cut digits are all zeros: "7.50e1" gives digits "750" and exponent -1,
    // keeps "75", drops "0", and so {75, exact}.
    exact = digits.find_first_not_of('0', keep) == std::string::npos;
    digits.erase(keep);
  } else {
    // 19 digits reach 10^18; anything longer is past the 64-bit range.
    if (digits.size() + static_cast<unsigned long long>(exponent) > 19) return std::nullopt;
    digits.append(static_cast<std::size_t>(exponent), '0');
  }
  // Compared as digit strings of equal length; the negative limit is one larger, so
  // "-9223372036854775808" fits.
  const std::string_view limit = negative ? "9223372036854775808" : "9223372036854775807";
  if (digits.size() > limit.size() || (digits.size() == limit.size() && digits > limit)) return std::nullopt;
  std::uint64_t magnitude = 0;
  for (const char c : digits) magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
  // The subtraction is done on the unsigned magnitude, so the most negative value is formed
  // without a signed overflow.
  const auto value = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  return WholePart{value, exact};
}

std::string dumpCompact(const nlohmann::json& json) {
  // Indent -1 is compact; ensure_ascii false keeps non-ASCII as UTF-8; invalid UTF-8 is replaced
  // instead of thrown.
  return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

const JSONValue* JSONValue::member(std::string_view key) const noexcept {
  const auto* object = asObject();
  if (!object) return nullptr;
  const auto it = object->find(key);
  return it == object->end() ? nullptr : &it->second;
}

JSONValue JSONValue::parse(std::string_view text) { return fromJSON(parseJSONText(text)); }

JSONValue JSONValue::fromJSON(const nlohmann::json& json) {
  using Type = nlohmann::json::value_t;
  switch (json.type()) {
    case Type::null:
    // A discarded value is treated as null.
    case Type::discarded: return JSONValue();
    case Type::boolean: return JSONValue(json.get<bool>());
    // Integers become doubles, since every JSONValue number is one.
    case Type::number_integer: return JSONValue(static_cast<double>(json.get<std::int64_t>()));
    case Type::number_unsigned: return JSONValue(static_cast<double>(json.get<std::uint64_t>()));
    case Type::number_float: {
      const double d = json.get<double>();
      // Payloads built directly in nlohmann-json may hold a non-finite number, even though parsed
      // text never does.
      if (!std::isfinite(d)) throw JSONEncodingError("A number is not finite and cannot be written as JSON.");
      return JSONValue(d);
    }
    case Type::string: return JSONValue(json.get_ref<const std::string&>());
    case Type::array: {
      Array array;
      array.reserve(json.size());
      for (const auto& element : json) array.push_back(fromJSON(element));
      return JSONValue(std::move(array));
    }
    case Type::object: {
      Object object;
      // nlohmann object keys are unique, so every member arrives.
      for (const auto& [key, member] : json.items()) object.emplace(key, fromJSON(member));
      return JSONValue(std::move(object));
    }
    case Type::binary: break;
  }
  throw JSONEncodingError("A binary value cannot be written as JSON.");
}

nlohmann::json JSONValue::toJSON() const {
  return std::visit(
      [](const auto& v) -> nlohmann::json {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, bool>) {
          return v;
        } else if constexpr (std::is_same_v<T, double>) {
          if (!std::isfinite(v)) throw JSONEncodingError("A number is not finite and cannot be written as JSON.");
          // 24.0 becomes the integer 24; -2^63 is included but 2^63 is not, since it does not fit;
          // 1e20 stays a double.
          if (v == std::trunc(v) && v >= -kTwoTo63 && v < kTwoTo63) return static_cast<std::int64_t>(v);
          return v;
        } else if constexpr (std::is_same_v<T, std::string>) {
          return v;
        } else if constexpr (std::is_same_v<T, Array>) {
          auto array = nlohmann::json::array();
          for (const auto& element : v) array.push_back(element.toJSON());
          return array;
        } else if constexpr (std::is_same_v<T, Object>) {
          auto object = nlohmann::json::object();
          for (const auto& [key, member] : v) object[key] = member.toJSON();
          return object;
        } else {
          // Only JSONNull reaches this branch.
          return nullptr;
        }
      },
      value);
}

std::string JSONValue::encoded() const { return dumpCompact(toJSON()); }

std::string JSONValue::jsonText(bool pretty) const {
  try {
    // pretty indents by 2; the dump settings otherwise match dumpCompact.
    return toJSON().dump(pretty ? 2 : -1, ' ', false, nlohmann::json::error_handler_t::replace);
  } catch (const JSONEncodingError&) {
    // Only a non-finite number gets here.
    return "null";
  }
}

}  // namespace gridloom
