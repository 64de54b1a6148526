#pragma once
// The JSON form of the layout types, the device profile and installed apps: keys are the field names,
// enumerations with payloads are single-key objects, binary data is Base64. Writers produce nlohmann::json
// (keys sorted when dumped); readers accept keys in any order and fail as a whole with JsonFormError.
#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>
#include <string_view>

#include "layout/device_profile.h"
#include "layout/model.h"

namespace gridloom {

// A reading failure; the message names where it failed ("pages[1][0].kind: …").
class JsonFormError : public std::runtime_error {
 public:
  JsonFormError(std::string path, std::string description)
      : std::runtime_error(path.empty() ? description : path + ": " + description),
        path_(std::move(path)),
        description_(std::move(description)) {}
  const std::string& path() const noexcept { return path_; }
  const std::string& description() const noexcept { return description_; }

 private:
  std::string path_;
  std::string description_;
};

namespace json_form {

using Json = nlohmann::json;

inline constexpr std::string_view kInvalidKeyCount = "Invalid number of keys found, expected one.";

std::string base64Encode(const Bytes& bytes);
// Strict RFC 4648: standard alphabet, padding required, no line breaks; throws JsonFormError.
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
const Json& requireKey(const Json& object, std::string_view key, const std::string& path);
const Json& requireObject(const Json& j, const std::string& path);
std::string requireString(const Json& j, const std::string& path);
bool requireBool(const Json& j, const std::string& path);
// A JSON number without a fraction that fits in 64 bits (3.0 is accepted, 3.5 is not).
std::int64_t requireInteger(const Json& j, const std::string& path);
double requireReal(const Json& j, const std::string& path);
// The single case key of an enumeration with payloads, among `cases`; the payload must be an object.
std::string_view requireCase(const Json& j, std::initializer_list<std::string_view> cases, const std::string& path);
std::string joinPath(const std::string& path, std::string_view key);
std::string indexPath(const std::string& path, std::size_t index);

}  // namespace json_form
}  // namespace gridloom
