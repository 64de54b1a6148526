#pragma once
// A small, non-interactive picture of a layout on the drawn phone: each item's artwork on its page grid and in the
// dock, without labels and without the App Bank. Used by the apply sheet's scenes, the canvas filmstrip and page
// drags, the sidebar's page thumbnails and the organise gallery's cards.
#include <QRectF>
#include <QSizeF>
#include <QWidget>
#include <optional>
#include <vector>

#include "Gridloom/style/draw_context.h"
#include "Gridloom/style/icon_views.h"
#include "Gridloom/style/phone_geometry.h"
#include "layout/device_profile.h"
#include "layout/model.h"

class QPainter;

namespace gridloom {

// One item as the mini phone draws it. Page items are in screen coordinates, dock items in the coordinates of the
// dock platter (origin at its top-left corner); both in drawn points (geometry points times the scale).
struct MiniPhoneTile {
  HomeItem item;
  QRectF rect;  // the artwork's rectangle (drawItemArtwork's)
  bool inDock = false;
  int slot = 0;  // page slot, for page items
  bool operator==(const MiniPhoneTile&) const = default;
};

struct MiniPhonePicture {
  int dockItems = 0;  // the dock platter's item count
  std::vector<MiniPhoneTile> tiles;
};

// What is drawn where. `pages` are indices into layout.pages, one per page slot; entries past the geometry's pages
// shown together are ignored, and an index outside the layout leaves its slot empty. The dock draws its first
// dockCount items; a widget running past the last row is left out.
MiniPhonePicture miniPhonePicture(const Layout& layout, const std::vector<int>& pages, const PhoneGeometry& geometry,
                                  double scale);

// The drawn size (the phone's body times the scale; edge buttons stick out 2.5 × scale beyond it).
QSizeF miniPhoneSize(const DeviceProfile& profile, double scale);

// Draws the phone with its body's top-left corner at the painter's origin.
void drawMiniPhone(QPainter& painter, const Layout& layout, const std::vector<int>& pages, const DeviceProfile& profile,
                   double scale, const IconSource& icons, const DrawContext& ctx);

// The picture as a widget of its drawn size. The icon source must outlive it.
class MiniPhone : public QWidget {
  Q_OBJECT
 public:
  MiniPhone(const IconSource& icons, QWidget* parent = nullptr);
  void setPicture(Layout layout, std::vector<int> pages, DeviceProfile profile, double scale);
  void setDrawContext(const DrawContext& ctx);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const IconSource& icons_;
  Layout layout_;
  std::vector<int> pages_;
  DeviceProfile profile_{};
  double scale_ = 0.5;
  DrawContext ctx_;
};

}  // namespace gridloom
