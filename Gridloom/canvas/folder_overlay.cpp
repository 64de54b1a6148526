/*
 * Draws and runs an open folder over the canvas stage: a black veil over the phone screen, the
 * folder's name, a glass panel holding a three-column grid of the current folder page, page dots
 * and a plus for a new page. layoutFolderOverlay computes these rectangles from the phone geometry
 * and scale. syncOnce turns that layout into animated tile nodes, repaints only what changed, and
 * registers the panel, plus and tiles as priority-1 drop zones and item frames. Mouse,
 * context-menu, tooltip and accessibility handling all hit-test the same layout, and a header
 * click opens an inline name field. Selection and flash changes go through guarded, which folds
 * requests made during a sync into one more pass.
 */
#include "Gridloom/canvas/folder_overlay.h"

#include <QAccessibleActionInterface>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "Gridloom/canvas/tile_context_menu.h"
#include "Gridloom/canvas/tile_style.h"
#include "Gridloom/model/app_model.h"
#include "Gridloom/model/text_catalogue.h"
#include "Gridloom/style/glass.h"
#include "Gridloom/style/symbol_registry.h"
#include "Gridloom/style/theme.h"
#include "layout/layout_edit.h"

namespace gridloom {

namespace {

// Measured between widget positions of the press and the current move.
constexpr double kTileDragStart = 3;  // points a press on a tile moves before it becomes a drag
// Priority 1 makes bestDropZone prefer the folder's zones over the stage's, and lets
// nearOpenFolder find them.
constexpr int kFolderPriority = 1;

QColor whiteAlpha(double alpha) {
  QColor c(Qt::white);
  c.setAlphaF(alpha);
  return c;
}

// `page` is a folder page index. The plus passes pageCount, one past the last page, to mean a new
// page.
DropTarget folderTarget(const ItemID& folder, int page) {
  return drop_target::InContainer{container::Folder{folder, page}};
}

// `white-space:pre` keeps the name's spaces and holds it on one line.
QString plainToolTip(const QString& text) {
  // Names are outside text: escaped so nothing in them reads as markup.
  return QStringLiteral("<p style='white-space:pre'>%1</p>").arg(text.toHtmlEscaped());
}

}  // namespace

bool folderOverlayShownHere(const AppModel& model, const std::vector<int>& pages, bool first) {
  const auto& open = model.openFolder();
  const Layout* shown = model.displayedLayoutRef();
  // The folder must be open and present in the displayed layout before any column can show it.
  if (!open || !shown || !shown->item(*open)) return false;
  // If the draft places the folder on a page, the overlay goes to the column showing that page.
  // With no draft, no slot or a non-page container, it goes to the column marked first.
  if (const auto& draft = model.draft())
    if (const auto slot = draft->slot(*open))
      if (const auto* page = std::get_if<container::PageAt>(&slot->container))
        return std::find(pages.begin(), pages.end(), page->index) != pages.end();
  return first;
}

FolderOverlayLayout layoutFolderOverlay(const PhoneGeometry& g, double s, const QRectF& screen, const HomeItem& folder,
                                        int folderPage, double headerHeight) {
  FolderOverlayLayout out;
  out.folder = folder.id;
  out.screen = screen;
  // Example: a 390-point screen at s = 1 gives a panel min(316, 330) = 316 wide and cells (316 −
  // 36) / 3 ≈ 93.3 wide.
  const double panelWidth = s * std::min(g.screen.width() - 74, 330.0);
  out.cellWidth = (panelWidth - 36 * s) / 3;
  out.rowHeight = s * (g.icon + g.labelGap + g.labelHeight + 22);
  out.panelRadius = 40 * s;
  // The panel is always sized for three rows of tiles plus 44 × s of padding, however many items
  // the page holds.
  const double panelHeight = 44 * s + 3 * out.rowHeight;
  const auto& pages = folder.folderPages();
  out.pageCount = static_cast<int>(pages.size());
  // The requested page is clamped to [0, pageCount − 1]. A folder with no pages gets 0, and the
  // check below lays out no tiles.
  out.current = std::min(std::max(folderPage, 0), std::max(out.pageCount - 1, 0));

  // The stack: header, panel, page row, 18 × s apart, centred on the screen.
  const double dot = 16 * s;   // 8 × s across with 4 × s of padding
  const double plus = 26 * s;  // 14 × s with 6 × s of padding
  const double rowHeight = std::max(dot, plus);
  // This is the whole stack's height, used so the stack can be centred vertically on the screen.
  const double total = headerHeight + 18 * s + panelHeight + 18 * s + rowHeight;
  const double cx = screen.center().x();
  const double top = screen.center().y() - total / 2;
  out.header = QRectF(cx - panelWidth / 2, top, panelWidth, headerHeight);
  out.panel = QRectF(cx - panelWidth / 2, out.header.bottom() + 18 * s, panelWidth, panelHeight);
  const double rowTop = out.panel.bottom() + 18 * s;
  // At least one dot is drawn, even for a folder with no pages.
  const int dots = std::max(out.pageCount, 1);
  const double spacing = 10 * s;
  // Each dot carries its spacing after it, then comes the plus. Example: 2 pages at s = 1 give 2 ×
  // (16 + 10) + 26 = 78 points, centred on cx.
  const double rowWidth = dots * (dot + spacing) + plus;
  const double left = cx - rowWidth / 2;
  for (int k = 0; k < dots; ++k)
    out.dots.emplace_back(left + k * (dot + spacing), rowTop + (rowHeight - dot) / 2, dot, dot);
  out.plus = QRectF(left + dots * (dot + spacing), rowTop + (rowHeight - plus) / 2, plus, plus);

  // This is false only when the folder has no pages.
  if (out.current < out.pageCount) {
    const auto& items = pages[static_cast<std::size_t>(out.current)];
    const double icon = s * g.icon;
    const double labelWidth = out.cellWidth - 4;
    for (std::size_t i = 0; i < items.size(); ++i) {
      // Items fill the grid row by row: i % 3 picks the column and i / 3 the row, inset 18 × s
      // from the left and 22 × s from the top.
      const double boxLeft = out.panel.left() + 18 * s + static_cast<double>(i % 3) * out.cellWidth;
      const double boxTop = out.panel.top() + 22 * s + static_cast<double>(i / 3) * out.rowHeight;
      TileLayout tile;
      tile.id = items[i].id;
      tile.item = items[i];
      tile.art = QRectF(boxLeft + (out.cellWidth - icon) / 2, boxTop, icon, icon);
      tile.label = QRectF(tile.art.center().x() - labelWidth / 2, tile.art.bottom() + s * g.labelGap, labelWidth,
                          s * g.labelHeight);
      tile.labelSize = s * g.labelFont;
      tile.registersStageFrame = false;
      out.tiles.push_back(std::move(tile));
    }
  }
  return out;
}

QString trimFolderName(const QString& typed) {
  // Tabs and Unicode space separators are trimmed from both ends. Other control characters, such
  // as newlines, stay.
  const auto blank = [](QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; };
  qsizetype from = 0;
  qsizetype to = typed.size();
  while (from < to && blank(typed[from])) ++from;
  while (to > from && blank(typed[to - 1])) --to;
  return typed.mid(from, to - from);
}

bool commitFolderName(AppModel& model, const ItemID& folder, const QString& typed) {
  const QString name = trimFolderName(typed);
  const auto& draft = model.draft();
  const HomeItem* item = draft ? draft->item(folder) : nullptr;
  // A name that is blank after trimming, a folder missing from the draft, or an unchanged name
  // makes no edit and returns false.
  if (name.isEmpty() || !item || name.toStdString() == item->name) return false;
  const std::vector<LayoutEdit> edits{edit::RenameFolder{folder, name.toStdString()}};
  // The edit's label comes from the catalogue, and the result is whatever applyEdits reports.
  return model.applyEdits(edits, catalogue::editLabel(edits).toStdString());
}

// ---- The layer ----------------------------------------------------------------------------------------------------

struct FolderOverlay::TileNode {
  // The scales start at 1, so a new node is drawn at its normal size before its first style is
  // applied.
  explicit TileNode(AnimationDriver& d) : x(d), y(d), ring(d), scale(d, 1), target(d, 1) {}
  TileLayout layout;            // at rest
  AnimatedValue x, y;           // the artwork's top-left corner, stage space
  AnimatedValue ring;           // selection ring width
  AnimatedValue scale, target;  // the state scale and the targeted scale
  TileState state;
  TileStyle style;
  bool styled = false;
  QRectF reach;  // what it covered when last repainted

  // This is the animated artwork's offset from its rest position. art, bounds and the label all
  // shift by it, so a gliding tile keeps its shape.
  QPointF delta() const { return QPointF(x.value(), y.value()) - layout.art.topLeft(); }
  QRectF art() const { return layout.art.translated(delta()); }
  QRectF bounds() const { return layout.bounds().translated(delta()); }
  QRectF paintReach() const {
    // The margin covers what the style draws past the tile's bounds, so a repaint leaves nothing
    // behind.
    const double m = tileReachMargin(style);
    return bounds().adjusted(-m, -m, m, m);
  }
};

FolderOverlay::FolderOverlay(CanvasView& canvas)
    : OverlayLayer(canvas),
      model_(canvas.model()),
      registry_(canvas.registry()),
      icons_(canvas.model()),
      driver_(canvas.animationDriver()),
      flashProgress_(driver_, 3),
      jiggleClock_(driver_) {
  AppModel* m = &model_;
  // Opening or closing a folder drops any name being typed and the pending press before the
  // overlay re-syncs.
  connect(m, &AppModel::openFolderChanged, this, [this] {
    resetEditing();
    sync();
  });
  for (auto signal : {&AppModel::derivedChanged, &AppModel::hoverTargetChanged, &AppModel::armedFolderTargetChanged,
                      &AppModel::dragIDsChanged, &AppModel::landingIDsChanged})
    connect(m, signal, this, [this] { sync(); });
  // Selection and flash changes may arrive in the middle of a sync. guarded turns such a request
  // into one more full pass.
  connect(m, &AppModel::selectionChanged, this, [this] { guarded(&FolderOverlay::syncStates); });
  connect(m, &AppModel::flashChanged, this, [this] { guarded(&FolderOverlay::flashChanged); });
  // While the flash runs from 0 to 3, only the flashing tiles are repainted.
  flashProgress_.setOnChange([this] {
    for (TileNode* node : order_)
      if (node->state.flashing) updateNode(*node);
  });
  jiggleClock_.setOnChange([this] {
    for (TileNode* node : order_)
      if (node->style.jiggles) updateNode(*node);
  });
  // Moving tiles write their zones and frames once per tick, after every value has moved.
  connect(&driver_, &AnimationDriver::ticked, this, [this] {
    if (!framesDirty_ || syncing_) return;
    framesDirty_ = false;
    if (shown_) registerZones(shown_->layout);
  });
  // The canvas's events come through eventFilter, where its tooltips are answered.
  canvas.installEventFilter(this);
  resetEditing();
  sync();
}

FolderOverlay::~FolderOverlay() {
  // The nodes' values report their removal to the driver; nothing may repaint through a half-destroyed overlay.
  QObject::disconnect(&driver_, nullptr, this, nullptr);
  // Removes the folder's zones and frames so a drag no longer hits a folder that is gone.
  clearRegistry();
}

double FolderOverlay::headerHeight() const {
  // The header is one line of bold 28 × scale text, so its height is that font's line height.
  return QFontMetricsF(systemFont(28 * canvas_.stageLayout().scale, FontWeight::bold, &canvas_)).height();
}

std::optional<FolderOverlayLayout> FolderOverlay::currentLayout() const {
  const auto& open = model_.openFolder();
  const Layout* shown = model_.displayedLayoutRef();
  const HomeItem* folder = open && shown ? shown->item(*open) : nullptr;
  if (!folder) return std::nullopt;
  const StageLayout& stage = canvas_.stageLayout();
  // The first column that shows the folder wins. Its tiles take the column's spread index.
  for (const ColumnLayout& column : stage.columns) {
    if (!folderOverlayShownHere(model_, column.pages, column.first)) continue;
    FolderOverlayLayout layout =
        layoutFolderOverlay(canvas_.geometry(), stage.scale, column.screen, *folder, folderPage_, headerHeight());
    for (TileLayout& tile : layout.tiles) tile.column = column.spreadIndex;
    return layout;
  }
  return std::nullopt;
}

const FolderOverlay::TileNode* FolderOverlay::node(const ItemID& id) const {
  const auto it = nodes_.find(id);
  return it == nodes_.end() ? nullptr : it->second.get();
}

std::optional<QRectF> FolderOverlay::tileArt(const ItemID& id) const {
  if (const TileNode* n = node(id)) return n->art();
  return std::nullopt;
}

std::optional<QRectF> FolderOverlay::tileBounds(const ItemID& id) const {
  if (const TileNode* n = node(id)) return n->bounds();
  return std::nullopt;
}

std::optional<TileFrame> FolderOverlay::tileFrame(const ItemID& id) const {
  if (const TileNode* n = node(id)) return frameOf(*n);
  return std::nullopt;
}

TileFrame FolderOverlay::frameOf(const TileNode& n) const {
  // Combines the animated position, ring, scales and flash progress into the frame that both
  // drawing and hit tests use.
  return animatedTileFrame(n.art(), n.layout.label.translated(n.delta()), n.layout.labelSize, n.state, n.style,
                           {n.ring, n.scale, n.target, flashProgress_}, canvas_.reduceMotion(), driver_.now());
}

QString FolderOverlay::shownFolderName() const {
  const auto& open = model_.openFolder();
  const Layout* shown = model_.displayedLayoutRef();
  const HomeItem* folder = open && shown ? shown->item(*open) : nullptr;
  return folder ? QString::fromStdString(folder->name) : QString();
}

void FolderOverlay::resetEditing() {
  name_ = shownFolderName();
  // A newly opened folder starts on its first page.
  folderPage_ = 0;
  press_.reset();
  if (editingName_) {
    editingName_ = false;
    // Focus returns to the canvas only when the field was in use.
    if (field_) field_->hide();
    canvas_.setFocus(Qt::OtherFocusReason);
  }
}

void FolderOverlay::startEditing() {
  // The field is created once, on the first edit, as a child of the canvas; later edits reuse it.
  if (!field_) {
    field_ = new QLineEdit(&canvas_);
    field_->setObjectName(QStringLiteral("folderNameField"));
    field_->setFrame(false);
    field_->setAlignment(Qt::AlignCenter);
    field_->setAccessibleName(catalogue::text("folder.nameField"));
    field_->setPlaceholderText(catalogue::text("folder.nameField"));
    field_->setAttribute(Qt::WA_MacShowFocusRect, false);
    field_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: white; border: none; }"));
    // name_ follows every keystroke, so a veil click can commit what has been typed so far.
    connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) { name_ = text; });
    connect(field_, &QLineEdit::returnPressed, this, [this] { finishEditing(true); });
    // Escape reaches the field through eventFilter.
    field_->installEventFilter(this);
  }
  editingName_ = true;
  field_->setText(name_);
  placeField();
  field_->show();
  field_->setFocus(Qt::MouseFocusReason);
  field_->selectAll();
  // sync repaints the header, whose text the field now covers, and places the field.
  sync();
}

void FolderOverlay::finishEditing(bool commit) {
  const auto layout = currentLayout();
  // The rename is attempted only if a folder is still shown, and commitFolderName may still refuse
  // it.
  if (commit && layout) commitFolderName(model_, layout->folder, name_);
  editingName_ = false;
  // The header tells the name the folder has now: trimmed, or unchanged when the rename was blank or refused.
  name_ = shownFolderName();
  if (field_) field_->hide();
  canvas_.setFocus(Qt::OtherFocusReason);
  sync();
}

void FolderOverlay::placeField() {
  if (!field_) return;
  const auto& layout = shown_;
  // With nothing to edit or no overlay shown, the field is hidden rather than placed.
  if (!editingName_ || !layout) {
    field_->hide();
    return;
  }
  QFont f = systemFont(28 * canvas_.stageLayout().scale, FontWeight::bold, &canvas_);
  field_->setFont(f);
  // The header's stage rect, in widget coordinates, becomes the field's geometry.
  field_->setGeometry(canvas_.stageToWidget(layout->layout.header).toAlignedRect());
}

void FolderOverlay::clearRegistry() {
  // Removes everything this overlay registered, as recorded in zoneKeys_ and frameKeys_.
  for (const FrameKey& key : zoneKeys_) registry_.removeZone(key);
  for (const auto& [id, key] : frameKeys_) registry_.removeItemFrame(id, key);
  zoneKeys_.clear();
  frameKeys_.clear();
}

void FolderOverlay::registerZones(const FolderOverlayLayout& layout) {
  std::vector<FrameKey> zones;
  std::vector<std::pair<ItemID, FrameKey>> frames;
  // Every zone is clipped by the stage region and takes priority 1, so a scrolled-away stage hides
  // the folder's zones too.
  const auto zone = [&](const FrameKey& key, DropTarget target, const QRectF& stageRect) {
    registry_.setZone(key, DropZone{std::move(target), canvas_.stageToWindow(stageRect), std::string(kStageRegion),
                                    kFolderPriority});
    zones.push_back(key);
  };
  // The panel drops onto the current folder page, and the plus onto a new page past the last.
  zone("folder/panel", folderTarget(layout.folder, layout.current), layout.panel);
  zone("folder/new-page", folderTarget(layout.folder, layout.pageCount), layout.plus);
  // Tiles where they are drawn now, as the stage's tiles are registered mid-flight.
  for (const TileNode* n : order_) {
    // The item frame is keyed "folder/<id>" and its zone "zone/folder/<id>". The zone uses the
    // tile's bounds (artwork and label), while the frame uses the artwork alone.
    const FrameKey key = "folder/" + n->layout.id.raw();
    zone("zone/" + key, drop_target::Item{n->layout.id}, n->bounds());
    registry_.setItemFrame(n->layout.id, key, canvas_.stageToWindow(n->art()));
    frames.emplace_back(n->layout.id, key);
  }
  // Keys registered last time but not this time are removed, so tiles that left the page stop
  // being drop targets.
  for (const FrameKey& key : zoneKeys_)
    if (std::find(zones.begin(), zones.end(), key) == zones.end()) registry_.removeZone(key);
  for (const auto& entry : frameKeys_)
    if (std::find(frames.begin(), frames.end(), entry) == frames.end()) registry_.removeItemFrame(entry.first, entry.second);
  zoneKeys_ = std::move(zones);
  frameKeys_ = std::move(frames);
}

void FolderOverlay::framesChanged(CanvasView&) { sync(); }

void FolderOverlay::updateNode(TileNode& node) {
  const QRectF now = node.paintReach();
  // The repaint covers both the old and the new reach, so a moving tile leaves no trail. A first
  // repaint uses the new reach alone.
  canvas_.updateStageArea(node.reach.isEmpty() ? now : node.reach.united(now));
  node.reach = now;
}

void FolderOverlay::guarded(void (FolderOverlay::*step)()) {
  // Example: a selection change that arrives during syncOnce only sets resync_. After the running
  // step returns, the loop runs syncOnce until no request is left.
  if (syncing_) {
    resync_ = true;  // a whole sync covers any step
    return;
  }
  syncing_ = true;
  (this->*step)();
  while (resync_) {
    resync_ = false;
    syncOnce();
  }
  syncing_ = false;
}

// A found item inside the folder pops three times, as on the stage.
void FolderOverlay::flashChanged() {
  // The flash restarts from 0 and eases to 3, which gives three pops. Under reduced motion there
  // is no pop, but the page is still turned and the states are still synced.
  if (model_.flash() && !canvas_.reduceMotion()) {
    flashProgress_.jumpTo(0);
    flashProgress_.animateTo(3, EaseCurve{EaseCurve::Kind::easeInOut, 0.66});
  }
  showFlashedPage();
  syncStates();
}

void FolderOverlay::syncOnce() {
  // Outside editing the name follows the folder (an undo may rename it), so a veil click never renames it back.
  if (!editingName_) name_ = shownFolderName();
  const auto layout = currentLayout();
  // With the folder closed or not shown anywhere, the old screen and every tile's last reach are
  // repainted, and all nodes, registrations, jiggle and the pending press are dropped.
  if (!layout) {
    if (shown_) canvas_.updateStageArea(shown_->layout.screen);
    for (TileNode* n : order_) canvas_.updateStageArea(n->reach);
    order_.clear();
    nodes_.clear();
    shown_.reset();
    clearRegistry();
    updateJiggle();
    press_.reset();
    placeField();
    return;
  }

  const double s = canvas_.stageLayout().scale;
  const auto& hover = model_.hoverTarget();
  Shown now;
  now.layout = *layout;
  now.scale = s;
  // Hover lights the panel only for its current page, and lights the plus for the new-page target.
  now.panelHovered = hover == folderTarget(layout->folder, layout->current);
  now.plusHovered = hover == folderTarget(layout->folder, layout->pageCount);
  now.header = shownFolderName();
  now.editing = editingName_;

  // The overlay stayed where it was (same folder, screen and scale): only what changed is repainted, and tiles
  // that move glide there. Otherwise everything is drawn afresh in place.
  const bool samePlace = shown_ && shown_->layout.folder == layout->folder && shown_->layout.screen == layout->screen &&
                         shown_->scale == s;
  if (!samePlace) {
    if (shown_) canvas_.updateStageArea(shown_->layout.screen);
    canvas_.updateStageArea(layout->screen);
  } else {
    const Shown& was = *shown_;
    // The glass's highlight and shadow reach past the panel.
    if (was.panelHovered != now.panelHovered) canvas_.updateStageArea(layout->panel.adjusted(-24 * s, -24 * s, 24 * s, 32 * s));
    if (was.plusHovered != now.plusHovered) canvas_.updateStageArea(layout->plus);
    if (was.header != now.header || was.editing != now.editing) canvas_.updateStageArea(layout->header);
    // A change in page or dot count can move the plus as well, so the old and new dots and the
    // plus are repainted.
    if (was.layout.current != layout->current || was.layout.dots != layout->dots) {
      for (const QRectF& dot : was.layout.dots) canvas_.updateStageArea(dot);
      for (const QRectF& dot : layout->dots) canvas_.updateStageArea(dot);
      canvas_.updateStageArea(was.layout.plus);
      canvas_.updateStageArea(layout->plus);
    }
  }

  const bool reduceMotion = canvas_.reduceMotion();
  // Tiles glide only when the overlay stayed in place; otherwise they jump.
  const auto reflow = samePlace ? motion(Theme::reflow, reduceMotion) : std::nullopt;
  std::map<ItemID, std::unique_ptr<TileNode>> next;
  order_.clear();
  for (const TileLayout& tile : layout->tiles) {
    std::unique_ptr<TileNode> n;
    // Nodes are reused by item id, so a tile that moves within the page keeps its animated values
    // and glides.
    if (auto it = nodes_.find(tile.id); it != nodes_.end()) {
      n = std::move(it->second);
      nodes_.erase(it);
      // A change of size or item repaints the old reach before the new layout takes over, and then
      // the new reach.
      const bool resized = n->layout.art.size() != tile.art.size() || n->layout.label.size() != tile.label.size() ||
                           n->layout.labelSize != tile.labelSize || !(n->layout.item == tile.item);
      // A landing tile shows up in its new place at once, as on the stage.
      const auto animation = model_.landingIDs().contains(tile.id) ? std::nullopt : reflow;
      if (resized) canvas_.updateStageArea(n->reach);
      n->layout = tile;
      // animateTo is called only when the target changes, so a glide already under way is not
      // restarted.
      if (n->x.target() != tile.art.x()) n->x.animateTo(tile.art.x(), animation);
      if (n->y.target() != tile.art.y()) n->y.animateTo(tile.art.y(), animation);
      if (resized) updateNode(*n);
    } else {
      n = std::make_unique<TileNode>(driver_);
      n->layout = tile;
      // A new tile appears at its rest position without animating.
      n->x.jumpTo(tile.art.x());
      n->y.jumpTo(tile.art.y());
      TileNode* raw = n.get();
      for (AnimatedValue* v : {&raw->x, &raw->y}) {
        v->setPrecision(0.05);  // below a twentieth of a point a move is not seen
        v->setOnChange([this, raw] {
          framesDirty_ = true;
          updateNode(*raw);
        });
      }
      for (AnimatedValue* v : {&raw->ring, &raw->scale, &raw->target}) v->setOnChange([this, raw] { updateNode(*raw); });
    }
    order_.push_back(n.get());
    next.emplace(tile.id, std::move(n));
  }
  // Nodes still left here belong to tiles no longer on the page. Their last reach is repainted
  // before they are destroyed.
  for (const auto& [id, gone] : nodes_) canvas_.updateStageArea(gone->reach);
  nodes_ = std::move(next);
  shown_ = std::move(now);
  // States come after the nodes exist, and zones are registered at once with the tiles' current
  // positions rather than waiting for a tick.
  syncStates();
  registerZones(*layout);
  placeField();
}

void FolderOverlay::syncStates() {
  const bool reduceMotion = canvas_.reduceMotion();
  const auto animation = motion(Theme::press(reduceMotion), reduceMotion);
  for (TileNode* n : order_) {
    const TileState state = tileState(model_, n->layout.item, model_.dragIDs(), model_.isDragging());
    const TileStyle style = tileStyle(n->layout.item, n->layout.art.size(), state, std::nullopt, reduceMotion);
    // A tile that is already styled, with the same state and style, needs no animation or repaint.
    if (n->styled && state == n->state && style == n->style) continue;
    // A tile's first look, and a landing tile's, is taken at once; later changes ease the ring and scales.
    const auto a = !n->styled || state.landing ? std::nullopt : animation;
    n->state = state;
    n->style = style;
    n->styled = true;
    if (n->ring.target() != style.selectionRingWidth) n->ring.animateTo(style.selectionRingWidth, a);
    if (n->scale.target() != style.stateScale) n->scale.animateTo(style.stateScale, a);
    if (n->target.target() != style.targetScale) n->target.animateTo(style.targetScale, a);
    updateNode(*n);
  }
  // Jiggling is rechecked after every state pass.
  updateJiggle();
}

// A found item inside the open folder is shown: its folder page comes up, whichever page was shown.
void FolderOverlay::showFlashedPage() {
  const auto& flash = model_.flash();
  const auto& open = model_.openFolder();
  const Layout* shown = model_.displayedLayoutRef();
  const HomeItem* folder = flash && open && shown ? shown->item(*open) : nullptr;
  if (!folder) return;
  const auto& pages = folder->folderPages();
  // The pages are searched for the flashed item. Only when it lies on another page does the
  // overlay switch pages and re-sync.
  for (std::size_t k = 0; k < pages.size(); ++k)
    for (const HomeItem& item : pages[k])
      if (item.id == *flash) {
        if (folderPage_ != static_cast<int>(k)) {
          folderPage_ = static_cast<int>(k);
          // showFlashedPage runs from flashChanged under guarded, so syncOnce is called directly
          // here.
          syncOnce();
        }
        return;
      }
}

void FolderOverlay::updateJiggle() {
  const bool any = std::any_of(order_.begin(), order_.end(), [](const TileNode* n) { return n->style.jiggles; });
  // The wobble is a function of the driver's clock; this value only keeps the driver ticking while a tile wobbles.
  keepTicking(jiggleClock_, any);
}

void FolderOverlay::paintStage(QPainter& painter, const CanvasView& canvas, const QRectF& stageRect) {
  // The overlay paints only when shown and only where its screen meets the area being painted.
  if (!shown_ || !shown_->layout.screen.intersects(stageRect)) return;
  const FolderOverlayLayout& layout = shown_->layout;
  const double s = canvas.stageLayout().scale;
  const PhoneGeometry& g = canvas.geometry();
  const DrawContext ctx = canvas.drawContext().insidePhone();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // Everything is clipped to the phone screen's rounded corners.
  painter.setClipPath(continuousRoundedRect(layout.screen, g.cornerRadius * s), Qt::IntersectClip);
  painter.fillRect(layout.screen, QColor(0, 0, 0, 102));  // the veil, black at 0.4

  // While the name is edited, the field shows the text, so the header is not drawn.
  if (!editingName_ && layout.header.intersects(stageRect)) {
    const QFont f = systemFont(28 * s, FontWeight::bold, painter.device());
    painter.setFont(f);
    painter.setPen(Qt::white);
    const QString line = QFontMetricsF(f).elidedText(shown_->header, Qt::ElideRight, layout.header.width());
    painter.drawText(layout.header, Qt::AlignCenter | Qt::TextSingleLine, line);
  }

  drawLiquidGlass(painter, RoundedShape{layout.panel, layout.panelRadius},
                  LiquidGlass{s, 0.22, Qt::white, shown_->panelHovered, true}, ctx);
  for (const TileNode* n : order_)
    if (n->paintReach().intersects(stageRect)) drawTile(painter, n->layout.item, n->style, frameOf(*n), icons_, ctx);

  painter.setPen(Qt::NoPen);
  for (std::size_t k = 0; k < layout.dots.size(); ++k) {
    // Each 16 × s dot box is inset by 4 × s to an 8 × s disc. The current page is nearly opaque
    // and the others are dim.
    const QRectF disc = layout.dots[k].adjusted(4 * s, 4 * s, -4 * s, -4 * s);
    painter.setBrush(whiteAlpha(static_cast<int>(k) == layout.current ? 0.95 : 0.35));
    painter.drawEllipse(disc);
  }
  const QSizeF symbol = symbolSize("plus.circle.fill", 14 * s);
  drawSymbol(painter, "plus.circle.fill",
             QRectF(layout.plus.center() - QPointF(symbol.width() / 2, symbol.height() / 2), symbol),
             whiteAlpha(shown_->plusHovered ? 1.0 : 0.5));
  painter.restore();
}

FolderOverlay::Hit FolderOverlay::hitAt(const FolderOverlayLayout& layout, const QPointF& p) const {
  // A point outside the phone screen hits nothing, so the event goes on to the layers below.
  if (!containsHalfOpen(layout.screen, p)) return {};
  for (std::size_t i = 0; i < layout.tiles.size(); ++i) {
    const TileNode* n = node(layout.tiles[i].id);
    // Tiles are tested first, at their animated bounds when a node exists and at their rest bounds
    // otherwise.
    if (containsHalfOpen(n ? n->bounds() : layout.tiles[i].bounds(), p)) return {Part::tile, static_cast<int>(i)};
  }
  for (std::size_t k = 0; k < layout.dots.size(); ++k)
    if (containsHalfOpen(layout.dots[k], p)) return {Part::dot, static_cast<int>(k)};
  if (containsHalfOpen(layout.plus, p)) return {Part::plus};
  if (containsHalfOpen(layout.header, p)) return {Part::header};
  if (containsHalfOpen(layout.panel, p)) return {Part::panel};
  // Anything else on the screen is the veil.
  return {Part::veil};
}

bool FolderOverlay::mousePress(CanvasView& canvas, QMouseEvent* event) {
  const auto layout = currentLayout();
  if (!layout) return false;
  const Hit hit = hitAt(*layout, canvas.widgetToStage(event->position()));
  if (hit.part == Part::none) return false;
  // Only a left press is recorded, but a press with any button is consumed.
  if (event->button() == Qt::LeftButton) press_ = Press{hit, event->position()};
  return true;  // nothing under the veil takes the press
}

bool FolderOverlay::mouseDoubleClick(CanvasView& canvas, QMouseEvent* event) { return mousePress(canvas, event); }

bool FolderOverlay::mouseMove(CanvasView& canvas, QMouseEvent* event) {
  if (!press_) return false;
  // Once a drag has started, when the press was not on a tile, or when the left button is no
  // longer down, the move is consumed and nothing else happens.
  if (press_->dragging || press_->hit.part != Part::tile || !(event->buttons() & Qt::LeftButton)) return true;
  const QPointF d = event->position() - press_->widget;
  if (std::hypot(d.x(), d.y()) < kTileDragStart) return true;
  const auto layout = currentLayout();
  // The layout may have changed since the press, so the tile index is checked again.
  if (!layout || press_->hit.index >= static_cast<int>(layout->tiles.size())) return true;
  const TileLayout& tile = layout->tiles[static_cast<std::size_t>(press_->hit.index)];
  // Unknown items are never dragged.
  if (tile.item.isUnknown()) return true;
  press_->dragging = true;
  const auto toWindow = [&](const QPointF& widgetPoint) {
    // A zero-size rect carries the point through stageToWindow.
    return canvas.stageToWindow(QRectF(canvas.widgetToStage(widgetPoint), QSizeF())).topLeft();
  };
  const TileNode* n = node(tile.id);
  // The drag starts from where the tile is drawn now, in window coordinates, together with the
  // press point and the current point.
  emit canvas.tileDragThresholdCrossed(tile, canvas.stageToWindow(n ? n->art() : tile.art), toWindow(press_->widget),
                                       toWindow(event->position()));
  return true;
}

bool FolderOverlay::mouseRelease(CanvasView&, QMouseEvent* event) {
  // A release of another button is consumed only while a left press is pending.
  if (!press_ || event->button() != Qt::LeftButton) return press_.has_value();
  const Press press = *press_;
  press_.reset();
  // A press that became a drag ends without any click action.
  if (press.dragging) return true;
  const auto layout = currentLayout();
  if (!layout) return true;
  switch (press.hit.part) {
    case Part::veil:
      // Only the veil keeps what was typed; every other way of closing drops it.
      if (editingName_) commitFolderName(model_, layout->folder, name_);
      model_.setOpenFolder(std::nullopt);
      break;
    case Part::header:
      if (!editingName_) startEditing();
      break;
    case Part::dot:
      // The page chosen is clamped to the folder's pages when the layout is next computed.
      folderPage_ = press.hit.index;
      sync();
      break;
    case Part::tile:
      if (press.hit.index < static_cast<int>(layout->tiles.size()))
        model_.select(layout->tiles[static_cast<std::size_t>(press.hit.index)].id, event->modifiers());
      break;
    case Part::panel:
    case Part::plus:
    case Part::none:
      break;
  }
  return true;
}

bool FolderOverlay::contextMenu(CanvasView& canvas, QContextMenuEvent* event) {
  const auto layout = currentLayout();
  if (!layout) return false;
  const Hit hit = hitAt(*layout, canvas.widgetToStage(QPointF(event->pos())));
  if (hit.part == Part::none) return false;
  // Only tiles get a menu, but a right click anywhere on the overlay is consumed.
  if (hit.part == Part::tile)
    if (QMenu* menu = buildTileMenu(model_, layout->tiles[static_cast<std::size_t>(hit.index)].id, &canvas))
      menu->popup(event->globalPos());
  return true;
}

std::vector<CanvasAccessNode> FolderOverlay::accessNodes() const {
  if (!shown_) return {};
  const FolderOverlayLayout& layout = shown_->layout;
  CanvasAccessNode group;
  group.key = "folder";
  group.role = QAccessible::Grouping;
  group.name = shown_->header;
  group.description = catalogue::text("folder.hint");
  group.stageRect = layout.screen;
  // The actions hold a QPointer, so an action performed after the overlay is destroyed does
  // nothing.
  const QPointer<FolderOverlay> self(const_cast<FolderOverlay*>(this));
  // While the name is being edited, the header node is left out.
  if (!editingName_) {
    CanvasAccessNode header;
    header.key = "name";
    header.name = shown_->header;
    header.description = catalogue::text("folder.nameField");
    header.stageRect = layout.header;
    header.actions << QAccessibleActionInterface::pressAction();
    header.perform = [self](const QString&) {
      if (self && !self->editingName_) self->startEditing();
    };
    group.children.push_back(std::move(header));
  }
  for (const TileNode* n : order_)
    group.children.push_back(tileAccessNode(model_, n->layout.item, "tile/" + n->layout.id.raw(), n->bounds()));
  for (std::size_t k = 0; k < layout.dots.size(); ++k) {
    CanvasAccessNode dot;
    dot.key = "dot/" + std::to_string(k);
    dot.name = catalogue::folderPageTitle(static_cast<int>(k) + 1);
    dot.stageRect = layout.dots[k];
    dot.state.checkable = true;
    // The current page's dot reads as checked.
    dot.state.checked = static_cast<int>(k) == layout.current;
    dot.actions << QAccessibleActionInterface::pressAction();
    dot.perform = [self, k](const QString&) {
      if (!self) return;
      self->folderPage_ = static_cast<int>(k);
      self->sync();
    };
    group.children.push_back(std::move(dot));
  }
  return {std::move(group)};
}

bool FolderOverlay::eventFilter(QObject* watched, QEvent* event) {
  // Escape in the name field ends editing without committing.
  if (watched == field_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    finishEditing(false);
    return true;
  }
  if (watched == &canvas_ && event->type() == QEvent::ToolTip) {
    const auto layout = currentLayout();
    if (!layout) return false;
    auto* help = static_cast<QHelpEvent*>(event);
    const Hit hit = hitAt(*layout, canvas_.widgetToStage(QPointF(help->pos())));
    QString text;
    switch (hit.part) {
      case Part::none:
        return false;
      // On the veil the text stays empty, which hides any tooltip.
      case Part::veil:
        break;
      case Part::tile: {
        const HomeItem& item = layout->tiles[static_cast<std::size_t>(hit.index)].item;
        text = plainToolTip(item.isUnknown() ? catalogue::text("tile.unknown") : QString::fromStdString(item.name));
        break;
      }
      case Part::dot:
        text = catalogue::folderPageTitle(hit.index + 1);
        break;
      case Part::plus:
        text = catalogue::text("folder.newPage");
        break;
      case Part::header:
      case Part::panel:
        text = catalogue::text("folder.hint");
        break;
    }
    if (text.isEmpty())
      QToolTip::hideText();
    else
      QToolTip::showText(help->globalPos(), text, &canvas_);
    // A tooltip over the overlay is always consumed, even when it is hidden.
    return true;
  }
  return OverlayLayer::eventFilter(watched, event);
}

}  // namespace gridloom
