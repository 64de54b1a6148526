#pragma once
// The sample apps as the welcome illustration and the connect screen's phone draw them, read once per process from
// the sample layout resource.
#include <QByteArray>
#include <QString>
#include <string>
#include <vector>

#include "Gridloom/style/icon_views.h"

namespace gridloom {

struct SampleArt {
  std::string id;
  std::string name;
  std::string color;  // as the file gives it
  std::string sf;     // "app.dashed" when the file gives none
  double launches = 0;
  bool operator==(const SampleArt&) const = default;

  // Decodes the file's "apps" (and checks its "dock"); anything malformed gives an empty list.
  static std::vector<SampleArt> decode(const QByteArray& bytes);
  // Reads and decodes a file; a missing or unreadable file gives an empty list.
  static std::vector<SampleArt> load(const QString& path);
};

// The application's list: loaded from the sample resource on first use, thread-safely, and kept.
const std::vector<SampleArt>& sampleArtList();

// Colours and symbols of the list as the icon drawings read them, sample icons always.
IconSourceMaps sampleArtIcons(const std::vector<SampleArt>& apps);

// The two phones of the welcome illustration: one app per grid slot (row by row from the top-left cell).
struct PlacedSampleApp {
  int slot = 0;
  SampleArt app;
  bool operator==(const PlacedSampleApp&) const = default;
};
struct IllustrationPlan {
  std::vector<SampleArt> dock;           // the first four apps, the same on both phones
  std::vector<PlacedSampleApp> before;   // least launched first, scattered over the before slots
  std::vector<PlacedSampleApp> after;    // most launched first, packed from the top
  bool operator==(const IllustrationPlan&) const = default;
};
inline constexpr int kBeforeSlots[] = {0, 2, 3, 5, 6, 9, 11, 12, 15, 16, 18, 21, 23};
inline constexpr int kAfterSlotCount = 20;
IllustrationPlan illustrationPlan(const std::vector<SampleArt>& apps);

// The apps the connect screen's phone shows in its dock: the first four.
std::vector<SampleArt> connectDockApps(const std::vector<SampleArt>& apps);

}  // namespace gridloom
