#pragma once
// The sample phone's colours and symbols as the icon views read them, from the sample resource.
#include <vector>

#include "Gridloom/style/icon_views.h"

namespace gridloom::styletest {

struct SampleEntry {
  std::string id;
  std::string name;
  bool widget = false;
};

// The sample file's apps and widgets, with their colours and "sf" names in `source`.
std::vector<SampleEntry> loadSampleIcons(IconSourceMaps& source);

// A folder test helper: an app item of this bundle identifier.
HomeItem appItem(const std::string& bundleID, const std::string& name = {});

}  // namespace gridloom::styletest
