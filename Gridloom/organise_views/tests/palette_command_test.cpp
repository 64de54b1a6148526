// The palette's catalogue, search and actions against a model holding small hand-built layouts.
#include "Gridloom/organise_views/palette_command.h"

#include <gtest/gtest.h>

#include "Gridloom/model/tests/model_fixture.h"

namespace gridloom::testing {
namespace {

namespace pa = palette_action;

std::vector<std::string> ids(const std::vector<PaletteCommand>& commands) {
  std::vector<std::string> out;
  for (const auto& c : commands) out.push_back(c.id);
  return out;
}

// The pointer points into `commands` and is valid only while that vector lives. Tests use a null
// result to assert that a command is absent.
const PaletteCommand* byId(const std::vector<PaletteCommand>& commands, const std::string& id) {
  for (const auto& c : commands)
    if (c.id == id) return &c;
  return nullptr;
}

// These are the rows the tests expect after the page-specific ones whenever a draft exists, in
// catalogue order. Its first seven entries (the six organise modes, then gallery) are exactly what
// the query "organise" returns in the search test.
const std::vector<std::string> kFixedTail = {"org-fewestSwipes", "org-keepPages", "org-byUsage", "org-alphabetical",
                                             "org-byCategory",   "org-byColor",   "gallery",     "heat",
                                             "focus",            "add-page"};

// Adds to ModelTest a way to load a layout whose installed apps carry categories, and a way to
// build manual usage weights.
class PaletteTest : public ModelTest {
 protected:
  // The model holding `layout`, its installed apps carrying the given categories.
  AppModel& holdingWithCategories(const Layout& layout, const std::map<std::string, std::string>& categories) {
    AppModel& m = model();
    // Categories are keyed by bundleID. Apps with no entry keep whatever category installedFor
    // gave them.
    auto installed = installedFor(layout);
    for (auto& app : installed)
      if (auto it = categories.find(app.bundleID); it != categories.end()) app.category = it->second;
    // The edited installed list goes into the snapshot, so the model reads the categories together
    // with the layout.
    m.adoptRead(Snapshot{phone(), {}, installed, DeviceProfile::phone("iPhone17,1"), {}, "fp"}, layout);
    return m;
  }
  // Usage weights making `heavy` the most used apps.
  static Usage usageOf(const std::map<std::string, double>& weights) { return Usage{Usage::ManualRanking{}, weights}; }
};

// The plain fixture model has no draft, so every list comes back empty, whatever the query.
TEST_F(PaletteTest, WithoutADraftEverythingIsEmptyAndActionsDoNothing) {
  AppModel& m = model();
  EXPECT_TRUE(paletteCatalogue(m).empty());
  EXPECT_TRUE(findCommands(m).empty());
  EXPECT_TRUE(paletteSuggestions(m).empty());
  EXPECT_TRUE(paletteResults("", m, 40).empty());
  EXPECT_TRUE(paletteResults("sort", m, 40).empty());
  // Each action runs once. The checks below show that none of them moved a view flag off its
  // default: heat off, row stage, no gallery, no review.
  for (const PaletteAction& a : std::vector<PaletteAction>{pa::Undo{}, pa::Redo{}, pa::ToggleHeat{}, pa::ToggleFocus{},
                                                           pa::OpenGallery{}, pa::Review{}})
    performPaletteAction(a, m);
  EXPECT_FALSE(m.heatOverlay());
  EXPECT_EQ(m.stageMode(), StageMode::row);
  EXPECT_FALSE(m.showGallery());
  EXPECT_FALSE(m.showReview());
}

TEST_F(PaletteTest, CatalogueListsWhatTheDraftAllows) {
  // Page 1 in name order, page 2 empty, page 3 out of order.
  AppModel& m = holding({{}, {{app("a", "Alpha"), app("b", "Beta")}, {}, {app("d", "Delta"), app("c", "Charlie")}}, {}});
  // Page 1 is already in name order and page 2 is empty, so only page 3 gets a sort row. Select
  // rows exist only for pages that hold something. Ids are zero-based and titles one-based, so
  // sort-2 reads "page 3".
  auto catalogue = paletteCatalogue(m);
  std::vector<std::string> expected = {"sort-2", "sel-0", "sel-2"};
  expected.insert(expected.end(), kFixedTail.begin(), kFixedTail.end());
  EXPECT_EQ(ids(catalogue), expected);
  EXPECT_EQ(byId(catalogue, "sort-2")->title, "Sort page 3 A–Z");
  EXPECT_EQ(byId(catalogue, "sel-0")->title, "Select everything on page 1");
  EXPECT_EQ(byId(catalogue, "org-byColor")->title, "Organise: By Colour");
  EXPECT_EQ(byId(catalogue, "heat")->title, "Show usage map");
  EXPECT_EQ(byId(catalogue, "focus")->title, "Focus on one page");

  // Toggles read the model; one edit brings undo and review, undoing it redo.
  m.setHeatOverlay(true);
  m.setStageMode(StageMode::focus);
  m.setSelection({ItemID("a"), ItemID("b"), ItemID("c")});
  // The swap is one undoable edit labelled "Swap", and that label later shows up as the undo row's
  // detail.
  ASSERT_TRUE(m.applyEdits({edit::Swap{"a", "b"}}, std::string("Swap")));
  catalogue = paletteCatalogue(m);
  EXPECT_EQ(byId(catalogue, "heat")->title, "Hide usage map");
  EXPECT_EQ(byId(catalogue, "focus")->title, "Show all pages");
  const auto all = ids(catalogue);
  // After add-page come to-bank (because there is a selection), then undo and review (because an
  // edit exists).
  const auto tail = std::vector<std::string>(all.end() - 4, all.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"add-page", "to-bank", "undo", "review"}));
  // The count in the title is the selection's size: a, b and c give 3.
  EXPECT_EQ(byId(catalogue, "to-bank")->title, "Park 3 selected in the App Bank");
  EXPECT_EQ(byId(catalogue, "undo")->detail, "Swap");
  // Undoing empties the undo stack, so undo and review drop out. Redo appears, carrying the same
  // label.
  m.undo();
  catalogue = paletteCatalogue(m);
  EXPECT_EQ(byId(catalogue, "undo"), nullptr);
  EXPECT_EQ(byId(catalogue, "review"), nullptr);
  ASSERT_NE(byId(catalogue, "redo"), nullptr);
  EXPECT_EQ(byId(catalogue, "redo")->detail, "Swap");
}

TEST_F(PaletteTest, CategoryRowsComeLargestFirstAndSuggestionsKeepThree) {
  Page page;
  // Social has three apps and the others two each. The ties keep Games, News, Travel, which here
  // is both page order and name order.
  const std::vector<std::pair<std::string, int>> groups = {{"Games", 2}, {"Social", 3}, {"News", 2}, {"Travel", 2}};
  std::map<std::string, std::string> categories;
  for (const auto& [name, n] : groups)
    for (int i = 0; i < n; ++i) {
      // Ids such as "Social0" make each app id unique and let it map back to its category.
      const std::string id = name + std::to_string(i);
      page.push_back(app(id));
      categories[id] = name;
    }
  // Everything sits on one page, so page 1 is the only candidate for a sort row.
  AppModel& m = holdingWithCategories({{}, {page}, {}}, categories);
  const auto catalogue = paletteCatalogue(m);
  const auto all = ids(catalogue);
  EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + 4),
            (std::vector<std::string>{"cat-Social", "cat-Games", "cat-News", "cat-Travel"}));
  EXPECT_EQ(byId(catalogue, "cat-Social")->title, "Move all Social into a folder");
  EXPECT_EQ(byId(catalogue, "cat-Social")->detail, "3 apps become one folder where the first one is");
  // Suggestions: three categories, sort page 1 (it is out of order), gallery, usage map, focus.
  EXPECT_EQ(ids(paletteSuggestions(m)), (std::vector<std::string>{"cat-Social", "cat-Games", "cat-News", "sort-0",
                                                                   "gallery", "heat", "focus"}));

  // The action makes the folder, reveals it, and undoes in one step; a name differing in case does nothing.
  performPaletteAction(pa::CategoryFolder{"social"}, m);
  EXPECT_TRUE(m.undoStack().empty());
  performPaletteAction(pa::CategoryFolder{"Social"}, m);
  ASSERT_EQ(m.undoLabels(), std::vector<std::string>{"Move all Social into a folder"});
  // flash holds the id of the new folder, and item() resolves that id in the draft.
  ASSERT_TRUE(m.flash());
  const HomeItem* folder = m.draft()->item(*m.flash());
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(folder->name, "Social");
  // One undo restores the original page exactly, which shows the folder was made in a single step.
  m.undo();
  EXPECT_EQ(m.draft()->pages[0], page);
}

TEST_F(PaletteTest, FindCommandsDescribeWhereEachItemIs) {
  Layout layout{{app("dockapp", "Phone")},
                {{app("m", "Mail"), widget("w"), webClip("clip"), unknownItem("u"),
                  folder("f", {{app("g", "Chess")}}, "Games")}},
                {app("parked", "Parked")}};
  AppModel& m = holding(layout);
  const auto finds = findCommands(m);
  // The unknown item "u" gets no row. The folder "f" gets none either, but its child "g" does.
  // Rows run dock, then pages, then bank.
  EXPECT_EQ(ids(finds), (std::vector<std::string>{"find-dockapp", "find-m", "find-w", "find-clip", "find-g",
                                                  "find-parked"}));
  EXPECT_EQ(finds[0].title, "Find Phone");
  EXPECT_EQ(finds[0].detail, "The Dock");
  EXPECT_EQ(finds[1].detail, "Page 1");
  EXPECT_EQ(finds[4].detail, "Folder “Games”");
  EXPECT_EQ(finds[5].detail, "The App Bank");
  // Keywords carry the app's name, so search can match an app by name as well as by title.
  EXPECT_EQ(finds[1].keywords, "Mail");

  // Find in a folder on page 3 opens it and shows page 3; in the dock the focused page stays.
  Layout deep{{app("dockapp", "Phone")}, {{app("a")}, {app("b")}, {folder("f", {{app("g", "Chess")}}, "Games")}}, {}};
  AppModel& d = holding(deep);
  // Focused page 1 is the second page, since page indices are zero-based.
  d.setFocusedPage(1);
  performPaletteAction(pa::Find{"g"}, d);
  EXPECT_EQ(d.openFolder(), std::optional<ItemID>("f"));
  // "page-2" is the zero-based index of the third page, the one that holds the folder.
  EXPECT_EQ(d.scrollTarget(), std::optional<std::string>("page-2"));
  d.setFocusedPage(1);
  performPaletteAction(pa::Find{"dockapp"}, d);
  // The dock belongs to no page, so the scroll target names the page that was already focused.
  EXPECT_EQ(d.scrollTarget(), std::optional<std::string>("page-1"));
}

TEST(PaletteNumbers, LeadingNumberReadsTheFirstRunOfPlainDigits) {
  // The cases cover a number inside words, non-digits and empty text. Int64 max parses, but one
  // more would overflow, so it yields nullopt instead of wrapping. Leading zeros are dropped.
  const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cases = {
      {"put 12 apps", 12},
      {"page3x4", 3},
      {"½", std::nullopt},
      {"abc", std::nullopt},
      {"", std::nullopt},
      {"٣ then 4", std::nullopt},  // Arabic-Indic three: a number, but not ASCII digits; 4 is not tried
      {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
      {"9223372036854775808", std::nullopt},
      {"007", 7},
  };
  // Streaming the text names the failing case.
  for (const auto& [text, expected] : cases) EXPECT_EQ(leadingNumber(text), expected) << text;
}

TEST(PaletteNumbers, SearchFormFoldsCaseAndAccents) {
  // Upper- and mixed-case spellings with an accent fold to the same lowercase ASCII form.
  EXPECT_EQ(paletteSearchForm("CAFÉ"), "cafe");
  EXPECT_EQ(paletteSearchForm("Café"), "cafe");
  EXPECT_EQ(paletteSearchForm("Ünïcödé"), "unicode");
}

class PaletteSearch : public PaletteTest {
 protected:
  // Both pages are out of name order, so each gets a sort row. Names include an exact "Mail", a
  // name that contains it ("Big Mailer"), and two spellings that fold to "cafe".
  AppModel& sampleDraft() {
    return holding({{},
                    {{app("mail", "Mail"), app("cafe1", "Café"), app("cafe2", "CAFÉ"), app("mailer", "Big Mailer")},
                     {app("z", "Zed"), app("y", "Yak")}},
                    {}});
  }
};

TEST_F(PaletteSearch, RanksByScoreAndKeepsCatalogueOrderOnTies) {
  AppModel& m = sampleDraft();
  // "sort": both out-of-order pages, score 3 each, in page order.
  EXPECT_EQ(ids(paletteResults("sort", m, 40)), (std::vector<std::string>{"sort-0", "sort-1"}));
  // "gallery": only the gallery command; "organise": the six modes before the gallery.
  EXPECT_EQ(ids(paletteResults("gallery", m, 40)), std::vector<std::string>{"gallery"});
  // The query matches the six organise modes and the gallery, and nothing page-specific.
  auto organise = ids(paletteResults("organise", m, 40));
  EXPECT_EQ(organise, std::vector<std::string>(kFixedTail.begin(), kFixedTail.begin() + 7));
  // "page": sort rows before select rows (equal scores), add-page last by catalogue order.
  auto page = ids(paletteResults("page", m, 40));
  EXPECT_EQ(std::vector<std::string>(page.begin(), page.begin() + 4),
            (std::vector<std::string>{"sort-0", "sort-1", "sel-0", "sel-1"}));
  // "map usage": both words in title or keywords, in any order.
  EXPECT_EQ(ids(paletteResults("map usage", m, 40)), std::vector<std::string>{"heat"});
  // "mail": the app named Mail (4) above Big Mailer (title contains, 2).
  EXPECT_EQ(ids(paletteResults("mail", m, 40)), (std::vector<std::string>{"find-mail", "find-mailer"}));
  // The two cafe spellings tie, so catalogue order puts cafe1 first.
  EXPECT_EQ(ids(paletteResults("cafe", m, 40)), (std::vector<std::string>{"find-cafe1", "find-cafe2"}));
  // Surrounding spaces and tabs are trimmed before case and accents are folded.
  EXPECT_EQ(ids(paletteResults("  \tCAFÉ ", m, 40)), (std::vector<std::string>{"find-cafe1", "find-cafe2"}));
  EXPECT_TRUE(paletteResults("nothing like this", m, 40).empty());
  // Limits.
  EXPECT_EQ(paletteResults("page", m, 3).size(), 3u);
  EXPECT_TRUE(paletteResults("page", m, 0).empty());
  // A blank query returns the suggestions.
  EXPECT_EQ(ids(paletteResults("   ", m, 40)), ids(paletteSuggestions(m)));
  // With limit 2, an empty query gives the first two suggestions. sort-1 does not come before
  // gallery.
  EXPECT_EQ(ids(paletteResults("", m, 2)), (std::vector<std::string>{"sort-0", "gallery"}));
}

// A name that begins with the query (4) outranks a command title that does (3), whatever the catalogue order.
TEST_F(PaletteSearch, ANameMatchRanksAboveATitleThatBeginsWithTheQuery) {
  AppModel& m = holding({{}, {{app("z", "Zed"), app("s", "Sorter")}}, {}});
  const auto sort = ids(paletteResults("sort", m, 40));
  // Only the app "Sorter" and the page's sort row match.
  ASSERT_EQ(sort.size(), 2u);
  EXPECT_EQ(sort, (std::vector<std::string>{"find-s", "sort-0"}));
}

TEST_F(PaletteSearch, ANumberAddsItsTopCommandOnlyWhenItWouldMoveSomething) {
  AppModel& m = sampleDraft();
  // With no usage set, no top row is offered.
  EXPECT_EQ(byId(paletteResults("5", m, 40), "top-5"), nullptr);  // no usage
  m.setUsage(usageOf({{"z", 50}, {"y", 40}, {"mail", 10}}));
  // Once usage exists, the catalogue leads with a top-8 row.
  EXPECT_EQ(paletteCatalogue(m).front().id, "top-8");
  const auto five = paletteResults("put my top 5", m, 40);
  ASSERT_FALSE(five.empty());
  EXPECT_EQ(five.front().id, "top-5");
  EXPECT_EQ(five.front().title, "Put my top 5 on page 1");
  // A number in the query puts a top row for that number first, and the default top-8 row
  // disappears.
  EXPECT_EQ(byId(five, "top-8"), nullptr);
  // 24 cells on the page: 24 qualifies, 25 does not.
  EXPECT_NE(byId(paletteResults("24", m, 40), "top-24"), nullptr);
  EXPECT_EQ(byId(paletteResults("25", m, 40), "top-25"), nullptr);
  // Zero is never offered.
  EXPECT_EQ(byId(paletteResults("0", m, 40), "top-0"), nullptr);

  // The action: one step, page 1 in view; run again it changes nothing, not even the page.
  m.setFocusedPage(1);
  // Clearing the scroll target lets the checks below see only what the action sets.
  m.setScrollTarget(std::nullopt);
  performPaletteAction(pa::TopOnFirstPage{2}, m);
  EXPECT_EQ(m.undoLabels(), std::vector<std::string>{"Put my top 2 on page 1"});
  // z has the highest weight (50), so it leads page 1.
  EXPECT_EQ(m.draft()->pages[0][0].id, ItemID("z"));
  EXPECT_EQ(m.scrollTarget(), std::optional<std::string>("page-0"));
  m.setScrollTarget(std::nullopt);
  // Both top apps are already in place, so the second run adds no undo step and leaves the scroll
  // target cleared.
  performPaletteAction(pa::TopOnFirstPage{2}, m);
  EXPECT_EQ(m.undoStack().size(), 1u);
  EXPECT_EQ(m.scrollTarget(), std::nullopt);
}

TEST_F(PaletteTest, ActionsMakeOneUndoStepEach) {
  AppModel& m = holding({{}, {{app("b", "Beta"), app("a", "Alpha")}, {app("c", "Charlie")}}, {}});
  // Page 2 holds only Charlie, so sorting it moves nothing and records no step.
  performPaletteAction(pa::SortPage{1}, m);  // already in order
  EXPECT_TRUE(m.undoStack().empty());
  performPaletteAction(pa::SortPage{0}, m);
  EXPECT_EQ(m.undoLabels(), std::vector<std::string>{"Sort page 1 A–Z"});
  // Sorting a page also focuses it.
  EXPECT_EQ(m.focusedPage(), 0);

  // The new page is appended as the third page and scrolled to.
  performPaletteAction(pa::AddPage{}, m);
  EXPECT_EQ(m.draft()->pages.size(), 3u);
  EXPECT_EQ(m.scrollTarget(), std::optional<std::string>("page-2"));
  EXPECT_EQ(m.undoLabels().back(), "Add page");
  // Undo and redo issued through the palette remove and restore the added page.
  performPaletteAction(pa::Undo{}, m);
  EXPECT_EQ(m.draft()->pages.size(), 2u);
  performPaletteAction(pa::Redo{}, m);
  EXPECT_EQ(m.draft()->pages.size(), 3u);

  // SelectAll{1} selects everything on the second page, which is just "c".
  performPaletteAction(pa::SelectAll{1}, m);
  EXPECT_EQ(m.selection(), std::set<ItemID>{ItemID("c")});
  // Sending the selection to the bank also clears the selection.
  performPaletteAction(pa::SendSelectionToBank{}, m);
  EXPECT_EQ(m.draft()->bank.size(), 1u);
  EXPECT_TRUE(m.selection().empty());

  const auto steps = m.undoStack().size();
  // The proposals are captured before acting, so the applied draft can be compared with the
  // alphabetical proposal exactly.
  const auto proposals = m.organiseProposals();
  performPaletteAction(pa::Organise{OrganiseMode::alphabetical}, m);
  EXPECT_EQ(*m.draft(), proposals.at(OrganiseMode::alphabetical).layout);
  EXPECT_EQ(m.undoLabels().back(), "A to Z");
  EXPECT_EQ(m.undoStack().size(), steps + 1);
  // The draft already equals that proposal, so no step is added and the proposals list is empty
  // afterwards.
  performPaletteAction(pa::Organise{OrganiseMode::alphabetical}, m);  // now the draft itself
  EXPECT_EQ(m.undoStack().size(), steps + 1);
  EXPECT_TRUE(m.proposals().empty());

  // Each toggle flips its flag from the default.
  performPaletteAction(pa::ToggleHeat{}, m);
  performPaletteAction(pa::ToggleFocus{}, m);
  performPaletteAction(pa::OpenGallery{}, m);
  EXPECT_TRUE(m.heatOverlay());
  EXPECT_EQ(m.stageMode(), StageMode::focus);
  EXPECT_TRUE(m.showGallery());
}

class PaletteReview : public ModelTest {};

TEST_F(PaletteReview, ReviewNeverResetsARunningWrite) {
  AppModel& m = opened({{}, {{app("a"), app("b")}}, {}});
  m.applyEdits({edit::Swap{"a", "b"}});
  // The write reports a single preflight step and an Applied result.
  fake->setWriteSteps({ApplyStep::preflight});
  fake->setWriteResult(apply_result::Applied{BackupInfo{"B1", "PHONE-1", "Phone", {}, false, 3}});
  m.setUntestedConfirmed(true);
  // Holding writeGate keeps apply() running, as the next assertion requires.
  fake->writeGate.hold();
  auto write = m.apply();
  ASSERT_TRUE(isRunning(m.applyPhase()));
  // Opening review during a running write shows the review but leaves the apply phase as it is.
  performPaletteAction(palette_action::Review{}, m);
  EXPECT_TRUE(m.showReview());
  EXPECT_TRUE(isRunning(m.applyPhase()));
  fake->writeGate.release();
  // Releasing the gate lets the coroutine finish, and waitFor blocks until it has.
  QCoro::waitFor(std::move(write));
  ASSERT_TRUE(std::holds_alternative<apply_phase::Finished>(m.applyPhase()));
  // A finished write starts over at idle.
  m.setShowReview(false);
  performPaletteAction(palette_action::Review{}, m);
  EXPECT_TRUE(m.showReview());
  EXPECT_TRUE(std::holds_alternative<apply_phase::Idle>(m.applyPhase()));
}

}  // namespace
}  // namespace gridloom::testing
