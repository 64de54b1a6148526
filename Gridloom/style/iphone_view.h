#pragma once
// The drawn device seen from the front: metal frame, bezel with its features, edge buttons, and
// the screen with wallpaper, status bar, search pill or page dots, glass dock, cutout and home
// indicator. The caller supplies what the screen and the dock show. Always night: content inside
// is drawn with the dark scheme and on the wallpaper. Colours here are fixed, not tokens.
#include <QPainter>
#include <QSizeF>
#include <QString>
#include <functional>
#include <optional>

#include "Gridloom/model/text_catalogue.h"
#include "Gridloom/style/draw_context.h"
#include "Gridloom/style/phone_geometry.h"

namespace gridloom {

// The position of the spread shown (pages side by side) among all spreads; drives the page dots.
struct PhoneSpread {
  int index = 0;
  int count = 1;
  bool operator==(const PhoneSpread&) const = default;
};

struct PhoneContent {
  std::optional<PhoneSpread> spread;
  std::optional<int> dockItems;  // sizes a tablet's dock platter; absent: geometry.dockCount
  // Drawn with the painter's origin at the screen's top-left corner, in drawn points (geometry
  // points times scale), clipped to the screen.
  std::function<void(QPainter&, const DrawContext&)> screen;
  // Drawn with the origin at the dock platter's top-left corner; the size is the platter's.
  std::function<void(QPainter&, const QSizeF&, const DrawContext&)> dock;
  QString timeText = catalogue::text("phone.time");
  QString searchText = catalogue::text("phone.search");
};

// Draws the whole body with its top-left corner at the painter's origin, every geometry length
// times `scale`. The drawing covers geometry.bodySize() * scale, plus edge buttons sticking out
// 2.5 * scale on the left, right and top.
void drawPhone(QPainter& painter, const PhoneGeometry& geometry, double scale, const DrawContext& ctx,
               const PhoneContent& content = {});

// The night wallpaper filling `rect` (already in drawn points).
void drawWallpaper(QPainter& painter, const QRectF& rect);

// Outer corner radius of the body: 60 for home-button phones, else the screen's radius plus the
// bezel and the frame.
double phoneBodyRadius(const PhoneGeometry& geometry);

}  // namespace gridloom
