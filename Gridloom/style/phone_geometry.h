#pragma once
// The layout of one drawn phone in unscaled points, from a device profile alone: bezels, status
// bar, cutout, page grids, dock, search pill, widget column, page dots and home indicator. Views
// multiply every length by their own scale. Rectangles are in screen coordinates (origin at the
// screen's top-left corner, inside the bezel).
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>
#include <vector>

#include "layout/device_profile.h"

namespace gridloom {

// Nearest whole number, halves away from zero.
double roundHalfAway(double v);

struct PhoneGeometry {
  using Form = DeviceProfile::Form;
  using Cutout = DeviceProfile::Cutout;

  Form form = Form::phone;
  Cutout cutout = Cutout::dynamicIsland;  // `none` for tablets and open foldables
  QSizeF screen;
  double cornerRadius = 0;
  double bezelSide = 0;
  double bezelTop = 0;
  double bezelBottom = 0;
  double frameWidth = 2.5;
  int columns = 1;
  int rows = 1;
  int dockCount = 1;
  int pagesShown = 1;
  double icon = 0;
  double labelFont = 12;
  double labelGap = 6;
  double labelHeight = 14;
  double colPitch = 0;
  double rowPitch = 0;
  std::vector<QRectF> pageRects;
  std::optional<QRectF> cutoutRect;
  double statusBarHeight = 0;
  QRectF dock;
  bool dockVertical = false;
  double dockRadius = 0;
  std::optional<QRectF> searchPill;
  std::optional<QRectF> widgetColumn;
  std::optional<double> pageIndicatorY;
  std::optional<QRectF> homeIndicator;

  PhoneGeometry() = default;
  explicit PhoneGeometry(const DeviceProfile& profile);

  // The drawn size of an item spanning w columns and h rows.
  QSizeF itemSize(int w, int h) const;
  // The dock platter for `count` items: the stored dock, except on a tablet, where it hugs its
  // icons and stays centred.
  QRectF dockRect(int count) const;
  // Centres of the dock slots, equal gaps at both ends and between. A negative count is treated
  // as 0.
  std::vector<QPointF> dockCenters(int count) const;
  // The home button's centre in body coordinates; home-button phones only.
  std::optional<QPointF> homeButtonCenter() const;

  // The whole body including the frame; body coordinates start at its top-left corner.
  QSizeF bodySize() const;
  // Where the screen's top-left corner lies in body coordinates.
  QPointF screenOrigin() const;

  bool operator==(const PhoneGeometry&) const = default;
};

}  // namespace gridloom
