/*
 * Implements the typed JSON readers over nlohmann::json. Each require function checks one value's
 * type, then returns it or throws JSONFormError with a path built by joinPath and indexPath.
 * member treats a null member as absent. wholeNumber folds the library's three number kinds into
 * one signed 64-bit range.
 */
#include "support/json_fields.h"

#include <cmath>

namespace gridloom::json_fields {

namespace {

std::string kindOf(const JSON& j) {
  switch (j.type()) {
    case JSON::value_t::null: return "null";
    case JSON::value_t::object: return "an object";
    case JSON::value_t::array: return "an array";
    case JSON::value_t::string: return "a string";
    case JSON::value_t::boolean: return "a boolean";
    // The library stores numbers as signed, unsigned or floating, and all three read as "a number"
    // in messages.
    case JSON::value_t::number_integer:
    case JSON::value_t::number_unsigned:
    case JSON::value_t::number_float: return "a number";
    default: return "an unexpected value";
  }
}

}  // namespace

const JSON* member(const JSON& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

std::optional<std::int64_t> wholeNumber(const JSON& value) {
  if (value.is_number_unsigned()) {
    const auto u = value.get<std::uint64_t>();
    // Unsigned values above INT64_MAX, such as 2^63, do not fit the signed result.
    if (u > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_number_float()) {
    const double d = value.get<double>();
    // 2^63 itself is out of range; -2^63 is in.
    if (!std::isfinite(d) || std::trunc(d) != d || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
      return std::nullopt;
    // The cast is exact here because d is whole and within range.
    return static_cast<std::int64_t>(d);
  }
  return std::nullopt;
}

void wrongType(const JSON& j, std::string_view expected, const std::string& path) {
  throw JSONFormError(path, "expected " + std::string(expected) + ", found " + kindOf(j));
}

const JSON& requireObject(const JSON& j, const std::string& path) {
  if (!j.is_object()) wrongType(j, "an object", path);
  return j;
}

const JSON& requireArray(const JSON& j, const std::string& path) {
  if (!j.is_array()) wrongType(j, "an array", path);
  return j;
}

const JSON& requireKey(const JSON& object, std::string_view key, const std::string& path) {
  // A value that is not an object fails as a type error at path itself, before the key is looked
  // up.
  requireObject(object, path);
  const JSON* found = member(object, key);
  if (!found) throw JSONFormError(joinPath(path, key), "missing value");
  return *found;
}

std::string requireString(const JSON& j, const std::string& path) {
  if (!j.is_string()) wrongType(j, "a string", path);
  return j.get<std::string>();
}

bool requireBool(const JSON& j, const std::string& path) {
  if (!j.is_boolean()) wrongType(j, "a boolean", path);
  return j.get<bool>();
}

std::int64_t requireInteger(const JSON& j, const std::string& path) {
  if (!j.is_number()) wrongType(j, "a whole number", path);
  if (const auto n = wholeNumber(j)) return *n;
  // Only an unsigned value can be whole yet fail wholeNumber by size. Floats such as 3.5 or 1e300
  // get the generic message.
  if (j.is_number_unsigned()) throw JSONFormError(path, "number does not fit in a 64-bit integer");
  throw JSONFormError(path, "expected a whole number");
}

double requireReal(const JSON& j, const std::string& path) {
  if (!j.is_number()) wrongType(j, "a number", path);
  // Integers are converted to double, so values beyond 2^53 may lose precision.
  return j.get<double>();
}

std::string joinPath(const std::string& path, std::string_view key) {
  // For example, ("pages[1]", "kind") gives "pages[1].kind", and ("", "source") gives "source".
  return path.empty() ? std::string(key) : path + "." + std::string(key);
}

std::string indexPath(const std::string& path, std::size_t index) {
  return path + "[" + std::to_string(index) + "]";
}

}  // namespace gridloom::json_fields
