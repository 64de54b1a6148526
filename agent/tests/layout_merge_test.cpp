/*
 * Checks LayoutMerge::merge, which overlays a candidate LayoutDTO decoded from JSON onto the
 * current Layout, written in the fixture's L(...) notation. It uses the installed apps and a
 * DeviceProfile, and returns either the merged Layout or a Failure holding messages. The tests
 * cover where unmentioned items end up, message order and wording, id resolution and suggestions,
 * folder takeover and creation, checks on the merged result and the cap on message count. The
 * helpers unwrap the result variant so each expectation reads as a Layout or a message list.
 */
#include "agent/layout_merge.h"

#include "agent/json_value.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "layout/icon_state_codec.h"
#include "layout/tests/layout_builder.h"

using namespace gridloom;
using namespace gridloom::fixture;

namespace {

// Decodes candidate JSON text through nlohmann-json into the LayoutDTO that merge takes.
LayoutDTO dto(const char* json) { return LayoutDTO::decode(nlohmann::json::parse(json)); }

// The name defaults to the id, the type to user and hidden to false; the two trailing optionals
// stay empty.
InstalledApp mergeApp(std::string id, std::string name = {}, InstalledApp::AppType type = InstalledApp::AppType::user,
                  bool hidden = false) {
  if (name.empty()) name = id;
  return {std::move(id), std::move(name), type, hidden, std::nullopt, std::nullopt};
}

// Gives an empty list when merge produced a Layout, so comparing with an expected non-empty list
// also checks that merge refused.
std::vector<std::string> messagesOf(const LayoutMerge::Result& r) {
  if (const auto* f = std::get_if<LayoutMerge::Failure>(&r)) return f->messages;
  return {};
}

// On refusal this records a test failure with the first message and returns an empty Layout, so
// the calling expectation still runs.
Layout layoutOf(const LayoutMerge::Result& r) {
  if (const auto* l = std::get_if<Layout>(&r)) return *l;
  ADD_FAILURE() << "refused: " << (messagesOf(r).empty() ? "" : messagesOf(r)[0]);
  return {};
}

// The tests below show that this default profile holds 4 dock items and 9 apps per folder page.
const DeviceProfile kPhone;

}  // namespace

TEST(LayoutMergeTest, UnmentionedItemsKeepTheirPlace) {
  // Example: candidate page 1 is ["C"], so C goes first and the unmentioned A and B follow in
  // their old order. The dock, page 2 and the App Bank stay as they were.
  const Layout current = L("dock[d] [A B C] [E] bank[q]");
  EXPECT_EQ(layoutOf(LayoutMerge::merge(dto(R"({"pages":[["C"]]})"), current, {}, kPhone)),
            L("dock[d] [C A B] [E] bank[q]"));
  // An empty candidate gives the current layout less trailing empty pages and memberless folders.
  EXPECT_EQ(layoutOf(LayoutMerge::merge(dto("{}"), L("[A F{}] [B] []"), {}, kPhone)), L("[A] [B]"));
  // More candidate pages than current ones append pages; an empty last page goes again.
  EXPECT_EQ(layoutOf(LayoutMerge::merge(dto(R"({"pages":[[],["A"],[]]})"), L("[A B]"), {}, kPhone)), L("[B] [A]"));
  // An App Bank item named on a page leaves the App Bank.
  EXPECT_EQ(layoutOf(LayoutMerge::merge(dto(R"({"pages":[["q"]]})"), current, {}, kPhone)),
            L("dock[d] [q A B C] [E]"));
}

TEST(LayoutMergeTest, WalkMessagesInCandidateOrder) {
  const Layout current = L("dock[d] [A B w@small F\"Games\"{g1 g2} u~unknown]");
  const std::vector<InstalledApp> installed = {mergeApp("d"), mergeApp("A"), mergeApp("B"), mergeApp("g1"), mergeApp("g2"),
                                               mergeApp("com.apple.Maps", "Maps")};
  // The dock is walked before the pages, and folder pages inside a page position. A is reported
  // twice-used at page 1 because the dock used it first. Pages are numbered from 1 in the text and
  // positions from 0.
  const auto r = LayoutMerge::merge(
      dto(R"({"dock":["w","A"],"pages":[["maps","A",{"folder":"Fun","pages":[["B","F","w",{"folder":"In"}],[]]}]]})"),
      current, installed, kPhone);
  EXPECT_EQ(messagesOf(r),
            (std::vector<std::string>{
                "Widgets cannot go in the dock ('w').",
                "Unknown id 'maps' at page 1 position 0; it is not in get_layout or get_apps. Did you mean "
                "'com.apple.Maps'?",
                "'A' appears more than once (second time at page 1 position 1). Each item can be in one place.",
                "Folders cannot be nested: 'F' is a folder, put it on a page instead (inside 'Fun', page 1 position 2, "
                "folder page 1).",
                "'w' appears more than once (second time at page 1 position 2, folder page 1). Each item can be in one "
                "place.",
                "Folders cannot be nested: 'In' is inside 'Fun' at page 1 position 2.",
            }));
}

TEST(LayoutMergeTest, Suggestions) {
  const std::vector<std::string> known = {"com.apple.Maps", "com.apple.mobilemail", "com.x.Mapsy", "org.maps"};
  // Matching ignores case, so the upper-case query still finds com.apple.Maps.
  EXPECT_EQ(LayoutMerge::suggestion("COM.APPLE.MAPS", known), " Did you mean 'com.apple.Maps'?");
  EXPECT_EQ(LayoutMerge::suggestion("maps", known), " Did you mean 'com.apple.Maps'?");  // first that sorts
  // With "ma" refused and "mob" accepted, a query needs at least three characters for containment
  // matching.
  EXPECT_EQ(LayoutMerge::suggestion("ma", known), "");                                   // too short to contain
  EXPECT_EQ(LayoutMerge::suggestion("mob", known), " Did you mean 'com.apple.mobilemail'?");  // just long enough
  EXPECT_EQ(LayoutMerge::suggestion("mobilemai", known), " Did you mean 'com.apple.mobilemail'?");
  EXPECT_EQ(LayoutMerge::suggestion("zzz", known), "");
}

TEST(LayoutMergeTest, InstalledAppsResolveByBundleIDUnlessHiddenOrOther) {
  const std::vector<InstalledApp> installed = {mergeApp("A"), mergeApp("new.app", "New App"),
                                               mergeApp("svc", "", InstalledApp::AppType::user, true),
                                               mergeApp("oth", "", InstalledApp::AppType::other)};
  // new.app is not in the current layout but is installed and visible, so it resolves to the item
  // that IconStateCodec::appItem builds for it.
  const Layout merged = layoutOf(LayoutMerge::merge(dto(R"({"pages":[["new.app"]]})"), L("[A]"), installed, kPhone));
  ASSERT_EQ(merged.pages.size(), 1u);
  EXPECT_EQ(merged.pages[0][0], IconStateCodec::appItem(installed[1]));
  // Hidden apps and apps of type other are not resolvable. The message then carries no suggestion,
  // though the ids appear in the installed list.
  for (const char* id : {"svc", "oth"}) {
    const std::string c = std::string(R"({"pages":[[")") + id + R"("]]})";
    EXPECT_EQ(messagesOf(LayoutMerge::merge(dto(c.c_str()), L("[A]"), installed, kPhone)),
              std::vector<std::string>{"Unknown id '" + std::string(id) +
                                       "' at page 1 position 0; it is not in get_layout or get_apps."});
  }
}

TEST(LayoutMergeTest, FolderObjectsTakeOverByIdOrUniqueName) {
  const Layout current = L(R"([F"Games"{X Y Z} A B])");
  // A unique name takes the folder over, keeping id and entry; unmentioned members fill its last page.
  Layout merged = layoutOf(
      LayoutMerge::merge(dto(R"({"pages":[["A",{"folder":"  Games \n","pages":[["X"]]}]]})"), current, {}, kPhone));
  // Candidate folder page ["X"] is filled with the unmentioned Y and Z. The folder sits where the
  // candidate put it, after A, and B follows.
  EXPECT_EQ(merged, L(R"([A F"Games"{X Y Z} B])"));
  // No such name: a new folder named after its trimmed name.
  merged = layoutOf(LayoutMerge::merge(dto(R"({"pages":[[{"folder":" Work ","pages":[["A","B"]]}]]})"), current, {},
                                       kPhone));
  ASSERT_EQ(merged.pages[0].size(), 2u);
  // A new folder's id is "folder:agent:" plus its trimmed name, and its raw entry matches
  // IconStateCodec::folderItem for that name.
  EXPECT_EQ(merged.pages[0][0].id, ItemID("folder:agent:Work"));
  EXPECT_EQ(merged.pages[0][0].folderPages(), L("[A B]").pages);
  EXPECT_EQ(merged.pages[0][0].raw, IconStateCodec::folderItem("Work", {}).raw);
  // Two folders of that name: a new folder too.
  const Layout twoGames = L(R"([F"Games"{X} G"Games"{Y} A])");
  merged = layoutOf(LayoutMerge::merge(dto(R"({"pages":[[{"folder":"Games","pages":[["A"]]}]]})"), twoGames, {}, kPhone));
  EXPECT_EQ(merged.pages[0][0].id, ItemID("folder:agent:Games"));
  // A current folder whose members all go elsewhere disappears.
  EXPECT_EQ(layoutOf(LayoutMerge::merge(dto(R"({"pages":[["X","Y","Z"]]})"), current, {}, kPhone)), L("[X Y Z A B]"));
  // Named by its plain id: placed with the members not placed elsewhere, once.
  EXPECT_EQ(layoutOf(LayoutMerge::merge(dto(R"({"pages":[["B","F","Y"]]})"), current, {}, kPhone)),
            L(R"([B F"Games"{X Z} Y A])"));
  // Leftovers fill the last folder page up to its capacity; one more opens a new folder page.
  DeviceProfile threePerFolderPage;
  threePerFolderPage.folderPageCapacity = 3;
  // With capacity 3, X fills the last folder page after Y and Z.
  EXPECT_EQ(layoutOf(LayoutMerge::merge(dto(R"({"pages":[[{"folder":"Games","pages":[["Y","Z"]]}]]})"), current, {},
                                        threePerFolderPage)),
            L(R"([F"Games"{Y Z X} A B])"));
  // Y, Z and A fill the first folder page, so the leftover X opens a second one, shown after "/".
  EXPECT_EQ(layoutOf(LayoutMerge::merge(dto(R"({"pages":[[{"folder":"Games","pages":[["Y","Z","A"]]}]]})"),
                                        current, {}, threePerFolderPage)),
            L(R"([F"Games"{Y Z A / X} B])"));
}

TEST(LayoutMergeTest, FolderProblems) {
  // Page 1 holds folder Games and ten apps; page 2 holds the widget w.
  const Layout current = L(R"([F"Games"{X} A B C D E G H I J K] [w@small])");
  const auto r = LayoutMerge::merge(
      dto(R"({"pages":[[{"folder":" ","pages":[]},{"folder":"Games","id":"A","pages":[]},{"folder":"Games","pages":[]},
                        {"folder":"Games","pages":[]},{"folder":"Big","pages":[["A","B","C","D","E","G","H","I","J","K"]]}],
                       [{"folder":"W","pages":[["w"]]}]]})"),
      current, {}, kPhone);
  // The repeat is reported only at position 3, so position 1, refused for its id, is not counted
  // as a use of Games. Big's ten apps exceed the 9 that kPhone allows per folder page.
  EXPECT_EQ(messagesOf(r), (std::vector<std::string>{
                               "The folder at page 1 position 0 needs a name.",
                               "Folder id 'A' at page 1 position 1 is not a folder in the current layout. Omit the id "
                               "to create a new folder.",
                               "Folder 'Games' appears more than once (at page 1 position 3).",
                               "Folder 'Big' page 1 would hold 10 apps; a folder page holds 9. Spread them over more "
                               "folder pages.",
                               "'w' (w) is a widget and cannot go in the folder 'W'. Only apps can.",
                           }));
}

TEST(LayoutMergeTest, ChecksOfTheMergedLayout) {
  DeviceProfile profile;
  profile.maxPages = 2;
  // Page count alone.
  EXPECT_EQ(messagesOf(LayoutMerge::merge(dto(R"({"pages":[["A"],[],[]]})"), L("[A]"), {}, profile)),
            std::vector<std::string>{"The candidate has 3 pages; the phone allows 2."});
  EXPECT_EQ(layoutOf(LayoutMerge::merge(dto(R"({"pages":[["A"],["B"]]})"), L("[A B]"), {}, profile)), L("[A] [B]"));
  // An app left in place that the phone no longer lists; skipped with an empty installed list.
  EXPECT_EQ(messagesOf(LayoutMerge::merge(dto("{}"), L("[A gone]"), {mergeApp("A")}, kPhone)),
            std::vector<std::string>{"'gone' is not installed on this phone."});
  EXPECT_TRUE(std::holds_alternative<Layout>(LayoutMerge::merge(dto("{}"), L("[A gone]"), {}, kPhone)));
  // Layout rules run last; empty pages in between and a full App Bank pass.
  EXPECT_EQ(messagesOf(LayoutMerge::merge(dto(R"({"dock":["A","B","C","D"]})"), L("dock[x] [A B C D]"), {}, kPhone)),
            std::vector<std::string>{"The dock would hold 5 items; it holds 4."});
  // The empty middle page and the App Bank still holding q produce no message.
  EXPECT_TRUE(std::holds_alternative<Layout>(
      LayoutMerge::merge(dto(R"({"pages":[["A","x"],[],["B"]]})"), L("[A] [x] [B] bank[q]"), {}, kPhone)));
}

TEST(LayoutMergeTest, AtMostTwentyMessages) {
  std::string pages = R"({"pages":[[)";
  // Twenty-five unknown ids give only 20 messages, and the last one kept is still an unknown-id
  // message.
  for (int i = 0; i < 25; ++i) pages += std::string(i ? "," : "") + "\"nope" + std::to_string(i) + "\"";
  pages += "]]}";
  const auto messages = messagesOf(LayoutMerge::merge(dto(pages.c_str()), L("[A]"), {}, kPhone));
  ASSERT_EQ(messages.size(), 20u);
  EXPECT_EQ(messages[19].substr(0, 16), "Unknown id 'nope");
}

TEST(LayoutMergeTest, ProblemTexts) {
  DeviceProfile p;
  // The folder-page limit in the text comes from this profile value. The page limit comes from the
  // problem itself.
  p.folderPageCapacity = 12;
  using namespace problem;
  const std::pair<LayoutValidator::Problem, const char*> rows[] = {
      {Duplicate{"a"}, "'a' appears more than once."},
      {NotInstalled{"b"}, "'b' is not installed on this phone."},
      {DockOverflow{5, 4}, "The dock would hold 5 items; it holds 4."},
      {WidgetInDock{"w"}, "Widget 'w' cannot go in the dock."},
      {PageOverflow{0, 28, 24}, "Page 1 would use 28 cells; a page holds 24. Move something to another page."},
      {FolderPageOverflow{"F", 1, 13}, "Folder 'F' page 2 would hold 13 apps; a folder page holds 12."},
      {TooManyPages{16, 15}, "16 pages is more than the phone allows (15)."},
      {BankNotEmpty{3}, "3 items are parked in the App Bank; place them before applying."},
      {NestedFolder{"F"}, "Folder 'F' contains a folder; folders cannot be nested."},
      {NotAllowedInFolder{"F", "w"}, "'w' cannot go in the folder 'F'; only apps can."},
      {EmptyFolderName{}, "A folder has no name."},
      {NonRemovableMissing{"c"}, "'c' cannot be removed from the Home Screen by a write; keep it in the candidate or "
                                 "leave it out so it keeps its place."},
      {WidgetRemoved{"w"}, "Widget 'w' would be removed."},
      {EmptyPage{2}, "Page 3 is empty."},
  };
  // Page and folder-page indexes in a problem count from 0 and are printed from 1. For example,
  // EmptyPage{2} reads "Page 3".
  for (const auto& [problem, text] : rows) EXPECT_EQ(LayoutMerge::message(problem, p), text);
}
