/*
 * Checks the JSON form of layouts and related records. It covers round trips through toJSON, dump,
 * parse and the matching FromJSON readers, the exact shapes written for kinds and containers, and
 * the error texts the readers raise. Errors are caught as JSONFormError and compared by their
 * what() text, which starts with a path such as dock[0].name. Most tests start from sampleLayout
 * and change one field at a time.
 */
#include "layout/json_form.h"

#include <gtest/gtest.h>

using namespace gridloom;
using namespace gridloom::json_form;

namespace {

// An app with a name and icon bytes of its own, so that both show in the JSON form.
HomeItem iconApp(const std::string& id) { return {ItemID(id), kind::App{id}, id + " name", {1, 2, 3}}; }

Layout sampleLayout() {
  Layout l;
  l.dock = {iconApp("dock.a")};
  // The folder has two pages, the second one empty, so the round-trip test can check that an empty
  // folder page is written as an empty array.
  HomeItem folder{ItemID("folder:1"), kind::Folder{"Work", {{iconApp("f.a"), iconApp("f.b")}, {}}}, "Work", {0xff}};
  HomeItem widget{ItemID("widget:2"), kind::Widget{WidgetSize::extraLarge}, "W", {}};
  HomeItem clip{ItemID("clip"), kind::WebClip{}, "Clip", {}};
  HomeItem web{ItemID("web"), kind::WebApp{"com.web"}, "Web", {}};
  HomeItem unknown{ItemID("unknown:3"), kind::Unknown{}, "", {}};
  // The middle page is empty. Failure paths index into the first page, where pages[0][1] is the
  // widget.
  l.pages = {{folder, widget, clip}, {}, {web, unknown}};
  l.bank = {iconApp("bank.a")};
  return l;
}

// Runs f and returns the JSONFormError text, or "no error" when f returns normally. Any other
// exception passes through to the test.
std::string errorOf(auto&& f) {
  try {
    f();
  } catch (const JSONFormError& e) {
    return e.what();
  }
  return "no error";
}

}  // namespace

TEST(JSONFormTest, LayoutRoundTripsEverything) {
  const Layout l = sampleLayout();
  const JSON j = toJSON(l);
  // Dumping and reparsing sends the round trip through text, not only through the in-memory JSON
  // value.
  EXPECT_EQ(layoutFromJSON(JSON::parse(j.dump())), l);
  // Empty pages stay empty arrays, inside folders too.
  EXPECT_EQ(j["pages"][1], JSON::array());
  EXPECT_EQ(j["pages"][0][0]["kind"]["folder"]["pages"][1], JSON::array());
}

TEST(JSONFormTest, WrittenShapes) {
  // Ids are written as objects with a raw key, and the icon bytes {1,2,3} are written in Base64 as
  // AQID.
  EXPECT_EQ(toJSON(iconApp("com.a")), JSON::parse(R"({"id":{"raw":"com.a"},"kind":{"app":{"bundleID":"com.a"}},
      "name":"com.a name","raw":"AQID"})"));
  EXPECT_EQ(toJSON(ItemKind{kind::WebClip{}}), JSON::parse(R"({"webClip":{}})"));
  EXPECT_EQ(toJSON(ItemKind{kind::Unknown{}}), JSON::parse(R"({"unknown":{}})"));
  // A case whose payload field has no name writes it under the key _0.
  EXPECT_EQ(toJSON(Container{container::PageAt{3}}), JSON::parse(R"({"page":{"_0":3}})"));
  EXPECT_EQ(toJSON(Container{container::Folder{"f", 1}}), JSON::parse(R"({"folder":{"_0":{"raw":"f"},"page":1}})"));
  EXPECT_EQ(toJSON(Container{container::Dock{}}), JSON::parse(R"({"dock":{}})"));
  const Slot s{container::Folder{"f", 2}, 5};
  EXPECT_EQ(slotFromJSON(toJSON(s)), s);
}

TEST(JSONFormTest, KindNeedsExactlyOneKnownKey) {
  const char* bad[] = {
      R"({"app":{"bundleID":"a"},"folder":{"name":"x","pages":[]}})",
      R"({})",
      R"({"spaceship":{}})",
  };
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    // Two keys, no key and an unrecognised key all give the same message, prefixed by the path
    // argument "kind".
    EXPECT_EQ(errorOf([&] { itemKindFromJSON(JSON::parse(text), "kind"); }),
              "kind: Invalid number of keys found, expected one.");
  }
  // Unknown keys inside a payload are ignored.
  EXPECT_EQ(itemKindFromJSON(JSON::parse(R"({"webApp":{"bundleID":"w","extra":1}})")), ItemKind(kind::WebApp{"w"}));
  // The case's value must be an object.
  EXPECT_NE(errorOf([] { itemKindFromJSON(JSON::parse(R"({"webClip":1})")); }), "no error");
}

// Each copy breaks one field, and the expected prefix is the path to it. A null name is reported
// as missing rather than as the wrong type.
TEST(JSONFormTest, ReadingFailsAsAWhole) {
  JSON noBank = toJSON(sampleLayout());
  noBank.erase("bank");
  JSON badSize = toJSON(sampleLayout());
  badSize["pages"][0][1]["kind"]["widget"]["size"] = "Large";
  JSON badBase64 = toJSON(sampleLayout());
  badBase64["dock"][0]["raw"] = "AQ*D";
  JSON nullName = toJSON(sampleLayout());
  nullName["dock"][0]["name"] = nullptr;
  JSON numberName = toJSON(sampleLayout());
  numberName["dock"][0]["name"] = 5;
  EXPECT_EQ(errorOf([&] { layoutFromJSON(noBank); }), "bank: missing value");
  EXPECT_EQ(errorOf([&] { layoutFromJSON(badSize); }), "pages[0][1].kind.widget.size: unknown widget size \"Large\"");
  EXPECT_EQ(errorOf([&] { layoutFromJSON(badBase64); }), "dock[0].raw: invalid Base64 data");
  EXPECT_EQ(errorOf([&] { layoutFromJSON(nullName); }), "dock[0].name: missing value");
  EXPECT_EQ(errorOf([&] { layoutFromJSON(numberName); }), "dock[0].name: expected a string, found a number");
}

TEST(JSONFormTest, Base64IsStrict) {
  EXPECT_EQ(base64Decode(""), Bytes{});
  EXPECT_EQ(base64Decode("AQ=="), Bytes{1});
  EXPECT_EQ(base64Decode("AQI="), (Bytes{1, 2}));
  // Input must be padded four-character groups from the standard alphabet. Unpadded input,
  // misplaced padding, data after padding, a line break, and the characters - and _ are all
  // rejected.
  for (const char* bad : {"AQ", "A===", "AQ=A", "AQ==AQ==", "AQ\nI=", "AQ-_"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(base64Decode(bad), JSONFormError);
  }
  // Lengths 0 to 9 cover every remainder modulo 3, so every padding case is encoded and decoded
  // back.
  for (std::size_t n = 0; n < 10; ++n) {
    Bytes b;
    for (std::size_t i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(i * 97 + 200));
    EXPECT_EQ(base64Decode(base64Encode(b)), b);
  }
}

TEST(JSONFormTest, ProfileAndInstalledApp) {
  const DeviceProfile p = DeviceProfile::phone("iPhone13,2");
  EXPECT_EQ(deviceProfileFromJSON(JSON::parse(toJSON(p).dump())), p);
  JSON missing = toJSON(p);
  missing.erase("pagesShownTogether");
  EXPECT_THROW(deviceProfileFromJSON(missing), JSONFormError);
  JSON fraction = toJSON(p);
  // A fractional number is rejected where an integer is read.
  fraction["columns"] = 4.5;
  EXPECT_THROW(deviceProfileFromJSON(fraction), JSONFormError);
  JSON badCutout = toJSON(p);
  badCutout["cutout"] = "Notch";
  EXPECT_THROW(deviceProfileFromJSON(badCutout), JSONFormError);

  // Empty optional fields are left out when written and read back as nullopt.
  const InstalledApp bare{"com.a", "A", InstalledApp::AppType::user, true, std::nullopt, std::nullopt};
  const JSON j = toJSON(bare);
  EXPECT_FALSE(j.contains("category"));
  EXPECT_FALSE(j.contains("version"));
  EXPECT_EQ(installedAppFromJSON(j), bare);
  const InstalledApp full{"com.b", "B", InstalledApp::AppType::other, false, "Games", "1.2"};
  EXPECT_EQ(installedAppFromJSON(toJSON(full)), full);
  JSON nullCategory = toJSON(full);
  nullCategory["category"] = nullptr;
  // For an optional field, an explicit null reads as nullopt. For a layout item's name, a null is
  // an error.
  EXPECT_EQ(installedAppFromJSON(nullCategory).category, std::nullopt);
  JSON badType = toJSON(full);
  // The bare string "user" is not accepted for type, even though user is one of the AppType
  // values.
  badType["type"] = "user";
  EXPECT_THROW(installedAppFromJSON(badType), JSONFormError);
}
