#pragma once
// Saved arrangements per device: one pretty-printed JSON file per profile under <app folder>/profiles/<device>/.
#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "layout/device_profile.h"
#include "layout/model.h"
#include "layout/name_collation.h"  // localizedStandardCompare, the order of the listing

namespace gridloom {

class SavedProfileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  // A failure of the system (no space left, no permission) carries the system's reason.
  SavedProfileError(const std::string& what, std::error_code reason) : std::runtime_error(what), reason_(reason) {}
  const std::error_code& reason() const noexcept { return reason_; }

 private:
  std::error_code reason_;
};

// The file a name maps to already holds the profile named `holder`.
class SavedProfileFileTaken : public SavedProfileError {
 public:
  SavedProfileFileTaken(const std::string& file, std::string holder)
      : SavedProfileError("the file " + file + " already holds the profile \"" + holder + "\""),
        holder_(std::move(holder)) {}
  const std::string& holder() const noexcept { return holder_; }

 private:
  std::string holder_;
};

struct SavedProfile {
  using Clock = std::chrono::system_clock;

  std::string name;
  Clock::time_point savedAt;
  Layout layout;
  std::vector<InstalledApp> installed;

  bool operator==(const SavedProfile&) const = default;

  // <appFolder>/profiles/<stem of deviceKey>. Creates nothing.
  static std::filesystem::path directory(const std::filesystem::path& appFolder, std::string_view deviceKey);
  // Letters, marks, digits, "-", "_" and space are kept; every other scalar becomes "_"; empty text gives "profile".
  static std::string fileStem(std::string_view text);

  // The file's bytes: sorted keys at every depth, pretty-printed, "/" written as "\/", dates in whole seconds.
  static std::string encode(const SavedProfile& profile);
  // Throws SavedProfileError when the bytes are not a profile.
  static SavedProfile decode(std::string_view bytes);

  // Writes atomically. Throws SavedProfileError when the folder or file cannot be written, and SavedProfileFileTaken
  // when the file the name maps to already holds a profile of another name (two names can share a file name; the
  // other profile is kept rather than silently replaced). Whatever else stands there and is no readable profile
  // (damaged, or no regular file) was never in the list: it is set aside beside itself ("….set-aside") before the
  // profile is written, never overwritten, and the place it went to is returned; when it cannot be moved the save
  // fails.
  static std::optional<std::filesystem::path> save(const SavedProfile& profile, const std::filesystem::path& appFolder,
                                                   std::string_view deviceKey);
  // Every readable profile of the device, sorted by name as a file browser sorts; never fails, creates nothing.
  static std::vector<SavedProfile> loadAll(const std::filesystem::path& appFolder, std::string_view deviceKey);
  // The same, each with the file it was read from (a file's name need not be the stem of the name it holds), and
  // the ".json" entries that could not be read as profiles, by path.
  struct Stored;
  struct Listing;
  static Listing list(const std::filesystem::path& appFolder, std::string_view deviceKey);
  // Removes the profile's file; failures are ignored.
  static void remove(const SavedProfile& profile, const std::filesystem::path& appFolder, std::string_view deviceKey);
};

struct SavedProfile::Stored {
  SavedProfile profile;
  std::filesystem::path file;
};

struct SavedProfile::Listing {
  std::vector<Stored> profiles;                   // sorted by name
  std::vector<std::filesystem::path> unreadable;  // sorted by path
};

}  // namespace gridloom
