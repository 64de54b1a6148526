#pragma once
// The editor's pure rules, apart from the widgets that show them: the App Library filter and its list, the sidebar's
// device status, profile starter names, zoom steps, the move sheet's destinations, sheet validation, the notice
// pill's text and the review button's count.
#include <QColor>
#include <QString>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Gridloom/model/app_model.h"
#include "Gridloom/style/theme.h"

namespace gridloom {

// The App Library drawer's filter. Cases in order: notOnHome, all, category.
namespace library_filter {
struct NotOnHome {
  bool operator==(const NotOnHome&) const = default;
};
struct All {
  bool operator==(const All&) const = default;
};
struct Category {
  std::string name;
  bool operator==(const Category&) const = default;
};
}  // namespace library_filter
using LibraryFilter = std::variant<library_filter::NotOnHome, library_filter::All, library_filter::Category>;

// Not on Home Screen, All Apps, then one chip per category: most apps first, ties by plain text order.
std::vector<LibraryFilter> libraryFilters(const std::vector<InstalledApp>& installed);
// "Not on Home Screen · 3" (the whole unplaced count, whatever the query), "All Apps", or the category itself.
QString chipTitle(const LibraryFilter& filter, std::size_t unplacedCount);
// The apps the drawer lists: filtered, searched by name (blanks trimmed) and sorted the way a file browser sorts.
std::vector<InstalledApp> libraryItems(const LibraryFilter& filter, const std::string& query,
                                       const std::vector<InstalledApp>& libraryApps,
                                       const std::vector<InstalledApp>& installed);
struct EmptyMessage {
  std::string symbol;
  QString text;
  bool operator==(const EmptyMessage&) const = default;
};
EmptyMessage libraryEmptyMessage(const LibraryFilter& filter, std::size_t unplacedCount);
// Whether the draft holds an item for the app anywhere (App Bank included).
bool isPlaced(const std::optional<Layout>& draft, const std::string& bundleID);

// The sidebar's device status: the dot's colour (none: no dot) and the line beside it.
struct DeviceStatus {
  std::optional<AdaptiveColor> dot;
  QString text;
};
DeviceStatus deviceStatus(bool isSample, const std::optional<DeviceInfo>& device,
                          std::optional<DeviceInfo::SupportLevel> level);
DeviceStatus deviceStatus(const AppModel& model);

// Work, Weekend and Travel, less those a profile already carries (exact names).
std::vector<QString> starterNames(const std::vector<SavedProfile>& profiles);
// One zoom step: to a tenth, rounded half away from zero, kept within 0.6 … 1.6. None when nothing changes.
std::optional<double> zoomStep(double zoom, double delta);
// Blanks trimmed at both ends; none when nothing is left.
std::optional<std::string> profileName(const QString& typed);

struct Destination {
  QString title;
  Container container;
};
// The move sheet's list: the folders (less those being moved), or Dock, each page, Add Page, App Bank.
std::vector<Destination> moveDestinations(const AppModel& model, const MoveRequest& request);
Destination folderDestination(const HomeItem& folder, std::int64_t folderPageCapacity);

// The find sheet shows at most this many rows.
inline constexpr std::size_t kFindRowLimit = 8;
std::vector<HomeItem> findRows(const AppModel& model, const std::string& query);

// The notice pill: the notice, else the read progress, else the read error.
std::optional<std::string> noticePillText(const AppModel& model);

// The review button: the number of change lines, and whether there is anything to review.
struct ReviewState {
  std::int64_t changeCount = 0;
  bool hasChanges = false;
};
ReviewState reviewState(const AppModel& model);

}  // namespace gridloom
