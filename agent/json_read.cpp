#include "json_read.h"

#include "support/json_fields.h"

namespace gridloom::jsonread {

void fail(std::string message) { throw JSONDecodingError(std::move(message)); }

const nlohmann::json* optionalMember(const nlohmann::json& object, std::string_view key) {
  return json_fields::member(object, key);
}

std::int64_t wholeNumber(const nlohmann::json& value, std::string_view key) {
  const auto number = json_fields::wholeNumber(value);
  if (!number) fail("'" + std::string(key) + "' is not a whole number that fits 64 bits.");
  return *number;
}

const std::string& string(const nlohmann::json& value, std::string_view key) {
  if (!value.is_string()) fail("'" + std::string(key) + "' is not a string.");
  return value.get_ref<const std::string&>();
}

}  // namespace gridloom::jsonread
