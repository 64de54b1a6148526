#include "device/fingerprint.h"

#include <gtest/gtest.h>

#include "device/testing/fake_transport.h"

namespace gridloom {
namespace {

using testing::appEntry;
using testing::folderEntry;
using testing::iconStateBytes;

TEST(FingerprintTest, HexIsFnv1a64WithoutLeadingZeros) {
  EXPECT_EQ(Fingerprint::hex(""), "cbf29ce484222325");
  EXPECT_EQ(Fingerprint::hex("a"), "af63dc4c8601ec8c");
  EXPECT_EQ(Fingerprint::hex("foobar"), "85944171f73967e8");
  EXPECT_EQ(Fingerprint::hex("aa"), "89c4307b54596b7");  // digest below 2^60: 15 digits
}

TEST(FingerprintTest, OutlineJsonIsCompactWithEscapedSolidus) {
  EXPECT_EQ(Fingerprint::outlineJSON({{}}), "[[]]");
  EXPECT_EQ(Fingerprint::outlineJSON({}), "[]");
  EXPECT_EQ(Fingerprint::outlineJSON({{"a/b", "q\"\\", "é🙂"}, {"\x01\n\t", "x"}}),
            "[[\"a\\/b\",\"q\\\"\\\\\",\"é🙂\"],[\"\\u0001\\n\\t\",\"x\"]]");
  EXPECT_EQ(Fingerprint::outlineJSON({{"ok", std::string("\xc3\x28")}}), std::nullopt);
  EXPECT_EQ(Fingerprint::outlineJSON({{std::string("\xed\xa0\x80")}}), std::nullopt);  // a surrogate
  // Each edge of UTF-8: the last or first valid sequence, and the invalid one beside it.
  const std::pair<const char*, bool> edges[] = {
      {"\xC2\x80", true},           // U+0080, the first two-byte sequence
      {"\xC1\xBF", false},          // U+007F written in two bytes (overlong)
      {"\xE0\xA0\x80", true},       // U+0800
      {"\xE0\x9F\xBF", false},      // U+07FF written in three bytes
      {"\xF0\x90\x80\x80", true},   // U+10000
      {"\xF0\x8F\xBF\xBF", false},  // U+FFFF written in four bytes
      {"\xED\x9F\xBF", true},       // U+D7FF, just below the surrogates
      {"\xED\xBF\xBF", false},      // U+DFFF, the last surrogate
      {"\xEE\x80\x80", true},       // U+E000, just above them
      {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF, the last code point
      {"\xF4\x90\x80\x80", false},  // U+110000
  };
  for (const auto& [text, valid] : edges) {
    const auto json = Fingerprint::outlineJSON({{text}});
    EXPECT_EQ(json.has_value(), valid) << ::testing::PrintToString(std::string(text));
    if (valid) {
      EXPECT_EQ(json, "[[\"" + std::string(text) + "\"]]");
    }
  }
}

TEST(FingerprintTest, LayoutHashesTheOutline) {
  const Bytes state = iconStateBytes({appEntry("com.a")}, {{appEntry("com.b"), folderEntry("W/k", {{appEntry("c")}})}});
  EXPECT_EQ(Fingerprint::layout(state, {}), Fingerprint::hex("[[\"com.a\"],[\"com.b\",\"folder(W\\/k)[c]\"]]"));
  EXPECT_EQ(Fingerprint::layout(iconStateBytes({}, {{}, {}}), {}), Fingerprint::hex("[[]]"));
}

TEST(FingerprintTest, UndecodableBytesHashThemselves) {
  const std::string text = "not a property list";
  const Bytes garbage(text.begin(), text.end());
  EXPECT_EQ(Fingerprint::layout(garbage, {}), Fingerprint::hex(text));
  const Bytes noDock = Plist::data(PlistArray{});
  EXPECT_EQ(Fingerprint::layout(noDock, {}), Fingerprint::hex(noDock));
}

TEST(FingerprintTest, OnlyTheArrangementCounts) {
  const Bytes binary = iconStateBytes({appEntry("com.a", "A")}, {{appEntry("com.b"), appEntry("com.c")}});
  // Same arrangement: XML encoding, other key order, extra keys and names.
  const std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>iconLists</key><array><array>
<dict><key>displayIdentifier</key><string>com.b</string><key>bundleIdentifier</key><string>com.b</string>
<key>displayName</key><string>Bee</string><key>extra</key><integer>7</integer></dict>
<dict><key>bundleIdentifier</key><string>com.c</string></dict>
</array></array>
<key>buttonBar</key><array><dict><key>bundleIdentifier</key><string>com.a</string></dict></array>
<key>somethingElse</key><true/>
</dict></plist>)";
  const Bytes sameArrangement(xml.begin(), xml.end());
  const std::string fp = Fingerprint::layout(binary, {});
  EXPECT_EQ(Fingerprint::layout(sameArrangement, {}), fp);
  EXPECT_EQ(Fingerprint::layout(binary, {testing::userApp("com.a", "Other name")}), fp);

  EXPECT_NE(Fingerprint::layout(iconStateBytes({appEntry("com.a")}, {{appEntry("com.c"), appEntry("com.b")}}), {}), fp);
  const Bytes folder = iconStateBytes({}, {{folderEntry("Work", {{appEntry("x")}})}});
  const Bytes renamed = iconStateBytes({}, {{folderEntry("Play", {{appEntry("x")}})}});
  EXPECT_NE(Fingerprint::layout(folder, {}), Fingerprint::layout(renamed, {}));
}

}  // namespace
}  // namespace gridloom
