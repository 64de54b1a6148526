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

using JSON = nlohmann::json;

inline constexpr std::string_view kInvalidKeyCount = "Invalid number of keys found, expected one.";

std::string base64Encode(const Bytes& bytes);
// Strict RFC 4648: standard alphabet, padding required, no line breaks; throws JSONFormError.
Bytes base64Decode(std::string_view text, const std::string& path = {});

JSON toJSON(const ItemID& id);
JSON toJSON(WidgetSize size);
JSON toJSON(const ItemKind& kind);
JSON toJSON(const HomeItem& item);
JSON toJSON(const Layout& layout);
JSON toJSON(const Container& container);
JSON toJSON(const Slot& slot);
JSON toJSON(const DeviceProfile& profile);
JSON toJSON(const InstalledApp& app);

// Readers; `path` prefixes error messages.
ItemID itemIDFromJSON(const JSON& j, const std::string& path = {});
WidgetSize widgetSizeFromJSON(const JSON& j, const std::string& path = {});
ItemKind itemKindFromJSON(const JSON& j, const std::string& path = {});
HomeItem homeItemFromJSON(const JSON& j, const std::string& path = {});
Layout layoutFromJSON(const JSON& j, const std::string& path = {});
Container containerFromJSON(const JSON& j, const std::string& path = {});
Slot slotFromJSON(const JSON& j, const std::string& path = {});
DeviceProfile deviceProfileFromJSON(const JSON& j, const std::string& path = {});
InstalledApp installedAppFromJSON(const JSON& j, const std::string& path = {});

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
std::string_view requireCase(const JSON& j, std::initializer_list<std::string_view> cases, const std::string& path);

}  // namespace json_form
}  // namespace gridloom
