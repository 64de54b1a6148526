/*
 * Computes every rectangle of the editor canvas in stage coordinates. layoutStage sets the phone
 * scale first, then splits the pages into spreads with pageSpreads. In the row arrangement it
 * calls layoutColumn for every spread; in focus it calls it only for the current spread, beside
 * the step buttons and filmstrip. layoutColumn reads out.scale and appends its tiles to the shared
 * out.tiles, so the scale must be set before any column is laid out. maxScroll, scrollOffsetFor
 * and snappedScroll then read the finished layout, and the zoom helpers keep every zoom within
 * kMinZoom to kMaxZoom.
 */
#include "Gridloom/canvas/stage_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Gridloom/style/iphone_view.h"

namespace gridloom {

// Example: count 5 with size 2 gives {0,1}, {2,3}, {4}.
std::vector<std::vector<int>> pageSpreads(int count, int size) {
  std::vector<std::vector<int>> out;
  if (count < 1) return out;
  // A size of 0 or below would make `start += n` never advance, so it is raised to 1.
  const int n = std::max(size, 1);
  for (int start = 0; start < count; start += n) {
    std::vector<int> spread;
    for (int p = start; p < std::min(count, start + n); ++p) spread.push_back(p);
    out.push_back(std::move(spread));
  }
  return out;
}

// A square body counts as portrait.
bool isLandscape(const PhoneGeometry& geometry) {
  const QSizeF body = geometry.bodySize();
  return body.height() < body.width();
}

namespace {

// The fit takes the height left after topBottom and a fixed 104 points. In landscape it is also
// capped by 80 % of the width left after sideInset and 64. The fit is clamped before zoom is
// applied, so zoom can go past maxFit. For example, a height of 900, topBottom 32 and a body
// height of 800 give (900 − 32 − 104) / 800 ≈ 0.955, which the row arrangement clamps to 0.66. A
// body with no size returns 0 instead of dividing by zero.
double stageScale(const PhoneGeometry& g, const QSizeF& space, double zoom, double topBottom, double sideInset,
                  double maxFit) {
  const QSizeF body = g.bodySize();
  if (body.height() <= 0 || body.width() <= 0) return 0;
  double fit = (space.height() - topBottom - 104) / body.height();
  if (isLandscape(g)) fit = std::min(fit, (space.width() - sideInset - 64) * 0.8 / body.width());
  return zoom * std::clamp(fit, 0.3, maxFit);
}

}  // namespace

double rowStageScale(const PhoneGeometry& geometry, const QSizeF& space, double zoom) {
  return stageScale(geometry, space, zoom, 32, 0, 0.66);
}

double focusStageScale(const PhoneGeometry& geometry, const QSizeF& space, double zoom) {
  return stageScale(geometry, space, zoom, 40, 140, 1.1);
}

// std::clamp would pass a NaN straight through, so non-finite zooms fall back to 1.
double clampZoom(double zoom) {
  if (!std::isfinite(zoom)) return 1;
  return std::clamp(zoom, kMinZoom, kMaxZoom);
}

double pinchZoom(double base, double magnification) { return clampZoom(base * magnification); }

double wheelZoom(double zoom, double delta, bool precise) {
  // With wheel lines, a delta of 3 multiplies the zoom by 1.1. The same delta as pixels multiplies
  // it by 1.01.
  return clampZoom((1 + delta / (precise ? 300.0 : 30.0)) * zoom);
}

std::string TileLayout::key() const {
  // Dock tiles are keyed by column because every row column draws its own copy of the dock. The
  // same dock item therefore gets one key per column.
  if (page) return "tile/page-" + std::to_string(*page) + "/" + id.raw();
  return "tile/dock-" + std::to_string(column) + "/" + id.raw();
}

// Returns the first match, or null for a page with no layout. In focus, only the current spread's
// pages have layouts.
const PageLayout* StageLayout::page(int index) const {
  for (const auto& column : columns)
    for (const auto& p : column.pageLayouts)
      if (p.index == index) return &p;
  return nullptr;
}

// A linear search that rebuilds each tile's key for every comparison.
const TileLayout* StageLayout::tile(const std::string& key) const {
  for (const auto& t : tiles)
    if (t.key() == key) return &t;
  return nullptr;
}

namespace {

// Maps a rectangle given relative to the phone screen into stage space, at scale s from `origin`.
QRectF scaled(const QRectF& r, double s, const QPointF& origin) {
  return QRectF(origin.x() + r.x() * s, origin.y() + r.y() * s, r.width() * s, r.height() * s);
}

// Fills a column whose phone body has its top-left corner at `topLeft`.
void layoutColumn(ColumnLayout& column, StageLayout& out, const StageInput& in, const QPointF& topLeft) {
  const PhoneGeometry& g = in.geometry;
  const double s = out.scale;
  const QSizeF body = g.bodySize() * s;
  column.phone = QRectF(topLeft, body);
  const QPointF screen = topLeft + g.screenOrigin() * s;
  column.screen = QRectF(screen, g.screen * s);
  column.caption = QRectF(topLeft.x(), column.phone.bottom() + StageMetrics::captionGap, body.width(),
                          StageMetrics::captionHeight);
  // The widget column is given relative to the screen, so it is scaled from the scaled screen
  // origin.
  if (g.widgetColumn) column.widgetColumn = scaled(*g.widgetColumn, s, screen);

  for (int p : column.pages) {
    // Page indices outside `overflows` count as not overfull. One overfull page marks the whole
    // column.
    if (p >= 0 && p < static_cast<int>(in.overflows.size()) && in.overflows[static_cast<std::size_t>(p)]) {
      column.overfull = true;
      break;
    }
  }
  // The ring sits 4 points outside the phone on every side, and its radius grows by the same 4.
  column.overfullRadius = (g.cutout == PhoneGeometry::Cutout::homeButton ? 60.0 : phoneBodyRadius(g)) * s + 4;
  column.overfullRing = column.phone.adjusted(-4, -4, 4, 4);

  const int columnIndex = column.spreadIndex;
  for (std::size_t panel = 0; panel < column.pages.size(); ++panel) {
    const int index = column.pages[panel];
    PageLayout page;
    page.index = index;
    page.panel = static_cast<int>(panel);
    // A panel past the last entry of pageRects reuses that last rect. With no rects at all, the
    // whole screen is the page.
    const QRectF rect =
        g.pageRects.empty() ? QRectF(QPointF(0, 0), g.screen)
                            : g.pageRects[std::min(panel, g.pageRects.size() - 1)];
    // When the dock lies below the page rect, the page reaches down to 8 points above the dock.
    // For example, a top of 50 with the dock at 700 gives a height of 642.
    const double h = g.dock.top() > rect.bottom() ? g.dock.top() - rect.top() - 8 : rect.height();
    page.area = QRectF(screen.x() + s * rect.left(), screen.y() + s * rect.top(), s * rect.width(), s * h);
    page.zoneRect = QRectF(screen, page.area.bottomRight());
    page.hintCentre = QPointF(screen.x() + s * rect.center().x(), screen.y() + s * (rect.top() + 2 * g.rowPitch));
    page.hintWidth = 0.8 * s * rect.width();

    // The static empty list keeps the `items` reference valid when there is no layout or the index
    // is out of range. Such a page is laid out empty.
    static const std::vector<HomeItem> none;
    const std::vector<HomeItem>& items =
        in.layout && index >= 0 && index < static_cast<int>(in.layout->pages.size())
            ? in.layout->pages[static_cast<std::size_t>(index)]
            : none;
    const PackedPage packed = packPage(items, g.columns);
    page.usedRows = packed.rows;
    page.empty = items.empty();
    // For example, 8 packed rows on a 6-row phone give a fit of 0.75. Rows are squeezed vertically
    // while columns keep their pitch.
    page.fit = packed.rows > g.rows ? static_cast<double>(g.rows) / packed.rows : 1.0;
    if (in.markerPage == index) {
      // The marker uses the same fit as the tiles, so it lines up with squeezed rows. It is
      // centred in its column cell.
      if (const auto cell = nextFreeSlot(items, g.columns)) {
        const double left = rect.left() + g.colPitch * cell->col;
        const double top = rect.top() + page.fit * g.rowPitch * cell->row;
        const double side = s * g.icon;
        page.nextSlot = QRectF(screen.x() + s * (left + g.colPitch / 2 - g.icon / 2), screen.y() + s * top, side, side);
      }
    }
    for (const PackedItem& placed : packed.items) {
      const double x = rect.left() + g.colPitch * placed.col;
      const double y = rect.top() + page.fit * g.rowPitch * placed.row;
      const QSizeF size = g.itemSize(placed.w, placed.h) * s;
      // Art narrower than its frame of w columns is centred in that frame horizontally.
      const double frameWidth = s * g.colPitch * placed.w;
      TileLayout tile;
      tile.id = placed.item.id;
      tile.item = placed.item;
      tile.column = columnIndex;
      tile.page = index;
      tile.art = QRectF(screen.x() + s * x + (frameWidth - size.width()) / 2, screen.y() + s * y, size.width(),
                        size.height());
      tile.labelSize = s * g.labelFont;
      // A one-column tile's label spans the column pitch less 4 points. A wider tile's label spans
      // its art.
      const double labelWidth = placed.w == 1 ? s * (g.colPitch - 4) : size.width();
      tile.label = QRectF(tile.art.center().x() - labelWidth / 2, tile.art.bottom() + s * g.labelGap, labelWidth,
                          s * g.labelHeight);
      out.tiles.push_back(std::move(tile));
    }
    column.pageLayouts.push_back(std::move(page));
  }

  const std::vector<HomeItem>* dock = in.layout ? &in.layout->dock : nullptr;
  const int n = dock ? static_cast<int>(dock->size()) : 0;
  // The dock box is still computed with no layout, for zero items.
  const QRectF box = g.dockRect(n);
  column.dock.box = scaled(box, s, screen);
  column.dock.primary = column.first;
  column.dock.radius = s * g.dockRadius;
  if (dock) {
    // dockCenters is never asked for zero centres. If it returns fewer centres than there are
    // items, the extra items reuse the last centre.
    const auto centres = g.dockCenters(std::max(n, 1));
    for (int i = 0; i < n; ++i) {
      const QPointF c = centres[static_cast<std::size_t>(std::min(i, static_cast<int>(centres.size()) - 1))];
      TileLayout tile;
      tile.id = (*dock)[static_cast<std::size_t>(i)].id;
      tile.item = (*dock)[static_cast<std::size_t>(i)];
      tile.column = columnIndex;
      tile.dockIndex = i;
      tile.showName = false;
      tile.labelSize = 11;
      tile.registersStageFrame = column.first;
      const double side = s * g.icon;
      tile.art = QRectF(screen.x() + s * c.x() - side / 2, screen.y() + s * c.y() - side / 2, side, side);
      out.tiles.push_back(std::move(tile));
    }
  }
}

double thumbnailRingRadius(const PhoneGeometry& g) {
  // A home-button phone's ring has a fixed radius. Other phones derive it from their corner, bezel
  // and frame, scaled by 0.095 and widened by 4.
  if (g.cutout == PhoneGeometry::Cutout::homeButton) return 9.7;
  return (g.cornerRadius + g.bezelSide + g.frameWidth) * 0.095 + 4;
}

}  // namespace

StageLayout layoutStage(const StageInput& in) {
  StageLayout out;
  out.mode = in.mode;
  out.viewport = in.viewport;
  const PhoneGeometry& g = in.geometry;
  // Without a layout there are no pages, so there are no spreads and no columns.
  const int count = in.layout ? static_cast<int>(in.layout->pages.size()) : 0;
  const QSizeF W = in.viewport;
  using M = StageMetrics;

  if (in.mode == StageMode::row) {
    out.scale = rowStageScale(g, W, in.zoom);
    // Vertical scrolling starts only above zoom 1, since the fit already makes the row fit the
    // height at zoom 1.
    out.scrollsVertically = in.zoom > 1;
    const auto spreads = pageSpreads(count, g.pagesShown);
    const QSizeF body = g.bodySize() * out.scale;
    const double spacing = M::rowSpacing * in.zoom;
    const double columnHeight = body.height() + M::captionGap + M::captionHeight;
    const bool card = in.layout && in.showAddPage;
    const int slotCount = static_cast<int>(spreads.size()) + (card ? 1 : 0);
    // For example, 3 spreads plus the card make 4 slots. With a body width of 200 and spacing 56,
    // the row is 4·200 + 3·56 = 968 wide.
    const double rowWidth = in.layout && slotCount > 0 ? slotCount * body.width() + (slotCount - 1) * spacing : 0;
    const double rowHeight = in.layout ? columnHeight : 0;
    const QSizeF padded(rowWidth + M::rowPadLeading + M::rowPadTrailing, rowHeight + M::rowPadTop + M::rowPadBottom);
    // The content is never smaller than the viewport. The padded row is centred inside it by
    // `origin`.
    out.content = QSizeF(std::max(padded.width(), W.width()), std::max(padded.height(), W.height()));
    const QPointF origin((out.content.width() - padded.width()) / 2 + M::rowPadLeading,
                         (out.content.height() - padded.height()) / 2 + M::rowPadTop);
    // Without a layout the scale and content are still returned, but with no columns.
    if (!in.layout) return out;
    double x = origin.x();
    for (std::size_t i = 0; i < spreads.size(); ++i) {
      ColumnLayout column;
      column.pages = spreads[i];
      column.spreadIndex = static_cast<int>(i);
      column.spreadCount = static_cast<int>(spreads.size());
      column.first = i == 0;
      // Whole points: a phone at rest then lies on whole device pixels, and its cached picture blits sharply.
      layoutColumn(column, out, in, QPointF(std::round(x), std::round(origin.y())));
      out.columns.push_back(std::move(column));
      x += body.width() + spacing;
    }
    if (card) {
      // The card takes the place the next column would have had.
      out.addPageCard = QRectF(QPointF(std::round(x), std::round(origin.y())), body);
      out.addPageRadius = (g.cutout == PhoneGeometry::Cutout::homeButton ? 60.0 : phoneBodyRadius(g)) * out.scale;
    }
    return out;
  }

  // Focus: the spread area beside the filmstrip.
  const int size = std::max(g.pagesShown, 1);
  const auto spreads = pageSpreads(count, size);
  out.spreadCount = static_cast<int>(spreads.size());
  // The spread holding focusedPage, clamped to the last spread. A negative focusedPage counts as
  // 0. For example, size 2 with focusedPage 5 and 2 spreads gives min(1, 2) = 1.
  out.currentSpread = std::min(spreads.empty() ? 0 : out.spreadCount - 1, std::max(in.focusedPage, 0) / size);
  out.thumbnailScale = isLandscape(g) ? 0.065 : 0.095;
  const QSizeF thumb = g.bodySize() * out.thumbnailScale;
  const double n = static_cast<double>(spreads.size());
  const double panelWidth = thumb.width() + 2 * M::filmPadX;
  // n thumbnails with n − 1 gaps between them, plus padding at top and bottom. With no spreads
  // there are no gaps.
  const double panelHeight = n * thumb.height() + std::max(n - 1, 0.0) * M::filmSpacing + 2 * M::filmPadY;
  const double filmTotal = panelWidth + 2 * M::filmOuter + M::filmTrailing;
  out.filmstrip = QRectF(W.width() - M::filmTrailing - M::filmOuter - panelWidth, M::filmVertical + M::filmOuter,
                         panelWidth, panelHeight);
  const double ring = thumbnailRingRadius(g);
  if (in.layout) {
    for (std::size_t i = 0; i < spreads.size(); ++i) {
      ThumbnailLayout t;
      t.rect = QRectF(out.filmstrip.left() + M::filmPadX,
                      out.filmstrip.top() + M::filmPadY + static_cast<double>(i) * (thumb.height() + M::filmSpacing),
                      thumb.width(), thumb.height());
      t.pages = spreads[i];
      t.current = static_cast<int>(i) == out.currentSpread;
      t.ringRadius = ring;
      out.thumbnails.push_back(std::move(t));
    }
  }
  // The spread area is what is left of the width after the filmstrip, never negative.
  const QSizeF area(std::max(W.width() - filmTotal, 0.0), W.height());
  out.content = area;
  out.scale = focusStageScale(g, area, in.zoom);
  const QSizeF body = g.bodySize() * out.scale;
  const double columnHeight = body.height() + M::captionGap + M::captionHeight;
  const bool hasColumn = in.layout && !spreads.empty();
  // The row holds two buttons plus the phone and a gap on each side. With no phone it holds the
  // buttons with a single gap.
  const double rowWidth = 2 * M::stepButton + (hasColumn ? body.width() + 2 * M::stepSpacing : M::stepSpacing);
  const double left = (area.width() - rowWidth) / 2;
  const double rowHeight = hasColumn ? columnHeight : M::stepButton;
  // The buttons are centred vertically against the phone column, or against a button's own height
  // when there is none.
  const double buttonTop = M::focusTop + (rowHeight - M::stepButton) / 2;
  StepButtonLayout previous;
  previous.rect = QRectF(left, buttonTop, M::stepButton, M::stepButton);
  previous.enabled = out.currentSpread > 0;
  // The target can be negative or past the last page, but the button is then disabled.
  previous.targetPage = size * (out.currentSpread - 1);
  StepButtonLayout next;
  next.rect = QRectF(left + rowWidth - M::stepButton, buttonTop, M::stepButton, M::stepButton);
  next.enabled = out.currentSpread < out.spreadCount - 1;
  next.targetPage = size * (out.currentSpread + 1);
  out.previous = previous;
  out.next = next;
  if (hasColumn) {
    ColumnLayout column;
    column.pages = spreads[static_cast<std::size_t>(out.currentSpread)];
    column.spreadIndex = out.currentSpread;
    column.spreadCount = out.spreadCount;
    column.first = out.currentSpread == 0;
    // layoutColumn sets the dock's primary flag and every tile's registersStageFrame from
    // column.first. The two steps after it override them when a later spread is shown.
    layoutColumn(column, out, in, QPointF(std::round(left + M::stepButton + M::stepSpacing), M::focusTop));
    // The one visible dock registers its frames in this arrangement, whichever spread is shown.
    column.dock.primary = true;
    for (auto& t : out.tiles) t.registersStageFrame = true;
    out.columns.push_back(std::move(column));
  }
  return out;
}

QPointF maxScroll(const StageLayout& layout) {
  // Vertical scroll stays 0 unless the arrangement scrolls vertically.
  return {std::max(layout.content.width() - layout.viewport.width(), 0.0),
          layout.scrollsVertically ? std::max(layout.content.height() - layout.viewport.height(), 0.0) : 0.0};
}

std::optional<QPointF> scrollOffsetFor(const StageLayout& layout, const std::string& anchor) {
  std::optional<QRectF> target;
  for (const auto& column : layout.columns) {
    // If several columns match, the last one wins. A page anchor centres its whole phone, not the
    // page area.
    if (anchor == "dock" && column.dock.primary) target = column.dock.box;
    for (const auto& page : column.pageLayouts)
      if (page.anchor() == anchor) target = column.phone;
  }
  if (!target) return std::nullopt;
  const QPointF max = maxScroll(layout);
  const QPointF c = target->center();
  // For example, a viewport width of 1000, a target centre at x 1500 and a maximum of 2000 give
  // max(0, 1000) = 1000, within the clamp.
  return QPointF(std::clamp(std::round(c.x() - layout.viewport.width() / 2), 0.0, max.x()),
                 std::clamp(std::round(c.y() - layout.viewport.height() / 2), 0.0, max.y()));
}

double snappedScroll(const StageLayout& layout, double x) {
  const double max = maxScroll(layout).x();
  // Falls back to x clamped to the scroll range if no candidate is nearer.
  double best = std::clamp(x, 0.0, max);
  double bestDistance = std::numeric_limits<double>::infinity();
  auto consider = [&](double offset) {
    offset = std::clamp(offset, 0.0, max);
    const double d = std::abs(offset - x);
    // The comparison is strict, so of two candidates at equal distance the earlier one is kept.
    if (d < bestDistance) {
      bestDistance = d;
      best = offset;
    }
  };
  for (const auto& column : layout.columns) consider(column.phone.left() - StageMetrics::rowPadLeading);
  if (layout.addPageCard) consider(layout.addPageCard->left() - StageMetrics::rowPadLeading);
  // The end of the range is always a candidate, so the last columns stay reachable even when their
  // leading edges would clamp short.
  consider(max);
  return best;
}

}  // namespace gridloom
