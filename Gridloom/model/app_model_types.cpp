#include "Gridloom/model/app_model_types.h"

namespace gridloom {

std::string_view toString(StageMode mode) noexcept { return mode == StageMode::focus ? "focus" : "row"; }

std::optional<StageMode> stageModeFromString(std::string_view text) noexcept {
  for (StageMode m : allStageModes)
    if (toString(m) == text) return m;
  return std::nullopt;
}

std::string_view toString(InspectorTab tab) noexcept {
  switch (tab) {
    case InspectorTab::swipes: return "swipes";
    case InspectorTab::changes: return "changes";
    case InspectorTab::history: return "history";
    case InspectorTab::usage: return "usage";
  }
  return "swipes";
}

std::optional<InspectorTab> inspectorTabFromString(std::string_view text) noexcept {
  for (InspectorTab t : allInspectorTabs)
    if (toString(t) == text) return t;
  return std::nullopt;
}

}  // namespace gridloom
