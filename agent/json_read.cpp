#include "json_read.h"

#include <cmath>
#include <limits>

namespace gridloom::jsonread {

void fail(std::string message) { throw JSONDecodingError(std::move(message)); }

const nlohmann::json* optionalMember(const nlohmann::json& object, std::string_view key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

std::int64_t wholeNumber(const nlohmann::json& value, std::string_view key) {
  const auto bad = [&]() { fail("'" + std::string(key) + "' is not a whole number that fits 64 bits."); };
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
  if (value.is_number_unsigned()) {
    const auto u = value.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) bad();
    return static_cast<std::int64_t>(u);
  }
  if (value.is_number_float()) {
    const double d = value.get<double>();
    // 2^63 itself is out of range; -2^63 is in.
    if (!std::isfinite(d) || d != std::trunc(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0) bad();
    return static_cast<std::int64_t>(d);
  }
  bad();
  return 0;
}

const std::string& string(const nlohmann::json& value, std::string_view key) {
  if (!value.is_string()) fail("'" + std::string(key) + "' is not a string.");
  return value.get_ref<const std::string&>();
}

}  // namespace gridloom::jsonread
