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

}  // namespace gridloom
