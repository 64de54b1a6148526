/*
 * Tests that SampleData::fromJSON turns a JSON phone file into a layout, installed apps, sample
 * usage weights and icon colours. Small checks start from baseFile and change one part of it. A
 * parameterised suite maps each bad file to the error it must raise: a LayoutError for unresolved
 * ids, or a JSONFormError when the shape is wrong. The last tests load the sample file shipped
 * with the sources and check three things: that it is believable, that the validator and
 * IconStateCodec accept it, and that every Organiser mode yields a layout that still validates and
 * round-trips through the codec.
 */
#include "layout/sample_data.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <set>
#include <sstream>

#include "layout/icon_state_codec.h"
#include "layout/json_form.h"
#include "layout/layout_error.h"
#include "layout/layout_validator.h"
#include "layout/organiser.h"
#include "layout/plist.h"
#include "layout/tests/layout_builder.h"

using namespace gridloom;
using fixture::describe;
using JSON = nlohmann::json;

namespace {

// A small valid file; tests change one part of it.
JSON baseFile() {
  // App a carries an sf key and b does not, and b's launch count is fractional. Tests rely on
  // both.
  return JSON::parse(R"({
    "name": "Test Phone",
    "activity": {"from": "2026-01-01", "to": "2026-01-07"},
    "apps": [
      {"id": "a", "name": "Alpha", "category": "Games", "color": "#FF0000", "launches": 3, "sf": "star"},
      {"id": "b", "name": "Beta", "category": "Games", "color": "#00FF00", "launches": 1.5}
    ],
    "widgets": [{"id": "w", "name": "Clock", "size": "small", "color": "#0000FF"}],
    "dock": ["a"],
    "pages": [[{"widget": "w"}, "b"]],
    "libraryOnly": []
  })");
}

// Goes through dump() so the text-parsing entry point is the one under test.
SampleData load(const JSON& j) { return SampleData::fromJSON(j.dump()); }

std::string shippedText();

// A file that cannot be opened gives an empty string rather than an exception; the shipped-sample
// test asserts the text is non-empty to catch this.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string shippedText() {
  return readFile(std::string(GRIDLOOM_SOURCE_DIR) + "/Gridloom/resources/sample-layout.json");
}

// Each described problem is followed by a space, so an empty result means the validator reported
// nothing.
std::string problems(const Layout& layout, const std::vector<InstalledApp>& installed) {
  std::string out;
  for (const auto& p : LayoutValidator::validate(layout, DeviceProfile{}, installed)) out += describe(p) + " ";
  return out;
}

// Parses the item's raw plist bytes and dereferences the dictionary, so the item must carry a
// dictionary.
PlistDictionary rawOf(const HomeItem& item) {
  const PlistValue v = Plist::object(std::span<const std::uint8_t>(item.raw));
  return *v.dictionary();
}

}  // namespace

TEST(SampleDataTest, LoadsRecordsIntoLayoutAppsUsageAndColours) {
  const SampleData s = load(baseFile());
  EXPECT_EQ(describe(s.layout), "dock[a\"Alpha\"] [w\"Clock\"@small b\"Beta\"]");
  EXPECT_TRUE(s.layout.bank.empty());
  EXPECT_EQ(s.deviceName, "Test Phone");
  ASSERT_EQ(s.installed.size(), 2u);
  // Beta's record has category Games and an empty last field; unlike Alpha, Beta's row has no sf
  // key.
  EXPECT_EQ(s.installed[1], (InstalledApp{"b", "Beta", InstalledApp::AppType::user, false, "Games", std::nullopt}));
  EXPECT_EQ(s.usage.source, Usage::Source(Usage::Sample{}));
  EXPECT_EQ(s.usage.weight, (std::map<std::string, double>{{"a", 3}, {"b", 1.5}}));
  EXPECT_EQ(s.colors, (std::map<std::string, std::string>{{"a", "#FF0000"}, {"b", "#00FF00"}, {"w", "#0000FF"}}));

  // An app's raw dictionary has only bundle id, display id and name. A widget's raw dictionary
  // holds its type, id, grid size and name.
  EXPECT_EQ(rawOf(s.layout.dock[0]),
            (PlistDictionary{{"bundleIdentifier", "a"}, {"displayIdentifier", "a"}, {"displayName", "Alpha"}}));
  EXPECT_EQ(rawOf(s.layout.pages[0][0]), (PlistDictionary{{"elementType", "widget"},
                                                          {"iconType", "custom"},
                                                          {"displayIdentifier", "w"},
                                                          {"gridSize", "small"},
                                                          {"displayName", "Clock"}}));
}

// Folder numbers are given depth first across dock then pages. One is 1, its nested Inner is 2,
// Two is 3 and Three on the second page is 4.
TEST(SampleDataTest, FoldersAreNumberedAcrossTheFileOuterBeforeInner) {
  JSON j = baseFile();
  const JSON inner = {{"folder", "Inner"}, {"pages", {{"b"}}}};
  j["dock"] = {{{"folder", "One"}, {"pages", {{"a", inner}, JSON::array()}}}, {{"folder", "Two"}, {"pages", {{"b"}}}}};
  j["pages"] = {JSON::array(), {{{"folder", "Three"}, {"pages", {{"a"}}}}}};
  const SampleData s = load(j);
  // One's empty second page shows as the trailing " /", and the empty first page stays as "[]".
  EXPECT_EQ(describe(s.layout),
            "dock[folder:1\"One\"{a\"Alpha\" folder:2\"Inner\"{b\"Beta\"} /} folder:3\"Two\"{b\"Beta\"}] [] "
            "[folder:4\"Three\"{a\"Alpha\"}]");
  EXPECT_EQ(rawOf(s.layout.dock[0]), (PlistDictionary{{"listType", "folder"}, {"displayName", "One"}}));
}

// A second row for id a keeps the first row's name and colour but adds its launches, so 3 + 4 = 7.
// An app that is never placed still gets a weight and a colour.
TEST(SampleDataTest, RepeatedRowsFirstWinsExceptWeightsWhichAddUp) {
  JSON j = baseFile();
  j["apps"].push_back({{"id", "a"}, {"name", "Other"}, {"category", "X"}, {"color", "#111111"}, {"launches", 4}});
  j["apps"].push_back({{"id", "u"}, {"name", "Unplaced"}, {"category", "X"}, {"color", "#222222"}, {"launches", 2}});
  j["widgets"].push_back({{"id", "a"}, {"name", "W"}, {"size", "large"}, {"color", "#333333"}});
  const SampleData s = load(j);
  EXPECT_EQ(s.layout.dock[0].name, "Alpha");
  EXPECT_EQ(s.installed.size(), 4u);
  EXPECT_EQ(s.usage.weight.at("a"), 7);
  EXPECT_EQ(s.usage.weight.at("u"), 2);
  EXPECT_EQ(s.colors.at("a"), "#FF0000");  // an app's colour wins over a widget with the same id
  EXPECT_EQ(s.colors.at("u"), "#222222");
}

// When an entry has a widget key, it is read as a widget and its folder keys are ignored.
TEST(SampleDataTest, WidgetKeyWinsOverFolderKeys) {
  JSON j = baseFile();
  j["pages"] = {{{{"widget", "w"}, {"folder", "F"}, {"pages", {{"a"}}}}}};
  EXPECT_EQ(describe(load(j).layout), "dock[a\"Alpha\"] [w\"Clock\"@small]");
}

// When layoutError is empty, the test expects a JSONFormError from the decoder instead.
struct BadFile {
  const char* name;
  std::function<void(JSON&)> change;
  std::optional<LayoutError> layoutError;  // none: the decoder's error
};

// Lets gtest print the case name rather than the raw bytes of the struct.
void PrintTo(const BadFile& c, std::ostream* os) { *os << c.name; }

class SampleDataErrorTest : public ::testing::TestWithParam<BadFile> {};

TEST_P(SampleDataErrorTest, FailsWithTheRightError) {
  JSON j = baseFile();
  GetParam().change(j);
  const std::string text = j.dump();
  // Catching by type and comparing checks both the kind and the message of the LayoutError.
  if (GetParam().layoutError) {
    try {
      SampleData::fromJSON(text);
      FAIL() << "loaded";
    } catch (const LayoutError& e) {
      EXPECT_EQ(e, *GetParam().layoutError);
    }
  } else {
    EXPECT_THROW(SampleData::fromJSON(text), JSONFormError);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SampleDataErrorTest,
    ::testing::Values(
        BadFile{"UnknownApp", [](JSON& j) { j["pages"][0].push_back("zz"); },
                LayoutError::malformed("sample: unknown app zz")},
        BadFile{"UnknownWidget", [](JSON& j) { j["dock"].push_back({{"widget", "nope"}}); },
                LayoutError::malformed("sample: bad widget nope")},
        BadFile{"CapitalisedSize", [](JSON& j) { j["widgets"][0]["size"] = "Small"; },
                LayoutError::malformed("sample: bad widget w")},
        BadFile{"FolderWithoutPages", [](JSON& j) { j["pages"][0].push_back({{"folder", "F"}}); }, std::nullopt},
        BadFile{"NumberEntry", [](JSON& j) { j["pages"][0].push_back(5); }, std::nullopt},
        BadFile{"NullWidgetIsAFolderWithoutKeys", [](JSON& j) { j["pages"][0].push_back({{"widget", nullptr}}); },
                std::nullopt},
        BadFile{"NoLibraryOnly", [](JSON& j) { j.erase("libraryOnly"); }, std::nullopt},
        BadFile{"NoActivity", [](JSON& j) { j.erase("activity"); }, std::nullopt},
        BadFile{"ActivityWithoutTo", [](JSON& j) { j["activity"].erase("to"); }, std::nullopt},
        BadFile{"LaunchesAsText", [](JSON& j) { j["apps"][0]["launches"] = "3"; }, std::nullopt},
        BadFile{"ColourMissing", [](JSON& j) { j["apps"][1].erase("color"); }, std::nullopt},
        BadFile{"NameIsNull", [](JSON& j) { j["name"] = nullptr; }, std::nullopt},
        BadFile{"PageNotAnArray", [](JSON& j) { j["pages"][0] = "a"; }, std::nullopt},
        BadFile{"LibraryOnlyOfNumbers", [](JSON& j) { j["libraryOnly"] = {1}; }, std::nullopt},
        // A shape error anywhere wins over an unknown app earlier in the file.
        BadFile{"ShapeErrorWinsOverUnknownApp", [](JSON& j) {
                  // The unknown id zz alone would give a LayoutError. The bad libraryOnly must
                  // still produce the decoder's error, so the shape of the whole file is checked
                  // before ids are resolved.
                  j["dock"] = {"zz"};
                  j["libraryOnly"] = {1};
                }, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Covers truncated JSON, a top-level array and empty input.
TEST(SampleDataErrorTest, NotJSONAndNotAnObject) {
  EXPECT_THROW(SampleData::fromJSON(std::string_view("{\"name\": ")), JSONFormError);
  EXPECT_THROW(SampleData::fromJSON(std::string_view("[]")), JSONFormError);
  EXPECT_THROW(SampleData::fromJSON(std::string_view("")), JSONFormError);
}

// Widget rows are checked only when an entry places them, so an invalid size on an unplaced widget
// is accepted.
TEST(SampleDataTest, UnplacedBadWidgetIsNeverChecked) {
  JSON j = baseFile();
  j["widgets"].push_back({{"id", "v"}, {"name", "V"}, {"size", "Huge"}, {"color", "#000000"}});
  EXPECT_NO_THROW(load(j));
}

// The shipped sample phone serves several readers; each needs something of it.
TEST(ShippedSampleTest, IsABelievablePhoneForEveryReader) {
  const std::string text = shippedText();
  ASSERT_FALSE(text.empty());
  const SampleData s = SampleData::fromJSON(text);
  // Parsed again as raw JSON because sf, widget ids, activity and libraryOnly are checked on the
  // file itself.
  const JSON file = JSON::parse(text);

  EXPECT_FALSE(s.deviceName.empty());
  EXPECT_GE(s.installed.size(), 30u);
  EXPECT_LE(s.installed.size(), 45u);
  std::set<std::string> categories;
  // Apps with no category are counted together under the empty string.
  for (const auto& app : s.installed) categories.insert(app.category.value_or(""));
  EXPECT_GE(categories.size(), 6u);
  EXPECT_LE(categories.size(), 8u);
  for (const auto& row : file["apps"]) {
    EXPECT_TRUE(row.contains("sf") && row["sf"].is_string()) << row;
    EXPECT_GT(row["name"].get<std::string>().size(), 0u);
    // Seven characters fits the "#RRGGBB" form used throughout the file.
    EXPECT_EQ(row["color"].get<std::string>().size(), 7u);
  }
  std::vector<std::string> widgetIDs;
  for (const auto& row : file["widgets"]) widgetIDs.push_back(row["id"]);
  for (const char* kind : {"calendar", "weather", "photos"})
    EXPECT_THAT(widgetIDs, ::testing::Contains(::testing::HasSubstr(kind)));
  EXPECT_TRUE(file["activity"]["from"].is_string() && file["activity"]["to"].is_string());
  EXPECT_GE(file["libraryOnly"].size(), 2u);

  // The dock: four plain app ids.
  ASSERT_EQ(file["dock"].size(), 4u);
  for (const auto& e : file["dock"]) EXPECT_TRUE(e.is_string());

  // Pages: at least 4; page 0 holds 8+ apps, a folder and a widget; page 1 holds 3+ apps and starts with an app
  // whose name has 4 or more characters; somewhere a folder has two pages.
  const Layout& l = s.layout;
  ASSERT_GE(l.pages.size(), 4u);
  auto count = [](const Page& p, auto pred) { return std::count_if(p.begin(), p.end(), pred); };
  EXPECT_GE(count(l.pages[0], [](const HomeItem& i) { return i.isApp(); }), 8);
  EXPECT_GE(count(l.pages[0], [](const HomeItem& i) { return i.isFolder(); }), 1);
  EXPECT_GE(count(l.pages[0], [](const HomeItem& i) { return i.isWidget(); }), 1);
  EXPECT_GE(count(l.pages[1], [](const HomeItem& i) { return i.isApp(); }), 3);
  const auto firstApp = std::find_if(l.pages[1].begin(), l.pages[1].end(), [](const HomeItem& i) { return i.isApp(); });
  ASSERT_NE(firstApp, l.pages[1].end());
  EXPECT_GE(firstApp->name.size(), 4u);
  bool twoPageFolder = false;
  std::map<std::string, int> categoryOnPages;
  std::map<std::string, std::string> categoryOf;
  // emplace keeps the first category seen for a bundle id.
  for (const auto& app : s.installed) categoryOf.emplace(app.bundleID, app.category.value_or(""));
  for (const auto& page : l.pages)
    for (const auto& item : page) {
      if (item.folderPages().size() >= 2) twoPageFolder = true;
      // operator[] files ids that are not installed under the empty category instead of failing.
      if (item.isApp()) ++categoryOnPages[categoryOf[item.id.raw()]];
    }
  EXPECT_TRUE(twoPageFolder);
  // At least one category must have two or more apps on the top level of the pages.
  EXPECT_TRUE(std::any_of(categoryOnPages.begin(), categoryOnPages.end(), [](const auto& c) { return c.second >= 2; }));

  // Library-only apps are installed and placed nowhere.
  const auto placed = l.placedBundleIDs();
  for (const auto& id : file["libraryOnly"]) {
    EXPECT_EQ(placed.count(id.get<std::string>()), 0u) << id;
    EXPECT_TRUE(std::any_of(s.installed.begin(), s.installed.end(),
                            [&](const InstalledApp& a) { return a.bundleID == id.get<std::string>(); }));
  }
}

TEST(ShippedSampleTest, ValidatesOnTheDefaultPhoneAndSurvivesTheCodec) {
  const SampleData s = SampleData::fromJSON(shippedText());
  // An empty string means the layout validates on a default DeviceProfile with no problems.
  EXPECT_EQ(problems(s.layout, s.installed), "");
  // Encoding and decoding must keep the outline, so the sample survives being written out.
  const Layout decoded = IconStateCodec::decode(IconStateCodec::encodedData(s.layout, s.installed), s.installed);
  EXPECT_EQ(IconStateCodec::outline(decoded), IconStateCodec::outline(s.layout));
}

// Every arrangement of the sample phone can be applied: no blocking problem, and the codec writes it.
TEST(ShippedSampleTest, EveryModeProposesAnApplicableLayout) {
  const SampleData s = SampleData::fromJSON(shippedText());
  for (const OrganiseMode mode : kAllOrganiseModes) {
    for (const bool dock : {false, true}) {
      SCOPED_TRACE(std::string(toString(mode)) + (dock ? " with dock" : ""));
      OrganiseOptions o;
      o.includeDock = dock;
      // Folders are kept together only in the runs that leave the dock out, so both settings are
      // covered.
      o.keepFoldersTogether = !dock;
      // Colours from the sample are passed to every mode.
      o.iconColors = s.colors;
      const Layout l = Organiser::propose(mode, s.layout, s.usage, s.installed, DeviceProfile{}, o).layout;
      // On failure, the streamed problem list shows why the proposal was refused.
      EXPECT_TRUE(LayoutValidator::isValid(l, DeviceProfile{}, s.installed)) << problems(l, s.installed);
      const Layout decoded = IconStateCodec::decode(IconStateCodec::encodedData(l, s.installed), s.installed);
      EXPECT_EQ(IconStateCodec::outline(decoded), IconStateCodec::outline(l));
    }
  }
}
