#pragma once
// Checks a layout against the phone's rules and reports what breaks them; never changes the layout.
// Edits keep only the structure sound; capacities, placement, repeats and installed state are checked here.
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "layout/device_profile.h"
#include "layout/model.h"

namespace gridloom {

// The rule violations, in declaration order.
namespace problem {
struct Duplicate {
  ItemID id;
  bool operator==(const Duplicate&) const = default;
};
struct NotInstalled {
  std::string bundleID;
  bool operator==(const NotInstalled&) const = default;
};
struct DockOverflow {
  std::int64_t count = 0;
  std::int64_t capacity = 0;
  bool operator==(const DockOverflow&) const = default;
};
struct WidgetInDock {
  ItemID id;
  bool operator==(const WidgetInDock&) const = default;
};
struct PageOverflow {
  std::int64_t page = 0;
  std::int64_t cells = 0;
  std::int64_t capacity = 0;
  bool operator==(const PageOverflow&) const = default;
};
struct FolderPageOverflow {
  std::string folder;  // the folder's name
  std::int64_t page = 0;
  std::int64_t count = 0;
  bool operator==(const FolderPageOverflow&) const = default;
};
struct TooManyPages {
  std::int64_t count = 0;
  std::int64_t max = 0;
  bool operator==(const TooManyPages&) const = default;
};
struct BankNotEmpty {
  std::int64_t count = 0;
  bool operator==(const BankNotEmpty&) const = default;
};
struct NestedFolder {
  std::string folder;  // the name of the folder that holds the folder
  bool operator==(const NestedFolder&) const = default;
};
struct NotAllowedInFolder {
  std::string folder;
  ItemID item;
  bool operator==(const NotAllowedInFolder&) const = default;
};
struct EmptyFolderName {
  bool operator==(const EmptyFolderName&) const = default;
};
struct NonRemovableMissing {
  ItemID id;
  bool operator==(const NonRemovableMissing&) const = default;
};
struct WidgetRemoved {
  ItemID id;
  bool operator==(const WidgetRemoved&) const = default;
};
struct EmptyPage {
  std::int64_t page = 0;
  bool operator==(const EmptyPage&) const = default;
};
}  // namespace problem

struct LayoutValidator {
  using Problem = std::variant<problem::Duplicate, problem::NotInstalled, problem::DockOverflow,
                               problem::WidgetInDock, problem::PageOverflow, problem::FolderPageOverflow,
                               problem::TooManyPages, problem::BankNotEmpty, problem::NestedFolder,
                               problem::NotAllowedInFolder, problem::EmptyFolderName, problem::NonRemovableMissing,
                               problem::WidgetRemoved, problem::EmptyPage>;

  // Every problem of the layout, in the order found. `previous` is the layout the phone showed, when known:
  // apps it held are never "not installed", and web apps, web clips and widgets it held must not disappear.
  static std::vector<Problem> validate(const Layout& layout, const DeviceProfile& profile,
                                       const std::vector<InstalledApp>& installed, const Layout* previous = nullptr);
  // True when no problem blocks an apply.
  static bool isValid(const Layout& layout, const DeviceProfile& profile, const std::vector<InstalledApp>& installed,
                      const Layout* previous = nullptr);
};

// False only for widgetRemoved and emptyPage, which are shown but do not stop an apply.
bool isBlocking(const LayoutValidator::Problem& problem) noexcept;
// The case name ("dockOverflow"), the stem of the problem's text keys.
std::string_view caseName(const LayoutValidator::Problem& problem) noexcept;
// Readable form for logs and test output: dockOverflow(count: 5, capacity: 4).
std::string describe(const LayoutValidator::Problem& problem);

namespace problem {
template <typename P>
  requires requires(const P& p) { LayoutValidator::Problem(p); }
std::ostream& operator<<(std::ostream& os, const P& p) {
  return os << describe(LayoutValidator::Problem(p));
}
}  // namespace problem

}  // namespace gridloom

template <>
struct std::hash<gridloom::LayoutValidator::Problem> {
  std::size_t operator()(const gridloom::LayoutValidator::Problem& problem) const noexcept;
};
