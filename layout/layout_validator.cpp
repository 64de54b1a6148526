/*
 * Finds the rule violations of a layout and lists them, with case names, readable text and hashes
 * for the results. validate builds a Run holding the profile, the installed bundle ids, the
 * previous layout's Home Screen ids and the ids seen so far. It then checks the dock, the page
 * count, each page, the App Bank and, given a previous layout, what has left it. checkItem covers
 * one item and the contents of a top-level folder. The sets hold views into the arguments, so a
 * Run must not outlive the call.
 */
#include "layout/layout_validator.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <limits>
#include <sstream>
#include <unordered_set>

namespace gridloom {

namespace {

// Spaces (category Zs) and tabs trimmed at both ends leave nothing. Line breaks count as content.
bool isBlankName(std::string_view name) {
  // U8_NEXT works on int32_t offsets, so the length is capped to what it can index.
  const auto* s = reinterpret_cast<const uint8_t*>(name.data());
  const auto length = static_cast<int32_t>(std::min<std::size_t>(name.size(), std::numeric_limits<int32_t>::max()));
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(s, i, length, c);
    // Ill-formed UTF-8 decodes to a negative value and counts as content. An empty name never
    // enters the loop and is blank.
    if (c != '\t' && (c < 0 || u_charType(c) != U_SPACE_SEPARATOR)) return false;
  }
  return true;
}

// On overflow, the sum sticks at the bound on b's side, so the maximum plus 1 gives the maximum.
std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
  std::int64_t out;
  if (__builtin_add_overflow(a, b, &out))
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  return out;
}

// Sizes above the int64_t range report as its maximum, so comparisons against profile limits stay
// in one signed type.
std::int64_t count(std::size_t n) {
  return n > static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max())
             ? std::numeric_limits<std::int64_t>::max()
             : static_cast<std::int64_t>(n);
}

using Problems = std::vector<LayoutValidator::Problem>;

struct Run {
  const DeviceProfile& profile;
  // Views into the arguments, which outlive the run; ids by their comparison key.
  std::unordered_set<std::string_view> installed;
  std::unordered_set<std::string_view> previousIDs;
  std::unordered_set<std::string_view> seen;
  Problems problems;

  // One item of the dock, a page or a folder page; `folderName` is the holding folder's name, if any.
  void checkItem(const HomeItem& item, const std::string* folderName) {
    // Every repeat after the first is reported, so an id seen three times gives two Duplicate
    // problems.
    if (!seen.insert(item.id.key()).second) problems.push_back(problem::Duplicate{item.id});
    if (const auto* app = std::get_if<kind::App>(&item.kind)) {
      // With no installed list, the check is skipped. An app id that the previous layout held
      // passes even when its bundle is not installed.
      if (!installed.empty() && !installed.count(app->bundleID) && !previousIDs.count(item.id.key()))
        problems.push_back(problem::NotInstalled{app->bundleID});
    }
    // Inside a folder, only placement is checked. A nested folder's name and contents are not
    // looked at.
    if (folderName) {
      if (item.isFolder()) problems.push_back(problem::NestedFolder{*folderName});
      else if (item.isWidget() || item.isUnknown())
        problems.push_back(problem::NotAllowedInFolder{*folderName, item.id});
      return;
    }
    const auto* folder = item.folder();
    if (!folder) return;
    if (isBlankName(folder->name)) problems.push_back(problem::EmptyFolderName{});
    for (std::size_t j = 0; j < folder->pages.size(); ++j) {
      const auto& page = folder->pages[j];
      // Folder pages are limited by item count, not by cells; the reported page is zero-based.
      if (count(page.size()) > profile.folderPageCapacity)
        problems.push_back(problem::FolderPageOverflow{folder->name, count(j), count(page.size())});
      for (const auto& child : page) checkItem(child, &folder->name);
    }
  }
};

std::unordered_set<std::string_view> homeScreenIDs(const Layout& layout) {
  std::unordered_set<std::string_view> out;
  for (const auto* item : layout.homeScreenItemRefs()) out.insert(item->id.key());
  return out;
}

}  // namespace

std::vector<LayoutValidator::Problem> LayoutValidator::validate(const Layout& layout, const DeviceProfile& profile,
                                                                const std::vector<InstalledApp>& installed,
                                                                const Layout* previous) {
  Run run{profile, {}, {}, {}, {}};
  for (const auto& app : installed) run.installed.insert(app.bundleID);
  if (previous) run.previousIDs = homeScreenIDs(*previous);
  auto& problems = run.problems;

  if (count(layout.dock.size()) > profile.dockCapacity)
    problems.push_back(problem::DockOverflow{count(layout.dock.size()), profile.dockCapacity});
  for (const auto& item : layout.dock) {
    run.checkItem(item, nullptr);
    if (item.isWidget()) problems.push_back(problem::WidgetInDock{item.id});
  }

  // Only pages with items count toward maxPages. Empty pages are reported on their own as
  // EmptyPage, which does not block. With maxPages 2 and pages [A], [], [B], the count is 2 and
  // only EmptyPage{1} is reported.
  std::int64_t nonEmpty = 0;
  for (const auto& page : layout.pages)
    if (!page.empty()) ++nonEmpty;
  if (nonEmpty > profile.maxPages) problems.push_back(problem::TooManyPages{nonEmpty, profile.maxPages});

  const std::int64_t capacity = profile.cellsPerPage();
  for (std::size_t p = 0; p < layout.pages.size(); ++p) {
    const auto& page = layout.pages[p];
    if (page.empty()) problems.push_back(problem::EmptyPage{count(p)});
    std::int64_t cells = 0;
    // Cells are summed, not items, so wider items fill a page faster. The overflow is listed
    // before the problems of the page's items.
    for (const auto& item : page) cells = saturatingAdd(cells, item.cells());
    if (cells > capacity) problems.push_back(problem::PageOverflow{count(p), cells, capacity});
    for (const auto& item : page) run.checkItem(item, nullptr);
  }

  // The App Bank's items are not checked one by one; any items left there make one problem
  // carrying their count.
  if (!layout.bank.empty()) problems.push_back(problem::BankNotEmpty{count(layout.bank.size())});

  if (previous) {
    const auto current = homeScreenIDs(layout);
    // Only widgets, web apps and web clips that have left are reported; missing apps and folders
    // are not.
    for (const auto* item : previous->homeScreenItemRefs()) {
      if (current.count(item->id.key())) continue;
      if (item->isWidget()) problems.push_back(problem::WidgetRemoved{item->id});
      else if (item->isWebApp() || item->isWebClip()) problems.push_back(problem::NonRemovableMissing{item->id});
    }
  }
  // problems refers into run, so it is moved out explicitly; a plain return would copy it.
  return std::move(problems);
}

bool LayoutValidator::isValid(const Layout& layout, const DeviceProfile& profile,
                              const std::vector<InstalledApp>& installed, const Layout* previous) {
  for (const auto& p : validate(layout, profile, installed, previous))
    if (isBlocking(p)) return false;
  return true;
}

bool isBlocking(const LayoutValidator::Problem& problem) noexcept {
  return !std::holds_alternative<problem::WidgetRemoved>(problem) &&
         !std::holds_alternative<problem::EmptyPage>(problem);
}

std::string_view caseName(const LayoutValidator::Problem& problem) noexcept {
  static constexpr std::string_view kNames[] = {
      "duplicate",          "notInstalled", "dockOverflow", "widgetInDock",    "pageOverflow",
      "folderPageOverflow", "tooManyPages", "bankNotEmpty", "nestedFolder",    "notAllowedInFolder",
      "emptyFolderName",    "nonRemovableMissing",          "widgetRemoved",   "emptyPage"};
  // Names match the variant's cases by position, so a new case needs its name at the same place;
  // the assert catches only a count mismatch.
  static_assert(std::size(kNames) == std::variant_size_v<LayoutValidator::Problem>);
  return kNames[problem.index()];
}

std::string describe(const LayoutValidator::Problem& problem) {
  std::ostringstream os;
  // Fields follow the case name in parentheses. EmptyFolderName has none, which gives
  // emptyFolderName().
  os << caseName(problem) << "(";
  std::visit(
      [&](const auto& p) {
        using P = std::decay_t<decltype(p)>;
        using namespace problem;
        if constexpr (std::is_same_v<P, Duplicate> || std::is_same_v<P, WidgetInDock> ||
                      std::is_same_v<P, NonRemovableMissing> || std::is_same_v<P, WidgetRemoved>)
          os << p.id.raw();
        else if constexpr (std::is_same_v<P, NotInstalled>) os << p.bundleID;
        else if constexpr (std::is_same_v<P, DockOverflow>) os << "count: " << p.count << ", capacity: " << p.capacity;
        else if constexpr (std::is_same_v<P, PageOverflow>)
          os << "page: " << p.page << ", cells: " << p.cells << ", capacity: " << p.capacity;
        else if constexpr (std::is_same_v<P, FolderPageOverflow>)
          os << "folder: \"" << p.folder << "\", page: " << p.page << ", count: " << p.count;
        else if constexpr (std::is_same_v<P, TooManyPages>) os << "count: " << p.count << ", max: " << p.max;
        else if constexpr (std::is_same_v<P, BankNotEmpty>) os << "count: " << p.count;
        else if constexpr (std::is_same_v<P, NestedFolder>) os << "\"" << p.folder << "\"";
        else if constexpr (std::is_same_v<P, NotAllowedInFolder>)
          os << "folder: \"" << p.folder << "\", item: " << p.item.raw();
        else if constexpr (std::is_same_v<P, EmptyPage>) os << p.page;
      },
      problem);
  os << ")";
  return os.str();
}

}  // namespace gridloom

std::size_t std::hash<gridloom::LayoutValidator::Problem>::operator()(
    const gridloom::LayoutValidator::Problem& problem) const noexcept {
  using namespace gridloom;
  // Starting from the case index keeps cases with equal fields apart. Every field that operator==
  // compares is then folded in, in declaration order. EmptyFolderName hashes to its index alone.
  std::size_t h = problem.index();
  auto mix = [&h](std::size_t v) { h = h * 1000003u ^ v; };
  std::visit(
      [&](const auto& p) {
        using P = std::decay_t<decltype(p)>;
        using namespace gridloom::problem;
        auto text = [](const std::string& s) { return std::hash<std::string>()(s); };
        auto id = [](const ItemID& i) { return std::hash<ItemID>()(i); };
        auto num = [](std::int64_t n) { return std::hash<std::int64_t>()(n); };
        if constexpr (std::is_same_v<P, Duplicate> || std::is_same_v<P, WidgetInDock> ||
                      std::is_same_v<P, NonRemovableMissing> || std::is_same_v<P, WidgetRemoved>)
          mix(id(p.id));
        else if constexpr (std::is_same_v<P, NotInstalled>) mix(text(p.bundleID));
        else if constexpr (std::is_same_v<P, DockOverflow>) mix(num(p.count)), mix(num(p.capacity));
        else if constexpr (std::is_same_v<P, PageOverflow>) mix(num(p.page)), mix(num(p.cells)), mix(num(p.capacity));
        else if constexpr (std::is_same_v<P, FolderPageOverflow>)
          mix(text(p.folder)), mix(num(p.page)), mix(num(p.count));
        else if constexpr (std::is_same_v<P, TooManyPages>) mix(num(p.count)), mix(num(p.max));
        else if constexpr (std::is_same_v<P, BankNotEmpty>) mix(num(p.count));
        else if constexpr (std::is_same_v<P, NestedFolder>) mix(text(p.folder));
        else if constexpr (std::is_same_v<P, NotAllowedInFolder>) mix(text(p.folder)), mix(id(p.item));
        else if constexpr (std::is_same_v<P, EmptyPage>) mix(num(p.page));
      },
      problem);
  return h;
}
