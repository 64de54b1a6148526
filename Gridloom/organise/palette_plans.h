#pragma once
// The layout plans behind the command palette's bulk commands. Pure functions of layout values.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "layout/device_profile.h"
#include "layout/model.h"
#include "layout/usage.h"

namespace gridloom {

// The n most-used apps to the front of the first page; nothing without a layout, without pages or without usage.
std::optional<Layout> topOnFirstPagePlan(const std::optional<Layout>& layout, std::int64_t n, const Usage& usage,
                                         const DeviceProfile& profile);

// The worker of topOnFirstPagePlan; nothing when no app qualifies or the pages come out unchanged.
// A capacity below 1 is taken as 1, so overflow always ends.
std::optional<Layout> moveTopToFirstPage(const std::vector<HomeItem>& dock, const std::vector<Page>& pages,
                                         const std::vector<HomeItem>& bank, std::int64_t n, const Usage& usage,
                                         std::int64_t pageCapacity);

struct CategoryGroup {
  std::string name;
  std::vector<ItemID> ids;
  bool operator==(const CategoryGroup&) const = default;
};

// Apps on the pages grouped by App Store category; groups of two or more, largest first.
std::vector<CategoryGroup> categoryGroups(const std::vector<Page>& pages, const std::vector<InstalledApp>& installed);

// One page's apps and folders in name order, widgets and unknown items staying in place.
std::optional<Layout> sortPagePlan(const Layout& layout, std::int64_t pageIndex);

// Re-splits every dock or page folder that has a page over capacity (taken as at least 1).
Layout fitFolderPages(const Layout& layout, std::int64_t folderPageCapacity);

}  // namespace gridloom
