/*
 * Tests json_fields. wholeNumber yields an int64 only for a JSON number that is integral and fits
 * exactly. The require readers throw JSONFormError with a message that names the value's path and
 * what was expected and found.
 */
#include "support/json_fields.h"

#include <gtest/gtest.h>

namespace gridloom {
namespace {

using json_fields::JSON;

TEST(JSONFieldsTest, WholeNumbersFitSixtyFourBitsExactly) {
  // Integral floating text counts, so -0.0 gives 0. 9223372036854775808.0 is one past INT64_MAX
  // and is refused, while its negation is exactly INT64_MIN. Strings, booleans and null are
  // refused even when they spell a number.
  const struct {
    const char* text;
    std::optional<std::int64_t> expected;
  } cases[] = {
      {"7", 7},
      {"7.0", 7},
      {"-0.0", 0},
      {"7.5", std::nullopt},
      {"9223372036854775807", INT64_MAX},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808.0", std::nullopt},  // 2^63
      {"-9223372036854775808.0", INT64_MIN},
      {"1e300", std::nullopt},
      {"\"7\"", std::nullopt},
      {"true", std::nullopt},
      {"null", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(json_fields::wholeNumber(JSON::parse(c.text)), c.expected);
  }
}

TEST(JSONFieldsTest, ReadersNameWhereAValueHasTheWrongShape) {
  // One document holding each shape the readers are checked against: a fraction, a string, a null
  // and an array.
  const JSON doc = JSON::parse(R"({"a": {"n": 3.5, "s": "x", "z": null}, "list": [1]})");
  // Returns the thrown message, or "no error" when nothing is thrown, so a missing throw shows up
  // as a failed comparison.
  const auto messageOf = [](const auto& read) -> std::string {
    try {
      read();
    } catch (const JSONFormError& e) {
      return e.what();
    }
    return "no error";
  };
  EXPECT_EQ(json_fields::requireInteger(JSON(3.0), "n"), 3);
  // For a non-integral number the message has no "found" part, unlike the wrong-type messages
  // below.
  EXPECT_EQ(messageOf([&] { json_fields::requireInteger(doc["a"]["n"], "a.n"); }), "a.n: expected a whole number");
  EXPECT_EQ(messageOf([&] { json_fields::requireString(doc["list"], "list"); }),
            "list: expected a string, found an array");
  // A null value counts as missing, and the path joins the parent and the key with a dot.
  EXPECT_EQ(messageOf([&] { json_fields::requireKey(doc["a"], "z", "a"); }), "a.z: missing value");
  // An empty parent gives the bare key, with no leading dot.
  EXPECT_EQ(messageOf([&] { json_fields::requireKey(doc, "b", ""); }), "b: missing value");
  EXPECT_EQ(messageOf([&] { json_fields::requireObject(doc["list"][0], json_fields::indexPath("list", 0)); }),
            "list[0]: expected an object, found a number");
  // member gives nullptr both for a null value and for a node that is no object.
  EXPECT_EQ(json_fields::member(doc["a"], "z"), nullptr);
  EXPECT_EQ(json_fields::member(doc["list"], "a"), nullptr);
  EXPECT_EQ(*json_fields::member(doc["a"], "s"), "x");
}

}  // namespace
}  // namespace gridloom
