#pragma once
// How app icons are drawn: a setting of the application model that the icon views read.
#include <optional>
#include <string_view>

namespace gridloom {

enum class IconAppearance { standard, dark, clear, tinted };

inline constexpr IconAppearance allIconAppearances[] = {IconAppearance::standard, IconAppearance::dark,
                                                        IconAppearance::clear, IconAppearance::tinted};
std::string_view toString(IconAppearance appearance) noexcept;
// Exactly the four case names; anything else gives none.
std::optional<IconAppearance> iconAppearanceFromString(std::string_view text) noexcept;

}  // namespace gridloom
