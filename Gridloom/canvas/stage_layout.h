#pragma once
// The pure layout pass of the editor canvas: where every phone, page, dock, tile, step button and filmstrip
// thumbnail of the row or focus arrangement lies, from the shown layout, the phone geometry, the space offered and
// the zoom. No widget, no model: the canvas widget, the drag engine's tests and the benchmark call it alike.
//
// Coordinates: the "stage" space, the arrangement's content (origin at the content's top-left corner, before
// scrolling); the canvas maps it to its widget by subtracting the scroll offset.
//
// API:
//   pageSpreads(count, size)                    the spreads of a layout
//   rowStageScale / focusStageScale              the phone scale of each arrangement
//   clampZoom / pinchZoom / wheelZoom            the zoom rules of pinch and Ctrl + wheel
//   layoutStage(StageInput) -> StageLayout       the whole pass
//   scrollOffsetFor(layout, anchor, viewport)    where to scroll to centre "page-N" or "dock"
//   snappedScroll(layout, x)                     the row scroller's resting offset nearest to x
#include <QRectF>
#include <QSizeF>
#include <optional>
#include <string>
#include <vector>

#include "Gridloom/model/app_model_types.h"
#include "Gridloom/model/page_packing.h"
#include "Gridloom/style/phone_geometry.h"
#include "layout/model.h"

namespace gridloom {

// Spreads of `size` pages (below 1: 1) over `count` pages; the last may be shorter; none for count below 1.
std::vector<std::vector<int>> pageSpreads(int count, int size);

bool isLandscape(const PhoneGeometry& geometry);
double rowStageScale(const PhoneGeometry& geometry, const QSizeF& space, double zoom);
double focusStageScale(const PhoneGeometry& geometry, const QSizeF& space, double zoom);

inline constexpr double kMinZoom = 0.6;
inline constexpr double kMaxZoom = 1.6;
double clampZoom(double zoom);
// A pinch starts from the zoom in effect when it began (base) and multiplies it by the magnification.
double pinchZoom(double base, double magnification);
// Ctrl + wheel: the vertical delta ÷ 300 for pixel deltas (trackpads), ÷ 30 for wheel lines.
double wheelZoom(double zoom, double delta, bool precise);

// Metrics of the arrangements in screen points (not scaled).
struct StageMetrics {
  static constexpr double rowSpacing = 56;  // times zoom between columns
  static constexpr double rowPadLeading = 56, rowPadTrailing = 56, rowPadTop = 24, rowPadBottom = 56;
  static constexpr double captionGap = 12;
  static constexpr double captionHeight = 40;  // the page caption's room under the phone
  static constexpr double fadeWidth = 28;
  static constexpr double stepButton = 36;
  static constexpr double stepSpacing = 24;
  static constexpr double focusTop = 16;
  static constexpr double filmSpacing = 12;
  static constexpr double filmPadX = 12, filmPadY = 16, filmOuter = 4, filmTrailing = 12, filmVertical = 16;
  static constexpr double filmRadius = 20;
};

// One tile: the artwork and its name label, in stage coordinates.
struct TileLayout {
  ItemID id;
  HomeItem item;
  QRectF art;
  QRectF label;  // empty when the name is not shown
  double labelSize = 0;
  bool showName = true;
  bool registersStageFrame = true;  // false for the docks of columns other than the first
  int column = 0;
  std::optional<int> page;  // none for dock tiles
  int dockIndex = -1;
  QRectF bounds() const { return showName ? art.united(label) : art; }
  // A stable key for the registries: one per place the item is shown.
  std::string key() const;
};

struct PageLayout {
  int index = 0;
  int panel = 0;
  QRectF area;      // the page's clickable background
  QRectF zoneRect;  // its drop zone: from the screen's top-left corner to the area's right and bottom edges
  double fit = 1;   // row pitch factor of an overfull page
  int usedRows = 0;
  bool empty = true;
  QPointF hintCentre;
  double hintWidth = 0;
  std::optional<QRectF> nextSlot;  // the dashed marker, when asked for on this page
  std::string anchor() const { return "page-" + std::to_string(index); }
  bool operator==(const PageLayout&) const = default;
};

struct DockLayout {
  QRectF box;  // the platter for the dock's item count
  bool primary = false;
  double radius = 0;
  std::string anchor() const { return primary ? "dock" : "dock-copy"; }
  bool operator==(const DockLayout&) const = default;
};

struct ColumnLayout {
  std::vector<int> pages;
  int spreadIndex = 0;
  int spreadCount = 1;
  bool first = false;
  QRectF phone;   // the body
  QRectF screen;  // the screen inside it
  QRectF caption;
  std::vector<PageLayout> pageLayouts;
  DockLayout dock;
  std::optional<QRectF> widgetColumn;
  bool overfull = false;
  QRectF overfullRing;
  double overfullRadius = 0;
  QRectF bounds() const { return phone.united(caption); }
  bool operator==(const ColumnLayout&) const = default;
};

struct StepButtonLayout {
  QRectF rect;
  bool enabled = false;
  int targetPage = 0;
};

struct ThumbnailLayout {
  QRectF rect;  // the mini phone
  std::vector<int> pages;
  bool current = false;
  double ringRadius = 0;
};

struct StageLayout {
  StageMode mode = StageMode::row;
  double scale = 0;
  QSizeF viewport;
  QSizeF content;  // the scrollable content (row) or the spread area (focus)
  bool scrollsVertically = false;
  std::vector<ColumnLayout> columns;
  std::vector<TileLayout> tiles;  // page tiles in packing order, then dock tiles, column by column
  std::optional<QRectF> addPageCard;
  double addPageRadius = 0;
  // Focus arrangement only.
  int currentSpread = 0;
  int spreadCount = 0;
  std::optional<StepButtonLayout> previous, next;
  QRectF filmstrip;  // the glass panel
  std::vector<ThumbnailLayout> thumbnails;
  double thumbnailScale = 0;

  const PageLayout* page(int index) const;
  const TileLayout* tile(const std::string& key) const;
};

struct StageInput {
  StageMode mode = StageMode::row;
  const Layout* layout = nullptr;  // the shown layout; none draws nothing
  PhoneGeometry geometry;
  QSizeF viewport;
  double zoom = 1;
  int focusedPage = 0;
  bool showAddPage = true;  // off while comparing or previewing a proposal
  std::vector<bool> overflows;  // per draft page; missing entries are not overfull
  std::optional<int> markerPage;  // the page an item drag hovers with no live preview
};

StageLayout layoutStage(const StageInput& input);

// The scroll offset that centres the view named by `anchor` ("page-N", "dock"), clamped to the content; none when no
// view of the row arrangement carries that name ("bank" lies in the shelf).
std::optional<QPointF> scrollOffsetFor(const StageLayout& layout, const std::string& anchor);
// The largest scroll offsets.
QPointF maxScroll(const StageLayout& layout);
// The resting horizontal offset nearest to x: a column's (or the card's) leading edge at the row's leading padding.
double snappedScroll(const StageLayout& layout, double x);

}  // namespace gridloom
