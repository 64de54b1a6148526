#pragma once
// Small readers for typed JSON fields, shared by the protocol types. Each throws JSONDecodingError with a
// sentence that names the key.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "agent/json_value.h"

namespace gridloom::jsonread {

// The member under key, or nullptr when it is missing or null.
const nlohmann::json* optionalMember(const nlohmann::json& object, std::string_view key);

// A whole number that fits a signed 64-bit integer ("7" and "7.0" are whole; "7.5" and "1e300" are not).
std::int64_t wholeNumber(const nlohmann::json& value, std::string_view key);

const std::string& string(const nlohmann::json& value, std::string_view key);

[[noreturn]] void fail(std::string message);

}  // namespace gridloom::jsonread
