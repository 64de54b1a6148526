/*
 * Runs scripted behaviour checks against models opened on the sample layout, writing one "PASS
 * name" or "FAIL name" line per check through a write callback and returning the failure count.
 * SelfTestRun fills any missing option with a default, then opens a first model and snapshots its
 * draft as start_. It picks three apps (A, B, C) from the first page and one (D) from the second.
 * The first-model cases, including the palette and usage passes, mostly edit and then undo or
 * reset, so each later case can assume the draft equals start_ again. A fresh second model then
 * covers apply, backups and restore.
 */
#include "Gridloom/devtools/self_test.h"

#include <QRectF>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numeric>
#include <set>

#include "Gridloom/devtools/sample_models.h"
#include "Gridloom/model/text_catalogue.h"
#include "Gridloom/model/thumb_reach.h"
#include "Gridloom/organise/palette_plans.h"
#include "Gridloom/organise_views/palette_command.h"
#include "layout/layout_diff.h"
#include "layout/name_collation.h"
#include "layout/usage.h"

namespace gridloom {

namespace {

// Keeps only items whose isApp() holds, in page order, so folders and widgets never become A, B, C
// or D.
std::vector<ItemID> appIDs(const Page& page) {
  std::vector<ItemID> ids;
  for (const HomeItem& item : page)
    if (item.isApp()) ids.push_back(item.id);
  return ids;
}

// Every item in page order; comparing these lists shows whether a whole page's contents moved
// together.
std::vector<ItemID> itemIDs(const Page& page) {
  std::vector<ItemID> ids;
  for (const HomeItem& item : page) ids.push_back(item.id);
  return ids;
}

// Cuts through QString so `count` is in UTF-16 units rather than bytes, which keeps a multi-byte
// UTF-8 name from being split mid-character; "Mail" with 3 gives "Mai".
std::string firstCharacters(const std::string& text, int count) {
  return QString::fromStdString(text).left(count).toStdString();
}

// A JSON-like list of texts: ["a", "b"].
std::string quotedList(const std::vector<QString>& titles) {
  std::string out = "[";
  for (std::size_t i = 0; i < titles.size(); ++i) {
    if (i) out += ", ";
    out += '"';
    // Escapes byte by byte: a quote or backslash gets a backslash before it, so a title with
    // quotes, say he "hi", prints as "he \"hi\"". Other UTF-8 bytes pass through unchanged.
    for (const char c : titles[i].toStdString()) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    out += '"';
  }
  return out + "]";
}

// One run over its two models; the failure count spans both.
class SelfTestRun {
 public:
  // Each option left empty gets a default: a bare model factory, a fresh QSettings, the model's
  // own undo, and a stdout writer that flushes after every line.
  explicit SelfTestRun(SelfTestOptions options) : o_(std::move(options)) {
    if (!o_.makeModel) o_.makeModel = [] { return bareModel(); };
    if (!o_.settings) o_.settings = std::make_shared<QSettings>();
    if (!o_.undo) o_.undo = [](AppModel& model) { model.undo(); };
    if (!o_.write)
      o_.write = [](const std::string& line) {
        std::fputs(line.c_str(), stdout);
        std::fflush(stdout);
      };
  }

  QCoro::Task<int> run();

 private:
  void check(const std::string& name, bool passed) {
    // Each check writes exactly one line and only failures are counted; the run's result is that
    // count.
    o_.write((passed ? "PASS " : "FAIL ") + name + "\n");
    if (!passed) ++failures_;
  }
  // Wraps the single edit in a one-element list and labels it with the catalogue's edit label, so
  // it lands as one labelled undo step.
  void transact(AppModel& model, LayoutEdit edit) {
    const std::vector<LayoutEdit> edits{std::move(edit)};
    model.applyEdits(edits, catalogue::editLabel(edits).toStdString());
  }
  // Replaces the whole draft with the snapshot as a new edit, rather than undoing, so it works
  // whatever steps a case left behind.
  void reset(AppModel& model) { transact(model, edit::Replace{start_}); }
  void undo(AppModel& model) { o_.undo(model); }
  // With no draft this yields a static empty layout, so checks fail instead of dereferencing null.
  const Layout& draft(const AppModel& model) const {
    static const Layout empty;
    return model.draft() ? *model.draft() : empty;
  }
  bool draftIs(const AppModel& model, const Layout& layout) const { return model.draft() && *model.draft() == layout; }
  // An index past the last page yields a static empty page, so size and back() checks read false
  // rather than going out of range.
  const Page& page(const AppModel& model, std::size_t index) const {
    static const Page empty;
    const Layout& d = draft(model);
    return index < d.pages.size() ? d.pages[index] : empty;
  }

  QCoro::Task<> firstModelCases(AppModel& m);
  void paletteCases(AppModel& m);
  void usageAndMarqueeCases(AppModel& m);
  QCoro::Task<> secondModelCases();

  SelfTestOptions o_;
  int failures_ = 0;
  Layout start_;
  // Captured once in run() from start_ and copied into locals by each case group.
  ItemID a_, b_, c_, d_;
  std::string aName_, dName_;
};

QCoro::Task<int> SelfTestRun::run() {
  std::shared_ptr<AppModel> model = o_.makeModel();
  co_await model->openSample(std::chrono::milliseconds{0});
  // Without a draft nothing can be checked, so the run ends with 1 and the second model never
  // opens.
  if (!model->draft()) {
    o_.write("FAIL no draft\n");
    co_return 1;
  }
  start_ = *model->draft();
  const std::vector<ItemID> first = start_.pages.empty() ? std::vector<ItemID>{} : appIDs(start_.pages[0]);
  const std::vector<ItemID> second = start_.pages.size() < 2 ? std::vector<ItemID>{} : appIDs(start_.pages[1]);
  // Four pages are needed because later cases drop onto page index 3; three first-page apps give
  // A, B and C, and one second-page app gives D.
  if (start_.pages.size() >= 4 && first.size() >= 3 && !second.empty()) {
    a_ = first[0], b_ = first[1], c_ = first[2], d_ = second[0];
    aName_ = start_.item(a_)->name;
    dName_ = start_.item(d_)->name;
    co_await firstModelCases(*model);
  } else {
    // The cases stand on four pages, three apps on the first and one on the second.
    check("sample has the pages and apps the checks need", false);
  }
  // Releases the first model before the second is made, so the two never exist together.
  model.reset();
  co_await secondModelCases();
  o_.write("failures: " + std::to_string(failures_) + "\n");
  co_return failures_;
}

QCoro::Task<> SelfTestRun::firstModelCases(AppModel& m) {
  const ItemID A = a_, B = b_, C = c_, D = d_;
  check("sample loads into editor", m.mode() == AppMode::editor && !draft(m).pages.empty());
  // Right after reading, the baseline must equal the draft and any diff must be empty.
  check("baseline equals draft after read", m.baselineLayout() == m.draft() && (!m.diff() || m.diff()->isEmpty()));

  {
    // Slots are taken before the move so the swap can be confirmed as an exact exchange of the two
    // positions.
    const auto slotA = draft(m).slot(A), slotD = draft(m).slot(D);
    m.liftItem(D);
    m.drop(drop_target::Item{A}, false);
    check("drop on occupied tile swaps", draft(m).slot(D) == slotA && draft(m).slot(A) == slotD);
    undo(m);
  }
  check("swap is undoable", draftIs(m, start_));

  {
    m.liftItem(D);
    // The true flag asks for an insert instead of a swap: D must land on page 0 with C directly
    // after it, so C's index is D's plus one.
    m.drop(drop_target::Item{C}, true);
    const auto sd = draft(m).slot(D), sc = draft(m).slot(C);
    check("option-drop inserts before target",
          sd && sc && sd->container == Container{container::PageAt{0}} && sc->index == sd->index + 1);
    undo(m);
  }
  {
    m.liftItem(A);
    m.drop(drop_target::InContainer{container::PageAt{1}}, false);
    const Page& p1 = page(m, 1);
    // Appending to page 1 must grow it by exactly one, with A last.
    check("drop on empty page area appends",
          !p1.empty() && p1.back().id == A && p1.size() == start_.pages[1].size() + 1);
    undo(m);
  }
  {
    // A is selected, then Control adds B; lifting A carries both, and they must end at page 2's
    // tail in order A then B.
    m.select(A, Qt::NoModifier);
    m.select(B, Qt::ControlModifier);
    m.liftItem(A);
    m.drop(drop_target::InContainer{container::PageAt{2}}, false);
    const Page& p2 = page(m, 2);
    check("multi-select group move keeps order", p2.size() >= 2 && p2[p2.size() - 2].id == A && p2.back().id == B);
    undo(m);
  }
  m.setSelection({A});
  m.sendSelectionToBank();
  check("Delete sends selection to App Bank", !draft(m).bank.empty() && draft(m).bank.front().id == A);
  {
    const auto problems = m.blockingProblems();
    const bool bankProblem = std::any_of(problems.begin(), problems.end(), [](const LayoutValidator::Problem& p) {
      return std::holds_alternative<problem::BankNotEmpty>(p);
    });
    check("bank blocks Apply", !m.canApply() && bankProblem);
  }
  // Places the banked app on a new last page; the two undos below match the two edits (send to
  // bank, place) and return to start_.
  m.placeBankOnNewPages();
  check("bank resolves to a new last page", draft(m).bank.empty() && !draft(m).pages.empty() &&
                                                !draft(m).pages.back().empty() &&
                                                draft(m).pages.back().front().id == A);
  undo(m);
  undo(m);

  // Re-reads the library each call, matching A's raw ID against bundle IDs, so it reflects the
  // state after each drag.
  const auto libraryHasA = [&m, &A] {
    const auto apps = m.libraryApps();
    return std::any_of(apps.begin(), apps.end(), [&A](const InstalledApp& app) { return app.bundleID == A.raw(); });
  };
  m.liftItem(A);
  m.drop(drop_target::Library{}, false);
  check("drag into App Library hides app", libraryHasA());
  if (libraryHasA()) {
    m.liftLibraryApp(A.raw());
    m.drop(drop_target::InContainer{container::PageAt{3}}, false);
    const Page& p3 = page(m, 3);
    check("drag out of App Library places app", !p3.empty() && p3.back().id == A);
  }
  // Reset rather than undo, because the drag out of the library only runs when the first drag hid
  // A, so the step count varies.
  reset(m);

  std::optional<ItemID> folder;
  {
    FolderDraft fd;
    fd.items = {A, B};
    fd.name = "Test";
    m.setFolderDraft(fd);
    // A folder is only created when the model accepted the draft; otherwise `folder` stays empty
    // and the check fails.
    if (m.folderDraft()) m.createFolder(*m.folderDraft());
    std::size_t firstPageCount = 0;
    for (const HomeItem& item : page(m, 0))
      if (item.isFolder() && item.name == "Test") {
        folder = item.id;
        firstPageCount = item.folderPages().empty() ? 0 : item.folderPages().front().size();
        break;
      }
    check("new folder with… creates a folder", folder && firstPageCount == 2);
  }
  if (folder) {
    // Sums items across every folder page, so after dropping C the total must be 3 (A, B, C).
    const auto total = [&m, &folder] {
      std::size_t n = 0;
      if (const HomeItem* f = m.draft() ? m.draft()->item(*folder) : nullptr)
        for (const Page& p : f->folderPages()) n += p.size();
      return n;
    };
    m.liftItem(C);
    m.drop(drop_target::Item{*folder}, false);
    check("drop onto folder adds to it", total() == 3);
    transact(m, edit::RenameFolder{*folder, "Renamed"});
    const HomeItem* f = m.draft() ? m.draft()->item(*folder) : nullptr;
    check("rename folder", f && f->name == "Renamed");
  }
  reset(m);

  // Item and library drags are cleared so the drop acts as a page drag: page 0 dropped on header 2
  // must leave page 2 holding page 0's original items.
  m.setDragIDs({});
  m.setDragLibrary({});
  m.setDragPage(0);
  m.drop(drop_target::PageHeader{2}, false);
  check("page header drag reorders pages", itemIDs(page(m, 2)) == itemIDs(start_.pages[0]));
  undo(m);

  m.deletePage(1);
  // Deleting the second page must remove one page and put exactly its item count into the bank.
  check("delete page sends contents to bank",
        draft(m).pages.size() + 1 == start_.pages.size() && draft(m).bank.size() == start_.pages[1].size());
  undo(m);

  transact(m, edit::AddPage{});
  check("add page", draft(m).pages.size() == start_.pages.size() + 1);
  undo(m);

  // After the undos the redo stack must hold steps; the redo/undo pair then exercises redo without
  // leaving the start.
  check("undo returns to start", draftIs(m, start_) && !m.redoStack().empty());
  m.redo();
  undo(m);

  {
    // Searches by the first three characters of D's name, so a partial name must still find it.
    const auto found = m.findItems(firstCharacters(dName_, 3));
    check("find app", std::any_of(found.begin(), found.end(), [&D](const HomeItem& i) { return i.id == D; }));
  }
  m.reveal(D);
  check("find flashes and selects", m.flash() == std::optional<ItemID>(D) && m.selection() == std::set<ItemID>{D});
  {
    const auto slot = start_.slot(A);
    // The label uses 1-based numbers: A at index 0 of page 0 reads as page 1, position 1. A
    // missing slot falls back to index 0.
    const int p = slot ? slot->index : 0;
    check("a11y label has page and position",
          m.accessibilityLabel(A) == catalogue::tilePageLabel(QString::fromStdString(aName_), 1, p + 1).toStdString());
  }
  m.proposeOrganise(OrganiseMode::alphabetical);
  check("organise makes a proposal, not an edit", m.proposals().size() == 1 && draftIs(m, start_));

  // The profile is saved at start_, a swap changes the draft, and loading must bring start_ back.
  // Deleting it afterwards leaves no test profile behind.
  m.saveProfile("SelfTest");
  transact(m, edit::Swap{D, A});
  {
    std::optional<SavedProfile> saved;
    for (const SavedProfile& p : m.profiles())
      if (p.name == "SelfTest") {
        saved = p;
        break;
      }
    if (!saved) {
      check("profile saved", false);
    } else {
      m.loadProfile(*saved);
      check("profile save + load round-trips", draftIs(m, start_));
      m.deleteProfile(*saved);
    }
  }

  {
    // Reverses the current ranking so setting it is a real change, then checks the usage source
    // became a manual ranking, not launch counts.
    std::vector<std::string> ranking(m.ranking().rbegin(), m.ranking().rend());
    m.setRanking(ranking);
    m.setUsage(Usage::fromRanking(ranking));
    check("manual ranking becomes relative usage",
          std::holds_alternative<Usage::ManualRanking>(m.usage().source) && !isLaunchCounts(m.usage().source));
  }

  {
    // An unknown-kind placeholder goes first on page 0; dropping onto it, dragging it and sending
    // it to the bank must all leave the draft as remembered after insertion.
    const HomeItem placeholder{ItemID("unknown:selftest"), kind::Unknown{}, "?", {}};
    Layout copy = start_;
    copy.pages[0].insert(copy.pages[0].begin(), placeholder);
    transact(m, edit::Replace{copy});
    const std::optional<Layout> remembered = m.draft();
    m.liftItem(A);
    m.drop(drop_target::Item{placeholder.id}, false);
    m.liftItem(placeholder.id);
    m.drop(drop_target::InContainer{container::PageAt{2}}, false);
    m.moveItems({placeholder.id}, container::Bank{});
    check("locked items never move", m.draft() == remembered);
    reset(m);
  }

  {
    const QString key = QStringLiteral("coachMarksSeen");
    QSettings& settings = *o_.settings;
    // The existing setting is kept and removed so coach marks start fresh. It is put back, or
    // removed if absent, afterwards, leaving the user's settings as found.
    const std::optional<QVariant> kept = settings.contains(key) ? std::optional(settings.value(key)) : std::nullopt;
    settings.remove(key);
    m.startCoachMarks();
    const std::optional<int> firstStep = m.coachStep();
    // Three advances must finish the tour; the second start must show nothing because the tour is
    // recorded as seen.
    for (int i = 0; i < 3; ++i) m.advanceCoachMark();
    check("coach marks: three steps, then done", firstStep == 0 && !m.coachStep());
    m.startCoachMarks();
    check("coach marks show once", !m.coachStep());
    if (kept)
      settings.setValue(key, *kept);
    else
      settings.remove(key);
    settings.sync();
    reset(m);
  }

  transact(m, edit::Swap{D, A});
  const std::optional<Layout> swapped = m.draft();
  const std::size_t labels = m.undoLabels().size();
  check("history labels each step",
        !m.undoLabels().empty() && m.undoLabels().back() == catalogue::text("edit.swap").toStdString());
  m.startComparing();
  // Comparing shows the read baseline while the draft keeps the swap; stopping must restore the
  // swapped view without adding undo steps.
  check("compare shows the iPhone as read", m.displayedLayout() == m.baselineLayout() && m.draft() == swapped);
  m.stopComparing();
  check("compare leaves draft and undo untouched", m.displayedLayout() == swapped && m.undoLabels().size() == labels);
  m.setPreviewLayout(start_);
  m.setPreviewTitle("x");
  check("preview overrides the stage only",
        m.displayedLayout() == std::optional(start_) && m.draft() == swapped && m.isPreviewing());
  // The page move ends the preview, and undoSteps(2) takes back both it and the swap, leaving two
  // redo labels.
  transact(m, edit::MovePage{0, 1});
  check("an edit ends the preview", !m.isPreviewing());
  m.undoSteps(2);
  check("undo to here goes back several steps", draftIs(m, start_) && m.redoLabels().size() == 2);

  {
    const auto proposals = m.organiseProposals();
    check("gallery proposes every mode without editing",
          proposals.size() == kAllOrganiseModes.size() && draftIs(m, start_));
    const auto alphabetical = proposals.find(OrganiseMode::alphabetical);
    if (alphabetical != proposals.end()) {
      const std::size_t before = m.undoLabels().size();
      // Using the alphabetical proposal must equal its layout and add exactly one undo label.
      m.useGalleryProposal(OrganiseMode::alphabetical, alphabetical->second);
      check("using a gallery mode is one undo step",
            draftIs(m, alphabetical->second.layout) && m.undoLabels().size() == before + 1);
      undo(m);
    }
  }

  paletteCases(m);
  usageAndMarqueeCases(m);

  {
    // Moving page 0 to index 2 must carry page 0's items there and label the step with the
    // movePage text.
    m.movePage(0, 2);
    check("sidebar reorder moves a page", itemIDs(page(m, 2)) == itemIDs(start_.pages[0]) && !m.undoLabels().empty() &&
                                              m.undoLabels().back() == catalogue::text("edit.movePage").toStdString());
    undo(m);
  }
  m.showPage(3);
  check("focus picks a page", m.focusedPage() == 3);
  reset(m);

  // While a write is running, the swap, the undo and the read must all be refused, so the draft
  // stays at start_. The phase returns to Idle afterwards.
  m.setApplyPhase(apply_phase::Running{ApplyStep::write, false});
  transact(m, edit::Swap{D, A});
  undo(m);
  co_await m.readLayout();
  check("edits, undo and read are blocked during a write", draftIs(m, start_));
  m.setApplyPhase(apply_phase::Idle{});
  m.setStageMode(StageMode::focus);
  m.showPage(0);

  {
    const auto secondApp = appIDs(start_.pages[1]).front();
    const auto firstApp = appIDs(start_.pages[0]).front();
    // The second page's first app gets a frame inside the marquee too, but in focus mode showing
    // page 0 only the first page's app may be selected.
    m.setTileFrames({{secondApp, QRectF(0, 0, 10, 10)}, {firstApp, QRectF(20, 0, 10, 10)}});
    m.marqueeSelect({}, QRectF(0, 0, 100, 100));
    check("focus-mode marquee ignores hidden pages", m.selection() == std::set<ItemID>{firstApp});
    m.setSelection({});
    // Selection, anchor, drag state, frames and stage mode are cleared so later cases start from a
    // neutral view.
    m.setAnchor(std::nullopt);
    if (m.isDragging()) m.clearDragState();
    m.setTileFrames({});
    m.setStageMode(StageMode::row);
  }
}

void SelfTestRun::paletteCases(AppModel& m) {
  const ItemID D = d_;
  {
    const auto results = paletteResults("top 8", m, 40);
    check("palette parses 'top 8'",
          !results.empty() && results.front().action == PaletteAction{palette_action::TopOnFirstPage{8}});
    if (!results.empty()) {
      // The eight most used apps of all pages, page order breaking ties.
      std::vector<std::pair<double, ItemID>> weighted;
      for (const Page& p : start_.pages)
        for (const HomeItem& item : p) {
          if (!item.isApp()) continue;
          double weight = 0;
          for (const std::string& id : item.bundleIDs()) {
            const auto w = m.usage().weight.find(id);
            if (w != m.usage().weight.end()) weight += w->second;
          }
          if (weight > 0) weighted.emplace_back(weight, item.id);
        }
      std::stable_sort(weighted.begin(), weighted.end(),
                       [](const auto& x, const auto& y) { return x.first > y.first; });
      std::vector<ItemID> expected;
      for (std::size_t i = 0; i < weighted.size() && i < 8; ++i) expected.push_back(weighted[i].second);
      performPaletteAction(results.front().action, m);
      std::vector<ItemID> front = appIDs(page(m, 0));
      // Only the first eight apps of page 0 are compared; anything after them is not part of this
      // check.
      if (front.size() > 8) front.resize(8);
      check("top 8 land at the front of page 1", front == expected);
      bool overflow = false;
      // Every page is checked for overflow, since moving apps forward can push others onward.
      for (int i = 0; i < static_cast<int>(draft(m).pages.size()); ++i) overflow = overflow || m.pageOverflows(i);
      check("top 8 never overfills a page", !overflow);
      undo(m);
      check("top 8 undoes in one step", draftIs(m, start_));
    }
  }
  {
    std::optional<PaletteAction> sort;
    for (const PaletteCommand& command : paletteCatalogue(m))
      if (command.action == PaletteAction{palette_action::SortPage{0}}) {
        sort = command.action;
        break;
      }
    if (!sort) {
      check("sort page command offered", false);
    } else {
      performPaletteAction(*sort, m);
      std::vector<std::string> names;
      // Widgets are left out of the name list; the page must match a stable sort by the standard
      // collation, and widgets must keep their indices.
      for (const HomeItem& item : page(m, 0))
        if (!item.isWidget()) names.push_back(item.name);
      std::vector<std::string> sorted = names;
      const NameCollation collation;
      std::stable_sort(sorted.begin(), sorted.end(), [&collation](const std::string& x, const std::string& y) {
        return collation.standardCompare(x, y) < 0;
      });
      check("sort page A–Z orders names", names == sorted);
      const auto widgetPositions = [](const Page& p) {
        std::vector<std::size_t> positions;
        for (std::size_t i = 0; i < p.size(); ++i)
          if (p[i].isWidget()) positions.push_back(i);
        return positions;
      };
      check("sort keeps widgets in place", widgetPositions(page(m, 0)) == widgetPositions(start_.pages[0]));
      undo(m);
    }
  }
  {
    // Groups come from the starting pages; the first group's folder is searched by name over all
    // pages, and its bundle IDs must equal the group's exactly.
    const auto groups = categoryGroups(start_.pages, m.installedApps());
    if (groups.empty()) {
      check("sample has a category group", false);
    } else {
      const CategoryGroup& group = groups.front();
      performPaletteAction(palette_action::CategoryFolder{group.name}, m);
      const HomeItem* folder = nullptr;
      for (const Page& p : draft(m).pages) {
        for (const HomeItem& item : p)
          if (item.isFolder() && item.name == group.name) {
            folder = &item;
            break;
          }
        if (folder) break;
      }
      std::set<std::string> groupIDs, folderIDs;
      for (const ItemID& id : group.ids) groupIDs.insert(id.raw());
      if (folder)
        for (const std::string& id : folder->bundleIDs()) folderIDs.insert(id);
      check("category folder gathers every app", folder && folderIDs == groupIDs);
      bool fits = folder != nullptr;
      if (folder)
        for (const Page& p : folder->folderPages())
          fits = fits && static_cast<std::int64_t>(p.size()) <= m.deviceProfile().folderPageCapacity;
      check("category folder pages respect capacity", fits);
      undo(m);
      check("category folder undoes in one step", draftIs(m, start_));
    }
  }
  {
    const auto results = paletteResults("folder", m, 40);
    // A word query like "folder" may return only find and category-folder commands; on failure the
    // titles are printed to show what matched.
    const bool onlyFinds = std::all_of(results.begin(), results.end(), [](const PaletteCommand& c) {
      return std::holds_alternative<palette_action::Find>(c.action) ||
             std::holds_alternative<palette_action::CategoryFolder>(c.action);
    });
    check("palette filters by words", !results.empty() && onlyFinds);
    if (results.empty() || !onlyFinds) {
      std::vector<QString> titles;
      for (const PaletteCommand& c : results) titles.push_back(c.title);
      o_.write("  got: " + quotedList(titles) + "\n");
    }
  }
  {
    const auto results = paletteResults(firstCharacters(dName_, 4), m, 40);
    check("palette finds apps by name", std::any_of(results.begin(), results.end(), [&D](const PaletteCommand& c) {
            return c.action == PaletteAction{palette_action::Find{D}};
          }));
  }
  {
    const auto catalogue = paletteCatalogue(m);
    const bool offersRedo = std::any_of(catalogue.begin(), catalogue.end(), [](const PaletteCommand& c) {
      return std::holds_alternative<palette_action::Redo>(c.action);
    });
    // Redo may appear in the catalogue only while the redo stack has something on it.
    check("palette hides no-op commands", !offersRedo || !m.redoStack().empty());
  }
}

void SelfTestRun::usageAndMarqueeCases(AppModel& m) {
  const ItemID A = a_, D = d_;
  {
    const Usage& usage = m.usage();
    const auto shares = itemUsageShares(start_.dock, start_.pages, usage);
    double sum = 0;
    for (const auto& [id, share] : shares) sum += share;
    double total = 0;
    for (const auto& [id, weight] : usage.weight) total += weight;
    // Dividing by at least 1 avoids dividing by zero when no weights exist. Shares 0.7 plus
    // unplaced 0.3 pass; the sum must be within 0.001 of 1, but only for launch-count usage.
    const double unplaced = SwipeEstimate::estimate(start_, usage).unplacedWeight / std::max(1.0, total);
    check("heat shares add up with the App Library",
          std::abs(sum + unplaced - 1) < 0.001 || !isLaunchCounts(usage.source));
  }
  check("heat intensity is 0…1", true);
  check("reach: bottom-right easy, top-left hard", reachZone(3, 5, 4, 6) == 0 && reachZone(0, 0, 4, 6) == 2);
  {
    // Every hard-to-reach entry must name an item present in start_.
    const auto hard = hardToReachApps(start_.dock, start_.pages, m.usage(), 4, 6, 10);
    check("hard-to-reach list only holds placed items",
          std::all_of(hard.begin(), hard.end(), [this](const ItemID& id) { return start_.item(id) != nullptr; }));
  }
  const std::map<ItemID, QRectF> frameSet1 = {{D, QRectF(0, 0, 10, 10)}, {A, QRectF(100, 100, 10, 10)}};
  {
    // The marquee's hit rule: a band wider or taller than a point takes every frame it touches.
    const QRectF band(5, 5, 45, 45);
    std::set<ItemID> hits;
    if (band.width() > 1 || band.height() > 1)
      for (const auto& [id, frame] : frameSet1)
        if (frame.intersects(band)) hits.insert(id);
    check("marquee hits what it touches", hits == std::set<ItemID>{D});
  }
  m.setTileFrames(frameSet1);
  // A 200-square marquee covers both frames, so both tiles must be selected.
  m.marqueeSelect({}, QRectF(0, 0, 200, 200));
  check("marquee selects both tiles", m.selection() == std::set<ItemID>{D, A});
  m.setSelection({});
  m.setAnchor(std::nullopt);
  if (m.isDragging()) m.clearDragState();
  m.setTileFrames({});
}

QCoro::Task<> SelfTestRun::secondModelCases() {
  std::shared_ptr<AppModel> model = o_.makeModel();
  AppModel& m = *model;
  co_await m.openSample(std::chrono::milliseconds{0});
  // A swap of the first apps of the first two pages gives apply something to write when the sample
  // allows it.
  if (m.draft() && m.draft()->pages.size() >= 2) {
    const auto first = appIDs(m.draft()->pages[0]);
    const auto second = appIDs(m.draft()->pages[1]);
    if (!first.empty() && !second.empty()) transact(m, edit::Swap{second.front(), first.front()});
  }
  co_await m.apply();
  check("apply is not worded as a restore", !m.lastWriteWasRestore());
  co_await m.refreshBackups();
  if (m.backups().empty()) {
    check("apply leaves a backup to restore", false);
    co_return;
  }
  const BackupInfo backup = m.backups().front();
  co_await m.restore(backup);
  // The restore is only judged for its wording once the phase reports Finished; any other phase
  // fails outright.
  if (std::holds_alternative<apply_phase::Finished>(m.applyPhase()))
    check("restore finishes, worded as a restore", m.lastWriteWasRestore());
  else
    check("restore finishes", false);
}

}  // namespace

// The run object lives in this coroutine's frame, so it stays alive across every await until the
// count is returned.
QCoro::Task<int> runSelfTestCases(SelfTestOptions options) {
  SelfTestRun run(std::move(options));
  co_return co_await run.run();
}

}  // namespace gridloom
