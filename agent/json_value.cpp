#include "json_value.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace gridloom {

namespace {

// 2^63 as a double: the first whole number past the signed 64-bit range.
constexpr double kTwoTo63 = 9223372036854775808.0;

// nlohmann's messages start with "[json.exception.parse_error.101] "; the rest is the useful part.
std::string withoutExceptionTag(const char* what) {
  std::string text(what);
  if (!text.empty() && text.front() == '[') {
    const auto close = text.find("] ");
    if (close != std::string::npos) text.erase(0, close + 2);
  }
  return text;
}

bool allNumbersFinite(const nlohmann::json& json) {
  switch (json.type()) {
    case nlohmann::json::value_t::number_float: return std::isfinite(json.get<double>());
    case nlohmann::json::value_t::array:
      for (const auto& element : json)
        if (!allNumbersFinite(element)) return false;
      return true;
    case nlohmann::json::value_t::object:
      for (const auto& [key, member] : json.items())
        if (!allNumbersFinite(member)) return false;
      return true;
    default: return true;
  }
}

}  // namespace

std::size_t jsonNestingDepth(std::string_view text) noexcept {
  std::size_t depth = 0;
  std::size_t deepest = 0;
  bool inString = false;
  bool escaped = false;
  for (const char c : text) {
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

nlohmann::json parseJSONText(std::string_view text) {
  if (jsonNestingDepth(text) > kMaxJSONDepth)
    throw JSONDecodingError("The JSON text is nested more than " + std::to_string(kMaxJSONDepth) + " levels deep.");
  nlohmann::json json;
  try {
    json = nlohmann::json::parse(text.begin(), text.end());
  } catch (const nlohmann::json::exception& e) {
    throw JSONDecodingError("The text is not valid JSON: " + withoutExceptionTag(e.what()) + ".");
  }
  if (!allNumbersFinite(json)) throw JSONDecodingError("The JSON text holds a number too large to represent.");
  return json;
}

std::string dumpCompact(const nlohmann::json& json) {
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
    case Type::discarded: return JSONValue();
    case Type::boolean: return JSONValue(json.get<bool>());
    case Type::number_integer: return JSONValue(static_cast<double>(json.get<std::int64_t>()));
    case Type::number_unsigned: return JSONValue(static_cast<double>(json.get<std::uint64_t>()));
    case Type::number_float: {
      const double d = json.get<double>();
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
          return nullptr;
        }
      },
      value);
}

std::string JSONValue::encoded() const { return dumpCompact(toJSON()); }

std::string JSONValue::jsonText(bool pretty) const {
  try {
    return toJSON().dump(pretty ? 2 : -1, ' ', false, nlohmann::json::error_handler_t::replace);
  } catch (const JSONEncodingError&) {
    return "null";
  }
}

}  // namespace gridloom
