#pragma once
// The Home Screen as plain values: items, folders, widgets, the dock, pages and the App Bank.
// Everything here is a value: copying a Layout copies all it holds, and nothing keeps state or fails.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <variant>
#include <vector>

namespace gridloom {

using Bytes = std::vector<std::uint8_t>;

// Identity of one item. Equality, order and hashing follow Unicode canonical equivalence
// (over the NFC form), while `raw` keeps the text exactly as given.
class ItemID {
 public:
  ItemID() = default;
  explicit ItemID(std::string raw);
  ItemID(const char* raw) : ItemID(std::string(raw)) {}  // NOLINT: convenient in tests and tables

  const std::string& raw() const noexcept { return raw_; }
  // The text comparisons use: the NFC form of raw.
  const std::string& key() const noexcept { return key_.empty() ? raw_ : key_; }

  friend bool operator==(const ItemID& a, const ItemID& b) noexcept { return a.key() == b.key(); }
  friend std::strong_ordering operator<=>(const ItemID& a, const ItemID& b) noexcept {
    const int c = a.key().compare(b.key());
    return c < 0 ? std::strong_ordering::less : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
  }

 private:
  std::string raw_;
  std::string key_;  // empty when raw_ is already NFC
};

// Prints the raw text (readable test output).
inline std::ostream& operator<<(std::ostream& os, const ItemID& id) { return os << id.raw(); }

enum class WidgetSize { small, medium, large, extraLarge };
inline constexpr WidgetSize kAllWidgetSizes[] = {WidgetSize::small, WidgetSize::medium, WidgetSize::large,
                                                 WidgetSize::extraLarge};
std::string_view toString(WidgetSize size) noexcept;
std::optional<WidgetSize> widgetSizeFromString(std::string_view text) noexcept;
int cells(WidgetSize size) noexcept;

struct HomeItem;
using Page = std::vector<HomeItem>;

// What an item is. Cases in declaration order: app, folder, widget, webClip, webApp, unknown.
namespace kind {
struct App {
  std::string bundleID;
  bool operator==(const App&) const = default;
};
struct Folder {
  std::string name;
  std::vector<Page> pages;
  bool operator==(const Folder& other) const;
};
struct Widget {
  WidgetSize size = WidgetSize::small;
  bool operator==(const Widget&) const = default;
};
struct WebClip {
  bool operator==(const WebClip&) const = default;
};
struct WebApp {
  std::string bundleID;
  bool operator==(const WebApp&) const = default;
};
struct Unknown {
  bool operator==(const Unknown&) const = default;
};
}  // namespace kind

using ItemKind = std::variant<kind::App, kind::Folder, kind::Widget, kind::WebClip, kind::WebApp, kind::Unknown>;

// One item on the Home Screen, in a folder or in the App Bank. `raw` is the item's own icon-state entry as
// property-list bytes, kept so that keys the model does not interpret go back to the phone unchanged.
struct HomeItem {
  ItemID id;
  ItemKind kind;
  std::string name;
  Bytes raw;

  bool operator==(const HomeItem&) const = default;

  bool isApp() const noexcept { return std::holds_alternative<kind::App>(kind); }
  bool isFolder() const noexcept { return std::holds_alternative<kind::Folder>(kind); }
  bool isWidget() const noexcept { return std::holds_alternative<kind::Widget>(kind); }
  bool isWebApp() const noexcept { return std::holds_alternative<kind::WebApp>(kind); }
  bool isWebClip() const noexcept { return std::holds_alternative<kind::WebClip>(kind); }
  bool isUnknown() const noexcept { return std::holds_alternative<kind::Unknown>(kind); }

  // For a folder its pages; an empty list for every other kind.
  const std::vector<Page>& folderPages() const noexcept;
  // For a folder, its pages to change; nullptr for every other kind.
  std::vector<Page>* mutableFolderPages() noexcept;
  const kind::Folder* folder() const noexcept { return std::get_if<kind::Folder>(&kind); }
  kind::Folder* folder() noexcept { return std::get_if<kind::Folder>(&kind); }
  // The apps the item stands for: an app itself, a folder's apps at any depth, nothing otherwise.
  std::vector<std::string> bundleIDs() const;
  // An app's bundle identifier; nothing for every other kind, web apps included.
  std::optional<std::string> bundleID() const;
  bool canBeInFolder() const noexcept;
  bool isRemovable() const noexcept;
  int cells() const noexcept;
};

// Where a list of items sits. Cases in declaration order: dock, page, folder, bank.
namespace container {
struct Dock {
  bool operator==(const Dock&) const = default;
};
struct PageAt {
  int index = 0;
  bool operator==(const PageAt&) const = default;
};
struct Folder {
  ItemID id;
  int page = 0;
  bool operator==(const Folder&) const = default;
};
struct Bank {
  bool operator==(const Bank&) const = default;
};
}  // namespace container

using Container = std::variant<container::Dock, container::PageAt, container::Folder, container::Bank>;

struct Slot {
  Container container;
  int index = 0;
  bool operator==(const Slot&) const = default;
};

struct Layout {
  std::vector<HomeItem> dock;
  std::vector<Page> pages;
  std::vector<HomeItem> bank;

  bool operator==(const Layout&) const = default;

  // Dock, then pages, then the contents of the folders among those (one level of folders).
  std::vector<HomeItem> homeScreenItems() const;
  // The same items without copies; valid until the layout changes.
  std::vector<const HomeItem*> homeScreenItemRefs() const;
  // homeScreenItems, then the App Bank, then the contents of the App Bank's folders (one level).
  std::vector<HomeItem> allItems() const;
  // The first item of allItems with this id, or nullptr. The pointer stays valid until the layout changes.
  const HomeItem* item(const ItemID& id) const;
  std::optional<Slot> slot(const ItemID& id) const;
  // Bundle identifiers of the apps in the dock and on the pages, folders included at any depth.
  std::set<std::string> placedBundleIDs() const;
};

}  // namespace gridloom

template <>
struct std::hash<gridloom::ItemID> {
  std::size_t operator()(const gridloom::ItemID& id) const noexcept { return std::hash<std::string>()(id.key()); }
};
template <>
struct std::hash<gridloom::Container> {
  std::size_t operator()(const gridloom::Container& c) const noexcept;
};
template <>
struct std::hash<gridloom::Slot> {
  std::size_t operator()(const gridloom::Slot& s) const noexcept {
    return std::hash<gridloom::Container>()(s.container) * 31u + std::hash<int>()(s.index);
  }
};
