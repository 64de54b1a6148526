#include "layout/json_form.h"

#include <gtest/gtest.h>

using namespace gridloom;
using namespace gridloom::json_form;

namespace {

HomeItem app(const std::string& id) { return {ItemID(id), kind::App{id}, id + " name", {1, 2, 3}}; }

Layout sampleLayout() {
  Layout l;
  l.dock = {app("dock.a")};
  HomeItem folder{ItemID("folder:1"), kind::Folder{"Work", {{app("f.a"), app("f.b")}, {}}}, "Work", {0xff}};
  HomeItem widget{ItemID("widget:2"), kind::Widget{WidgetSize::extraLarge}, "W", {}};
  HomeItem clip{ItemID("clip"), kind::WebClip{}, "Clip", {}};
  HomeItem web{ItemID("web"), kind::WebApp{"com.web"}, "Web", {}};
  HomeItem unknown{ItemID("unknown:3"), kind::Unknown{}, "", {}};
  l.pages = {{folder, widget, clip}, {}, {web, unknown}};
  l.bank = {app("bank.a")};
  return l;
}

std::string errorOf(auto&& f) {
  try {
    f();
  } catch (const JSONFormError& e) {
    return e.what();
  }
  return "no error";
}

}  // namespace

TEST(JsonFormTest, LayoutRoundTripsEverything) {
  const Layout l = sampleLayout();
  const Json j = toJson(l);
  EXPECT_EQ(layoutFromJson(Json::parse(j.dump())), l);
  // Empty pages stay empty arrays, inside folders too.
  EXPECT_EQ(j["pages"][1], Json::array());
  EXPECT_EQ(j["pages"][0][0]["kind"]["folder"]["pages"][1], Json::array());
}

TEST(JsonFormTest, WrittenShapes) {
  EXPECT_EQ(toJson(app("com.a")), Json::parse(R"({"id":{"raw":"com.a"},"kind":{"app":{"bundleID":"com.a"}},
      "name":"com.a name","raw":"AQID"})"));
  EXPECT_EQ(toJson(ItemKind{kind::WebClip{}}), Json::parse(R"({"webClip":{}})"));
  EXPECT_EQ(toJson(ItemKind{kind::Unknown{}}), Json::parse(R"({"unknown":{}})"));
  EXPECT_EQ(toJson(Container{container::PageAt{3}}), Json::parse(R"({"page":{"_0":3}})"));
  EXPECT_EQ(toJson(Container{container::Folder{"f", 1}}), Json::parse(R"({"folder":{"_0":{"raw":"f"},"page":1}})"));
  EXPECT_EQ(toJson(Container{container::Dock{}}), Json::parse(R"({"dock":{}})"));
  const Slot s{container::Folder{"f", 2}, 5};
  EXPECT_EQ(slotFromJson(toJson(s)), s);
}

TEST(JsonFormTest, KindNeedsExactlyOneKnownKey) {
  const char* bad[] = {
      R"({"app":{"bundleID":"a"},"folder":{"name":"x","pages":[]}})",
      R"({})",
      R"({"spaceship":{}})",
  };
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    EXPECT_EQ(errorOf([&] { itemKindFromJson(Json::parse(text), "kind"); }),
              "kind: Invalid number of keys found, expected one.");
  }
  // Unknown keys inside a payload are ignored.
  EXPECT_EQ(itemKindFromJson(Json::parse(R"({"webApp":{"bundleID":"w","extra":1}})")), ItemKind(kind::WebApp{"w"}));
  // The case's value must be an object.
  EXPECT_NE(errorOf([] { itemKindFromJson(Json::parse(R"({"webClip":1})")); }), "no error");
}

TEST(JsonFormTest, ReadingFailsAsAWhole) {
  Json noBank = toJson(sampleLayout());
  noBank.erase("bank");
  Json badSize = toJson(sampleLayout());
  badSize["pages"][0][1]["kind"]["widget"]["size"] = "Large";
  Json badBase64 = toJson(sampleLayout());
  badBase64["dock"][0]["raw"] = "AQ*D";
  Json nullName = toJson(sampleLayout());
  nullName["dock"][0]["name"] = nullptr;
  Json numberName = toJson(sampleLayout());
  numberName["dock"][0]["name"] = 5;
  EXPECT_EQ(errorOf([&] { layoutFromJson(noBank); }), "bank: missing value");
  EXPECT_EQ(errorOf([&] { layoutFromJson(badSize); }), "pages[0][1].kind.widget.size: unknown widget size \"Large\"");
  EXPECT_EQ(errorOf([&] { layoutFromJson(badBase64); }), "dock[0].raw: invalid Base64 data");
  EXPECT_EQ(errorOf([&] { layoutFromJson(nullName); }), "dock[0].name: missing value");
  EXPECT_EQ(errorOf([&] { layoutFromJson(numberName); }), "dock[0].name: expected a string, found a number");
}

TEST(JsonFormTest, Base64IsStrict) {
  EXPECT_EQ(base64Decode(""), Bytes{});
  EXPECT_EQ(base64Decode("AQ=="), Bytes{1});
  EXPECT_EQ(base64Decode("AQI="), (Bytes{1, 2}));
  for (const char* bad : {"AQ", "A===", "AQ=A", "AQ==AQ==", "AQ\nI=", "AQ-_"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(base64Decode(bad), JSONFormError);
  }
  for (std::size_t n = 0; n < 10; ++n) {
    Bytes b;
    for (std::size_t i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(i * 97 + 200));
    EXPECT_EQ(base64Decode(base64Encode(b)), b);
  }
}

TEST(JsonFormTest, ProfileAndInstalledApp) {
  const DeviceProfile p = DeviceProfile::phone("iPhone13,2");
  EXPECT_EQ(deviceProfileFromJson(Json::parse(toJson(p).dump())), p);
  Json missing = toJson(p);
  missing.erase("pagesShownTogether");
  EXPECT_THROW(deviceProfileFromJson(missing), JSONFormError);
  Json fraction = toJson(p);
  fraction["columns"] = 4.5;
  EXPECT_THROW(deviceProfileFromJson(fraction), JSONFormError);
  Json badCutout = toJson(p);
  badCutout["cutout"] = "Notch";
  EXPECT_THROW(deviceProfileFromJson(badCutout), JSONFormError);

  const InstalledApp bare{"com.a", "A", InstalledApp::AppType::user, true, std::nullopt, std::nullopt};
  const Json j = toJson(bare);
  EXPECT_FALSE(j.contains("category"));
  EXPECT_FALSE(j.contains("version"));
  EXPECT_EQ(installedAppFromJson(j), bare);
  const InstalledApp full{"com.b", "B", InstalledApp::AppType::other, false, "Games", "1.2"};
  EXPECT_EQ(installedAppFromJson(toJson(full)), full);
  Json nullCategory = toJson(full);
  nullCategory["category"] = nullptr;
  EXPECT_EQ(installedAppFromJson(nullCategory).category, std::nullopt);
  Json badType = toJson(full);
  badType["type"] = "user";
  EXPECT_THROW(installedAppFromJson(badType), JSONFormError);
}
