/*
 * Rebuilds a saved profile's dock and pages for the phone as it is now. keepInstalled walks each
 * item, recursing into folders, and records the names of the apps it leaves out. reconcileProfile
 * then fills a bank with apps placed on the phone that the profile neither recorded as installed
 * nor still places. The profile's own App Bank is not carried over.
 */
#include "Gridloom/organise/profile_reconciliation.h"

#include <algorithm>
#include <set>

#include "layout/icon_state_codec.h"

namespace gridloom {

// A folder keeps only those of its pages that still hold something. It vanishes, with no name
// reported, when none do. Items that are neither folders nor apps are always kept.
std::optional<HomeItem> keepInstalled(const HomeItem& item, const std::unordered_set<std::string>& installedNow,
                                      std::vector<std::string>& dropped) {
  if (const auto* folder = item.folder()) {
    std::vector<Page> pages;
    for (const auto& page : folder->pages) {
      Page kept;
      for (const auto& child : page)
        if (auto k = keepInstalled(child, installedNow, dropped)) kept.push_back(std::move(*k));
      if (!kept.empty()) pages.push_back(std::move(kept));
    }
    if (pages.empty()) return std::nullopt;
    HomeItem out = item;
    out.folder()->pages = std::move(pages);
    return out;
  }
  if (const auto* app = std::get_if<kind::App>(&item.kind)) {
    if (installedNow.empty() || installedNow.count(app->bundleID)) return item;
    dropped.push_back(item.name);
    return std::nullopt;
  }
  return item;
}

ReconciledProfile reconcileProfile(const SavedProfile& profile, const std::vector<InstalledApp>& installed,
                                   const Layout& current) {
  ReconciledProfile out;
  std::unordered_set<std::string> installedNow;
  for (const auto& app : installed) installedNow.insert(app.bundleID);

  for (const auto& item : profile.layout.dock)
    if (auto k = keepInstalled(item, installedNow, out.droppedNames)) out.dock.push_back(std::move(*k));
  // A page emptied by the filter stays in place, so the profile's page count and order are kept.
  for (const auto& page : profile.layout.pages) {
    Page kept;
    for (const auto& item : page)
      if (auto k = keepInstalled(item, installedNow, out.droppedNames)) kept.push_back(std::move(*k));
    out.pages.push_back(std::move(kept));
  }

  std::unordered_set<std::string> known;
  for (const auto& app : profile.installed) known.insert(app.bundleID);
  std::unordered_set<std::string> placedInResult;
  const Layout result{out.dock, out.pages, {}};
  for (const auto& item : result.allItems())
    if (const auto* app = std::get_if<kind::App>(&item.kind)) placedInResult.insert(app->bundleID);

  // std::set orders by bytes, which for UTF-8 is code point order.
  for (const auto& bundleID : current.placedBundleIDs()) {
    if (known.count(bundleID) || placedInResult.count(bundleID)) continue;
    std::optional<HomeItem> item;
    // The item is taken from the current layout when one has that bundle id as its ItemID.
    // Otherwise it is built from the installed list, and it is skipped when neither has it.
    if (const auto* found = current.item(ItemID(bundleID))) {
      item = *found;
    } else {
      auto app = std::find_if(installed.begin(), installed.end(),
                              [&](const InstalledApp& a) { return a.bundleID == bundleID; });
      if (app != installed.end()) item = IconStateCodec::appItem(*app);
    }
    if (!item) continue;
    out.addedNames.push_back(item->name);
    out.bank.push_back(std::move(*item));
  }
  return out;
}

}  // namespace gridloom
