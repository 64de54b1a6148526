#pragma once
// The command palette's model: what one command is and does, the catalogue of commands for the current draft, the
// search that ranks them for a typed query, and carrying out a command's action on the model. The free functions
// read the model afresh on each call; `PaletteIndex` holds one state's candidates so a keystroke only filters.
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "layout/model.h"
#include "layout/organiser.h"

namespace gridloom {

class AppModel;

namespace palette_action {
struct Find {
  ItemID id;
  bool operator==(const Find& other) const { return id.raw() == other.id.raw(); }
};
struct SortPage {
  std::int64_t page = 0;  // counted from 0
  bool operator==(const SortPage&) const = default;
};
struct CategoryFolder {
  std::string name;
  bool operator==(const CategoryFolder&) const = default;
};
struct TopOnFirstPage {
  std::int64_t n = 8;
  bool operator==(const TopOnFirstPage&) const = default;
};
struct Organise {
  OrganiseMode mode;
  bool operator==(const Organise&) const = default;
};
struct SelectAll {
  std::int64_t page = 0;  // counted from 0
  bool operator==(const SelectAll&) const = default;
};
#define GRIDLOOM_EMPTY_ACTION(Name) \
  struct Name {                     \
    bool operator==(const Name&) const = default; \
  };
GRIDLOOM_EMPTY_ACTION(AddPage)
GRIDLOOM_EMPTY_ACTION(ToggleHeat)
GRIDLOOM_EMPTY_ACTION(ToggleFocus)
GRIDLOOM_EMPTY_ACTION(OpenGallery)
GRIDLOOM_EMPTY_ACTION(Review)
GRIDLOOM_EMPTY_ACTION(Undo)
GRIDLOOM_EMPTY_ACTION(Redo)
GRIDLOOM_EMPTY_ACTION(SendSelectionToBank)
#undef GRIDLOOM_EMPTY_ACTION
}  // namespace palette_action

using PaletteAction =
    std::variant<palette_action::Find, palette_action::SortPage, palette_action::CategoryFolder,
                 palette_action::TopOnFirstPage, palette_action::Organise, palette_action::SelectAll,
                 palette_action::AddPage, palette_action::ToggleHeat, palette_action::ToggleFocus,
                 palette_action::OpenGallery, palette_action::Review, palette_action::Undo, palette_action::Redo,
                 palette_action::SendSelectionToBank>;

// One row of the palette. Lists key rows by `id`.
struct PaletteCommand {
  std::string id;
  QString title;     // searched
  QString detail;    // shown, never searched
  std::string symbol;
  PaletteAction action;
  QString keywords;  // space separated; searched with the title
  bool operator==(const PaletteCommand&) const = default;
};

// Every command that makes sense for the current draft, in the palette's fixed order; empty without a draft.
std::vector<PaletteCommand> paletteCatalogue(const AppModel& model);
// The command that puts the n most-used apps first on page 1 (not checked against the draft).
PaletteCommand topCommand(std::int64_t n);
// One Find command per app, web app, web clip and widget of the draft, in Layout::allItems order.
std::vector<PaletteCommand> findCommands(const AppModel& model);
// What an empty query shows: at most nine commands.
std::vector<PaletteCommand> paletteSuggestions(const AppModel& model);

// The rows for a typed query, best first, at most `limit` (the palette passes kPaletteRowLimit).
std::vector<PaletteCommand> paletteResults(std::string_view query, const AppModel& model, std::size_t limit);
inline constexpr std::size_t kPaletteRowLimit = 40;

// The catalogue, the Find commands and the suggestions of one state of the model, with the search forms of their
// texts, so a keystroke only filters and ranks (building them is most of a search's cost on a full phone).
// `results` gives what paletteResults gives for the model as it was when the index was built; whoever holds an
// index builds a new one when the model changes. The model must outlive the index (the top-N rule asks it).
class PaletteIndex {
 public:
  explicit PaletteIndex(const AppModel& model);
  std::vector<PaletteCommand> results(std::string_view query, std::size_t limit) const;
  const std::vector<PaletteCommand>& suggestions() const { return suggestions_; }

 private:
  struct Entry {
    PaletteCommand command;
    QString titleForm;
    QString haystack;  // title and keywords, each followed by a space
    QString nameForm;  // a Find command's item name; empty otherwise
  };
  static Entry entry(PaletteCommand command);
  bool topPlanExists(std::int64_t n) const;

  const AppModel& model_;
  std::vector<PaletteCommand> suggestions_;
  std::vector<Entry> entries_;  // the catalogue, then the Find commands
  std::size_t topEntry_ = SIZE_MAX;  // the catalogue's top-8 command, when listed
  std::int64_t cellsPerPage_ = 0;
  mutable std::unordered_map<std::int64_t, bool> topPlans_;  // n → whether the top-n plan changes anything
};
// The first run of Unicode number characters read as a decimal integer; nothing when there is none or when that
// run is not plain ASCII digits fitting 64 bits.
std::optional<std::int64_t> leadingNumber(std::string_view text);
// The form a query and the texts it is matched against are compared in: case and diacritics folded away.
QString paletteSearchForm(const QString& text);

// Carries a command out on the model: at most one undoable edit. Nothing happens without a draft.
void performPaletteAction(const PaletteAction& action, AppModel& model);

}  // namespace gridloom
