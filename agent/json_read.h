#pragma once
// Reading JSON texts of the socket protocol, and small readers for typed JSON fields. Each reader throws
// JSONDecodingError with a sentence that names the key.
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "agent/json_value.h"

namespace gridloom {

// A JSON text read into nlohmann-json, with the literal text of every number under the top-level object's keys
// that nlohmann-json holds as a double (one with a fraction or an exponent, or too large for 64 bits), so that such
// a number can be judged exactly rather than through a rounded double.
struct JSONDocument {
  nlohmann::json root;
  std::map<std::string, std::string, std::less<>> memberNumberLiterals;

  // The literal of the number under key of the top-level object; nullptr unless that member is such a number.
  const std::string* numberLiteral(std::string_view key) const;
};

// Reads a JSON text like parseJSONText and keeps the number literals above. Throws JSONDecodingError.
JSONDocument parseJSONDocument(std::string_view text);

}  // namespace gridloom

namespace gridloom::json_read {

// The member under key, or nullptr when it is missing or null.
const nlohmann::json* optionalMember(const nlohmann::json& object, std::string_view key);

// The member under key of the document's top-level object as a whole number that fits a signed 64-bit integer,
// judged on its literal ("7", "7.0" and "7e0" are whole; "7.5", "1.0000000000000001", "1e300" and
// "-9223372036854775809" are not).
std::int64_t wholeNumber(const JSONDocument& document, const nlohmann::json& value, std::string_view key);

const std::string& string(const nlohmann::json& value, std::string_view key);

[[noreturn]] void fail(std::string message);

}  // namespace gridloom::json_read
