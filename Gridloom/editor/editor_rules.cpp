/*
 * Stateless rules behind the editor's panels. They cover which library chips exist and how the app
 * library is filtered, searched and sorted, plus the sidebar's device status line and the free
 * starter profile names. They also set zoom steps, list move destinations and find rows, and pick
 * the notice pill text and the review's change count. Each function reads an AppModel or plain
 * lists and returns a value.
 */
#include "Gridloom/editor/editor_rules.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "Gridloom/inspector/diff_lines.h"
#include "Gridloom/model/text_catalogue.h"
#include "layout/layout_diff.h"
#include "layout/name_collation.h"

namespace gridloom {

namespace {

// Apps of type other and hidden services are left out of both the category counts and the library
// lists.
bool listed(const InstalledApp& app) { return app.type != InstalledApp::AppType::other && !app.isHiddenService; }

// Spaces of any kind and tabs at both ends; line breaks stay.
QString trimBlanks(const QString& text) {
  // Separator_Space covers ordinary and non-breaking spaces among others; line feeds are not in
  // that category, so they survive.
  auto blank = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
  qsizetype from = 0, to = text.size();
  while (from < to && blank(text[from])) ++from;
  while (to > from && blank(text[to - 1])) --to;
  return text.mid(from, to - from);
}

}  // namespace

std::vector<LibraryFilter> libraryFilters(const std::vector<InstalledApp>& installed) {
  std::map<QString, int> counts;  // QString orders by UTF-16 units; normalised first, as plain text order asks
  for (const InstalledApp& app : installed)
    if (listed(app) && app.category)
      ++counts[QString::fromStdString(*app.category).normalized(QString::NormalizationForm_C)];
  std::vector<std::pair<QString, int>> ordered(counts.begin(), counts.end());
  // The sort is stable, so ties keep the map's name order. Music 5, Games 3 and Books 3 give
  // Music, Books, Games.
  std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  // The two fixed chips always come first, ahead of any category.
  std::vector<LibraryFilter> filters{library_filter::NotOnHome{}, library_filter::All{}};
  for (const auto& [name, count] : ordered) filters.push_back(library_filter::Category{name.toStdString()});
  return filters;
}

QString chipTitle(const LibraryFilter& filter, std::size_t unplacedCount) {
  if (std::holds_alternative<library_filter::NotOnHome>(filter))
    return catalogue::drawerChipText(catalogue::text("drawer.chip.notOnHome"), std::int64_t(unplacedCount));
  if (std::holds_alternative<library_filter::All>(filter)) return catalogue::text("drawer.chip.all");
  // Otherwise the chip is the category's own name.
  return QString::fromStdString(std::get<library_filter::Category>(filter).name);
}

std::vector<InstalledApp> libraryItems(const LibraryFilter& filter, const std::string& query,
                                       const std::vector<InstalledApp>& libraryApps,
                                       const std::vector<InstalledApp>& installed) {
  std::vector<InstalledApp> items;
  if (std::holds_alternative<library_filter::NotOnHome>(filter)) {
    // Not on Home takes the given libraryApps list as it stands, without the listed() check.
    items = libraryApps;
  } else {
    const auto* category = std::get_if<library_filter::Category>(&filter);
    // For All, category is null and no category test applies. The wanted name is normalised the
    // same way as in libraryFilters, so composed and decomposed spellings match.
    const QString wanted = category ? QString::fromStdString(category->name).normalized(QString::NormalizationForm_C)
                                    : QString();
    for (const InstalledApp& app : installed) {
      if (!listed(app)) continue;
      if (category && (!app.category ||
                       QString::fromStdString(*app.category).normalized(QString::NormalizationForm_C) != wanted))
        continue;
      items.push_back(app);
    }
  }
  const NameCollation collation;
  // A query made only of blanks counts as empty and keeps every item.
  const std::string trimmed = trimBlanks(QString::fromStdString(query)).toStdString();
  if (!trimmed.empty())
    std::erase_if(items, [&](const InstalledApp& app) { return !collation.contains(app.name, trimmed); });
  // The sort is stable, so names the collation ranks equal keep the order of the source list.
  std::stable_sort(items.begin(), items.end(), [&](const InstalledApp& a, const InstalledApp& b) {
    return collation.standardCompare(a.name, b.name) < 0;
  });
  return items;
}

EmptyMessage libraryEmptyMessage(const LibraryFilter& filter, std::size_t unplacedCount) {
  // The all-done message appears only for Not on Home with nothing unplaced. Any other empty list,
  // including All or a category, gets the no-match message.
  if (unplacedCount == 0 && std::holds_alternative<library_filter::NotOnHome>(filter))
    return {"checkmark.circle", catalogue::text("shelf.library.empty")};
  return {"magnifyingglass", catalogue::text("shelf.library.noMatch")};
}

bool isPlaced(const std::optional<Layout>& draft, const std::string& bundleID) {
  // An app counts as placed when the draft holds an item whose ID is its bundle ID; with no draft,
  // nothing is placed.
  return draft && draft->item(ItemID{bundleID}) != nullptr;
}

DeviceStatus deviceStatus(bool isSample, const std::optional<DeviceInfo>& device,
                          std::optional<DeviceInfo::SupportLevel> level) {
  DeviceStatus status;
  QString word;
  using Level = DeviceInfo::SupportLevel;
  // The sample check comes first, so a sample keeps DeviceStatus's default dot whatever device or
  // level is passed.
  if (isSample) {
    word = catalogue::text("sidebar.status.sample");
  } else if (!device) {
    // No phone outside the sample is not a connection: grey, never a green "Connected".
    status.dot = Theme::inkTertiary;
    word = catalogue::text("sidebar.status.notConnected");
  } else if (level == Level::unsupported) {
    status.dot = Theme::danger;
    word = catalogue::text("sidebar.status.unsupported");
  } else if (level == Level::untested) {
    status.dot = Theme::warning;
    word = catalogue::text("sidebar.status.untested");
  } else {
    // A device with no level, or with a level other than unsupported or untested, counts as
    // connected.
    status.dot = Theme::success;
    word = catalogue::text("sidebar.status.connected");
  }
  // With a device, the word is joined to the OS-version subtitle even when the device is
  // unsupported; without one, only the word is shown.
  status.text = device ? catalogue::deviceLine(
                             catalogue::text("device.subtitle", {device->osVersion}), word)
                       : word;
  return status;
}

DeviceStatus deviceStatus(const AppModel& model) {
  const auto& device = model.selectedDevice();
  std::optional<DeviceInfo::SupportLevel> level;
  if (device) level = SupportMatrix::level(*device);
  return deviceStatus(model.isSample(), device, level);
}

std::vector<QString> starterNames(const std::vector<SavedProfile>& profiles) {
  std::vector<QString> names;
  // A starter name is offered only if no saved profile has exactly that text. If a profile already
  // has the work name, only weekend and travel remain, in this order.
  for (const char* key : {"profiles.starter.work", "profiles.starter.weekend", "profiles.starter.travel"}) {
    const QString name = catalogue::text(key);
    const bool taken = std::any_of(profiles.begin(), profiles.end(),
                                   [&](const SavedProfile& p) { return QString::fromStdString(p.name) == name; });
    if (!taken) names.push_back(name);
  }
  return names;
}

std::optional<double> zoomStep(double zoom, double delta) {
  // The value is rounded to one decimal, then clamped to 0.6–1.6. 1.0 plus 0.1 gives 1.1, while
  // 1.6 plus 0.1 stays 1.6, which equals zoom, so nullopt tells the caller nothing changed.
  const double next = std::clamp(std::round((zoom + delta) * 10) / 10, 0.6, 1.6);
  if (next == zoom) return std::nullopt;
  return next;
}

std::optional<std::string> profileName(const QString& typed) {
  const QString trimmed = trimBlanks(typed);
  // A name made only of blanks is refused.
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed.toStdString();
}

Destination folderDestination(const HomeItem& folder, std::int64_t folderPageCapacity) {
  const auto& pages = folder.folderPages();
  // With no pages, last is 0 and the bounds check gives count 0, so page 0 is chosen.
  const int last = pages.empty() ? 0 : int(pages.size()) - 1;
  const std::int64_t count = last < int(pages.size()) ? std::int64_t(pages[last].size()) : 0;
  // A full last page sends the item to a new page after it: capacity 9 with 9 items on page 1
  // gives page 2.
  const int page = count < folderPageCapacity ? last : last + 1;
  return {QString::fromStdString(folder.name), container::Folder{folder.id, page}};
}

std::vector<Destination> moveDestinations(const AppModel& model, const MoveRequest& request) {
  std::vector<Destination> list;
  const auto& draft = model.draft();
  if (!draft) return list;
  if (request.toFolder) {
    const std::int64_t capacity = model.deviceProfile().folderPageCapacity;
    for (const HomeItem& folder : model.folders())
      if (std::find(request.items.begin(), request.items.end(), folder.id) == request.items.end())
        list.push_back(folderDestination(folder, capacity));
    return list;
  }
  // The order is the Dock, then each page titled from 1, then a page one past the end for adding a
  // page, then the bank. Two pages give Dock, pageTitle(1), pageTitle(2), Add Page (PageAt 2),
  // Bank.
  list.push_back({catalogue::text("canvas.dock"), container::Dock{}});
  const int pages = int(draft->pages.size());
  for (int i = 0; i < pages; ++i) list.push_back({catalogue::pageTitle(i + 1), container::PageAt{i}});
  list.push_back({catalogue::text("canvas.addPage"), container::PageAt{pages}});
  list.push_back({catalogue::text("shelf.bank"), container::Bank{}});
  return list;
}

std::vector<HomeItem> findRows(const AppModel& model, const std::string& query) {
  std::vector<HomeItem> rows = model.findItems(query);
  // Rows past kFindRowLimit are dropped, and the rest keep the order findItems returned.
  if (rows.size() > kFindRowLimit) rows.resize(kFindRowLimit);
  return rows;
}

std::optional<std::string> noticePillText(const AppModel& model) {
  // A notice wins, then the read status, then the read error, which may itself be empty.
  if (model.notice()) return model.notice();
  if (model.readStatus()) return model.readStatus();
  return model.readError();
}

ReviewState reviewState(const AppModel& model) {
  const auto& diff = model.diff();
  ReviewState state;
  // The change count is the number of lines diffLines produces, with items named through the
  // model.
  state.changeCount = std::int64_t(
      diffLines(diff, [&](const ItemID& id) { return QString::fromStdString(model.itemName(id)); }).size());
  // Changes need a diff, at least one line and a non-empty diff; a diff that yields no lines
  // counts as no changes.
  state.hasChanges = diff && state.changeCount != 0 && !diff->isEmpty();
  return state;
}

}  // namespace gridloom
