#pragma once
// Typed reading of JSON fields for every JSON form the system reads (layouts, backups, profiles, rankings, usage,
// assistant requests): each reader checks one value's type and fails with JSONFormError naming where.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace gridloom {

// A value of the wrong shape; the message names where it failed ("pages[1][0].kind: expected a string, found null").
class JSONFormError : public std::runtime_error {
 public:
  JSONFormError(std::string path, std::string description)
      : std::runtime_error(path.empty() ? description : path + ": " + description),
        path_(std::move(path)),
        description_(std::move(description)) {}
  const std::string& path() const noexcept { return path_; }
  const std::string& description() const noexcept { return description_; }

 private:
  std::string path_;
  std::string description_;
};

namespace json_fields {

using JSON = nlohmann::json;

// The member under `key` of an object, or nullptr when the value is no object or the member is missing or null.
const JSON* member(const JSON& object, std::string_view key);
// A number without a fraction that fits in a signed 64-bit integer (3 and 3.0 do; 3.5, 2^63 and 1e300 do not).
std::optional<std::int64_t> wholeNumber(const JSON& value);

// Readers that throw JSONFormError; `path` names the value in the message.
const JSON& requireObject(const JSON& j, const std::string& path);
const JSON& requireArray(const JSON& j, const std::string& path);
// The member under `key`; missing or null throws "missing value" at path.key.
const JSON& requireKey(const JSON& object, std::string_view key, const std::string& path);
std::string requireString(const JSON& j, const std::string& path);
bool requireBool(const JSON& j, const std::string& path);
std::int64_t requireInteger(const JSON& j, const std::string& path);
double requireReal(const JSON& j, const std::string& path);
// "expected <what>, found <the value's kind>".
[[noreturn]] void wrongType(const JSON& j, std::string_view expected, const std::string& path);

// "a.b" and "a[3]"; an empty path gives the key alone.
std::string joinPath(const std::string& path, std::string_view key);
std::string indexPath(const std::string& path, std::size_t index);

}  // namespace json_fields
}  // namespace gridloom
