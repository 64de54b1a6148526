/*
 * Builds the command palette's commands from the model's current state, ranks them against a typed
 * query, and carries out the chosen command's action on the model. paletteCatalogue lists only the
 * commands that would do something now, findCommands adds one jump-to command per app, and
 * suggestionsFrom picks the subset shown for a blank query. PaletteIndex turns each command into
 * lowercased, accent-free search text once, then scores entries for each query while caching top-N
 * plan checks. performPaletteAction dispatches on the action variant against a copy of the draft
 * taken before any edit runs.
 */
#include "Gridloom/organise_views/palette_command.h"

#include <QChar>
#include <algorithm>
#include <limits>
#include <unordered_map>

#include "Gridloom/model/app_model.h"
#include "Gridloom/model/text_catalogue.h"
#include "Gridloom/organise/palette_plans.h"
#include "layout/layout_diff.h"

namespace gridloom {

namespace pa = palette_action;
using catalogue::text;

namespace {

// The length is passed explicitly, so the view needs no terminating null.
QString q(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// With no baseline the list is empty, so categoryGroups then has no installed-app data to work
// from.
std::vector<InstalledApp> baselineInstalled(const AppModel& model) {
  return model.baseline() ? model.baseline()->installed : std::vector<InstalledApp>{};
}

PaletteCommand command(std::string id, QString title, QString detail, std::string symbol, PaletteAction action,
                       QString keywords = {}) {
  return {std::move(id), std::move(title), std::move(detail), std::move(symbol), std::move(action),
          std::move(keywords)};
}

// Space separators and the tab; line breaks are not trimmed.
bool isTrimmed(char32_t c) { return c == U'\t' || QChar::category(c) == QChar::Separator_Space; }

// Trims on UCS-4 code points, so "\t 8 " gives "8", while a query of just "\n" stays non-empty and
// is searched rather than answered with suggestions.
QString trimmedQuery(const QString& text) {
  const auto codes = text.toUcs4();
  std::size_t from = 0, to = std::size_t(codes.size());
  while (from < to && isTrimmed(codes[qsizetype(from)])) ++from;
  while (to > from && isTrimmed(codes[qsizetype(to - 1)])) --to;
  return QString::fromUcs4(codes.constData() + from, qsizetype(to - from));
}

}  // namespace

// The id carries n, so "top-12" and the catalogue's "top-8" stay distinct.
PaletteCommand topCommand(std::int64_t n) {
  return command("top-" + std::to_string(n), catalogue::topAppsCommandTitle(n), text("cmd.top.detail"), "star.fill",
                 pa::TopOnFirstPage{n}, text("cmd.keywords.top"));
}

// The order of pushes matters: suggestionsFrom keeps it, and results uses it to break ties because
// its sort is stable. With no draft nothing is offered.
std::vector<PaletteCommand> paletteCatalogue(const AppModel& model) {
  std::vector<PaletteCommand> out;
  const auto& draft = model.draft();
  if (!draft) return out;
  // Eight is fixed here; results can replace this entry with one for a number the user typed.
  if (topOnFirstPagePlan(draft, 8, model.usage(), model.deviceProfile())) out.push_back(topCommand(8));
  for (const auto& group : categoryGroups(draft->pages, baselineInstalled(model)))
    out.push_back(command("cat-" + group.name, text("cmd.categoryFolder", {group.name}),
                          text("cmd.categoryFolder.detail", {std::int64_t(group.ids.size())}),
                          "folder.fill.badge.plus", pa::CategoryFolder{group.name}, text("cmd.keywords.folder")));
  // Ids and actions use 0-based pages and titles use 1-based ones, so page index 0 gives "sort-0"
  // titled as page 1.
  const auto pageCount = std::int64_t(draft->pages.size());
  for (std::int64_t p = 0; p < pageCount; ++p)
    if (sortPagePlan(*draft, p))
      out.push_back(command("sort-" + std::to_string(p), catalogue::sortPageCommandTitle(p + 1),
                            text("cmd.sortPage.detail"), "textformat.abc", pa::SortPage{p}, text("cmd.keywords.sort")));
  // Select-all is offered only for pages that have items.
  for (std::int64_t p = 0; p < pageCount; ++p)
    if (!draft->pages[std::size_t(p)].empty())
      out.push_back(command("sel-" + std::to_string(p), text("cmd.selectAll", {p + 1}), text("cmd.selectAll.detail"),
                            "checkmark.circle", pa::SelectAll{p}));
  for (OrganiseMode mode : kAllOrganiseModes)
    out.push_back(command("org-" + std::string(toString(mode)),
                          text("cmd.organise", {catalogue::organiseModeTitle(mode)}),
                          catalogue::organiseModeDetail(mode), "wand.and.sparkles", pa::Organise{mode},
                          text("toolbar.organise")));
  out.push_back(command("gallery", text("cmd.gallery"), text("cmd.gallery.detail"), "square.grid.3x3.square",
                        pa::OpenGallery{}, text("toolbar.organise")));
  // The title follows the current state: "off" while the overlay shows, "on" otherwise.
  out.push_back(command("heat", text(model.heatOverlay() ? "cmd.heatOff" : "cmd.heatOn"), text("heat.note"),
                        "flame.fill", pa::ToggleHeat{}, text("cmd.keywords.heat")));
  out.push_back(command("focus", text(model.stageMode() == StageMode::focus ? "cmd.showAll" : "cmd.focus"),
                        text("cmd.focus.detail"), "iphone", pa::ToggleFocus{}));
  out.push_back(command("add-page", text("cmd.addPage"), text("cmd.addPage.detail"), "plus.rectangle.on.rectangle",
                        pa::AddPage{}));
  if (!model.selection().empty())
    out.push_back(command("to-bank", catalogue::parkSelectionCommandTitle(std::int64_t(model.selection().size())),
                          text("shelf.bank.hint"), "tray.and.arrow.down.fill", pa::SendSelectionToBank{}));
  if (!model.undoStack().empty())
    out.push_back(command("undo", text("toolbar.undo"), model.undoLabels().empty() ? QString() : q(model.undoLabels().back()),
                          "arrow.uturn.backward", pa::Undo{}));
  if (!model.redoStack().empty())
    out.push_back(command("redo", text("toolbar.redo"), model.redoLabels().empty() ? QString() : q(model.redoLabels().back()),
                          "arrow.uturn.forward", pa::Redo{}));
  // Review appears only when a diff exists and is non-empty.
  if (const auto& diff = model.diff(); diff && !diff->isEmpty())
    out.push_back(command("review", text("toolbar.review"), text("cmd.review.detail"), "checkmark.seal.fill",
                          pa::Review{}, text("review.apply")));
  return out;
}

// Yields one Find command per non-folder, known item in the draft, described by where it sits.
// Returns nothing without a draft.
std::vector<PaletteCommand> findCommands(const AppModel& model) {
  std::vector<PaletteCommand> out;
  const auto& draft = model.draft();
  if (!draft) return out;
  const auto items = draft->allItems();
  // Names and slotOf in one walk each (first occurrence wins, as Layout::item and Layout::slot have it): asking
  // the layout per item would make a full phone's list quadratic.
  std::unordered_map<std::string, const HomeItem*> byId;
  // emplace keeps the first item for a repeated id, matching how Layout looks items up.
  for (const HomeItem& item : items) byId.emplace(item.id.key(), &item);
  std::unordered_map<std::string, Slot> slotOf;
  auto place = [&](const std::vector<HomeItem>& list, const Container& where) {
    for (std::size_t i = 0; i < list.size(); ++i) slotOf.emplace(list[i].id.key(), Slot{where, int(i)});
  };
  // Top-level containers are placed before folder contents, and emplace never overwrites, so an id
  // found at the top level keeps that slot.
  place(draft->dock, container::Dock{});
  for (std::size_t p = 0; p < draft->pages.size(); ++p) place(draft->pages[p], container::PageAt{int(p)});
  place(draft->bank, container::Bank{});
  auto placeFolders = [&](const std::vector<HomeItem>& list) {
    for (const HomeItem& folder : list) {
      const auto& pages = folder.folderPages();
      for (std::size_t j = 0; j < pages.size(); ++j) place(pages[j], container::Folder{folder.id, int(j)});
    }
  };
  placeFolders(draft->dock);
  for (const Page& page : draft->pages) placeFolders(page);
  placeFolders(draft->bank);
  // Ids absent from the draft fall back to the model's own name lookup.
  const auto nameOf = [&](const ItemID& id) {
    const auto it = byId.find(id.key());
    return it != byId.end() ? q(it->second->name) : q(model.itemName(id));
  };
  out.reserve(items.size());
  for (const HomeItem& item : items) {
    if (item.isFolder() || item.isUnknown()) continue;
    const QString name = nameOf(item.id);
    const auto slot = slotOf.find(item.id.key());
    QString where = catalogue::slotDescriptionUsing(slot == slotOf.end() ? std::nullopt : std::optional<Slot>(slot->second),
                                                    nameOf);
    // Capitalises only the first character; an empty description is left alone.
    if (!where.isEmpty()) where[0] = where[0].toUpper();
    // The keywords hold the display name, which entry() turns into nameForm for name-prefix
    // scoring.
    out.push_back(command("find-" + item.id.raw(), text("cmd.find", {name}), where, "magnifyingglass",
                          pa::Find{item.id}, name));
  }
  return out;
}

namespace {

// Order: the top-8 command, at most three category folders, sorting page 0 only, then gallery,
// heat, focus and review in catalogue order. The counter is bumped for every category, so the
// fourth and later fail the test.
std::vector<PaletteCommand> suggestionsFrom(const std::vector<PaletteCommand>& all) {
  std::vector<PaletteCommand> out;
  for (const auto& c : all)
    if (std::holds_alternative<pa::TopOnFirstPage>(c.action)) out.push_back(c);
  int categories = 0;
  for (const auto& c : all)
    if (std::holds_alternative<pa::CategoryFolder>(c.action) && categories++ < 3) out.push_back(c);
  for (const auto& c : all)
    if (c.action == PaletteAction{pa::SortPage{0}}) out.push_back(c);
  for (const auto& c : all)
    if (std::holds_alternative<pa::OpenGallery>(c.action) || std::holds_alternative<pa::ToggleHeat>(c.action) ||
        std::holds_alternative<pa::ToggleFocus>(c.action) || std::holds_alternative<pa::Review>(c.action))
      out.push_back(c);
  return out;
}

}  // namespace

std::vector<PaletteCommand> paletteSuggestions(const AppModel& model) { return suggestionsFrom(paletteCatalogue(model)); }

// ASCII text only needs lowercasing. Otherwise, for example, "Café" decomposes under NFKD to
// "Cafe" plus a combining accent, the mark is dropped, and the result is "cafe". Compatibility
// forms such as ligatures are split as well.
QString paletteSearchForm(const QString& text) {
  bool ascii = true;
  for (QChar c : text)
    if (c.unicode() >= 0x80) {
      ascii = false;
      break;
    }
  if (ascii) return text.toLower();
  // Decompose, drop the combining marks (the accents), then fold case.
  const QString decomposed = text.normalized(QString::NormalizationForm_KD);
  QString bare;
  bare.reserve(decomposed.size());
  for (QChar c : decomposed) {
    const auto cat = c.category();
    if (cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining || cat == QChar::Mark_Enclosing) continue;
    bare.append(c);
  }
  return bare.toCaseFolded().toLower();
}

// Skips ahead to the first numeric code point and reads the run that follows. "top 12 apps" gives
// 12. A run that holds a non-ASCII numeric character gives nullopt rather than skipping it. The
// check before each multiply returns nullopt instead of overflowing int64.
std::optional<std::int64_t> leadingNumber(std::string_view text) {
  const auto codes = q(text).toUcs4();
  qsizetype i = 0;
  while (i < codes.size() && !QChar::isNumber(codes[i])) ++i;
  if (i == codes.size()) return std::nullopt;
  std::int64_t value = 0;
  for (; i < codes.size() && QChar::isNumber(codes[i]); ++i) {
    const char32_t c = codes[i];
    if (c < U'0' || c > U'9') return std::nullopt;
    const int digit = int(c - U'0');
    if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// A blank query returns suggestions cut to the limit. Any other query builds a fresh PaletteIndex,
// so that call pays for the full catalogue and find list every time.
std::vector<PaletteCommand> paletteResults(std::string_view query, const AppModel& model, std::size_t limit) {
  if (limit == 0) return {};
  if (trimmedQuery(q(query)).isEmpty()) {
    auto suggestions = paletteSuggestions(model);
    if (suggestions.size() > limit) suggestions.resize(limit);
    return suggestions;
  }
  return PaletteIndex(model).results(query, limit);
}

// The haystack is the title form, a space, then the keywords form. It ends in a space when there
// are no keywords, so word matches never run from the title into the keywords. nameForm is set
// only for Find commands.
PaletteIndex::Entry PaletteIndex::entry(PaletteCommand command) {
  Entry e{std::move(command), {}, {}, {}};
  e.titleForm = paletteSearchForm(e.command.title);
  e.haystack = e.command.keywords.isEmpty() ? e.titleForm + u' '
                                            : e.titleForm + u' ' + paletteSearchForm(e.command.keywords);
  // A Find command's keywords are its item's display name.
  if (std::holds_alternative<pa::Find>(e.command.action)) e.nameForm = paletteSearchForm(e.command.keywords);
  return e;
}

// Records where the catalogue's top-8 entry sits, so results can skip it when a typed number
// supplies its own. cellsPerPage_ caps the number a query may ask for.
PaletteIndex::PaletteIndex(const AppModel& model) : model_(model), cellsPerPage_(model.deviceProfile().cellsPerPage()) {
  auto catalogue = paletteCatalogue(model);
  suggestions_ = suggestionsFrom(catalogue);
  auto finds = findCommands(model);
  entries_.reserve(catalogue.size() + finds.size());
  for (auto& c : catalogue) {
    if (std::holds_alternative<pa::TopOnFirstPage>(c.action)) topEntry_ = entries_.size();
    entries_.push_back(entry(std::move(c)));
  }
  for (auto& c : finds) entries_.push_back(entry(std::move(c)));
}

// Memoised per n, so typing the same number again does not recompute the plan. Answers reflect the
// model state at the first ask.
bool PaletteIndex::topPlanExists(std::int64_t n) const {
  const auto known = topPlans_.find(n);
  if (known != topPlans_.end()) return known->second;
  const bool exists = topOnFirstPagePlan(model_.draft(), n, model_.usage(), model_.deviceProfile()).has_value();
  topPlans_.emplace(n, exists);
  return exists;
}

// Every space-separated word of the folded query must occur in an entry's haystack. Matches are
// then ranked by how the whole query fits the title.
std::vector<PaletteCommand> PaletteIndex::results(std::string_view query, std::size_t limit) const {
  if (limit == 0) return {};
  const QString t = trimmedQuery(q(query));
  if (t.isEmpty()) {
    return {suggestions_.begin(), suggestions_.begin() + std::ptrdiff_t(std::min(limit, suggestions_.size()))};
  }
  // A usable number typed puts its own top-N command first, in place of the catalogue's top-8.
  std::optional<Entry> top;
  const QByteArray tUtf8 = t.toUtf8();
  // The number must lie between 1 and the page's cell count and have a plan. With 24 cells, "12
  // apps" adds a top-12 entry, while "30" or "0" adds none.
  if (const auto n = leadingNumber(std::string_view(tUtf8.constData(), std::size_t(tUtf8.size()))))
    if (*n >= 1 && *n <= cellsPerPage_ && topPlanExists(*n)) top = entry(topCommand(*n));

  const QString qf = paletteSearchForm(t);
  const QStringList words = qf.split(QChar(u' '), Qt::SkipEmptyParts);
  struct Scored {
    int score;
    const PaletteCommand* command;
  };
  std::vector<Scored> kept;
  const auto consider = [&](const Entry& e) {
    for (const QString& w : words)
      if (!e.haystack.contains(w)) return;
    // Score 3 when the title starts with the whole query, 2 when the title contains it, 1 when
    // only the separate words matched. For example, "sort p" scores 3 on "sort page 1".
    int score = e.titleForm.startsWith(qf) ? 3 : e.titleForm.contains(qf) ? 2 : 1;
    // A Find whose item name starts with the query outranks everything, so typing an app's name
    // lists that app first.
    if (!e.nameForm.isEmpty() && e.nameForm.startsWith(qf)) score = 4;
    kept.push_back({score, &e.command});
  };
  // The typed top-N entry is considered first, so on equal scores the stable sort keeps it ahead
  // of the others.
  if (top) consider(*top);
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (!(top && i == topEntry_)) consider(entries_[i]);
  std::stable_sort(kept.begin(), kept.end(), [](const Scored& a, const Scored& b) { return a.score > b.score; });
  std::vector<PaletteCommand> out;
  out.reserve(std::min(limit, kept.size()));
  for (std::size_t i = 0; i < kept.size() && i < limit; ++i) out.push_back(*kept[i].command);
  return out;
}

namespace {

// The page `find` brings into view: the item's page, its folder's page, else the focused one.
int pageShownFor(const Layout& draft, const ItemID& id, int focused) {
  // Looks through one folder level: an item inside a folder shows the page that holds the folder.
  // Items in the dock or bank, and unknown ids, keep the focused page.
  const auto slot = draft.slot(id);
  if (!slot) return focused;
  if (const auto* page = std::get_if<container::PageAt>(&slot->container)) return page->index;
  if (const auto* folder = std::get_if<container::Folder>(&slot->container))
    if (const auto outer = draft.slot(folder->id))
      if (const auto* page = std::get_if<container::PageAt>(&outer->container)) return page->index;
  return focused;
}

}  // namespace

// Does nothing without a draft. The draft is copied first because the edits below replace
// model.draft(), and plans must be computed against the state the command was built from.
void performPaletteAction(const PaletteAction& action, AppModel& model) {
  if (!model.draft()) return;
  const Layout draft = *model.draft();
  std::visit(
      [&](const auto& a) {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, pa::Find>) {
          model.reveal(a.id);
          model.showPage(pageShownFor(draft, a.id, model.focusedPage()));
        } else if constexpr (std::is_same_v<A, pa::SortPage>) {
          // If the page no longer needs sorting, no plan comes back and nothing is recorded.
          if (const auto plan = sortPagePlan(draft, a.page))
            model.applyEdits({edit::Replace{*plan}}, catalogue::sortPageCommandTitle(a.page + 1).toStdString());
        } else if constexpr (std::is_same_v<A, pa::CategoryFolder>) {
          // Groups are recomputed now, so a command built earlier does nothing if its group has
          // gone or is empty.
          const auto groups = categoryGroups(draft.pages, baselineInstalled(model));
          const auto group = std::find_if(groups.begin(), groups.end(),
                                          [&](const CategoryGroup& g) { return g.name == a.name; });
          if (group == groups.end() || group->ids.empty()) return;
          model.makeCategoryFolder(text("cmd.categoryFolder", {a.name}).toStdString(), a.name, group->ids,
                                   int(model.deviceProfile().folderPageCapacity));
          // After the folder is made, the code reveals the first page folder with that name that
          // holds the group's first app. The dock and bank are not searched.
          if (!model.draft()) return;
          const std::string first = group->ids.front().raw();
          for (const Page& page : model.draft()->pages)
            for (const HomeItem& item : page)
              if (const auto* f = std::get_if<kind::Folder>(&item.kind); f && f->name == a.name) {
                const auto ids = item.bundleIDs();
                if (std::find(ids.begin(), ids.end(), first) != ids.end()) {
                  model.reveal(item.id);
                  return;
                }
              }
        } else if constexpr (std::is_same_v<A, pa::TopOnFirstPage>) {
          const auto plan = topOnFirstPagePlan(draft, a.n, model.usage(), model.deviceProfile());
          if (!plan) return;
          // The edit is applied before page 0 is shown, so the new first page is what comes into
          // view.
          model.applyEdits({edit::Replace{*plan}}, catalogue::topAppsCommandTitle(a.n).toStdString());
          model.showPage(0);
        } else if constexpr (std::is_same_v<A, pa::Organise>) {
          const auto proposals = model.organiseProposals();
          const auto it = proposals.find(a.mode);
          // A missing proposal, or one equal to the draft, is skipped, so no undo step is recorded
          // that changes nothing.
          if (it == proposals.end() || it->second.layout == draft) return;
          model.applyEdits({edit::Replace{it->second.layout}}, catalogue::organiseModeTitle(a.mode).toStdString());
        } else if constexpr (std::is_same_v<A, pa::SelectAll>) {
          model.selectPage(int(a.page));
          model.showPage(int(a.page));
        } else if constexpr (std::is_same_v<A, pa::AddPage>) {
          const std::vector<LayoutEdit> edits{edit::AddPage{}};
          model.applyEdits(edits, catalogue::editLabel(edits).toStdString());
          // std::max keeps the index at 0 if the draft somehow has no pages.
          if (model.draft()) model.showPage(std::max(0, int(model.draft()->pages.size()) - 1));
        } else if constexpr (std::is_same_v<A, pa::ToggleHeat>) {
          model.setHeatOverlay(!model.heatOverlay());
        } else if constexpr (std::is_same_v<A, pa::ToggleFocus>) {
          // Any stage mode other than focus switches to focus, and focus switches back to row.
          model.setStageMode(model.stageMode() == StageMode::focus ? StageMode::row : StageMode::focus);
        } else if constexpr (std::is_same_v<A, pa::OpenGallery>) {
          model.setShowGallery(true);
        } else if constexpr (std::is_same_v<A, pa::Review>) {
          // A running write keeps its phase: resetting it would hide the write's progress.
          model.openReview();
        } else if constexpr (std::is_same_v<A, pa::Undo>) {
          model.undo();
        } else if constexpr (std::is_same_v<A, pa::Redo>) {
          model.redo();
        } else if constexpr (std::is_same_v<A, pa::SendSelectionToBank>) {
          model.sendSelectionToBank();
        }
      },
      action);
}

}  // namespace gridloom
