#pragma once
// Fits a saved profile to the phone as it is now: apps no longer installed are left out, apps new on the Home
// Screen go to the App Bank, and both are named for the user's report.
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "Gridloom/organise/saved_profile.h"

namespace gridloom {

struct ReconciledProfile {
  std::vector<HomeItem> dock;
  std::vector<Page> pages;
  std::vector<HomeItem> bank;
  std::vector<std::string> droppedNames;
  std::vector<std::string> addedNames;
  bool operator==(const ReconciledProfile&) const = default;
};

// The item to keep, or nothing; names of apps left out are appended to `dropped`. An empty installed set keeps
// every app.
std::optional<HomeItem> keepInstalled(const HomeItem& item, const std::unordered_set<std::string>& installedNow,
                                      std::vector<std::string>& dropped);

ReconciledProfile reconcileProfile(const SavedProfile& profile, const std::vector<InstalledApp>& installed,
                                   const Layout& current);

}  // namespace gridloom
