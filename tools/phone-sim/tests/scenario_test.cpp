// Scenario files: every shipped one loads, mistakes are named, and shorthands become what a phone sends.
#include <gtest/gtest.h>

#include <QImage>

#include <fstream>

#include "tools/phone-sim/icon_state_edits.h"
#include "tools/phone-sim/plist_util.h"
#include "tools/phone-sim/png_writer.h"
#include "tools/phone-sim/phone_simulator.h"

namespace gridloom::sim {
namespace {

const std::filesystem::path kScenarioFiles = GRIDLOOM_PHONE_SIM_SCENARIOS;

// Walks the shipped folder and loads each .json file. It checks the 40-character UDID and that the
// icon state parses, and requires at least one file.
TEST(Scenario, EveryShippedFileLoads) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kScenarioFiles)) {
    if (entry.path().extension() != ".json") continue;
    SCOPED_TRACE(entry.path().filename().string());
    ++files;
    Scenario scenario;
    // ASSERT inside the loop stops the whole test at the first file that throws, and the trace
    // names that file.
    ASSERT_NO_THROW(scenario = loadScenario(entry.path()));
    EXPECT_EQ(scenario.phone.udid.size(), 40u);
    EXPECT_NE(parsePlist(scenario.iconState), nullptr);
  }
  EXPECT_GT(files, 0);
  // The file shows the built-in phone; the two must not drift apart.
  EXPECT_EQ(loadScenario(kScenarioFiles / "default.json"), defaultScenario());
}

TEST(Scenario, KnobsComeThroughAsWritten) {
  Scenario locked = loadScenario(kScenarioFiles / "locked.json");
  EXPECT_EQ(locked.pairing, PairingMode::locked);
  EXPECT_EQ(locked.apps, defaultScenario().apps);

  Scenario tablet = loadScenario(kScenarioFiles / "tablet.json");
  EXPECT_EQ(tablet.phone.deviceClass, "iPad");
  // std::get throws if the metric is stored as the other kind. Column counts must load as integers
  // and widths as doubles.
  EXPECT_EQ(std::get<std::int64_t>(tablet.metrics.at("homeScreenIconColumns")), 6);
  EXPECT_EQ(std::get<double>(tablet.metrics.at("homeScreenWidth")), 1180.0);
  EXPECT_EQ(tablet.browsePageSize, 4u);
  EXPECT_TRUE(tablet.apps.back().png.empty());  // "icon": null
  // The tablet file's icon state must carry only whole-second dates.
  EXPECT_FALSE(hasFractionalDates(tablet.iconState)) << "iPadOS 17 keeps whole seconds";

  // The built-in phone answers as iOS 18 does; the dictionary form is a scenario's choice.
  const Scenario builtIn = defaultScenario();
  EXPECT_EQ(builtIn.iconStateForm, "list");
  EXPECT_TRUE(builtIn.emptyFrameReplies);
  EXPECT_TRUE(hasFractionalDates(builtIn.iconState));
  Scenario dictionary = loadScenario(kScenarioFiles / "dictionary-form.json");
  EXPECT_EQ(dictionary.iconStateForm, "dictionary");
  EXPECT_FALSE(dictionary.emptyFrameReplies);
  // The dictionary form changes only the reply shape and emptyFrameReplies, not the stored icon
  // state.
  EXPECT_EQ(dictionary.iconState, builtIn.iconState);
  EXPECT_TRUE(loadScenario(kScenarioFiles / "ignores-fractional-dates.json").faults.ignoreFractionalDateWrites);
  // The base "default" with wholeSecondDates keeps the built-in layout but drops the date
  // fractions. The entry count checked next must not change.
  Scenario whole = parseScenario(R"({"base": "default", "wholeSecondDates": true})", ".");
  EXPECT_FALSE(hasFractionalDates(whole.iconState));
  EXPECT_EQ(toListForm(whole.iconState).size(), toListForm(builtIn.iconState).size()) << "only the dates changed";

  // Sets every fault knob at once, so each line below checks that a key reaches its field
  // unchanged.
  Scenario faults = parseScenario(R"({
    "base": "default",
    "faults": {"noReply": ["getIconState"], "closeMidReply": ["Browse"], "changeLayoutAfterReads": 3,
               "changedIconState": {"buttonBar": [], "iconLists": [["com.apple.Maps"]]}, "browseError": "Busy",
               "dropAppOnWrite": "x", "dropWidgetOnWrite": true, "reorderPagesOnWrite": true, "ignoreWrites": true,
               "errorInsteadOfState": true, "refuseServices": ["com.apple.springboardservices"],
               "writesAffected": 2, "replyDelayMs": {"setIconState": 250},
               "cannedReplies": {"getIconPNGData": {"$raw": "AAEC"}, "getHomeScreenIconMetrics": [1]}}
  })", ".");
  EXPECT_EQ(faults.faults.noReply, std::set<std::string>{"getIconState"});
  EXPECT_EQ(faults.faults.closeMidReply, std::set<std::string>{"Browse"});
  EXPECT_EQ(faults.faults.changeLayoutAfterReads, 3);
  EXPECT_FALSE(faults.faults.changedIconState.empty());
  EXPECT_EQ(faults.faults.browseError, "Busy");
  EXPECT_EQ(faults.faults.writesAffected, 2);
  EXPECT_EQ(faults.faults.replyDelayMs, (std::map<std::string, int>{{"setIconState", 250}}));
  // A "$raw" value is base64 stored as bytes. A plain JSON value is stored as plist bytes, which
  // here parse back to an array.
  EXPECT_EQ(faults.faults.cannedReplies.at("getIconPNGData"), (Bytes{0, 1, 2}));
  EXPECT_TRUE(isArray(parsePlist(faults.faults.cannedReplies.at("getHomeScreenIconMetrics")).get()));
  EXPECT_TRUE(faults.faults.ignoreWrites && faults.faults.dropWidgetOnWrite && faults.faults.reorderPagesOnWrite &&
              faults.faults.errorInsteadOfState);
}

TEST(Scenario, MistakesAreNamed) {
  TempFolder folder;
  struct Case {
    const char* json;
    const char* says;
  };
  // Each case pairs JSON the parser must reject with text its message must contain. Most expect
  // the dotted path to the bad key, such as apps[0].icon.color.
  const Case cases[] = {
      {R"({"phone": )", "not JSON"},
      {R"([])", "expected an object"},
      {R"({"pairng": "paired"})", "unknown key \"pairng\""},
      {R"({"pairing": "maybe"})", "\"maybe\" is not one of"},
      {R"({"phone": {"udid": "1234"}})", "phone.udid"},
      {R"({"phone": {"udid": "zz1c7a2e9b0d4c6a8e5f1b2d3c4a5e6f7a8b9c0d"}})", "not 40 hex digits"},
      {R"({"phone": {"name": 7}})", "phone.name: expected text"},
      {R"({"apps": [{"bundleID": "a", "icon": "nowhere.png"}]})", "apps[0].icon: cannot read"},
      {R"({"apps": [{"bundleID": "a", "icon": {"color": "red"}}]})", "apps[0].icon.color: colour must be #RRGGBB"},
      {R"({"apps": [{"bundleID": "a", "colour": "#FF0000"}]})", "apps[0]: unknown key \"colour\""},
      {R"({"metrics": {"homeScreenIconColumns": "four"}})", "metrics.homeScreenIconColumns"},
      {R"({"iconState": {"iconLists": ["a"]}})", "iconState.iconLists[0]: a page is a list"},
      {R"({"iconState": {"buttonBar": [null]}})", "null"},
      {R"({"iconState": {"file": "missing.plist"}})", "iconState: cannot read"},
      {R"({"faults": {"changeLayoutAfterReads": -1}})", "faults.changeLayoutAfterReads"},
      {R"({"faults": {"noReply": "getIconState"}})", "faults.noReply: expected a list"},
      {R"({"faults": {"replyDelayMs": {"getIconState": -5}}})", "faults.replyDelayMs.getIconState"},
      {R"({"faults": {"cannedReplies": {"getIconState": {"$raw": "!!"}}}})", "$raw is not base64"},
      {R"({"base": "fancy"})", "the only base is \"default\""},
      {R"({"browsePageSize": 0})", "browsePageSize"},
      {R"({"iconStateForm": "tree"})", "iconStateForm"},
      {R"({"emptyFrameReplies": "yes"})", "emptyFrameReplies: expected true or false"},
      {R"({"faults": {"ignoreFractionalDateWrites": 1}})", "faults.ignoreFractionalDateWrites"},
      {R"({"iconState": {"buttonBar": [{"when": {"$date": 1e300}}]}})", "$date is out of range"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    // A case that parses is reported as "accepted". Only ScenarioError is caught, so any other
    // exception fails the test outright.
    try {
      parseScenario(c.json, folder.path());
      ADD_FAILURE() << "accepted";
    } catch (const ScenarioError& error) {
      EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
    }
  }
  // A file's errors name the file.
  auto file = folder.path() / "broken.json";
  // The error for a file must name both the file and the offending key.
  std::ofstream(file) << R"({"connected": "yes"})";
  try {
    loadScenario(file);
    ADD_FAILURE() << "accepted";
  } catch (const ScenarioError& error) {
    EXPECT_NE(std::string(error.what()).find("broken.json"), std::string::npos) << error.what();
    EXPECT_NE(std::string(error.what()).find("connected"), std::string::npos) << error.what();
  }
}

TEST(Scenario, ShorthandsBecomePhoneEntries) {
  TempFolder folder;
  {
    Plist state(plist_new_dict());
    plist_dict_set_item(state.get(), "buttonBar", plist_new_array());
    plist_dict_set_item(state.get(), "iconLists", plist_new_array());
    plist_dict_set_item(state.get(), "custom", plist_new_string("kept"));
    std::string xml = toXML(state.get());
    // This file is the source for the {"file": ...} case below; its extra "custom" key must
    // survive loading.
    std::ofstream(folder.path() / "state.plist") << xml;
  }
  Scenario scenario = parseScenario(R"({
    "apps": [{"bundleID": "a.b", "name": "Shown", "version": "4.1"}],
    "iconState": {
      "buttonBar": ["a.b", "not.installed"],
      "iconLists": [[{"listType": "folder", "displayName": "F", "iconLists": [["a.b"]], "extra": {"$data": "AAEC"}},
                     {"webClipURL": "https://example.com", "displayIdentifier": "clip", "when": {"$date": 10.25}}]]
    }
  })", folder.path());
  Plist root = parsePlist(scenario.iconState);
  plist_t dock = plist_dict_get_item(root.get(), "buttonBar");
  plist_t app = plist_array_get_item(dock, 0);
  // A bare bundle ID in the dock expands into a full entry. Both identifiers are set from it, and
  // the name and version are taken from the matching app.
  EXPECT_EQ(dictString(app, "bundleIdentifier"), "a.b");
  EXPECT_EQ(dictString(app, "displayIdentifier"), "a.b");
  EXPECT_EQ(dictString(app, "displayName"), "Shown");
  EXPECT_EQ(dictString(app, "bundleVersion"), "4.1");
  // An ID with no matching app still becomes an entry, shown under its bundle ID.
  EXPECT_EQ(dictString(plist_array_get_item(dock, 1), "displayName"), "not.installed");
  plist_t page = plist_array_get_item(plist_dict_get_item(root.get(), "iconLists"), 0);
  plist_t folderEntry = plist_array_get_item(page, 0);
  plist_t inner = plist_array_get_item(plist_array_get_item(plist_dict_get_item(folderEntry, "iconLists"), 0), 0);
  EXPECT_EQ(dictString(inner, "bundleIdentifier"), "a.b");
  // "$data" turns into a plist data node inside the folder entry.
  EXPECT_EQ(plist_get_node_type(plist_dict_get_item(folderEntry, "extra")), PLIST_DATA);
  plist_t when = plist_dict_get_item(plist_array_get_item(page, 1), "when");
  ASSERT_EQ(plist_get_node_type(when), PLIST_DATE);
  std::int32_t seconds = 0, microseconds = 0;
  plist_get_date_val(when, &seconds, &microseconds);
  // A "$date" of 10.25 splits into 10 seconds and 250000 microseconds.
  EXPECT_EQ(seconds, 10);
  EXPECT_EQ(microseconds, 250000);

  Scenario fromFile = parseScenario(R"({"iconState": {"file": "state.plist"}})", folder.path());
  Plist loaded = parsePlist(fromFile.iconState);
  EXPECT_EQ(dictString(loaded.get(), "custom"), "kept");

  // Without an icon state the phone lays its apps out itself: four in the dock, hidden apps nowhere.
  Scenario laidOut = parseScenario(R"({"apps": [{"bundleID": "1"}, {"bundleID": "2"}, {"bundleID": "3"},
    {"bundleID": "4"}, {"bundleID": "5"}, {"bundleID": "h", "tags": ["hidden"]}]})", ".");
  Plist laid = parsePlist(laidOut.iconState);
  EXPECT_EQ(plist_array_get_size(plist_dict_get_item(laid.get(), "buttonBar")), 4u);
  plist_t pages = plist_dict_get_item(laid.get(), "iconLists");
  ASSERT_EQ(plist_array_get_size(pages), 1u);
  EXPECT_EQ(plist_array_get_size(plist_array_get_item(pages, 0)), 1u);
}

TEST(Scenario, IconsDecodeAsTheirColour) {
  struct Case {
    const char* what;
    Bytes png;
    QRgb colour;
    int size;
  };
  Scenario tablet = loadScenario(kScenarioFiles / "tablet.json");
  Scenario builtIn = defaultScenario();
  const Case cases[] = {
      {"generated", solidColourPNG(60, 60, 0x12, 0x34, 0x56), qRgb(0x12, 0x34, 0x56), 60},
      {"larger than one deflate block", solidColourPNG(200, 200, 0xFE, 0x01, 0x80), qRgb(0xFE, 0x01, 0x80), 200},
      {"scenario colour", builtIn.apps[1].png, qRgb(0x1E, 0x88, 0xE5), 60},
      {"scenario file", tablet.apps[4].png, qRgb(0xE8, 0x5D, 0x3A), 120},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QImage image;
    ASSERT_TRUE(image.loadFromData(c.png.data(), static_cast<int>(c.png.size()), "PNG"));
    EXPECT_EQ(image.width(), c.size);
    EXPECT_EQ(image.height(), c.size);
    // Only the two opposite corners are sampled, which catches a size or row-layout error without
    // checking every pixel.
    EXPECT_EQ(image.pixel(0, 0), c.colour);
    EXPECT_EQ(image.pixel(c.size - 1, c.size - 1), c.colour);
  }
  // A zero width is rejected with std::invalid_argument instead of producing an image.
  EXPECT_THROW(solidColourPNG(0, 10, 0, 0, 0), std::invalid_argument);
}

}  // namespace
}  // namespace gridloom::sim
