/*
 * Tests IconStateCodec on fixture files and on property lists built in code. Most cases go from a
 * PlistValue, through Plist::data, into IconStateCodec::decode, and compare each item through its
 * "id kind name" text from entryText. Other cases encode a layout, or single items, back to
 * property lists and check which raw keys survive. Error cases compare the exact LayoutError
 * produced. Ids the codec makes, such as "widget:1", come from a counter that starts afresh with
 * each decode.
 */
#include "layout/icon_state_codec.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>

using namespace gridloom;
using ::testing::ElementsAre;

namespace {

Bytes readFixture(const std::string& name) {
  // GRIDLOOM_TEST_DATA names the fixture directory; if the file is missing, the expectation fails
  // and the returned bytes are empty.
  std::ifstream in(std::string(GRIDLOOM_TEST_DATA) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

InstalledApp installed(std::string id, std::string name, InstalledApp::AppType type = InstalledApp::AppType::user) {
  return {std::move(id), std::move(name), type, false, std::nullopt, std::nullopt};
}

const std::vector<InstalledApp>& fixtureApps() {
  using T = InstalledApp::AppType;
  // A function-local static built once; the "other" entry lets tests see a non-user, non-system
  // type.
  static const std::vector<InstalledApp> apps = {
      installed("com.apple.mobilephone", "Phone App", T::system),
      installed("com.example.notes", "Notes"),
      installed("com.apple.weather", "Weather", T::system),
      installed("com.example.mail", "Mail"),
      installed("com.example.camera", "Camera", T::system),
      installed("com.example.books", "Books"),
      installed("com.example.hidden", "Hidden", T::other),
  };
  return apps;
}

// Serialises the value first, so the codec always reads bytes, just as it does from a real device.
Layout decodeValue(const PlistValue& state, const std::vector<InstalledApp>& apps = {}) {
  return IconStateCodec::decode(Plist::data(state), apps);
}

PlistDictionary dict(std::initializer_list<std::pair<const std::string, PlistValue>> entries) {
  return PlistDictionary(entries);
}

// The dictionary form with one page holding `entries`.
PlistValue onePage(PlistArray entries) {
  return dict({{"buttonBar", PlistArray{}}, {"iconLists", PlistArray{std::move(entries)}}});
}

// "id kind name" of every item of a page, folders opened one level: readable comparisons.
std::string entryText(const HomeItem& item) {
  // The index into this table is the position of the alternative in item.kind, so the order must
  // match the variant's order.
  static constexpr const char* kKinds[] = {"app", "folder", "widget", "webClip", "webApp", "unknown"};
  std::string s = item.id.raw() + " " + kKinds[item.kind.index()] + " " + item.name;
  if (const auto* w = std::get_if<kind::Widget>(&item.kind)) s += " " + std::string(toString(w->size));
  if (const auto* a = std::get_if<kind::WebApp>(&item.kind)) s += " " + a->bundleID;
  // Calls itself for folder members, so nested folders are expanded too, as the
  // AFolderEndingInAFolder test expects; pages are joined by " | " and the items on a page by ",
  // ".
  if (const auto* f = item.folder()) {
    s += " [";
    for (std::size_t p = 0; p < f->pages.size(); ++p) {
      if (p) s += " | ";
      for (std::size_t i = 0; i < f->pages[p].size(); ++i) s += (i ? ", " : "") + entryText(f->pages[p][i]);
    }
    s += "]";
  }
  return s;
}

std::vector<std::string> entryTexts(const Page& page) {
  std::vector<std::string> out;
  for (const auto& item : page) out.push_back(entryText(item));
  return out;
}

LayoutError decodeError(const Bytes& bytes) {
  try {
    IconStateCodec::decode(bytes, {});
  } catch (const LayoutError& e) {
    return e;
  }
  // If decode does not throw, this sentinel error is returned, so the comparison still fails and
  // shows the lack of an error.
  return LayoutError::malformed("(no error)");
}

}  // namespace

TEST(IconStateCodecTest, FixtureDecodesAlikeFromBinaryAndXML) {
  const Layout fromXML = IconStateCodec::decode(readFixture("iconstate.xml"), fixtureApps());
  const Layout fromBinary = IconStateCodec::decode(readFixture("iconstate.bplist"), fixtureApps());
  // The XML and binary encodings of the same state must decode to equal layouts.
  EXPECT_EQ(fromXML, fromBinary);

  // With no installed entry for it, the second dock app falls back to its bundle id as its name.
  EXPECT_THAT(entryTexts(fromXML.dock), ElementsAre("com.apple.mobilephone app Phone App",
                                                  "com.apple.mobilesafari app com.apple.mobilesafari"));
  ASSERT_EQ(fromXML.pages.size(), 3u);  // the string between the pages is skipped
  EXPECT_THAT(entryTexts(fromXML.pages[0]),
              ElementsAre("widget:1 widget Weather medium", "com.example.notes app Notes",
                          "webapp-1234 webApp Tracker com.apple.webapp", "clip-5678 webClip clip-5678",
                          "folder:3 folder Work [com.example.mail app Mail, opaque:3 unknown ? |  | "
                          "com.example.calendar app com.example.calendar]",
                          "unknown:4 unknown ?"));
  EXPECT_TRUE(fromXML.pages[1].empty());
  EXPECT_THAT(entryTexts(fromXML.pages[2]), ElementsAre("com.example.maps app com.example.maps"));
  EXPECT_TRUE(fromXML.bank.empty());

  // Raw keeps the entry as read: a folder without its lists, a non-dictionary wrapped.
  const HomeItem& folder = fromXML.pages[0][4];
  EXPECT_EQ(Plist::object(folder.raw), PlistValue(dict({{"iconType", "folder"},
                                                        {"displayName", "Work"},
                                                        {"displayIdentifier", "ignored.for.folders"},
                                                        {"folderColor", 7}})));
  EXPECT_EQ(Plist::object(folder.folderPages()[0][1].raw), PlistValue(dict({{"__opaque", "something-new"}})));
}

// The fixture's full encoding is compared against a stored XML, so every key the codec does not
// interpret must come back out.
TEST(IconStateCodecTest, FixtureEncodesWithEveryUninterpretedKeyAndType) {
  const Layout layout = IconStateCodec::decode(readFixture("iconstate.bplist"), fixtureApps());
  const PlistValue encoded = IconStateCodec::encode(layout, fixtureApps());
  EXPECT_EQ(encoded, Plist::object(readFixture("iconstate-encoded.xml")));
  // Through bytes as the phone gets them and decoded again, it encodes to the same state: nothing drifts.
  const Layout again = IconStateCodec::decode(IconStateCodec::encodedData(layout, fixtureApps()), fixtureApps());
  EXPECT_EQ(PlistValue(IconStateCodec::encode(again, fixtureApps())), encoded);
}

TEST(IconStateCodecTest, ListFormInTextIsRead) {
  // The same fixture apps give the decoded items their installed names.
  const Layout layout = IconStateCodec::decode(readFixture("iconstate-list.txt"), fixtureApps());
  EXPECT_THAT(entryTexts(layout.dock), ElementsAre("com.apple.mobilephone app Phone App"));
  ASSERT_EQ(layout.pages.size(), 2u);
  EXPECT_THAT(entryTexts(layout.pages[0]),
              ElementsAre("com.example.notes app Notes", "opaque:1 unknown ?",
                          "folder:2 folder Trips [com.example.maps app com.example.maps]"));
  EXPECT_TRUE(layout.pages[1].empty());
  // The bare string goes back as the same string; the text integer as an integer.
  EXPECT_EQ(IconStateCodec::encodeItem(layout.pages[0][1]), PlistValue("a bare string entry"));
  EXPECT_EQ(IconStateCodec::encodeItem(layout.pages[0][0]).dictionary()->at("badge"), PlistValue(-3));
}

TEST(IconStateCodecTest, EntryKindsIdsAndNames) {
  // "a.b" is installed twice, and the first name, "Named", is the one used.
  const std::vector<InstalledApp> apps = {installed("a.b", "Named"), installed("a.b", "Second"),
                                          installed("host.app", "Host")};
  struct Case {
    const char* what;
    PlistDictionary entry;
    std::vector<InstalledApp> apps;
    std::string expected;
  };
  // Rules shown: an app takes its installed name first, then displayName, then its bundle id; a
  // display id that differs from the bundle id makes a web app; that plus webClipURL makes a web
  // clip; an empty or non-string identifier counts as absent.
  const std::vector<Case> cases = {
      {"installed name wins for an app", dict({{"bundleIdentifier", "a.b"}, {"displayName", "Shown"}}), apps,
       "a.b app Named"},
      {"display name without the installed app", dict({{"bundleIdentifier", "a.b"}, {"displayName", "Shown"}}), {},
       "a.b app Shown"},
      {"bundle id as last resort", dict({{"bundleIdentifier", "a.b"}}), {}, "a.b app a.b"},
      {"web app", dict({{"displayIdentifier", "x"}, {"bundleIdentifier", "y"}}), {}, "x webApp x y"},
      {"web app name from the installed bundle", dict({{"displayIdentifier", "x"}, {"bundleIdentifier", "host.app"}}),
       apps, "x webApp Host host.app"},
      {"web clip", dict({{"displayIdentifier", "x"}, {"bundleIdentifier", "y"}, {"webClipURL", 1}}), {},
       "x webClip x"},
      {"web clip URL with only a bundle id", dict({{"bundleIdentifier", "y"}, {"webClipURL", "u"}}), {},
       "y app y"},
      {"web clip URL and no identifier", dict({{"webClipURL", "u"}}), {}, "unknown:1 unknown ?"},
      {"equal identifiers", dict({{"displayIdentifier", "a.b"}, {"bundleIdentifier", "a.b"}}), apps,
       "a.b app Named"},
      {"identifiers equal but for normalisation",
       dict({{"displayIdentifier", "caf\xC3\xA9"}, {"bundleIdentifier", "cafe\xCC\x81"}}), {},
       "caf\xC3\xA9 app caf\xC3\xA9"},
      {"folder beats widget", dict({{"listType", "folder"}, {"elementType", "widget"}}), {}, "folder:1 folder  []"},
      {"empty identifier is absent", dict({{"displayIdentifier", ""}}), {}, "unknown:1 unknown ?"},
      {"non-string identifier is absent", dict({{"displayIdentifier", 5}, {"displayName", "N"}}), {},
       "unknown:1 unknown ?"},
      {"widget size unknown", dict({{"iconType", "custom"}, {"gridSize", "huge"}}), {}, "widget:1 widget Widget small"},
      {"widget size missing", dict({{"elementType", "widget"}}), {}, "widget:1 widget Widget small"},
      {"widget extra large with its own id",
       dict({{"elementType", "widget"}, {"gridSize", "extraLarge"}, {"bundleIdentifier", "w.id"}}), {},
       "w.id widget Widget extraLarge"},
      {"widget named by its container", dict({{"elementType", "widget"}, {"containerBundleIdentifier", "host.app"}}),
       apps, "widget:1 widget Host small"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case is decoded as a one-page dictionary state with that case's installed apps.
    const Layout layout = decodeValue(onePage({c.entry}), c.apps);
    ASSERT_EQ(layout.pages.size(), 1u);
    EXPECT_THAT(entryTexts(layout.pages[0]), ElementsAre(c.expected));
  }
}

TEST(IconStateCodecTest, MadeIdsCountThroughOneDecodeFolderAfterItsContents) {
  const PlistDictionary widget = dict({{"elementType", "widget"}});
  const PlistDictionary unknown = dict({{"x", 1}});
  // A widget, then an unknown entry.
  EXPECT_THAT(entryTexts(decodeValue(onePage({widget, unknown})).pages[0]),
              ElementsAre("widget:1 widget Widget small", "unknown:2 unknown ?"));
  // A folder first: it is numbered after what it holds.
  const PlistDictionary folder =
      dict({{"listType", "folder"}, {"displayName", "F"}, {"iconLists", PlistArray{PlistArray{widget, unknown}}}});
  // The bare string "s" becomes an opaque unknown item, and its number follows the folder's.
  EXPECT_THAT(entryTexts(decodeValue(onePage({folder, "s"})).pages[0]),
              ElementsAre("folder:3 folder F [widget:2 widget Widget small, unknown:3 unknown ?]",
                          "opaque:4 unknown ?"));
  // The counter runs on across the dock and the pages.
  const PlistValue state = dict({{"buttonBar", PlistArray{unknown}}, {"iconLists", PlistArray{PlistArray{unknown}}}});
  // The dock is decoded first, so its unknown item takes 1 and the page's takes 2.
  const Layout l = decodeValue(state);
  EXPECT_EQ(l.dock[0].id, ItemID("unknown:1"));
  EXPECT_EQ(l.pages[0][0].id, ItemID("unknown:2"));
}

TEST(IconStateCodecTest, AFolderEndingInAFolderGetsAnIdOfItsOwn) {
  // The inner folder takes number 2 and nothing counts after it; the outer folder must not take number 2 as well.
  const PlistDictionary inner = dict({{"listType", "folder"}, {"iconLists", PlistArray{PlistArray{dict({{"bundleIdentifier", "a"}})}}}});
  const PlistDictionary outer = dict({{"listType", "folder"}, {"iconLists", PlistArray{PlistArray{inner}}}});
  const Layout l = decodeValue(onePage({outer, dict({{"x", 1}})}));
  EXPECT_THAT(entryTexts(l.pages[0]), ElementsAre("folder:3 folder  [folder:2 folder  [a app a]]", "unknown:4 unknown ?"));
}

TEST(IconStateCodecTest, ShapesOfTheState) {
  // Dictionary form: empty dock, an empty page, then a page with one app.
  const PlistDictionary app = dict({{"bundleIdentifier", "a"}});
  // A dictionary state with an empty dock, an empty first page, and then one app.
  const Layout l = decodeValue(dict({{"buttonBar", PlistArray{}}, {"iconLists", PlistArray{PlistArray{}, PlistArray{app}}}}));
  EXPECT_TRUE(l.dock.empty());
  ASSERT_EQ(l.pages.size(), 2u);
  EXPECT_TRUE(l.pages[0].empty());
  // Encoding drops the empty page and always writes "ignored", empty here since no installed apps
  // are given.
  const PlistDictionary encoded = IconStateCodec::encode(l, {});
  EXPECT_EQ(encoded.at("buttonBar"), PlistValue(PlistArray{}));
  EXPECT_EQ(encoded.at("iconLists"), PlistValue(PlistArray{PlistArray{app}}));
  EXPECT_EQ(encoded.at("ignored"), PlistValue(PlistArray{}));

  // Wrong types of the two keys are no error, and either key alone is enough.
  const Layout odd = decodeValue(dict({{"buttonBar", "x"}, {"iconLists", 3}}));
  EXPECT_TRUE(odd.dock.empty());
  EXPECT_TRUE(odd.pages.empty());
  EXPECT_EQ(decodeValue(dict({{"buttonBar", PlistArray{app}}, {"Error", "x"}})).dock.size(), 1u);
  EXPECT_EQ(decodeValue(dict({{"iconLists", PlistArray{PlistArray{app}}}})).pages.size(), 1u);
  // A list-form state with an empty page.
  const Layout list = decodeValue(PlistArray{PlistArray{app}, PlistArray{}});
  EXPECT_EQ(list.dock.size(), 1u);
  EXPECT_EQ(list.pages.size(), 1u);
}

TEST(IconStateCodecTest, BadStatesGiveExactErrors) {
  std::string deep = "<plist>";
  // 300 unclosed folder levels, far past the 128-level nesting limit, so the depth check must fire
  // before anything else.
  for (int i = 0; i < 300; ++i) deep += "<array><dict><key>listType</key><string>folder</string><key>iconLists</key><array>";
  deep += "</plist>";
  struct Case {
    const char* what;
    Bytes bytes;
    LayoutError expected;
  };
  const std::vector<Case> cases = {
      {"list whose third element is a string", Plist::data(PlistArray{PlistArray{}, PlistArray{}, "x"}),
       LayoutError::malformed("page is not a list")},
      {"list whose first element is a string", Plist::data(PlistArray{"x"}),
       LayoutError::malformed("icon state list has no dock")},
      {"empty list", Plist::data(PlistArray{}), LayoutError::malformed("icon state list has no dock")},
      {"top-level string", Plist::data(PlistValue("x")), LayoutError::malformed("unexpected icon state type")},
      {"top-level integer", Plist::data(PlistValue(7)), LayoutError::malformed("unexpected icon state type")},
      {"error answer", Plist::data(dict({{"Error", "InternalError"}, {"ErrorDescription", "unavailable"}})),
       LayoutError::malformed("icon state has neither buttonBar nor iconLists (Error: InternalError)")},
      {"error that is not text", Plist::data(dict({{"Error", 5}})),
       LayoutError::malformed("icon state has neither buttonBar nor iconLists")},
      {"empty dictionary", Plist::data(PlistDictionary{}),
       LayoutError::malformed("icon state has neither buttonBar nor iconLists")},
      {"not a property list", Bytes{'{', 'a'}, LayoutError::malformed("property list: expected '=' at line 1")},
      {"folders nested without end", Bytes(deep.begin(), deep.end()),
       LayoutError::malformed("property list: nested deeper than 128 levels")},
      {"huge input", Bytes(Plist::kMaxInputBytes + 1, ' '), LayoutError::malformed("property list: input larger than 64 MiB")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(decodeError(c.bytes), c.expected);
  }
}

TEST(IconStateCodecTest, EncodingItems) {
  // A folder read with iconType and no listType goes back with listType, a rename, and no empty pages.
  const PlistDictionary entry = dict({{"iconType", "folder"},
                                      {"displayName", "Old"},
                                      {"tint", 2.5},
                                      {"iconLists", PlistArray{PlistArray{}, PlistArray{dict({{"bundleIdentifier", "a"}})}}}});
  Layout l = decodeValue(onePage({entry}));
  HomeItem& folder = l.pages[0][0];
  folder.folder()->name = "New";
  folder.name = "New";
  EXPECT_EQ(IconStateCodec::encodeItem(folder),
            PlistValue(dict({{"listType", "folder"},
                             {"displayName", "New"},
                             {"tint", 2.5},
                             {"iconLists", PlistArray{PlistArray{dict({{"bundleIdentifier", "a"}})}}}})));

  // Non-folder entries come from raw alone, whatever kind and name say.
  HomeItem app = l.pages[0][0].folderPages()[1][0];
  app.name = "Renamed";
  app.kind = kind::Widget{WidgetSize::large};
  // Only raw is written for a non-folder, so changes to kind and name are not visible in the
  // output.
  EXPECT_EQ(IconStateCodec::encodeItem(app), PlistValue(dict({{"bundleIdentifier", "a"}})));

  // A folder whose raw is not a dictionary, and an item whose raw is not a property list.
  HomeItem broken = folder;
  broken.raw = Plist::data(PlistArray{});
  try {
    IconStateCodec::encodeItem(broken);
    ADD_FAILURE();
  } catch (const LayoutError& e) {
    EXPECT_EQ(e, LayoutError::malformed("item is not a dictionary"));
  }
  app.raw.clear();
  try {
    // Empty raw fails only when the property list is read during encode, with the parser's "empty
    // input" error.
    IconStateCodec::encode(Layout{{app}, {}, {}}, {});
    ADD_FAILURE();
  } catch (const LayoutError& e) {
    EXPECT_EQ(e, LayoutError::malformed("property list: empty input"));
  }
  // An unknown entry that happens to look like the wrapper of a non-dictionary entry goes back whole.
  const PlistDictionary lookalike = dict({{"__opaque", "x"}});
  // A genuine unknown dictionary is written out whole, even though its single key matches the
  // wrapper key used for non-dictionary entries.
  EXPECT_EQ(IconStateCodec::encodeItem(decodeValue(onePage({lookalike})).pages[0][0]), PlistValue(lookalike));
  // Raw in XML form (as the category folders carry it) is read too.
  const std::string xml = "<?xml version=\"1.0\"?><plist><dict><key>listType</key><string>folder</string></dict></plist>";
  // Raw may be XML rather than binary; the folder's name and empty page list are added to it on
  // encoding.
  HomeItem category{ItemID("folder:category:Games"), kind::Folder{"Games", {}}, "Games", Bytes(xml.begin(), xml.end())};
  EXPECT_EQ(IconStateCodec::encodeItem(category),
            PlistValue(dict({{"listType", "folder"}, {"displayName", "Games"}, {"iconLists", PlistArray{}}})));
}

TEST(IconStateCodecTest, IgnoredListsUnplacedUserAndSystemApps) {
  using T = InstalledApp::AppType;
  const std::vector<InstalledApp> apps = {installed("b", "B"), installed("a", "A", T::system),
                                          installed("o", "O", T::other), installed("p", "P"), installed("b", "B2")};
  const HomeItem placed = IconStateCodec::appItem(apps[3]);
  // The bank holds "b" and "a", and "p" is placed on a page.
  Layout layout{{}, {{placed}}, {IconStateCodec::appItem(apps[0]), IconStateCodec::appItem(apps[1])}};
  // The "ignored" list gets unplaced user and system apps only: "p" is placed, "o" has the other
  // type, and the repeated "b" appears once, sorted as a then b.
  EXPECT_EQ(IconStateCodec::encode(layout, apps).at("ignored"), PlistValue(PlistArray{"a", "b"}));
}

TEST(IconStateCodecTest, OutlineNamesFoldersByNameAndContents) {
  auto app = [](const char* id) { return IconStateCodec::appItem(installed(id, id)); };
  HomeItem work = IconStateCodec::folderItem("Work", {app("b"), app("c")});
  work.folder()->pages.push_back({app("d")});
  work.folder()->pages.push_back({});
  // The bank item "z" does not appear in the outline, and the empty first page gives an empty
  // list.
  const Layout layout{{}, {{}, {app("a"), work}}, {app("z")}};
  // A folder shows as folder(name) with its pages joined by "|", so the empty last page leaves a
  // trailing "|".
  EXPECT_EQ(IconStateCodec::outline(layout),
            (std::vector<std::vector<std::string>>{{}, {"a", "folder(Work)[b,c|d|]"}}));
}

TEST(IconStateCodecTest, NewItems) {
  const HomeItem f = IconStateCodec::folderItem("Games", {IconStateCodec::appItem(installed("g", "G"))});
  // The folder id is "folder:new-" followed by an uppercase version 4 UUID, and a second call
  // gives a different one.
  EXPECT_TRUE(std::regex_match(f.id.raw(), std::regex("folder:new-[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")))
      << f.id;
  EXPECT_NE(f.id, IconStateCodec::folderItem("Games", {}).id);
  EXPECT_EQ(entryText(f), f.id.raw() + " folder Games [g app G]");
  // A new folder's raw holds only listType and displayName; its contents live in kind.
  EXPECT_EQ(Plist::object(f.raw), PlistValue(dict({{"listType", "folder"}, {"displayName", "Games"}})));
  const HomeItem a = IconStateCodec::appItem(installed("com.x", "X"));
  EXPECT_EQ(Plist::object(a.raw), PlistValue(dict({{"bundleIdentifier", "com.x"}, {"displayIdentifier", "com.x"}})));
  // A name that has no property-list form leaves raw empty.
  EXPECT_TRUE(IconStateCodec::folderItem("bad \xFF", {}).raw.empty());
  // The three keys that encode always writes at the top level.
  EXPECT_EQ(IconStateCodec::topLevelKeys(), (std::set<std::string>{"buttonBar", "iconLists", "ignored"}));
}
