#pragma once
// The memoised derived values of AppModel, shared by its source files (not part of its interface).
#include <cstdint>
#include <optional>
#include <vector>

#include "Gridloom/model/app_model.h"
#include "layout/layout_diff.h"

namespace gridloom {

struct AppModel::Memo {
  template <class T>
  struct Slot {
    std::uint64_t generation = 0;
    T value{};
  };
  Slot<std::vector<LayoutValidator::Problem>> problems;
  Slot<std::optional<LayoutDiff>> diff;
  // The baseline's estimate depends on the baseline layout and the usage only, so draft edits keep it: it has its
  // own generation, moved by those two setters.
  std::uint64_t baselineEstimateInputs = 1;
  Slot<std::optional<SwipeEstimate>> baselineEstimate;
  Slot<std::optional<SwipeEstimate>> draftEstimate;
};

}  // namespace gridloom
