#pragma once
// The JSON form of the layout types, the device profile and installed apps: keys are the field names,
// enumerations with payloads are single-key objects, binary data is Base64. Writers produce nlohmann::json
// (keys sorted when dumped); readers accept keys in any order and fail as a whole with JSONFormError.
#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>
#include <string_view>

#include "layout/device_profile.h"
#include "layout/model.h"
#include "support/json_fields.h"

namespace gridloom {

namespace json_form {

using Json = nlohmann::json;

inline constexpr std::string_view kInvalidKeyCount = "Invalid number of keys found, expected one.";

std::string base64Encode(const Bytes& bytes);
// Strict RFC 4648: standard alphabet, padding required, no line breaks; throws JSONFormError.
Bytes base64Decode(std::string_view text, const std::string& path = {});

Json toJson(const ItemID& id);
Json toJson(WidgetSize size);
Json toJson(const ItemKind& kind);
Json toJson(const HomeItem& item);
Json toJson(const Layout& layout);
Json toJson(const Container& container);
Json toJson(const Slot& slot);
Json toJson(const DeviceProfile& profile);
Json toJson(const InstalledApp& app);

// Readers; `path` prefixes error messages.
ItemID itemIDFromJson(const Json& j, const std::string& path = {});
WidgetSize widgetSizeFromJson(const Json& j, const std::string& path = {});
ItemKind itemKindFromJson(const Json& j, const std::string& path = {});
HomeItem homeItemFromJson(const Json& j, const std::string& path = {});
Layout layoutFromJson(const Json& j, const std::string& path = {});
Container containerFromJson(const Json& j, const std::string& path = {});
Slot slotFromJson(const Json& j, const std::string& path = {});
DeviceProfile deviceProfileFromJson(const Json& j, const std::string& path = {});
InstalledApp installedAppFromJson(const Json& j, const std::string& path = {});

// Field readers shared by the other JSON forms of the system (usage, snapshots, profiles).
using json_fields::indexPath;
using json_fields::joinPath;
using json_fields::requireArray;
using json_fields::requireBool;
using json_fields::requireInteger;
using json_fields::requireKey;
using json_fields::requireObject;
using json_fields::requireReal;
using json_fields::requireString;
// The single case key of an enumeration with payloads, among `cases`; the payload must be an object.
std::string_view requireCase(const Json& j, std::initializer_list<std::string_view> cases, const std::string& path);

}  // namespace json_form
}  // namespace gridloom
