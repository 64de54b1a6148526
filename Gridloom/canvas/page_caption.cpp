/*
 * Works out, draws and handles the caption under each column of pages. Free functions derive the
 * title, status line, highlight and geometry from the model. PageCaptions recomputes them from the
 * canvas's stage layout on every paint, hit test and accessibility query. Model signals and frame
 * changes call refresh, which compares the captions with those last drawn in shown_ and repaints
 * only the areas that changed. framesChanged also keeps one drop zone per non-empty column, keyed
 * "caption/" plus its spreadIndex. A left press on a capsule is stored in press_ and, after 3
 * points of movement, becomes a page drag handed to beginPageDrag.
 */
#include "Gridloom/canvas/page_caption.h"

#include <QAccessibleActionInterface>
#include <QContextMenuEvent>
#include <QPointer>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "Gridloom/canvas/page_menu.h"
#include "Gridloom/model/app_model.h"
#include "Gridloom/model/text_catalogue.h"
#include "Gridloom/style/continuous_corners.h"
#include "Gridloom/style/symbol_registry.h"
#include "Gridloom/style/text_drawing.h"
#include "Gridloom/style/theme.h"

namespace gridloom {

namespace {

// Measured in widget coordinates, as the press and move positions are.
constexpr double kCaptionDragStart = 3;
constexpr double kMenuButton = 16;  // the borderless menu button around its 13-point symbol
const QSizeF kPageDragSize(60, 120);

}  // namespace

// Pages are zero-based and titles one-based. {2} gives the title for 3, and {2, 3} gives the
// spread title for 3 and 4. A spread uses only the front and back entries, so the list is expected
// in order.
QString pageCaptionTitle(const std::vector<int>& pages) {
  if (pages.empty()) return {};
  return pages.size() == 1 ? catalogue::pageTitle(pages.front() + 1)
                           : catalogue::pageSpreadTitle(pages.front() + 1, pages.back() + 1);
}

// The checks run in order. Overfull wins even with no pages and is the only status that warns. No
// pages gives empty text. A first page without a visible index is "not written". With no usage
// source, the line is the reach text alone.
PageCaptionStatus pageCaptionStatus(const AppModel& model, const std::vector<int>& pages, bool overfull) {
  if (overfull) return {catalogue::text("canvas.pageFull"), true};
  if (pages.empty()) return {};
  // For a spread, only the first page decides visibility and how far away it is.
  const auto visible = model.visiblePageIndex(pages.front());
  if (!visible) return {catalogue::text("canvas.notWritten"), false};
  const QString reach = catalogue::reachText(*visible);
  const Usage::Source& source = model.usage().source;
  if (std::holds_alternative<Usage::None>(source)) return {reach, false};
  // Shares are summed over every page of the column, and indices outside the share list are
  // skipped. Without a displayed layout the sum stays 0, which shows as 0.
  double sum = 0;
  if (const Layout* shown = model.displayedLayoutRef()) {
    const PageUsageShares shares = model.pageUsageShares(shown->dock, shown->pages);
    for (int page : pages)
      if (page >= 0 && page < static_cast<int>(shares.pages.size())) sum += shares.pages[static_cast<std::size_t>(page)];
  }
  // For example, shares of 0.2 and 0.15 sum to 0.35, which shows as 35.
  const auto percent = static_cast<std::int64_t>(std::lround(sum * 100));  // halves away from zero
  // A manual ranking gets the ranked wording; every other usage source gets the plain share
  // wording.
  const QString share = std::holds_alternative<Usage::ManualRanking>(source) ? catalogue::rankedShareText(percent)
                                                                             : catalogue::shareText(percent);
  return {catalogue::reachLineText(reach, share), false};
}

bool pageCaptionHighlighted(const AppModel& model, const std::vector<int>& pages) {
  // The highlight needs both a page drag and a hover target, so an item drag over the caption
  // never lights it.
  if (!model.dragPage() || !model.hoverTarget()) return false;
  const auto* header = std::get_if<drop_target::PageHeader>(&*model.hoverTarget());
  // A spread lights up when the hovered header belongs to any of its pages, not only the first.
  return header && std::find(pages.begin(), pages.end(), header->page) != pages.end();
}

PageCaptionLayout layoutPageCaption(const QRectF& room, const QString& title, const QString& status,
                                    const QPaintDevice* device) {
  const QFontMetricsF titleMetrics(font(Theme::headline, device));
  const QFontMetricsF statusMetrics(font(Theme::caption, device));
  const double titleWidth = titleMetrics.horizontalAdvance(title);
  // The row is at least as tall as the button, so the button fits even beside a short title font.
  const double rowHeight = std::max(titleMetrics.height(), kMenuButton);
  const double rowWidth = titleWidth + 4 + kMenuButton;
  const double statusWidth = statusMetrics.horizontalAdvance(status);
  const double statusHeight = statusMetrics.height();
  const double width = std::max(rowWidth, statusWidth) + 16;
  const double height = rowHeight + 2 + statusHeight + 8;
  PageCaptionLayout out;
  // The frame hangs from the room's top edge; only its horizontal position is centred.
  out.frame = QRectF(room.center().x() - width / 2, room.top(), width, height);
  const double rowLeft = room.center().x() - rowWidth / 2;
  const double rowTop = out.frame.top() + 4;
  out.title = QRectF(rowLeft, rowTop + (rowHeight - titleMetrics.height()) / 2, titleWidth, titleMetrics.height());
  out.menuButton = QRectF(rowLeft + titleWidth + 4, rowTop + (rowHeight - kMenuButton) / 2, kMenuButton, kMenuButton);
  out.status = QRectF(room.center().x() - statusWidth / 2, rowTop + rowHeight + 2, statusWidth, statusHeight);
  return out;
}

// ---- The layer ----------------------------------------------------------------------------------------------------

PageCaptions::PageCaptions(CanvasView& canvas, std::function<void(const PageDragStart&)> beginPageDrag)
    : OverlayLayer(canvas),
      model_(canvas.model()),
      registry_(canvas.registry()),
      beginPageDrag_(std::move(beginPageDrag)) {
  // Each of these signals can change a caption's text, highlight or frame. Any of them triggers
  // refresh, which repaints only what differs.
  for (auto signal : {&AppModel::derivedChanged, &AppModel::hoverTargetChanged, &AppModel::dragPageChanged,
                      &AppModel::usageChanged})
    connect(&model_, signal, this, [this] { refresh(); });
  // The filter catches the canvas's tooltip events (see eventFilter).
  canvas.installEventFilter(this);
  // Run once here, this draws the first captions and registers their drop zones before any frame
  // change arrives.
  framesChanged(canvas);
}

PageCaptions::~PageCaptions() {
  // The zones live in the canvas's registry, so each key this layer added is taken out when the
  // layer goes.
  for (const FrameKey& key : zoneKeys_) registry_.removeZone(key);
}

// Metrics come from the canvas widget here, while paintStage measures with the painter's device.
PageCaptionLayout PageCaptions::captionLayout(const ColumnLayout& column) const {
  return layoutPageCaption(column.caption, pageCaptionTitle(column.pages),
                           pageCaptionStatus(model_, column.pages, column.overfull).text, &canvas_);
}

std::vector<PageCaptionLayout> PageCaptions::captionLayouts() const {
  std::vector<PageCaptionLayout> out;
  for (const ColumnLayout& column : canvas_.stageLayout().columns) out.push_back(captionLayout(column));
  return out;
}

void PageCaptions::refresh() {
  std::vector<Shown> now;
  for (const ColumnLayout& column : canvas_.stageLayout().columns) {
    // Columns without pages get no caption; every method here skips them the same way.
    if (column.pages.empty()) continue;
    Shown c;
    c.column = column.spreadIndex;
    c.title = pageCaptionTitle(column.pages);
    c.status = pageCaptionStatus(model_, column.pages, column.overfull);
    c.frame = layoutPageCaption(column.caption, c.title, c.status.text, &canvas_).frame;
    c.highlighted = pageCaptionHighlighted(model_, column.pages);
    now.push_back(std::move(c));
  }
  const auto find = [](const std::vector<Shown>& in, int column) -> const Shown* {
    for (const Shown& c : in)
      if (c.column == column) return &c;
    return nullptr;
  };
  // A caption's text is centred on its room, so a longer or shorter text stays inside the wider of both frames.
  for (const Shown& c : now) {
    // A new caption repaints its own frame. A changed one repaints the union of its old and new
    // frames. An unchanged one repaints nothing.
    const Shown* was = find(shown_, c.column);
    if (!was) {
      canvas_.updateStageArea(c.frame);
    } else if (!(*was == c)) {
      canvas_.updateStageArea(was->frame.united(c.frame));
    }
  }
  // Captions whose column no longer has one get their old frame repainted, which erases them.
  for (const Shown& was : shown_)
    if (!find(now, was.column)) canvas_.updateStageArea(was.frame);
  // shown_ is replaced only now, because the loops above compare the new captions with the old
  // ones.
  shown_ = std::move(now);
}

void PageCaptions::framesChanged(CanvasView& canvas) {
  // refresh comes first so that shown_ holds the current frames the zones are built from.
  refresh();
  std::vector<FrameKey> keys;
  const auto& columns = canvas.stageLayout().columns;
  for (const ColumnLayout& column : columns) {
    if (column.pages.empty()) continue;
    const FrameKey key = "caption/" + std::to_string(column.spreadIndex);
    QRectF frame;
    // refresh and this loop skip the same empty columns, so each key finds its column's frame
    // here.
    for (const Shown& c : shown_)
      if (c.column == column.spreadIndex) frame = c.frame;
    // Dropping on the caption targets the header of the column's first page, with the frame
    // converted to window coordinates.
    registry_.setZone(key, DropZone{drop_target::PageHeader{column.pages.front()}, canvas.stageToWindow(frame),
                                    std::string(kStageRegion), 0});
    keys.push_back(key);
  }
  // Keys of columns that have gone are dropped from the registry; the keys that remain were
  // already overwritten by setZone.
  for (const FrameKey& key : zoneKeys_)
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) registry_.removeZone(key);
  zoneKeys_ = std::move(keys);
}

void PageCaptions::paintStage(QPainter& painter, const CanvasView& canvas, const QRectF& stageRect) {
  const ColorScheme scheme = canvas.drawContext().scheme;
  const QFont titleFont = font(Theme::headline, painter.device());
  const QFont statusFont = font(Theme::caption, painter.device());
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  for (const ColumnLayout& column : canvas.stageLayout().columns) {
    // The room is widened by 40 points on each side for the visibility test, since the capsule is
    // centred on the room and can be wider than it.
    if (column.pages.empty() || !column.caption.adjusted(-40, 0, 40, 0).intersects(stageRect)) continue;
    const QString title = pageCaptionTitle(column.pages);
    const PageCaptionStatus status = pageCaptionStatus(model_, column.pages, column.overfull);
    const PageCaptionLayout layout = layoutPageCaption(column.caption, title, status.text, painter.device());
    if (pageCaptionHighlighted(model_, column.pages))
      painter.fillPath(continuousCapsule(layout.frame), Theme::fillSubtle.resolve(scheme));
    painter.setPen(Theme::ink.resolve(scheme));
    painter.setFont(titleFont);
    painter.drawText(layout.title, Qt::AlignCenter | Qt::TextSingleLine, title);
    // The 13-point symbol is centred inside the 16-point button rectangle.
    const QSizeF symbol = symbolSize("ellipsis.circle", 13);
    drawSymbol(painter, "ellipsis.circle",
               QRectF(layout.menuButton.center() - QPointF(symbol.width() / 2, symbol.height() / 2), symbol),
               Theme::inkSecondary.resolve(scheme));
    painter.setPen((status.warning ? Theme::danger : Theme::inkSecondary).resolve(scheme));
    drawTextCentred(painter, layout.status.center(), status.text, statusFont, true);
  }
  painter.restore();
}

// The returned index is the position in the column list, not the spreadIndex.
std::optional<std::pair<std::size_t, bool>> PageCaptions::captionAt(const QPointF& widgetPoint) const {
  const QPointF p = canvas_.widgetToStage(widgetPoint);
  const auto& columns = canvas_.stageLayout().columns;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].pages.empty()) continue;
    const PageCaptionLayout layout = captionLayout(columns[i]);
    // The first caption whose frame holds the point wins. The flag tells whether the point is also
    // on its menu button.
    if (containsHalfOpen(layout.frame, p)) return std::make_pair(i, containsHalfOpen(layout.menuButton, p));
  }
  return std::nullopt;
}

bool PageCaptions::mousePress(CanvasView&, QMouseEvent* event) {
  const auto at = captionAt(event->position());
  if (!at) return false;
  // A left press on the button opens the menu at once and does not arm a drag.
  if (event->button() == Qt::LeftButton && at->second) {
    showMenu(at->first);
    return true;
  }
  // Presses with other buttons on the capsule are still taken, but they start nothing.
  if (event->button() == Qt::LeftButton) press_ = Press{at->first, event->position()};
  return true;
}

void PageCaptions::showMenu(std::size_t column) {
  const auto& columns = canvas_.stageLayout().columns;
  if (column >= columns.size()) return;
  const PageCaptionLayout layout = captionLayout(columns[column]);
  // The menu opens 2 pixels below the button's bottom-left corner, mapped to global screen
  // coordinates.
  const QPoint below = canvas_.mapToGlobal(canvas_.stageToWidget(layout.menuButton).bottomLeft().toPoint());
  buildCaptionMenu(model_, columns[column].pages, &canvas_)->popup(below + QPoint(0, 2));
}

std::vector<CanvasAccessNode> PageCaptions::accessNodes() const {
  std::vector<CanvasAccessNode> out;
  const auto& columns = canvas_.stageLayout().columns;
  // The perform closure can outlive this layer; the QPointer turns it into a no-op then. The
  // const_cast is needed because QPointer takes a non-const pointer.
  const QPointer<PageCaptions> self(const_cast<PageCaptions*>(this));
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const ColumnLayout& column = columns[i];
    if (column.pages.empty()) continue;
    const PageCaptionLayout layout = captionLayout(column);
    CanvasAccessNode caption;
    caption.key = "caption/" + std::to_string(column.spreadIndex);
    caption.role = QAccessible::Grouping;
    caption.name = pageCaptionTitle(column.pages);
    caption.description = pageCaptionStatus(model_, column.pages, column.overfull).text;
    caption.stageRect = layout.frame;
    CanvasAccessNode menu;
    menu.key = "menu";
    menu.role = QAccessible::ButtonMenu;
    menu.name = catalogue::pageTitle(column.pages.front() + 1);
    menu.stageRect = layout.menuButton;
    menu.actions << QAccessibleActionInterface::showMenuAction();
    // It captures the column index, and showMenu checks that index against the layout current at
    // call time.
    menu.perform = [self, i](const QString&) {
      if (self) self->showMenu(i);
    };
    caption.children.push_back(std::move(menu));
    out.push_back(std::move(caption));
  }
  return out;
}

// A double click counts as a press, so the second click of a quick pair still opens the menu or
// arms a drag.
bool PageCaptions::mouseDoubleClick(CanvasView& canvas, QMouseEvent* event) { return mousePress(canvas, event); }

bool PageCaptions::mouseMove(CanvasView& canvas, QMouseEvent* event) {
  // While a press is held, every move is taken. This holds even after the drag starts or the
  // button is released, so the canvas never sees them.
  if (!press_) return false;
  if (press_->dragging || !(event->buttons() & Qt::LeftButton)) return true;
  const QPointF d = event->position() - press_->widget;
  // Under 3 points from the press it is still a click.
  if (std::hypot(d.x(), d.y()) < kCaptionDragStart) return true;
  // The flag is set before the checks below, so a refused drag is not tried again during this
  // press. A drag is refused when there is no callback, the column is stale, or the model is
  // comparing or previewing.
  press_->dragging = true;
  const auto& columns = canvas.stageLayout().columns;
  if (!beginPageDrag_ || press_->column >= columns.size() || model_.comparing() || model_.previewLayout()) return true;
  const auto toWindow = [&](const QPointF& widgetPoint) {
    return canvas.stageToWindow(QRectF(canvas.widgetToStage(widgetPoint), QSizeF())).topLeft();
  };
  // Copied first: marking the drag relays the stage out.
  const int page = columns[press_->column].pages.front();
  const QRectF origin = canvas.stageToWindow(captionLayout(columns[press_->column]).frame);
  const QPointF pressWindow = toWindow(press_->widget);
  // Item and library drags are cleared before the page is marked, so only one kind of drag is ever
  // set.
  model_.setDragIDs({});
  model_.setDragLibrary({});
  model_.setDragPage(page);
  beginPageDrag_(PageDragStart{page, kPageDragSize, origin, pressWindow, toWindow(event->position())});
  return true;
}

bool PageCaptions::mouseRelease(CanvasView&, QMouseEvent* event) {
  // Releases with no armed press pass through. A left release ends the press whether or not a drag
  // began.
  if (!press_ || event->button() != Qt::LeftButton) return false;
  press_.reset();
  return true;
}

bool PageCaptions::contextMenu(CanvasView& canvas, QContextMenuEvent* event) {
  const auto at = captionAt(QPointF(event->pos()));
  if (!at) return false;
  // Unlike the left click, the context menu opens anywhere on the capsule, at the cursor.
  buildCaptionMenu(model_, canvas.stageLayout().columns[at->first].pages, &canvas)->popup(event->globalPos());
  return true;
}

bool PageCaptions::eventFilter(QObject* watched, QEvent* event) {
  // Over a menu button, this shows the first page's title as a tooltip. Elsewhere on a capsule it
  // hides any tooltip, and both cases take the event. Outside captions the event goes on.
  if (watched == &canvas_ && event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const auto at = captionAt(QPointF(help->pos()));
    if (!at) return false;
    if (at->second)
      QToolTip::showText(help->globalPos(), catalogue::pageTitle(canvas_.stageLayout().columns[at->first].pages.front() + 1),
                         &canvas_);
    else
      QToolTip::hideText();
    return true;
  }
  return OverlayLayer::eventFilter(watched, event);
}

}  // namespace gridloom
