#pragma once
// The inspector's tabs: a setting of the application model that the inspector and the menus read.
#include <optional>
#include <string_view>

namespace gridloom {

// The inspector's tabs, in their order.
enum class InspectorTab { swipes, changes, history, usage };
inline constexpr InspectorTab allInspectorTabs[] = {InspectorTab::swipes, InspectorTab::changes,
                                                    InspectorTab::history, InspectorTab::usage};
// The raw value: the case name.
std::string_view toString(InspectorTab tab) noexcept;
// Exactly the four case names; anything else gives none.
std::optional<InspectorTab> inspectorTabFromString(std::string_view text) noexcept;

}  // namespace gridloom
