// How the canvas paints: each column's still picture, made once and drawn again only where it changed, the tiles
// in motion over it, the focus stage's chrome, and the repaints gathered once per tick.
#include "Gridloom/canvas/canvas_view.h"

#include <QFontMetricsF>
#include <QGraphicsBlurEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

#include "Gridloom/canvas/canvas_view_internal.h"
#include "Gridloom/canvas/heat_key.h"
#include "Gridloom/canvas/pixel_ratio.h"
#include "Gridloom/model/text_catalogue.h"
#include "Gridloom/style/continuous_corners.h"
#include "Gridloom/style/drawing_cache.h"
#include "Gridloom/style/glass.h"
#include "Gridloom/style/icon_views.h"
#include "Gridloom/style/iphone_view.h"
#include "Gridloom/style/mini_phone.h"
#include "Gridloom/style/shadow.h"
#include "Gridloom/style/symbol_registry.h"

namespace gridloom {

namespace {

QColor systemRed(ColorScheme scheme) { return scheme == ColorScheme::dark ? QColor(255, 69, 58) : QColor(255, 59, 48); }

// `source` blurred with a Gaussian-like kernel of `radius` pixels, through the graphics view's blur effect.
QImage blurredImage(const QImage& source, double radius) {
  QGraphicsScene scene;
  auto* item = new QGraphicsPixmapItem(QPixmap::fromImage(source));
  auto* effect = new QGraphicsBlurEffect;
  effect->setBlurRadius(radius);
  effect->setBlurHints(QGraphicsBlurEffect::QualityHint);
  item->setGraphicsEffect(effect);
  scene.addItem(item);
  QImage out(source.size(), QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  QPainter p(&out);
  scene.render(&p, QRectF(out.rect()), QRectF(source.rect()));
  return out;
}

double reachMargin(const TileStyle& style) { return tileReachMargin(style); }

// The smallest rectangle holding every pixel of an ARGB32 premultiplied image that is not fully transparent.
QRect paintedBounds(const QImage& image) {
  int top = image.height(), bottom = -1, left = image.width(), right = -1;
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    int x = 0;
    while (x < image.width() && qAlpha(line[x]) == 0) ++x;
    if (x == image.width()) continue;
    int last = image.width() - 1;
    while (qAlpha(line[last]) == 0) --last;
    top = std::min(top, y);
    bottom = y;
    left = std::min(left, x);
    right = std::max(right, last);
  }
  return bottom < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

}  // namespace

void CanvasView::markFramesDirty() {
  framesDirty_ = true;
  update();
}

void CanvasView::redrawAll() {
  ++contentGeneration_;
  update();
}

void CanvasView::updateStage(const QRectF& stageRect) {
  if (stageRect.isEmpty()) return;
  const QRect r = stageToWidget(stageRect).toAlignedRect().intersected(rect());
  if (r.isEmpty()) return;
  pendingUpdate_ = pendingUpdate_.united(r);
  if (!flushPosted_) {
    // Whatever no tick or model change flushes goes out before the next paint.
    flushPosted_ = true;
    QMetaObject::invokeMethod(this, [this] { flushUpdates(); }, Qt::QueuedConnection);
  }
}

void CanvasView::flushUpdates() {
  flushPosted_ = false;
  repaintRestingColumns();
  if (pendingUpdate_.isEmpty()) return;
  update(std::exchange(pendingUpdate_, QRect()));
}

void CanvasView::repaintRestingColumns() {
  for (const auto& [spread, nodes] : columnNodes_) {
    const auto live = [](const TileNode* n) { return n->live; };
    if (std::none_of(nodes.begin(), nodes.end(), live) ||
        std::any_of(nodes.begin(), nodes.end(), [this](const TileNode* n) { return nodeMoving(*n); }))
      continue;
    for (const TileNode* node : nodes)
      if (node->live) updateStage(nodeReach(*node));
  }
}

void CanvasView::updateNode(TileNode& node) {
  const QRectF now = nodeReach(node);
  updateStage(node.reach.isEmpty() ? now : node.reach.united(now));
  node.reach = now;
}

QRectF CanvasView::nodeReach(const TileNode& node) const {
  const double m = reachMargin(node.style);
  return currentBounds(node).adjusted(-m, -m, m, m);
}

void CanvasView::paintEvent(QPaintEvent* event) {
  ++paintSerial_;
  // Keep the pictures of the columns in or near view; a long row does not hold every phone.
  if (columnImages_.size() > 8) {
    const QRectF near = QRectF(scrollOffset(), QSizeF(size())).adjusted(-width(), -height(), width(), height());
    std::erase_if(columnImages_, [&](const auto& e) { return !QRectF(e.second.area).intersects(near); });
  }
  QPainter painter(this);
  painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
  const QRegion& region = event->region();
  // Under a clip of several rectangles every blit takes the raster engine's slow path (many times the cost of a
  // blit clipped to one rectangle): each rectangle is painted under its own clip. Past a few dozen the stage is
  // drawn into an image once and that is blitted through the region.
  if (region.rectCount() <= 24) {
    for (const QRect& r : region) paintArea(painter, r, QRegion(r));
  } else {
    const QRect bounds = region.boundingRect();
    const double dpr = paintPixelRatio(painter);
    QImage image(bounds.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    {
      QPainter p(&image);
      p.setRenderHints(painter.renderHints());
      p.translate(-bounds.topLeft());
      paintArea(p, bounds, QRegion(bounds));
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(bounds.topLeft(), image);
    painter.restore();
  }
  if (drawsHeatKey_ && model_.heatOverlay() && model_.displayedLayoutRef()) {
    const QSizeF size = heatKeySize(geometry_.form, this);
    const QRectF key(QPointF((width() - size.width()) / 2, height() - 12 - size.height()), size);
    if (region.intersects(key.toAlignedRect())) drawHeatKey(painter, key, geometry_.form, systemColorScheme());
  }
  for (CanvasLayer* layer : layers_) layer->paint(painter, *this);
}

void CanvasView::paintArea(QPainter& painter, const QRect& area, const QRegion& region) {
  painter.save();
  painter.setOpacity(stageOpacity_.value());
  const QRectF dirty(area);
  const QPointF scroll = scrollOffset();
  if (layout_.mode == StageMode::row) {
    const double fade = StageMetrics::fadeWidth;
    const QRectF middle = QRectF(rect()).adjusted(fade, 0, -fade, 0).intersected(dirty);
    if (!middle.isEmpty()) {
      painter.save();
      painter.setClipRect(middle);
      painter.translate(-scroll);
      drawStage(painter, middle.translated(scroll), region);
      painter.restore();
    }
    const QRectF leading(0, 0, fade, height());
    const QRectF trailing(width() - fade, 0, fade, height());
    painter.setClipRect(dirty);
    if (leading.intersects(dirty)) drawFadedStrip(painter, leading, true, region);
    if (trailing.intersects(dirty)) drawFadedStrip(painter, trailing, false, region);
  } else {
    painter.setClipRect(dirty);
    drawStage(painter, dirty, region);
  }
  painter.restore();
}

// The row's edges: the content drawn into a small layer and faded out towards the widget's edge.
void CanvasView::drawFadedStrip(QPainter& painter, const QRectF& strip, bool leading, const QRegion& region) const {
  const double dpr = paintPixelRatio(painter);
  QImage layer(QSize(static_cast<int>(std::ceil(strip.width() * dpr)), static_cast<int>(std::ceil(strip.height() * dpr))),
               QImage::Format_ARGB32_Premultiplied);
  layer.setDevicePixelRatio(dpr);
  layer.fill(Qt::transparent);
  {
    QPainter p(&layer);
    p.setRenderHints(painter.renderHints());
    const QPointF scroll = scrollOffset();
    p.translate(-strip.topLeft() - scroll);
    drawStage(p, strip.translated(scroll), region);
  }
  // Faded across its width towards the widget's edge: each column scaled by its share of the fade. Done here rather
  // than as a gradient fill in DestinationIn, which Qt hands row by row to its thread pool at more cost than the sums.
  const int width = layer.width();
  std::vector<quint32> keep(static_cast<std::size_t>(width));
  for (int x = 0; x < width; ++x) {
    const double t = (x + 0.5) / width;
    keep[static_cast<std::size_t>(x)] = static_cast<quint32>(std::lround((leading ? t : 1 - t) * 256));
  }
  for (int y = 0; y < layer.height(); ++y) {
    auto* line = reinterpret_cast<quint32*>(layer.scanLine(y));
    for (int x = 0; x < width; ++x) {
      // Premultiplied: all four channels scale alike, two at a time.
      const quint32 k = keep[static_cast<std::size_t>(x)];
      const quint32 rb = (((line[x] & 0x00ff00ffu) * k) >> 8) & 0x00ff00ffu;
      const quint32 ag = (((line[x] >> 8) & 0x00ff00ffu) * k) & 0xff00ff00u;
      line[x] = ag | rb;
    }
  }
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(strip.topLeft(), layer);
  painter.restore();
}

void CanvasView::drawStage(QPainter& painter, const QRectF& stageRect, const QRegion& region) const {
  const DrawContext ctx = drawContext();
  // Only what the repaint asked for is drawn: the region is in widget coordinates.
  const auto shows = [&](const QRectF& stage) {
    return stage.intersects(stageRect) && region.intersects(stageToWidget(stage).toAlignedRect());
  };
  for (const auto& column : layout_.columns) {
    const QRectF reach = column.bounds().adjusted(-60, -40, 60, 60);  // the phone's shadow and ring
    if (!shows(reach)) continue;
    if (layout_.mode == StageMode::focus && columnEnter_.value() < 1) {
      painter.save();
      const double v = columnEnter_.value();
      const QPointF c = column.phone.center();
      painter.translate(c);
      painter.scale(0.98 + 0.02 * v, 0.98 + 0.02 * v);
      painter.translate(-c);
      painter.setOpacity(painter.opacity() * v);
      drawColumn(painter, column, ctx, true);
      painter.restore();
      continue;
    }
    drawColumnCached(painter, column, ctx);
    // Tiles in motion are drawn over the picture as the phone draws its content: on the wallpaper, in its scheme.
    if (const auto it = columnNodes_.find(column.spreadIndex); it != columnNodes_.end())
      for (const TileNode* node : it->second)
        if (node->live && shows(nodeReach(*node))) drawLiveNode(painter, *node, ctx.insidePhone());
  }
  if (drawsAddPageCard_ && layout_.addPageCard && shows(layout_.addPageCard->adjusted(-2, -2, 2, 2))) {
    strokeInside(painter, RoundedShape{*layout_.addPageCard, layout_.addPageRadius}, 1,
                 withAlpha(Theme::inkSecondary.resolve(ctx.scheme), 0.5), {6, 5});
  }
  for (CanvasLayer* layer : layers_) layer->paintStage(painter, *this, stageRect);
  if (layout_.mode == StageMode::focus) drawFocusChrome(painter, ctx, region);
}

bool CanvasView::nodeMoving(const TileNode& node) const {
  return node.x.isAnimating() || node.y.isAnimating() || node.ring.isAnimating() || node.scale.isAnimating() ||
         node.target.isAnimating() || node.style.jiggles || (node.state.flashing && flashProgress_.isAnimating());
}

void CanvasView::markLiveNodes(const ColumnLayout& column) const {
  const auto it = columnNodes_.find(column.spreadIndex);
  if (it == columnNodes_.end()) return;
  bool any = false;
  for (const TileNode* node : it->second) {
    if (nodeMoving(*node)) {
      node->live = true;
      any = true;
    }
  }
  if (any) return;
  for (const TileNode* node : it->second) {
    node->live = false;
    node->sprite = {};
  }
}

std::optional<QRegion> CanvasView::columnChange(const ColumnLayout& was, const ColumnLayout& now) {
  // Of a page, the column's picture shows its hint and its next-slot marker; the rest places tiles or zones.
  const auto drawn = [](ColumnLayout c) {
    for (PageLayout& page : c.pageLayouts) {
      page.nextSlot.reset();
      page.fit = 1;
      page.usedRows = 0;
      page.zoneRect = QRectF();
      page.area = QRectF();  // drawn only under an open folder, which remakes the picture
    }
    return c;
  };
  if (was.pageLayouts.size() != now.pageLayouts.size() || !(drawn(was) == drawn(now))) return std::nullopt;
  QRegion changed;
  for (std::size_t i = 0; i < now.pageLayouts.size(); ++i) {
    const auto& a = was.pageLayouts[i].nextSlot;
    const auto& b = now.pageLayouts[i].nextSlot;
    if (a == b) continue;
    for (const auto& marker : {a, b})
      if (marker) changed += marker->adjusted(-2, -2, 2, 2).toAlignedRect();
  }
  return changed;
}

QRegion CanvasView::changedReach(const std::vector<NodeMark>& was, const std::vector<NodeMark>& now) {
  QRegion changed;
  std::unordered_map<const TileNode*, const NodeMark*> before;
  before.reserve(was.size());
  for (const NodeMark& mark : was) before.emplace(mark.node, &mark);
  for (const NodeMark& mark : now) {
    const auto it = before.find(mark.node);
    if (it != before.end() && *it->second == mark) {
      before.erase(it);
      continue;
    }
    changed += mark.reach.toAlignedRect();
    if (it != before.end()) {
      changed += it->second->reach.toAlignedRect();
      before.erase(it);
    }
  }
  for (const auto& [node, mark] : before) changed += mark->reach.toAlignedRect();
  return changed;
}

void CanvasView::redrawInPart(QImage& picture, const QRect& area, const QRegion& changed, const ColumnLayout& column,
                              const DrawContext& ctx, QPainter::RenderHints hints) const {
  // Drawn on a piece the size of the changed area, so the phone's large fills cost only that much, then copied in.
  const QRect bounds = changed.boundingRect();
  const double dpr = picture.devicePixelRatio();
  QImage piece(bounds.size() * static_cast<int>(dpr), QImage::Format_ARGB32_Premultiplied);
  piece.setDevicePixelRatio(dpr);
  piece.fill(Qt::transparent);
  {
    QPainter p(&piece);
    p.setRenderHints(hints);
    p.translate(-bounds.topLeft());
    if (changed.rectCount() > 1) p.setClipRegion(changed);
    redrawnArea_ = changed;
    drawColumn(p, column, ctx, false);
    redrawnArea_.reset();
  }
  QPainter p(&picture);
  p.translate(-area.topLeft());
  p.setClipRegion(changed);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(bounds.topLeft(), piece);
}

void CanvasView::drawColumnCached(QPainter& painter, const ColumnLayout& column, const DrawContext& ctx) const {
  markLiveNodes(column);
  const double dpr = paintPixelRatio(painter);
  const double s = layout_.scale;
  // The phone's shadow (28 × scale, 22 × scale down) and the overfull ring reach past the column.
  const QRect area = column.phone.adjusted(-30 * s - 8, -30 * s - 8, 30 * s + 8, 52 * s + 8).toAlignedRect();
  std::vector<NodeMark> marks;
  if (const auto it = columnNodes_.find(column.spreadIndex); it != columnNodes_.end()) {
    marks.reserve(it->second.size());
    for (const TileNode* node : it->second)
      if (!node->live)
        marks.push_back(NodeMark{node, node->revision, node->x.value(), node->y.value(), node->ring.value(),
                                 node->scale.value(), node->target.value(), nodeReach(*node)});
  }
  const std::optional<int> folder = folderPage();
  const bool dock = dockHighlighted();
  ColumnImage& entry = columnImages_[column.spreadIndex];
  const QSize pixels(static_cast<int>(std::ceil(area.width() * dpr)), static_cast<int>(std::ceil(area.height() * dpr)));
  const bool sameGround = entry.generation == contentGeneration_ && entry.area == area &&
                          entry.image.size() == pixels && entry.image.devicePixelRatio() == dpr && entry.ctx == ctx &&
                          entry.folderPage == folder;
  if (!sameGround || !(entry.column == column) || entry.dockHighlighted != dock || entry.nodes != marks) {
    // When only tiles came or went, or a marker or the dock's ring changed, just the area they cover is drawn again,
    // on whole device pixels (whole points at a whole pixel ratio). A page blurred under an open folder mixes its
    // tiles' pixels: with a folder open the picture is remade.
    std::optional<QRegion> changed;
    if (sameGround && !folder && dpr == std::round(dpr)) changed = columnChange(entry.column, column);
    if (changed) {
      if (entry.dockHighlighted != dock) *changed += column.dock.box.adjusted(-2, -2, 2, 2).toAlignedRect();
      *changed += changedReach(entry.nodes, marks);
      *changed &= QRegion(area);
    }
    const QRect bounds = changed ? changed->boundingRect() : QRect();
    if (changed && 2.0 * bounds.width() * bounds.height() < 1.0 * area.width() * area.height()) {
      ++stillCounts_.redrawnInPart;
      if (!changed->isEmpty()) redrawInPart(entry.image, area, *changed, column, ctx, painter.renderHints());
    } else {
      ++stillCounts_.remade;
      if (entry.image.size() != pixels || entry.image.devicePixelRatio() != dpr) {
        entry.image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        entry.image.setDevicePixelRatio(dpr);
      }
      entry.image.fill(Qt::transparent);
      QPainter p(&entry.image);
      p.setRenderHints(painter.renderHints());
      p.translate(-area.topLeft());
      drawColumn(p, column, ctx, false);
    }
    entry.area = area;
    entry.generation = contentGeneration_;
    entry.ctx = ctx;
    entry.column = column;
    entry.folderPage = folder;
    entry.dockHighlighted = dock;
    entry.nodes = std::move(marks);
  }
  entry.lastUse = paintSerial_;
  // Blitted on whole device pixels: a scroll spring in flight moves it by less than half a pixel.
  const QPointF device = (painter.worldTransform() * QTransform::fromScale(dpr, dpr)).map(QPointF(area.topLeft()));
  painter.save();
  painter.setWorldTransform(QTransform());
  // One to one onto device pixels: smooth resampling would cost about ten times the plain blit.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(QPointF(std::round(device.x()) / dpr, std::round(device.y()) / dpr), entry.image);
  painter.restore();
}

void CanvasView::drawColumn(QPainter& painter, const ColumnLayout& column, const DrawContext& ctx, bool allNodes) const {
  const PhoneGeometry& g = geometry_;
  const double s = layout_.scale;
  // Kept with the drawings: the shadow cache is small and a drag's tilted icon can empty it at every frame.
  const double reach = 28 * s * 1.5 + 4;
  const QRectF shadowBounds = column.phone.adjusted(-reach, -reach, reach, reach + 22 * s);
  QByteArray shadowKey("canvas-phone-shadow|");
  appendKey(shadowKey, column.phone.width());
  appendKey(shadowKey, column.phone.height());
  appendKey(shadowKey, s);
  shadowKey += QByteArray::number(static_cast<int>(g.form));
  // Under the body's opaque middle (clear of its rounded corners) the shadow never shows: a picture drawn again only
  // there skips blitting the whole phone's shadow.
  const double corner = 1.6 * phoneBodyRadius(g) * s + 1;
  const QRectF body = column.phone.adjusted(1, 1, -1, -1);
  const QRegion opaque =
      QRegion(body.adjusted(corner, 0, -corner, 0).toRect()) + QRegion(body.adjusted(0, corner, 0, -corner).toRect());
  if (!redrawnArea_ || !(*redrawnArea_ - opaque).isEmpty()) {
    drawCached(painter, shadowBounds, shadowKey, [&](QPainter& p) {
      drawShadow(p, continuousRoundedRect(column.phone, phoneBodyRadius(g) * s),
                 ShadowSpec{blackAt(0.28), 28 * s, QPointF(0, 22 * s)});
    });
  }
  PhoneContent content;
  if (g.form != PhoneGeometry::Form::phone) content.spread = PhoneSpread{column.spreadIndex, column.spreadCount};
  if (const Layout* shown = model_.displayedLayoutRef()) content.dockItems = static_cast<int>(shown->dock.size());
  content.screen = [&](QPainter& p, const DrawContext& inner) { drawScreen(p, column, inner, allNodes); };
  content.dock = [&](QPainter& p, const QSizeF&, const DrawContext& inner) { drawDock(p, column, inner, allNodes); };
  painter.save();
  painter.translate(column.phone.topLeft());
  drawPhone(painter, g, s, ctx, content);
  painter.restore();
  if (column.overfull)
    strokeInside(painter, RoundedShape{column.overfullRing, column.overfullRadius}, 2, systemRed(ctx.scheme));
}

void CanvasView::drawScreen(QPainter& painter, const ColumnLayout& column, const DrawContext& ctx, bool allNodes) const {
  const PhoneGeometry& g = geometry_;
  const double s = layout_.scale;
  const QPointF origin = column.screen.topLeft();
  if (model_.heatOverlay() && g.form == PhoneGeometry::Form::phone) drawReachZones(painter, g.screen, s);
  if (column.widgetColumn) {
    const QRectF rect = column.widgetColumn->translated(-origin);
    const double side = rect.width();
    for (int i = 0; i < 2; ++i) {
      const QRectF square(rect.left(), rect.top() + i * (side + 14 * s), side, side);
      if (model_.isSample()) {
        const HomeItem item{ItemID(i == 0 ? "widget.weather" : "widget.calendar"), kind::Widget{WidgetSize::small}, {}, {}};
        drawItemArtwork(painter, item, square, icons_, ctx);
      } else {
        drawLiquidGlass(painter, RoundedShape{square, 22 * side / 158}, LiquidGlass{s, 0.12, Qt::white, false, false},
                        ctx);
      }
    }
  }
  const std::optional<int> folder = folderPage();
  for (const auto& page : column.pageLayouts) {
    if (folder != page.index) {
      drawPageContent(painter, column, page, ctx, allNodes);
      continue;
    }
    // An open folder blurs (24 × scale) and dims the page under it; the folder overlay draws over it.
    painter.save();
    painter.setOpacity(painter.opacity() * 0.2);
    const double radius = 24 * s;
    const QRectF area = page.area.translated(-origin).adjusted(-2 * radius, -2 * radius, 2 * radius, 2 * radius);
    if (const std::optional<PixelLayer> layer = PixelLayer::under(painter, area)) {
      const QImage sharp = layer->paint([&](QPainter& p) {
        p.setRenderHints(painter.renderHints());
        drawPageContent(p, column, page, ctx, allNodes);
      });
      layer->blit(painter, blurredImage(sharp, radius * layer->unit()));
    } else {
      drawPageContent(painter, column, page, ctx, allNodes);
    }
    painter.restore();
  }
}

void CanvasView::drawPageContent(QPainter& painter, const ColumnLayout& column, const PageLayout& page,
                                 const DrawContext& ctx, bool allNodes) const {
  const double s = layout_.scale;
  const QPointF origin = column.screen.topLeft();
  if (page.empty) {
    const QFont f = systemFont(13 * 1.4 * s, FontWeight::medium, painter.device());
    painter.setFont(f);
    painter.setPen(whiteAt(0.7));
    const QString hint = catalogue::text("canvas.emptyPage");
    const QRectF box(0, 0, page.hintWidth, 1000);
    const QRectF needed = painter.boundingRect(box, Qt::AlignHCenter | Qt::TextWordWrap, hint);
    const QPointF c = page.hintCentre - origin;
    painter.drawText(QRectF(c.x() - page.hintWidth / 2, c.y() - needed.height() / 2, page.hintWidth, needed.height()),
                     Qt::AlignHCenter | Qt::TextWordWrap, hint);
  }
  if (page.nextSlot) {
    const double w = std::max(1.5 * s, 1.0);
    const QRectF marker = page.nextSlot->translated(-origin);
    strokeInside(painter, RoundedShape{marker, iconCornerRatio * marker.width()}, w, whiteAt(0.75),
                 {5 * s / w, 4 * s / w});
  }
  if (const auto it = columnNodes_.find(column.spreadIndex); it != columnNodes_.end())
    for (const TileNode* node : it->second)
      if (node->layout.page == page.index && (allNodes || !node->live) && redrawn(*node))
        drawNode(painter, *node, origin, ctx);
}

void CanvasView::drawDock(QPainter& painter, const ColumnLayout& column, const DrawContext& ctx, bool allNodes) const {
  const QPointF origin = column.dock.box.topLeft();
  if (dockHighlighted()) {
    strokeInside(painter, RoundedShape{QRectF(QPointF(0, 0), column.dock.box.size()), column.dock.radius},
                 std::max(2 * layout_.scale, 1.0), whiteAt(0.9));
  }
  if (const auto it = columnNodes_.find(column.spreadIndex); it != columnNodes_.end())
    for (const TileNode* node : it->second)
      if (!node->layout.page && (allNodes || !node->live) && redrawn(*node)) drawNode(painter, *node, origin, ctx);
}

TileFrame CanvasView::tileFrame(const TileNode& node, const QPointF& delta) const {
  return animatedTileFrame(node.layout.art.translated(delta),
                           node.layout.showName ? node.layout.label.translated(delta) : QRectF(),
                           node.layout.labelSize, node.state, node.style,
                           {node.ring, node.scale, node.target, flashProgress_}, reduceMotion_, driver_.now());
}

void CanvasView::drawNode(QPainter& painter, const TileNode& node, const QPointF& origin,
                          const DrawContext& ctx) const {
  const QPointF delta = QPointF(node.x.value(), node.y.value()) - node.layout.art.topLeft() - origin;
  drawTile(painter, node.layout.item, node.style, tileFrame(node, delta), icons_, ctx);
}

void CanvasView::drawLiveNode(QPainter& painter, const TileNode& node, const DrawContext& ctx) const {
  painter.save();
  if (node.layout.page && folderPage() == node.layout.page) painter.setOpacity(painter.opacity() * 0.2);
  // A tile that only slides is its finished picture moved by whole device pixels; one that turns, scales or changes
  // its ring is drawn afresh.
  const bool slides = !node.ring.isAnimating() && !node.scale.isAnimating() && !node.target.isAnimating() &&
                      !node.style.jiggles && !(node.state.flashing && flashProgress_.isAnimating());
  const double unit = paintPixelRatio(painter);  // device pixels per point: the transform only moves
  if (!slides || painter.worldTransform().type() > QTransform::TxTranslate) {
    drawNode(painter, node, QPointF(), ctx);
    painter.restore();
    return;
  }
  QPointF delta = QPointF(node.x.value(), node.y.value()) - node.layout.art.topLeft();
  delta = QPointF(std::round(delta.x() * unit) / unit, std::round(delta.y() * unit) / unit);
  const double m = reachMargin(node.style);
  const QRectF area = node.layout.bounds().adjusted(-m, -m, m, m).translated(delta);
  const QPointF corner = (painter.worldTransform() * QTransform::fromScale(unit, unit)).map(area.topLeft());
  // On whole pixels, like its slide: the picture is then the same wherever the tile goes, and so are the places of
  // its icon within it, which the icon drawings' cache keeps one picture for.
  const QPoint whole(static_cast<int>(std::lround(corner.x())), static_cast<int>(std::lround(corner.y())));
  const QPointF fraction;
  TileNode::Sprite& sprite = node.sprite;
  if (sprite.image.isNull() || sprite.revision != node.revision || sprite.ring != node.ring.value() ||
      sprite.fraction != fraction || sprite.unit != unit || sprite.generation != contentGeneration_ ||
      !(sprite.ctx == ctx)) {
    const TileFrame frame = tileFrame(node, delta);
    QImage image(QSize(static_cast<int>(std::ceil(area.width() * unit + fraction.x())) + 1,
                       static_cast<int>(std::ceil(area.height() * unit + fraction.y())) + 1),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(unit);
    image.fill(Qt::transparent);
    {
      QPainter p(&image);
      p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
      p.translate(fraction / unit - area.topLeft());
      drawTile(p, node.layout.item, node.style, frame, icons_, ctx);
    }
    // Kept is only what the tile painted: its reach allows for rings, shadows and badges most tiles do not have, and
    // every pixel kept is blended at every frame.
    const QRect used = paintedBounds(image);
    sprite.image = image.copy(used);
    sprite.offset = used.topLeft();
    sprite.revision = node.revision;
    sprite.ring = node.ring.value();
    sprite.fraction = fraction;
    sprite.unit = unit;
    sprite.generation = contentGeneration_;
    sprite.ctx = ctx;
  }
  if (!sprite.image.isNull()) {
    painter.setWorldTransform(QTransform());
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QPointF(whole + sprite.offset) / unit, sprite.image);
  }
  painter.restore();
}

void CanvasView::drawFocusChrome(QPainter& painter, const DrawContext& ctx, const QRegion& region) const {
  const auto shows = [&](const QRectF& r) { return region.intersects(r.adjusted(-8, -8, 8, 8).toAlignedRect()); };
  for (const auto* button : {&layout_.previous, &layout_.next}) {
    if (!*button || !shows((*button)->rect)) continue;
    const StepButtonLayout& b = **button;
    drawGlassSurface(painter, RoundedShape::capsule(b.rect), GlassSurface{std::nullopt, true, 0.8}, ctx);
    const std::string_view symbol = button == &layout_.previous ? "chevron.left" : "chevron.right";
    const QSizeF size = symbolSize(symbol, 14);
    const QColor color = (b.enabled ? Theme::ink : Theme::inkTertiary).resolve(ctx.scheme);
    drawSymbol(painter, symbol, QRectF(b.rect.center() - QPointF(size.width() / 2, size.height() / 2), size), color,
               FontWeight::semibold);
  }
  if (!shows(layout_.filmstrip)) return;
  drawGlassSurface(painter, RoundedShape{layout_.filmstrip, StageMetrics::filmRadius},
                   GlassSurface{std::nullopt, false, 0.6}, ctx);
  for (const auto& thumb : layout_.thumbnails)
    if (shows(thumb.rect)) drawThumbnail(painter, thumb, ctx);
}

// The spread's mini phone, faded unless current, with the accent ring around the current one.
void CanvasView::drawThumbnail(QPainter& painter, const ThumbnailLayout& thumb, const DrawContext& ctx) const {
  const Layout* shown = model_.displayedLayoutRef();
  if (!shown) return;
  painter.save();
  painter.setOpacity(painter.opacity() * (thumb.current ? 1 : 0.75));
  painter.translate(thumb.rect.topLeft());
  drawMiniPhone(painter, *shown, thumb.pages, model_.deviceProfile(), layout_.thumbnailScale, icons_, ctx);
  painter.restore();
  if (thumb.current)
    strokeInside(painter, RoundedShape{thumb.rect.adjusted(-4, -4, 4, 4), thumb.ringRadius}, 2.5,
                 Theme::accent.resolve(ctx.scheme));
}

}  // namespace gridloom
