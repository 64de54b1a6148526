/*
 * Places a layout's page items and dock items as artwork rectangles, then draws them through
 * drawPhone. miniPhonePicture packs each shown page with packPage and puts every packed item on
 * its page slot, centred across the columns it spans. It places dock items around the centres the
 * geometry gives for the clipped dock count. drawMiniPhone builds that picture once and hands
 * drawPhone two callbacks: one draws the page tiles on the screen, the other the dock tiles on the
 * platter. MiniPhone keeps the inputs, sizes itself for the body plus the edge buttons, and
 * repaints through drawMiniPhone.
 */
#include "Gridloom/style/mini_phone.h"

#include <QPainter>
#include <algorithm>

#include "Gridloom/model/page_packing.h"
#include "Gridloom/style/iphone_view.h"

namespace gridloom {

MiniPhonePicture miniPhonePicture(const Layout& layout, const std::vector<int>& pages, const PhoneGeometry& geometry,
                                  double scale) {
  MiniPhonePicture picture;
  // The smaller of what the geometry holds and what the layout has, so a geometry of 4 and a dock
  // of 6 gives 4. The same number sizes the platter, so platter and tiles agree.
  const int dockCount = std::min<int>(geometry.dockCount, static_cast<int>(layout.dock.size()));
  picture.dockItems = dockCount;

  // At least one slot even when pagesShown is zero or negative; three pages with pagesShown 2 give
  // two slots.
  const std::size_t slotCount = std::min<std::size_t>(pages.size(), std::max(geometry.pagesShown, 1));
  for (std::size_t i = 0; i < slotCount; ++i) {
    const int p = pages[i];
    if (p < 0 || p >= static_cast<int>(layout.pages.size())) continue;
    // A slot beyond the geometry's page rectangles reuses the last one.
    const QRectF& slotRect = i < geometry.pageRects.size() ? geometry.pageRects[i] : geometry.pageRects.back();
    for (const PackedItem& packed : packPage(layout.pages[static_cast<std::size_t>(p)], geometry.columns).items) {
      // Drops an item whose bottom runs past the grid: row 4 with height 2 ends at 6, past 5 rows.
      if (packed.row + packed.h > geometry.rows) continue;
      const QSizeF size = geometry.itemSize(packed.w, packed.h) * scale;
      const double columnLeft = scale * (slotRect.left() + geometry.colPitch * packed.col);
      const double columnWidth = scale * geometry.colPitch * packed.w;
      const double top = scale * (slotRect.top() + geometry.rowPitch * packed.row);
      // Centred horizontally in its column span but aligned to the row's top; with colPitch 80, w
      // 1 and an artwork 60 wide at scale 1, the artwork starts 10 into the column.
      const QRectF rect(columnLeft + (columnWidth - size.width()) / 2, top, size.width(), size.height());
      picture.tiles.push_back({packed.item, rect, false, static_cast<int>(i)});
    }
  }

  const QRectF dock = geometry.dockRect(dockCount);
  const std::vector<QPointF> centres = geometry.dockCenters(dockCount);
  for (int k = 0; k < dockCount; ++k) {
    const QPointF c = centres[static_cast<std::size_t>(k)];
    // Dock centres are in screen coordinates. Subtracting the platter's top-left moves them into
    // platter coordinates before scaling, because the dock callback's origin is the platter's
    // corner.
    const QRectF rect(scale * (c.x() - dock.left() - geometry.icon / 2), scale * (c.y() - dock.top() - geometry.icon / 2),
                      scale * geometry.icon, scale * geometry.icon);
    picture.tiles.push_back({layout.dock[static_cast<std::size_t>(k)], rect, true, 0});
  }
  return picture;
}

QSizeF miniPhoneSize(const DeviceProfile& profile, double scale) { return PhoneGeometry(profile).bodySize() * scale; }

void drawMiniPhone(QPainter& painter, const Layout& layout, const std::vector<int>& pages, const DeviceProfile& profile,
                   double scale, const IconSource& icons, const DrawContext& ctx) {
  const PhoneGeometry geometry(profile);
  const MiniPhonePicture picture = miniPhonePicture(layout, pages, geometry, scale);
  PhoneContent content;
  content.dockItems = picture.dockItems;
  // Both lambdas capture picture and icons by reference, which holds because drawPhone runs them
  // before this function returns.
  content.screen = [&](QPainter& p, const DrawContext& inside) {
    for (const MiniPhoneTile& tile : picture.tiles)
      if (!tile.inDock) drawItemArtwork(p, tile.item, tile.rect, icons, inside);
  };
  content.dock = [&](QPainter& p, const QSizeF&, const DrawContext& inside) {
    for (const MiniPhoneTile& tile : picture.tiles)
      if (tile.inDock) drawItemArtwork(p, tile.item, tile.rect, icons, inside);
  };
  drawPhone(painter, geometry, scale, ctx, content);
}

MiniPhone::MiniPhone(const IconSource& icons, QWidget* parent) : QWidget(parent), icons_(icons) {
  // Clicks reach whatever lies beneath the picture.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void MiniPhone::setPicture(Layout layout, std::vector<int> pages, DeviceProfile profile, double scale) {
  layout_ = std::move(layout);
  pages_ = std::move(pages);
  profile_ = profile;
  scale_ = scale;
  // The size hint depends on profile and scale, so layouts must ask again.
  updateGeometry();
  update();
}

void MiniPhone::setDrawContext(const DrawContext& ctx) {
  ctx_ = ctx;
  update();
}

QSize MiniPhone::sizeHint() const {
  // Edge buttons stick out on the left, right and top.
  const QSizeF body = miniPhoneSize(profile_, scale_);
  const double out = 2.5 * scale_;
  // The buttons stick out on both sides but only at the top, hence twice `out` in width and once
  // in height; the extra pixel is slack against rounding.
  return QSizeF(body.width() + 2 * out, body.height() + out).toSize() + QSize(1, 1);
}

void MiniPhone::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Shifts the body right and down so the left and top buttons fall inside the widget.
  p.translate(2.5 * scale_, 2.5 * scale_);
  drawMiniPhone(p, layout_, pages_, profile_, scale_, icons_, ctx_);
}

}  // namespace gridloom
