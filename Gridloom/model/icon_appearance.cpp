/*
 * Converts IconAppearance to its case name and back; any other text gives none.
 */
#include "Gridloom/model/icon_appearance.h"

namespace gridloom {

std::string_view toString(IconAppearance appearance) noexcept {
  switch (appearance) {
    case IconAppearance::standard: return "standard";
    case IconAppearance::dark: return "dark";
    case IconAppearance::clear: return "clear";
    case IconAppearance::tinted: return "tinted";
  }
  // Reached only for a value outside the four enumerators, which then reads as standard.
  return "standard";
}

std::optional<IconAppearance> iconAppearanceFromString(std::string_view text) noexcept {
  for (IconAppearance a : allIconAppearances)
    if (toString(a) == text) return a;
  return std::nullopt;
}

}  // namespace gridloom
