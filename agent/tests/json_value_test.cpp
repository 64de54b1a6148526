/*
 * Checks JSONValue parsing, equality and writing. Parsed numbers are held as doubles and kept
 * apart from booleans, and objects compare without regard to member order. Written text has sorted
 * keys, unescaped slashes and whole numbers without a fraction. Non-finite numbers are refused by
 * encoded() and fromJSON, invalid UTF-8 is replaced on writing, and malformed or too-deeply nested
 * text fails with JSONDecodingError.
 */
#include "agent/json_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace gridloom {
namespace {

TEST(JSONValue, ReadsEachCaseWithoutConfusingBooleansAndNumbers) {
  EXPECT_EQ(JSONValue::parse("true"), JSONValue(true));
  // Integer text becomes a double, and it reports isNumber rather than a boolean.
  EXPECT_EQ(JSONValue::parse("1"), JSONValue(1.0));
  EXPECT_TRUE(JSONValue::parse("1").isNumber());
  EXPECT_EQ(JSONValue::parse("\"1\""), JSONValue("1"));
  EXPECT_EQ(JSONValue::parse("null"), JSONValue());
  EXPECT_EQ(JSONValue::parse(R"([1,"a",null,false])"),
            JSONValue(JSONValue::Array{1, "a", nullptr, false}));
  // 2^53 + 1 cannot be held by a double; it rounds to 2^53.
  EXPECT_EQ(JSONValue::parse("9007199254740993"), JSONValue(9007199254740992.0));
}

TEST(JSONValue, EqualityIgnoresMemberOrderButNotElementOrder) {
  // Numbers compare by value, so 2 equals 2.0 and 1 equals 1.0 inside the reordered object.
  EXPECT_EQ(JSONValue::parse(R"({"a":1,"b":[2]})"), JSONValue::parse(R"({"b":[2.0],"a":1.0})"));
  EXPECT_NE(JSONValue::parse("[1,2]"), JSONValue::parse("[2,1]"));
  // Zero and false are different cases, so they are not equal.
  EXPECT_NE(JSONValue::parse("0"), JSONValue::parse("false"));
}

TEST(JSONValue, CompactTextIsSortedWithUnescapedSlashAndWholeNumbers) {
  const JSONValue value = JSONValue::Object{{"b", 1}, {"a", "x/y"}, {"c", 2.5}, {"d", -0.0}, {"e", 1e20}};
  // Keys come out sorted and "/" stays unescaped. The -0.0 prints as 0, 1 prints without a
  // fraction, and 1e20 switches to exponent form.
  EXPECT_EQ(value.jsonText(), R"({"a":"x/y","b":1,"c":2.5,"d":0,"e":1e+20})");
  // For finite values, encoded() yields exactly the jsonText() form.
  EXPECT_EQ(value.encoded(), value.jsonText());
  EXPECT_EQ(JSONValue(0.1).jsonText(), "0.1");
  EXPECT_EQ(JSONValue(-24.0).jsonText(), "-24");
  EXPECT_EQ(JSONValue("line\nfeed\x01").jsonText(), R"("line\nfeed\u0001")");
}

TEST(JSONValue, PrettyTextStaysValidSortedJSON) {
  const JSONValue value = JSONValue::Object{{"b", JSONValue::Array{1, 2}}, {"a", "/"}};
  // Passing true adds line breaks while keeping keys sorted, and the result parses back to an
  // equal value.
  const std::string text = value.jsonText(true);
  EXPECT_NE(text.find('\n'), std::string::npos);
  EXPECT_LT(text.find("\"a\""), text.find("\"b\""));
  EXPECT_EQ(text.find("\\/"), std::string::npos);
  EXPECT_EQ(JSONValue::parse(text), value);
}

TEST(JSONValue, NonFiniteNumbersCannotBeWritten) {
  const JSONValue value = JSONValue::Array{1, std::numeric_limits<double>::infinity()};
  // One non-finite number anywhere makes jsonText() give "null" for the whole value, while
  // encoded() throws instead.
  EXPECT_EQ(value.jsonText(), "null");
  EXPECT_EQ(JSONValue(std::nan("")).jsonText(true), "null");
  EXPECT_THROW(value.encoded(), JSONEncodingError);
  // fromJSON also refuses a NaN arriving from nlohmann-json.
  EXPECT_THROW(JSONValue::fromJSON(nlohmann::json(std::nan(""))), JSONEncodingError);
}

TEST(JSONValue, InvalidUTF8IsReplacedWhenWritten) {
  // The invalid byte 0xff becomes U+FFFD, bytes EF BF BD, and the surrounding characters are kept.
  EXPECT_EQ(JSONValue(std::string("a\xff" "b")).jsonText(), "\"a\xEF\xBF\xBD" "b\"");
}

TEST(JSONValue, BadTextFailsWithADecodingError) {
  // These inputs are empty text, truncation, a misspelt literal, a trailing comma, trailing
  // garbage, invalid UTF-8 in a string, a number beyond double range, and single quotes.
  for (const std::string text : {"", "{", "tru", "[1,]", "{\"a\":1}x", "\"\xff\"", "1e400", "{'a':1}"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(JSONValue::parse(text), JSONDecodingError);
  }
  // nlohmann-json alone would stop at the NUL byte and accept these.
  for (const std::string& text : {std::string("{}\0x", 4), std::string("1\0", 2), std::string("[\"a\"]\0]", 6)}) {
    // Each string's length is given explicitly so the bytes after the NUL reach parse as trailing
    // data.
    EXPECT_THROW(JSONValue::parse(text), JSONDecodingError);
  }
}

TEST(JSONValue, DeepNestingIsRefusedNotOverflowed) {
  // Exactly kMaxJSONDepth nested arrays is still accepted, so the limit is inclusive.
  const std::string ok = std::string(kMaxJSONDepth, '[') + std::string(kMaxJSONDepth, ']');
  EXPECT_NO_THROW(JSONValue::parse(ok));
  // Four million opening brackets must fail with a decoding error, far beyond the depth limit.
  const std::string deep(4'000'000, '[');
  EXPECT_THROW(JSONValue::parse(deep), JSONDecodingError);
  // Brackets inside strings do not count.
  EXPECT_EQ(jsonNestingDepth(R"({"a":"[[[[\"[["})"), 1u);
}

}  // namespace
}  // namespace gridloom
