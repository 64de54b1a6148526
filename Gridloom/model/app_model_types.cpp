/*
 * Maps StageMode to its text name and back; text matching no name gives no mode, not a default.
 */
#include "Gridloom/model/app_model_types.h"

namespace gridloom {

std::string_view toString(StageMode mode) noexcept { return mode == StageMode::focus ? "focus" : "row"; }

std::optional<StageMode> stageModeFromString(std::string_view text) noexcept {
  for (StageMode m : allStageModes)
    if (toString(m) == text) return m;
  return std::nullopt;
}

}  // namespace gridloom
