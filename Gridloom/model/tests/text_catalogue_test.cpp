/*
 * Tests the text catalogue. It covers the format function that fills %@ and %lld placeholders, the
 * table of keyed English texts with its .one and .zero count variants, and the many lookup
 * functions built on it. It also checks how an installed Qt translator replaces the defaults. Most
 * tests are tables of cases compared as UTF-8 strings through s(). One test scans the
 * application's own sources for looked-up keys, so it depends on the GRIDLOOM_SOURCE_DIR
 * definition.
 */
#include "Gridloom/model/text_catalogue.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTranslator>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>

#include "Gridloom/model/tests/fake_translator.h"

namespace gridloom {
namespace {

using namespace catalogue;

std::string s(const QString& q) { return q.toStdString(); }

// %@ takes text and %lld an integer; a numbered form %n$ lets a translation reorder arguments or
// reuse one. A % that starts no known placeholder stays literal, %% becomes one %, a missing
// argument becomes empty text, and argument text is inserted as is without being scanned.
// 9000000000 passes through unchanged as a 64-bit integer.
TEST(TextFormat, PlaceholdersAndPercentSigns) {
  struct Case {
    const char* format;
    Args args;
    const char* want;
  };
  const std::vector<Case> cases = {
      {"%lld% of app opens", {40}, "40% of app opens"},
      {"%lld%% of app opens", {40}, "40% of app opens"},  // doubled in string tables
      {"%@ · %lld", {"Games", 3}, "Games · 3"},
      {"Pages: %lld → %lld", {-2, 9000000000LL}, "Pages: -2 → 9000000000"},
      {"%2$@ then %1$@", {"first", "second"}, "second then first"},
      {"%1$lld of %1$lld", {7}, "7 of 7"},
      {"100%", {}, "100%"},
      {"50% off, %d stays", {}, "50% off, %d stays"},
      {"%@ and %@", {"only"}, "only and "},  // a missing argument shows nothing
      {"“%@”", {"50%lld %@"}, "“50%lld %@”"},  // an argument is never read as a format
      {"%", {}, "%"},
      {"", {}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(s(format(QString::fromUtf8(c.format), c.args)), c.want) << c.format;
}

// Each key must appear once, be lowercase-led segments joined by dots, start with a listed area,
// and have non-empty English. A key ending .one or .zero is a count variant: its plain key must
// exist, and that key's English must hold a placeholder for the count.
TEST(TextCatalogue, TableKeysAreUniqueWellFormedAndTheirVariantsHaveAPlainKey) {
  static const std::set<std::string> areas = {
      "read",    "connect", "step",  "error",   "edit",    "mode",      "proposals", "profiles", "tile",
      "diff",    "changes", "review", "apply",  "canvas",  "folder",    "swipes",    "coach",    "cmd",
      "slot",    "sidebar", "help",  "inspector", "toolbar", "sample",  "heat",      "usage",    "problem",
      "history", "widget",  "view",  "drawer",  "device", "common",
      // application shell: menus, settings window, updates
      "menu", "action", "gallery", "stage", "readAgain", "settings", "assistants", "updates", "language", "licences",
      "app",
      // guided flows
      "welcome", "progress", "result",
      // editor window: the shelf, the find and move sheets
      "shelf", "find", "move",
      // the drawn phone
      "phone"};
  // For example "canvas.share" matches: two dot-joined segments, each starting lowercase. A key
  // with no dot fails.
  const std::regex shape("[a-z][A-Za-z0-9]*(\\.[a-z][A-Za-z0-9]*)+");
  std::set<std::string_view> seen;
  for (const Entry& e : entries()) {
    const std::string key(e.key);
    EXPECT_TRUE(seen.insert(e.key).second) << "twice: " << key;
    EXPECT_TRUE(std::regex_match(key, shape)) << key;
    EXPECT_TRUE(areas.count(key.substr(0, key.find('.')))) << key;
    EXPECT_FALSE(e.english.empty()) << key;
    // Only these two suffixes mark count variants; no other key is checked for a plain form.
    for (const char* suffix : {".one", ".zero"}) {
      if (key.ends_with(suffix)) {
        const std::string plain = key.substr(0, key.size() - std::string(suffix).size());
        EXPECT_TRUE(contains(plain)) << key;
        const std::string english(*englishDefault(plain));
        EXPECT_TRUE(english.find("%lld") != std::string::npos || english.find("%@") != std::string::npos) << plain;
      }
    }
  }
}

// Every key looked up with a literal anywhere in the application must be in the table.
TEST(TextCatalogue, EveryLookedUpKeyIsInTheTable) {
  namespace fs = std::filesystem;
  // Scans every .cpp and .h under Gridloom except paths containing /tests/, so keys used only by
  // tests are not required.
  const fs::path root = fs::path(GRIDLOOM_SOURCE_DIR) / "Gridloom";
  // Captures the first literal argument of catalogue::text or catalogue::counted, allowing
  // whitespace after the parenthesis.
  const std::regex lookup("catalogue::(?:text|counted)\\(\\s*\"([^\"]+)\"");
  // Inside the catalogue itself lookups are unqualified: every key-shaped literal there counts.
  const std::regex literal("\"((?:[a-z][A-Za-z0-9]*)(?:\\.[A-Za-z0-9]+)+)\"");
  // emplace keeps the first file a key was found in, and later finds of the same key are ignored.
  std::map<std::string, std::string> found;  // key → file
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const fs::path& p = entry.path();
    if (!entry.is_regular_file() || (p.extension() != ".cpp" && p.extension() != ".h")) continue;
    if (p.string().find("/tests/") != std::string::npos) continue;
    std::ifstream in(p);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string source = buffer.str();
    const bool isCatalogue = p.filename() == "text_catalogue.cpp";
    const std::regex& pattern = isCatalogue ? literal : lookup;
    for (auto it = std::sregex_iterator(source.begin(), source.end(), pattern); it != std::sregex_iterator(); ++it) {
      const std::string key = (*it)[1];
      // A header name inside quotes also fits the key shape, so any literal ending in .h is
      // dropped.
      if (isCatalogue && key.ends_with(".h")) continue;  // include lines
      found.emplace(key, p.filename().string());
    }
  }
  // A floor on the number of keys found catches a scan that quietly finds nothing, such as after a
  // moved source root or a changed lookup spelling. Otherwise the loop below would pass with no
  // keys to check.
  EXPECT_GT(found.size(), 150u) << "the scan stopped finding lookups";
  EXPECT_TRUE(found.count("read.layout"));
  for (const auto& [key, file] : found) EXPECT_TRUE(contains(key)) << key << " looked up in " << file;
}

// 1 takes the .one variant. reachText also has a zero form ("0 swipes", without "away"), while the
// review, change, item and insight texts use the plural for 0. A negative count like -1 takes the
// plural.
TEST(TextCatalogue, CountVariantsPickSingularAndZero) {
  struct Case {
    QString got;
    const char* want;
  };
  const std::vector<Case> cases = {
      {reachText(0), "0 swipes"},
      {reachText(1), "1 swipe away"},
      {reachText(2), "2 swipes away"},
      {reachText(-1), "-1 swipes away"},
      {reviewButtonTitle(1), "Review 1 Change"},
      {reviewButtonTitle(0), "Review 0 Changes"},
      {reviewButtonTitle(12), "Review 12 Changes"},
      {changesCountText(1), "1 change"},
      {changesCountText(0), "0 changes"},
      {proposalChangesText(1), "1 change"},
      {proposalChangesText(3), "3 changes"},
      {itemCountText(1), "1 item"},
      {itemCountText(0), "0 items"},
      {itemCountText(2), "2 items"},
      {moveManyLabel(1), "Move 1 item"},
      {moveManyLabel(4), "Move 4 items"},
      {newFolderBody(1), "1 item goes into the new folder. It takes that item’s place."},
      {newFolderBody(3), "3 items go into the new folder. It takes the first item’s place."},
      {heatInsightText(1, 10), "1 of your 10 most-opened apps is hard to reach with your thumb."},
      {heatInsightText(3, 7), "3 of your 7 most-opened apps are hard to reach with your thumb."},
      {heatInsightText(0, 10), "0 of your 10 most-opened apps are hard to reach with your thumb."},
  };
  for (const Case& c : cases) EXPECT_EQ(s(c.got), c.want);
}

// readProgressText falls back to a general reading text for an unknown or empty step. errorText
// shows fixed wording for layout errors, never their detail. A foreign exception, a non-exception
// payload or a null exception_ptr all get the generic text. swipeChangeText rounds to whole
// percent with halves away from zero: -0.004 reads as about the same, -0.005 as 1% fewer, 0.125 as
// 13% more. Slots count pages from 1 and name folders through the given lookup.
TEST(TextCatalogue, LookupFunctions) {
  struct Case {
    QString got;
    const char* want;
  };
  const std::vector<Case> cases = {
      {readProgressText("read.layout"), "Reading the Home Screen"},
      {readProgressText("read.apps"), "Reading the app list"},
      {readProgressText("read.other"), "Reading the iPhone"},
      {readProgressText(""), "Reading the iPhone"},
      {connectBody(PairingState::paired()), "Your iPhone is connected and trusts this computer."},
      {connectBody(PairingState::paired(), QString("Work iPhone")), "Work iPhone is connected and trusts this computer."},
      {connectBody(PairingState::error("usbmuxd")),
       "Unplug the cable, plug it back in and unlock the iPhone. (Code: usbmuxd)"},
      {connectTitle(PairingState::chargeOnlyCable()), "This cable only charges"},
      {deviceErrorText(DeviceError::timeout(ApplyStep::write)),
       "The iPhone stopped answering during “Writing to the iPhone”."},
      {deviceErrorText(DeviceError::pairing(PairingState::locked())), "Unlock your iPhone"},
      {deviceErrorText(DeviceError::backupFailed("disk full")),
       "The backup couldn’t be saved, so nothing was written. (disk full)"},
      {errorText(LayoutError::invalidEdit("secret detail")), "That move isn’t possible."},
      {errorText(LayoutError::itemNotFound("x")), "That item isn’t in the layout any more."},
      {errorText(std::runtime_error("boom")), "Something went wrong. Try again."},
      {errorText(std::make_exception_ptr(DeviceError::noDevice())),
       "No iPhone found. Connect it with a cable and unlock it."},
      {errorText(std::make_exception_ptr(42)), "Something went wrong. Try again."},
      {errorText(std::exception_ptr()), "Something went wrong. Try again."},
      {swipeChangeText(std::nullopt), "No estimate yet"},
      {swipeChangeText(-0.004), "About the same swipes"},
      {swipeChangeText(0.0), "About the same swipes"},
      {swipeChangeText(-0.005), "1% fewer swipes"},
      {swipeChangeText(-0.006), "1% fewer swipes"},
      {swipeChangeText(-0.2), "20% fewer swipes"},
      {swipeChangeText(0.125), "13% more swipes"},
      {swipeChangeText(1.5), "150% more swipes"},
      {slotDescriptionUsing(std::nullopt, {}), "nowhere"},
      {slotDescriptionUsing(Slot{container::PageAt{0}, 5}, {}), "page 1"},
      {slotDescriptionUsing(Slot{container::Folder{ItemID("f1"), 2}, 0},
                            [](const ItemID& id) { return QString::fromStdString("Games " + id.raw()); }),
       "folder “Games f1”"},
      {slotDescriptionUsing(Slot{container::Dock{}, 0}, {}), "the Dock"},
      {slotDescriptionUsing(Slot{container::Bank{}, 0}, {}), "the App Bank"},
      {proposalTitle(Proposal::FromMode{OrganiseMode::byColor}), "By Colour"},
      {proposalTitle(Proposal::FromAssistant{"Claude"}), "From Claude"},
      {proposalTitle(Proposal::FromProfile{"Work"}), "Profile “Work”"},
      {shareText(40), "40% of app opens"},
      {reachLineText(reachText(1), rankedShareText(12)), "1 swipe away · 12% of your use"},
      {coachBody(0),
       "Drag an app to another spot, page or the dock. Drop it on an app to take its place; hold Alt to swap "
       "them instead."},
      {coachTitle(7), "Nothing changes until you review"},
      {coachProgressText(1, 3), "1 of 3"},
      {sidebarToggleTitle(true), "Hide Sidebar"},
      {inspectorToggleTitle(false), "Show Inspector"},
      {countedTitle("Moved", 4), "Moved · 4"},
      {drawerChipText("Games", 12), "Games · 12"},
      {tilePageLabel("Maps", 2, 5), "Maps, page 2, position 5"},
      {weatherRangeText(21, -3), "H:21° L:-3°"},
      {weatherTemperatureText(18), "18°"},
      {helpWithShortcut("Undo", "⌘Z"), "Undo (Ctrl+Z)"},
      {sampleDeviceName(SampleDevice::iPadAir11), "Sample iPad Air 11-inch"},
      {iconAppearanceTitle(IconAppearance::standard), "Default"},
      {inspectorTabTitle(InspectorTab::swipes), "Overview"},
  };
  for (const Case& c : cases) EXPECT_EQ(s(c.got), c.want);
}

// Texts name what this platform has: no Mac, no Mac key glyphs or key names, no Mac-only permissions.
TEST(TextCatalogue, EnglishTextsNameNoMacOnlyThings) {
  // Flags Mac key glyphs and Mac-only words. The \b boundaries keep longer words such as Optional
  // or Macro from matching.
  const std::regex macOnly(R"((⌘|⌥|⌃|\bMac\b|\bOption\b|\bCommand[- ]key|Full Disk Access|System Settings|Finder\b))");
  for (const Entry& e : entries())
    EXPECT_FALSE(std::regex_search(std::string(e.english), macOnly)) << e.key << ": " << e.english;
}

// Glyphs become key names joined by +: Command to Ctrl, Option to Alt, Control to Meta, return to
// Return, the minus sign to -, and a lowercase letter is uppercased. Text already in Ctrl+ form
// stays. A lone glyph, or more than one key after the glyphs, comes back unchanged.
TEST(TextCatalogue, ShortcutGlyphsReadAsThisPlatformsKeys) {
  const std::pair<const char*, const char*> cases[] = {
      {"⌘Z", "Ctrl+Z"},         {"⇧⌘Z", "Ctrl+Shift+Z"},  {"⌥⌘I", "Ctrl+Alt+I"}, {"⌃⌘S", "Meta+Ctrl+S"},
      {"⌘↩", "Ctrl+Return"},    {"⌘1", "Ctrl+1"},         {"⌘k", "Ctrl+K"},      {"⌘−", "Ctrl+-"},
      {"⌘+", "Ctrl++"},         {"Ctrl+Q", "Ctrl+Q"},     {"⌘", "⌘"},            {"⌘ZZ", "⌘ZZ"},
  };
  for (const auto& [glyphs, want] : cases) EXPECT_EQ(s(platformShortcutText(QString::fromUtf8(glyphs))), want) << glyphs;
}

// percentText follows each locale's percent pattern: a no-break space before % in German and
// French, % first in Turkish, and plain 25% in the C locale. It also applies the locale's group
// separator, so 1234 in German reads 1.234 %.
TEST(TextCatalogue, PercentFollowsTheLocalesRules) {
  const std::pair<QLocale, const char*> cases[] = {
      {QLocale(QLocale::English, QLocale::UnitedStates), "25%"},
      {QLocale(QLocale::German, QLocale::Germany), "25\u00A0%"},
      {QLocale(QLocale::Turkish, QLocale::Turkey), "%25"},
      {QLocale(QLocale::French, QLocale::France), "25\u00A0%"},
      {QLocale::c(), "25%"},
  };
  // The locale's name labels a failing case.
  for (const auto& [locale, want] : cases) EXPECT_EQ(s(percentText(25, locale)), want) << s(locale.name());
  EXPECT_EQ(s(percentText(0, QLocale(QLocale::German, QLocale::Germany))), "0\u00A0%");
  EXPECT_EQ(s(percentText(1234, QLocale(QLocale::German, QLocale::Germany))), "1.234\u00A0%");
}

// The label follows the first edit's kind. Several edits starting with a move read as moving that
// many items, even when a swap comes later, while a leading swap reads just Swap. No edits, or a
// Replace, reads Rearrange.
TEST(TextCatalogue, UndoLabelsFollowTheFirstEdit) {
  const edit::Move move{ItemID("a"), container::Dock{}, std::nullopt};
  const edit::Swap swap{ItemID("a"), ItemID("b")};
  struct Case {
    std::vector<LayoutEdit> edits;
    const char* want;
  };
  const std::vector<Case> cases = {
      {{}, "Rearrange"},
      {{move}, "Move"},
      {{move, move, move}, "Move 3 items"},
      {{move, swap}, "Move 2 items"},
      {{swap, move, move}, "Swap"},
      {{edit::Replace{}}, "Rearrange"},
      {{edit::CreateFolder{"x", {}}}, "New folder"},
      {{edit::RenameFolder{}}, "Rename folder"},
      {{edit::SendToBank{}}, "Park in App Bank"},
      {{edit::SendToLibrary{}}, "Send to App Library"},
      {{edit::PlaceFromLibrary{}}, "Add from App Library"},
      {{edit::AddPage{}}, "Add page"},
      {{edit::DeletePage{}}, "Delete page"},
      {{edit::MovePage{}}, "Reorder pages"},
  };
  for (const Case& c : cases) EXPECT_EQ(s(editLabel(c.edits)), c.want);
}

// Each problem kind gets a message, and all but widget removal and empty page get a fix. Item
// names come from the given lookup, and page and folder-page indices count from 1 in the text.
TEST(TextCatalogue, ProblemTexts) {
  auto name = [](const ItemID& id) { return QString::fromStdString("Name of " + id.raw()); };
  struct Case {
    LayoutValidator::Problem problem;
    const char* message;
    const char* fix;  // nullptr: none
  };
  const std::vector<Case> cases = {
      {problem::Duplicate{ItemID("a")}, "“Name of a” appears twice.",
       "Send one copy to the App Bank and then to the App Library."},
      {problem::NotInstalled{"com.x"}, "“Name of com.x” isn’t installed on this iPhone.", "Send it to the App Library."},
      {problem::DockOverflow{5, 4}, "The Dock holds 4 items; it has 5.", "Drag some items out of the Dock."},
      {problem::WidgetInDock{ItemID("w")}, "The “Name of w” widget can’t go in the Dock.", "Move it onto a page."},
      {problem::PageOverflow{0, 26, 24}, "Page 1 is over-full: 26 of 24 spaces.", "Move a few items to another page."},
      {problem::FolderPageOverflow{"Games", 1, 17}, "Folder “Games”, page 2 holds 17 apps; the limit is 16.",
       "Open the folder and move apps to its next page."},
      {problem::TooManyPages{16, 15}, "16 pages; an iPhone shows at most 15.",
       "Combine pages or send apps to the App Library."},
      {problem::BankNotEmpty{1}, "1 item is still in the App Bank.",
       "Place them on a page, or send them to the App Library."},
      {problem::BankNotEmpty{3}, "3 items are still in the App Bank.",
       "Place them on a page, or send them to the App Library."},
      {problem::NestedFolder{"Work"}, "Folder “Work” contains another folder.",
       "Folders can’t hold folders. Drag it out onto a page."},
      {problem::NotAllowedInFolder{"Work", ItemID("w")}, "“Name of w” can’t go in folder “Work”.",
       "Only apps and web links go in folders."},
      {problem::EmptyFolderName{}, "A folder has no name.", "Double-click the folder and type a name."},
      {problem::NonRemovableMissing{ItemID("c")}, "“Name of c” would come back on a new last page.",
       "Web links can’t be removed by Apply. Put it back on a page."},
      {problem::WidgetRemoved{ItemID("w")}, "The “Name of w” widget will be removed from the Home Screen.", nullptr},
      {problem::EmptyPage{2}, "Page 3 is empty and won’t be written.", nullptr},
  };
  std::set<std::size_t> covered;
  for (const Case& c : cases) {
    covered.insert(c.problem.index());
    // The 16 passed here is the folder-page limit that the FolderPageOverflow message quotes.
    const ProblemText t = problemText(c.problem, name, 16);
    EXPECT_EQ(s(t.message), c.message);
    if (c.fix) EXPECT_EQ(t.fix.value_or("(none)").toStdString(), c.fix);
    else EXPECT_FALSE(t.fix.has_value()) << c.message;
  }
  // Every alternative of the Problem variant must have at least one case above, so adding a kind
  // without a case fails here.
  EXPECT_EQ(covered.size(), std::variant_size_v<LayoutValidator::Problem>);
}

// Every case of every enumeration a lookup switches on finds its key: nothing shows a bare key or a placeholder.
TEST(TextCatalogue, EveryCaseHasItsText) {
  std::vector<QString> texts;
  for (auto c : {PairingState::notConnected(), PairingState::locked(), PairingState::trustPending(),
                 PairingState::userDenied(), PairingState::paired(), PairingState::chargeOnlyCable(),
                 PairingState::error("x")}) {
    texts.push_back(connectTitle(c));
    texts.push_back(connectBody(c));
  }
  for (ApplyStep step : kAllApplySteps) texts.push_back(applyStepText(step));
  for (const DeviceError& e : {DeviceError::pairing(PairingState::locked()), DeviceError::backupFailed("r"),
                               DeviceError::invalidLayout({}), DeviceError::transport("t"),
                               DeviceError::timeout(ApplyStep::verify), DeviceError::noDevice(),
                               DeviceError::phoneChanged(), DeviceError::unsupportedDevice()})
    texts.push_back(deviceErrorText(e));
  // Each damage of a backup in its own words, the file it concerns named for a person.
  using P = BackupDamage::Problem;
  std::set<std::string> damages;
  for (P problem : {P::gone, P::missing, P::notAFile, P::unreadable, P::empty, P::tooLarge, P::undecodable,
                    P::itemCountDiffers, P::otherDevice}) {
    // A damage text describes the affected file in words, never by its .json name, and all nine
    // kinds read differently.
    const QString why = backupDamageText({problem, "installed.json", 19, 0});
    texts.push_back(why);
    texts.push_back(deviceErrorText(DeviceError::backupDamaged({problem, "installed.json", 19, 0})));
    damages.insert(s(why));
    EXPECT_EQ(s(why).find(".json"), std::string::npos) << s(why);
  }
  EXPECT_EQ(damages.size(), 9u);
  // With itemCountDiffers, 19 reads as the count the backup was saved with and 0 as the count it
  // holds now.
  EXPECT_EQ(s(deviceErrorText(DeviceError::backupDamaged({P::itemCountDiffers, "iconstate.bplist", 19, 0}))),
            "This backup is damaged, so nothing was written to your iPhone. Its Home Screen holds 0 items where it was "
            "saved with 19 items.");
  EXPECT_EQ(s(backupDamageText({P::notAFile, "installed.json"})),
            "Its list of apps has been replaced by something that isn’t a file.");
  // Common error codes map to short plain reasons.
  for (const auto& [code, words] : {std::pair{EISDIR, "it’s a folder"}, std::pair{EINVAL, "it isn’t an ordinary file"},
                                    std::pair{EPERM, "it may not be changed"}, std::pair{ENOSPC, "the disk is full"}})
    EXPECT_EQ(s(fileProblemText(std::error_code(code, std::generic_category()))), words);
  texts.push_back(errorText(LayoutError::malformed("m")));
  for (OrganiseMode mode : kAllOrganiseModes) {
    texts.push_back(organiseModeTitle(mode));
    texts.push_back(organiseModeDetail(mode));
  }
  for (SampleDevice d : allSampleDevices) texts.push_back(sampleDeviceName(d));
  for (IconAppearance a : allIconAppearances) texts.push_back(iconAppearanceTitle(a));
  for (InspectorTab tab : allInspectorTabs) texts.push_back(inspectorTabTitle(tab));
  std::set<std::string> tour;  // each card of the tour says its own thing
  // Three tour cards, each with a distinct title and body, give six different texts.
  for (int step : {0, 1, 2}) {
    texts.push_back(coachTitle(step));
    texts.push_back(coachBody(step));
    tour.insert({s(coachTitle(step)), s(coachBody(step))});
  }
  EXPECT_EQ(tour.size(), 6u);
  std::set<std::string> distinct;
  for (const QString& t : texts) {
    const std::string text = s(t);
    EXPECT_FALSE(contains(text)) << "bare key " << text;
    EXPECT_EQ(text.find("%@"), std::string::npos) << text;
    EXPECT_EQ(text.find("%lld"), std::string::npos) << text;
    distinct.insert(text);
  }
  EXPECT_EQ(s(inspectorTabTitle(InspectorTab::usage)), "Usage");
  EXPECT_EQ(s(deviceErrorText(DeviceError::invalidLayout({problem::EmptyFolderName{}}))),
            "The layout has problems that block Apply. See Changes.");
}

// Tab names convert both ways. The parse is case-sensitive, so "Swipes" and empty text give no
// tab.
TEST(TextCatalogue, InspectorTabRawValues) {
  for (InspectorTab tab : allInspectorTabs) EXPECT_EQ(inspectorTabFromString(toString(tab)), tab);
  EXPECT_EQ(toString(InspectorTab::swipes), "swipes");
  EXPECT_EQ(inspectorTabFromString("Swipes"), std::nullopt);
  EXPECT_EQ(inspectorTabFromString(""), std::nullopt);
}

TEST(TextCatalogue, TranslationsReplaceTheDefaultAndMayReorder) {
  std::unique_ptr<QCoreApplication> app;
  static int argc = 1;
  static char name[] = "catalogue_test";
  static char* argv[] = {name, nullptr};
  // Creates an application only when the run has none, and unique_ptr destroys it at the end of
  // the test.
  if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(argc, argv);
  testing::FakeTranslator german;
  german.table = {{"inspector.fromTo", QString::fromUtf8("%2$@ ← %1$@")},
                  {"canvas.share", QString::fromUtf8("%lld%% der Öffnungen")},
                  {"toolbar.reviewCount.one", QString::fromUtf8("1 Änderung prüfen")}};
  // The fake table supplies three keys: a text that puts %2$@ before %1$@, one with a doubled %%
  // that formats as a single %, and a .one variant.
  ASSERT_TRUE(QCoreApplication::installTranslator(&german));
  EXPECT_EQ(s(fromToText("A", "B")), "B ← A");
  EXPECT_EQ(s(shareText(40)), "40% der Öffnungen");
  EXPECT_EQ(s(reviewButtonTitle(1)), "1 Änderung prüfen");
  // The count 2 uses the plain key, which the fake table lacks, so English is used. After the
  // translator is removed, the default arrow text returns.
  EXPECT_EQ(s(reviewButtonTitle(2)), "Review 2 Changes");  // untranslated keys keep the English default
  QCoreApplication::removeTranslator(&german);
  EXPECT_EQ(s(fromToText("A", "B")), "A → B");
}

// The helper path is the given folder plus a fixed file name. The add command wraps the path in
// single quotes and writes each embedded quote as '\'' so the shell reads it literally; $,
// backslashes and double quotes stay inert inside the quotes. Parsing the config snippet as JSON
// gives back the path exactly.
TEST(AssistantSetup, NamesTheInstalledHelperQuotedForShellAndJson) {
  EXPECT_EQ(s(assistantHelperPath("/opt/Gridloom/bin")), "/opt/Gridloom/bin/gridloom-mcp");
  const QString plain = "/usr/lib/gridloom/gridloom-mcp";
  EXPECT_EQ(s(assistantAddCommand(plain)),
            "claude mcp add --transport stdio --scope user gridloom -- '/usr/lib/gridloom/gridloom-mcp'");
  EXPECT_EQ(s(assistantConfigSnippet(plain)),
            "{\n  \"mcpServers\": {\n    \"gridloom\": {\n      \"command\": \"/usr/lib/gridloom/gridloom-mcp\"\n"
            "    }\n  }\n}");

  const QString awkward = QString::fromUtf8("/home/o'neil/My \"Apps\"\\$HOME/Ünï/gridloom-mcp");
  EXPECT_EQ(s(assistantAddCommand(awkward)),
            "claude mcp add --transport stdio --scope user gridloom -- "
            "'/home/o'\\''neil/My \"Apps\"\\$HOME/Ünï/gridloom-mcp'");
  const std::string snippet = s(assistantConfigSnippet(awkward));
  // Six newlines mean the snippet keeps its seven lines, so the awkward path adds no line break.
  EXPECT_EQ(std::count(snippet.begin(), snippet.end(), '\n'), 6);
  const auto json = nlohmann::json::parse(snippet);
  EXPECT_EQ(json["mcpServers"]["gridloom"]["command"], s(awkward));
}

}  // namespace
}  // namespace gridloom
