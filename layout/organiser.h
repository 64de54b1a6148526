#pragma once
// The six automatic arrangements ("organise modes") and the proposal they produce.
// Every mode splits the layout into fixed items and a pool, orders the pool its own way and packs it back
// (see organise_options.h). Pure functions; safe on any thread.
#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "layout/ok_color.h"
#include "layout/uuid.h"
#include "layout/organise_options.h"

namespace gridloom {

enum class OrganiseMode { fewestSwipes, keepPages, byUsage, alphabetical, byCategory, byColor };

inline constexpr std::array<OrganiseMode, 6> kAllOrganiseModes = {
    OrganiseMode::fewestSwipes, OrganiseMode::keepPages,  OrganiseMode::byUsage,
    OrganiseMode::alphabetical, OrganiseMode::byCategory, OrganiseMode::byColor};

// The raw value, equal to the case name ("fewestSwipes", …).
std::string_view toString(OrganiseMode mode) noexcept;
// Exactly the six raw values, letter case included.
std::optional<OrganiseMode> organiseModeFromString(std::string_view text) noexcept;

// A candidate arrangement waiting for the user's review.
struct Proposal {
  // Where a proposal comes from. Cases in order: mode, assistant, profile.
  struct FromMode {
    OrganiseMode mode;
    bool operator==(const FromMode&) const = default;
  };
  struct FromAssistant {
    std::string client;
    bool operator==(const FromAssistant&) const = default;
  };
  struct FromProfile {
    std::string name;
    bool operator==(const FromProfile&) const = default;
  };
  using Origin = std::variant<FromMode, FromAssistant, FromProfile>;

  std::string id;  // a UUID in its usual upper-case text form
  Origin origin;
  Layout layout;
  std::vector<std::string> rationale;
  std::chrono::system_clock::time_point createdAt;

  bool operator==(const Proposal&) const = default;
};


struct Organiser {
  Organiser() = delete;

  // Runs one mode. Never fails: hostile input (empty layouts, broken profiles, unknown items) still gives a layout.
  static Proposal propose(OrganiseMode mode, const Layout& layout, const Usage& usage,
                          const std::vector<InstalledApp>& installed, const DeviceProfile& profile,
                          const OrganiseOptions& options);

  // The arranged layout alone, for callers that need no proposal around it.
  static Layout arrange(OrganiseMode mode, const Layout& layout, const OrganiseModes::Ctx& ctx);
};

namespace OrganiseModes {

// Sum of the usage weights of the apps an item stands for; a page's is the sum over its items.
double itemWeight(const HomeItem& item, const Ctx& ctx);
double pageWeight(const Page& page, const Ctx& ctx);

// True when x goes before y.
bool alphabeticalOrder(const HomeItem& x, const HomeItem& y, const Ctx& ctx);
bool usageOrder(const HomeItem& x, const HomeItem& y, const Ctx& ctx);
bool colourOrder(const HomeItem& x, const HomeItem& y, const Ctx& ctx);
bool folderOrder(const std::pair<double, HomeItem>& x, const std::pair<double, HomeItem>& y, const Ctx& ctx);

// An app's colour from iconColors by bundle identifier; a folder's the mean of its items' colours; any other
// kind by item id. No colour when nothing parses.
std::optional<OKColor::Lab> itemColour(const HomeItem& item, const Ctx& ctx);
// (0, hue) for colourful items, (1, lightness) for greys, (2, 0) for items without a colour.
std::pair<int, double> colourKey(const HomeItem& item, const Ctx& ctx);
// The key of one colour; chroma at or above OKColor::neutralChroma counts as colourful.
std::pair<int, double> colourKey(const OKColor::Lab& colour);

enum class Order { alphabetical, usage, colour };

// Stable sort by one of the orders; each item's key is computed once.
void sortItems(std::vector<HomeItem>& items, Order order, const Ctx& ctx);

Layout keepPages(const Layout& layout, const Ctx& ctx);
Layout sortAndPack(const Layout& layout, Order order, const Ctx& ctx);
Layout byCategory(const Layout& layout, const Ctx& ctx);
// fewestSwipes (reverse = false) and byUsage (reverse = true).
Layout byWeight(const Layout& layout, bool reversePages, const Ctx& ctx);

// The XML property list {displayName: name, listType: "folder"} of a category folder, built by hand.
Bytes categoryFolderRaw(std::string_view name);

}  // namespace OrganiseModes
}  // namespace gridloom
