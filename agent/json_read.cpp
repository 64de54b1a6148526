/*
 * Parses socket JSON texts through nlohmann-json's SAX interface, so that besides the value tree
 * it keeps the literal text of each floating-point member of the top-level object. It also offers
 * readers that turn members into whole numbers or strings, with errors that name the key.
 * parseJSONDocument rejects NUL bytes and over-deep nesting, drives DocumentBuilder, and then
 * rejects non-finite numbers. wholeNumber judges float members on their kept literal through
 * wholePartOf. Every failure surfaces as JSONDecodingError.
 */
#include "json_read.h"

#include "support/json_fields.h"
#include <cmath>
#include <limits>
#include <vector>

namespace gridloom {

namespace {

// nlohmann's messages start with "[json.exception.parse_error.101] "; the rest is the useful part.
std::string withoutExceptionTag(const std::string& what) {
  std::string text = what;
  if (!text.empty() && text.front() == '[') {
    const auto close = text.find("] ");
    if (close != std::string::npos) text.erase(0, close + 2);
  }
  return text;
}

bool allNumbersFinite(const nlohmann::json& json) {
  switch (json.type()) {
    // Only floating-point values can be non-finite; the caller reports one as a number too large
    // to represent.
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

// Builds the document as nlohmann's own reader would (a repeated key keeps its last value) and notes the literal
// of each non-integer number directly under the top-level object.
class DocumentBuilder : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit DocumentBuilder(JSONDocument& document) : document_(document) {}

  bool null() override { return add(nullptr); }
  bool boolean(bool value) override { return add(value); }
  bool number_integer(number_integer_t value) override { return add(value); }
  bool number_unsigned(number_unsigned_t value) override { return add(value); }
  bool number_float(number_float_t value, const string_t& literal) override {
    // Decided before the value is placed: true only when the value sits directly in the top-level
    // object, not in a nested container or a top-level array.
    const bool topLevelMember = stack_.size() == 1 && stack_.back()->is_object();
    add(value);
    // key_ still holds this member's key, because key() set it at depth 1.
    if (topLevelMember) document_.memberNumberLiterals[key_] = literal;
    return true;
  }
  bool string(string_t& value) override { return add(std::move(value)); }
  bool binary(binary_t& value) override { return add(nlohmann::json::binary(std::move(value))); }
  bool start_object(std::size_t) override { return open(nlohmann::json::object()); }
  bool key(string_t& key) override {
    if (stack_.size() == 1) {
      key_ = key;
      // Example {"a":1.5,"a":2}: the second "a" erases the literal, and 2 is an integer, so
      // numberLiteral("a") gives nullptr and never reports a stale 1.5.
      document_.memberNumberLiterals.erase(key_);  // a repeated key: only its last value counts
    }
    // operator[] creates the slot or reuses the existing one, so a repeated key is overwritten and
    // its last value wins; place() fills this slot next.
    member_ = &(*stack_.back())[key];
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(nlohmann::json::array()); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
    // Throws instead of returning false, so that this sentence reaches the caller; it is not an
    // nlohmann exception, so the catch in parseJSONDocument passes it through.
    throw JSONDecodingError("The text is not valid JSON: " + withoutExceptionTag(error.what()) + ".");
  }

 private:
  // Places a value where the reader stands and returns it.
  template <typename V>
  nlohmann::json* place(V&& value) {
    // Pointers held on stack_ stay valid because only the innermost open container gets new
    // elements; its parents grow again only after it is closed.
    if (stack_.empty()) {
      document_.root = nlohmann::json(std::forward<V>(value));
      return &document_.root;
    }
    if (stack_.back()->is_array()) {
      stack_.back()->emplace_back(std::forward<V>(value));
      return &stack_.back()->back();
    }
    *member_ = nlohmann::json(std::forward<V>(value));
    return member_;
  }
  template <typename V>
  bool add(V&& value) {
    place(std::forward<V>(value));
    return true;
  }
  bool open(nlohmann::json container) {
    // The empty container is placed first, and its address is then pushed, so the values that
    // follow nest inside it.
    stack_.push_back(place(std::move(container)));
    return true;
  }
  bool close() {
    stack_.pop_back();
    return true;
  }

  JSONDocument& document_;
  std::vector<nlohmann::json*> stack_;
  nlohmann::json* member_ = nullptr;
  std::string key_;  // the current key of the top-level object
};

}  // namespace

const std::string* JSONDocument::numberLiteral(std::string_view key) const {
  const auto it = memberNumberLiterals.find(key);
  return it == memberNumberLiterals.end() ? nullptr : &it->second;
}

JSONDocument parseJSONDocument(std::string_view text) {
  // A valid JSON text never holds a raw NUL byte, but nlohmann-json reads one as the end of the input.
  if (text.find('\0') != std::string_view::npos) throw JSONDecodingError("The text holds a NUL byte.");
  // Measured on the raw text before parsing, so a text deeper than kMaxJSONDepth fails without
  // building any tree.
  if (jsonNestingDepth(text) > kMaxJSONDepth)
    throw JSONDecodingError("The JSON text is nested more than " + std::to_string(kMaxJSONDepth) + " levels deep.");
  JSONDocument document;
  DocumentBuilder builder(document);
  try {
    nlohmann::json::sax_parse(text.begin(), text.end(), &builder);
  } catch (const nlohmann::json::exception& e) {
    throw JSONDecodingError("The text is not valid JSON: " + withoutExceptionTag(e.what()) + ".");
  }
  if (!allNumbersFinite(document.root))
    throw JSONDecodingError("The JSON text holds a number too large to represent.");
  return document;
}

nlohmann::json parseJSONText(std::string_view text) { return parseJSONDocument(text).root; }

}  // namespace gridloom

namespace gridloom::json_read {

void fail(std::string message) { throw JSONDecodingError(std::move(message)); }

const nlohmann::json* optionalMember(const nlohmann::json& object, std::string_view key) {
  return json_fields::member(object, key);
}

std::int64_t wholeNumber(const JSONDocument& document, const nlohmann::json& value, std::string_view key) {
  // fail never returns, so each bad() call ends the read.
  const auto bad = [&]() { fail("'" + std::string(key) + "' is not a whole number that fits 64 bits."); };
  if (value.is_number_unsigned()) {
    const auto u = value.get<std::uint64_t>();
    // For example 9223372036854775808 arrives as unsigned and is rejected, since it is one past
    // the signed maximum.
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) bad();
    return static_cast<std::int64_t>(u);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  // Judged on the literal, not the double: "7.0" gives {7, exact} and returns 7, while "7.5" gives
  // {7, not exact} and fails. A float with no recorded literal, such as one not directly under the
  // top-level object, also fails.
  if (value.is_number_float()) {
    const std::string* literal = document.numberLiteral(key);
    const auto whole = literal ? wholePartOf(*literal) : std::nullopt;
    if (!whole || !whole->exact) bad();
    return whole->value;
  }
  // Strings, booleans, null and containers all end here; the return is never reached.
  bad();
  return 0;
}

const std::string& string(const nlohmann::json& value, std::string_view key) {
  if (!value.is_string()) fail("'" + std::string(key) + "' is not a string.");
  return value.get_ref<const std::string&>();
}

}  // namespace gridloom::json_read
