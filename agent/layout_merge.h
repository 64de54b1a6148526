#pragma once
// Merges a candidate layout sent by an assistant into the layout the person is editing, or refuses it with texts
// written for the assistant. Items the candidate does not mention keep their place. Pure; safe on any thread.
#include <string>
#include <variant>
#include <vector>

#include "agent/layout_dto.h"
#include "layout/device_profile.h"
#include "layout/layout_validator.h"
#include "layout/model.h"

namespace gridloom {

struct LayoutMerge {
  static constexpr std::size_t kMaxMessages = 20;

  struct Failure {
    std::vector<std::string> messages;  // in the order found, at most kMaxMessages
    bool operator==(const Failure&) const = default;
  };

  using Result = std::variant<Layout, Failure>;

  static Result merge(const LayoutDTO& candidate, const Layout& current, const std::vector<InstalledApp>& installed,
                      const DeviceProfile& profile);

  // The assistant-facing text of a layout-rule problem.
  static std::string message(const LayoutValidator::Problem& problem, const DeviceProfile& profile);

  // " Did you mean '<id>'?" for the first close known id, or "". `knownIDs` must be sorted by code points.
  static std::string suggestion(const std::string& unknownID, const std::vector<std::string>& knownIDs);
};

}  // namespace gridloom
