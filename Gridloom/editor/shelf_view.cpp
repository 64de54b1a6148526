/*
 * The editor's shelf: a strip with App Bank and App Library cards, their rolling count pills, a
 * search field and a drawer toggle, above a drawer that slides up with the bank's grid, the
 * library's filter chips and its tiles. ShelfView rebuilds its content on structural model signals
 * and only repaints on drag, hover, selection and icon signals; remakeWhenChanged keeps existing
 * tile widgets whenever what they show is unchanged, so a tile that started a drag survives the
 * model changes that drag causes. BankTile and LibraryTile start a drag by lifting the item in the
 * model and handing an EditorDragStart to the editor's beginDrag hook, or clear the drag state
 * when there is no hook. stripLayout is the single source of card geometry for painting, previews
 * and the drop zones that registerZones publishes in window coordinates and the destructor
 * removes.
 */
#include "Gridloom/editor/shelf_view.h"

#include <QAccessible>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTextLayout>
#include <QToolTip>
#include <memory>

#include "Gridloom/canvas/tile_style.h"
#include "Gridloom/editor/painted_widget.h"
#include "Gridloom/model/text_catalogue.h"
#include "Gridloom/style/chrome_buttons.h"
#include "Gridloom/style/continuous_corners.h"
#include "Gridloom/style/control_accessibility.h"
#include "Gridloom/style/desktop_appearance.h"
#include "Gridloom/style/focus_ring.h"
#include "Gridloom/style/focus_succession.h"
#include "Gridloom/style/horizontal_scroll.h"
#include "Gridloom/style/icon_views.h"
#include "Gridloom/style/mnemonic_text.h"
#include "Gridloom/style/panel_surface.h"
#include "Gridloom/style/plain_text.h"
#include "Gridloom/style/symbol_registry.h"

namespace gridloom {

namespace {

// The App Bank card's fixed width while the drawer is open; when closed, stripLayout sizes it from
// its text, previews and pill instead.
constexpr double kBankCardOpenWidth = 268;
// The bank column's width in the drawer; the library column starts one pixel to its right, past
// the hairline divider.
constexpr int kBankColumnWidth = 280;
// At most this many bank items are previewed as small artworks on the closed strip's bank card.
constexpr int kPreviewCount = 6;
// The search field's full width and the starting point from which stripLayout narrows it.
constexpr int kSearchWidth = 184;
// Below this the search field gives up width before the App Library card goes under it.
constexpr int kSearchMinWidth = 120;
// The App Library column: the chip row 10 below its top, the tile row 8 below the chips.
constexpr int kChipRowTop = 1 + 10;
// Height of a filter chip as drawn, without the focus-ring margin around it.
constexpr int kChipHeight = 24;
constexpr int kChipMargin = 2;  // a chip widget's room for its focus ring around the drawn chip
// 11 + 24 + 8 = 43: the top of the library tile row inside the drawer, also the top of the
// empty-library card.
constexpr int kTileRowTop = kChipRowTop + kChipHeight + 8;
// Line heights that drawCardText stacks titles and subtitles by, and that it centres the whole
// block with.
constexpr double kTitleLine = 17, kSubtitleLine = 15;
// A card's text column left of its badge and right of its pill, and the room they take: padding, badge and gaps.
constexpr double kCardChrome = 8 + 30 + 10 + 10 + 8;

// The title's lines in a text column: one when it fits, else broken at words onto two (the second elided if need be).
QStringList titleLines(const QString& title, double width, const QPaintDevice* device) {
  // Uses the paint device's font so measuring matches what is drawn on it.
  const QFont f = gridloom::font(Theme::headline, device);
  const QFontMetricsF metrics(f, device);
  // Fast path: a title that fits is returned whole as one line, and no layout is made.
  if (metrics.horizontalAdvance(title) <= width) return {title};
  // QTextLayout takes a non-const device, hence the cast; the layout only measures with it.
  QTextLayout layout(title, f, const_cast<QPaintDevice*>(device));
  QTextOption option;
  // Breaks at a word when it can, and inside a word only when a single word is wider than the
  // column.
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  // Only the first line is laid out; whatever does not fit on it becomes the second line as it
  // stands.
  QTextLine first = layout.createLine();
  first.setLineWidth(width);
  layout.endLayout();
  // At least one character goes on the first line, so a column too narrow for any character still
  // splits rather than leaving an empty first line.
  const int cut = std::max(first.textLength(), 1);
  // Trimming drops the space at the break from both halves.
  return {title.left(cut).trimmed(), title.mid(cut).trimmed()};
}

// The narrowest a card's text column goes: the title broken at the word that leaves its wider line narrowest.
double titleMinWidth(const QString& title) {
  // Measured without a device, with the font's default metrics, unlike titleLines which measures
  // on the painter's device.
  const QFontMetricsF metrics(gridloom::font(Theme::headline));
  double narrowest = metrics.horizontalAdvance(title);
  // Tries every space as the break: each split costs the wider of its two halves, and the cheapest
  // one wins. For "App Library" the only split costs the width of "Library".
  for (qsizetype at = title.indexOf(QLatin1Char(' ')); at >= 0; at = title.indexOf(QLatin1Char(' '), at + 1))
    narrowest = std::min(narrowest, std::max(metrics.horizontalAdvance(title.left(at)),
                                             metrics.horizontalAdvance(title.mid(at + 1))));
  // Rounded up, plus one pixel of slack so the wider half still fits at exactly this width.
  return std::ceil(narrowest) + 1;
}

}  // namespace

// The title is broken first, because how many subtitle lines fit depends on it: a one-line title
// leaves room for two subtitle lines, a two-line title for one.
ShelfCardLines shelfCardLines(const QString& title, const QString& subtitle, double width, const QPaintDevice* device) {
  ShelfCardLines lines;
  lines.title = titleLines(title, width, device);
  // Under a one-line title the strip has room for a second line of the subtitle.
  lines.subtitle =
      elidedToLines(subtitle, gridloom::font(Theme::caption, device), width, lines.title.size() == 1 ? 2 : 1, device);
  return lines;
}

namespace {

// A card's title and subtitle, centred on `centreY` between `left` and `right` (see shelfCardLines).
void drawCardText(QPainter& p, double left, double right, double centreY, const QString& title,
                  const QString& subtitle, ColorScheme scheme) {
  // A text column squeezed to or past nothing gets zero width rather than a negative rectangle.
  const double width = std::max(0.0, right - left);
  const ShelfCardLines lines = shelfCardLines(title, subtitle, width, p.device());
  // The block's height is titles × 17 + 1 + subtitles × 15; for one title line and two subtitle
  // lines that is 48, so drawing starts 24 above the centre.
  double y = centreY - (double(lines.title.size()) * kTitleLine + 1 + double(lines.subtitle.size()) * kSubtitleLine) / 2;
  for (const QString& line : lines.title) {
    drawLine(p, QRectF(left, y, width, kTitleLine), line, Theme::headline, Theme::ink.resolve(scheme));
    y += kTitleLine;
  }
  // The one-pixel gap between title and subtitle that the height sum above counts.
  y += 1;
  for (const QString& line : lines.subtitle) {
    drawLine(p, QRectF(left, y, width, kSubtitleLine), line, Theme::caption, Theme::inkSecondary.resolve(scheme));
    y += kSubtitleLine;
  }
}

// Drawer artwork follows the system colour scheme and the model's icon appearance, except for the
// one override below.
DrawContext drawerContext(const AppModel& model) {
  DrawContext ctx;
  ctx.scheme = systemColorScheme();
  // Clear icons need a wallpaper behind them; the drawer has none.
  ctx.iconAppearance =
      model.iconAppearance() == IconAppearance::clear ? IconAppearance::standard : model.iconAppearance();
  return ctx;
}

// A widget item's bank tile is 102.72 × 48 and any other item's 48 × 48; the same size goes into
// the drag start, so the lifted artwork matches the tile.
QSizeF bankTileSize(const HomeItem& item) { return item.isWidget() ? QSizeF(102.72, 48) : QSizeF(48, 48); }

// An App Bank item in the drawer: its artwork and name; drag source, reveal on click, menu to place it.
class BankTile : public QWidget {
 public:
  // Margin around the artwork on every side, giving room for the selection ring and the state
  // scaling.
  static constexpr int kTileMargin = 6;
  BankTile(AppModel& model, HomeItem item, EditorHooks hooks, QWidget* parent)
      : QWidget(parent), model_(model), item_(std::move(item)), hooks_(std::move(hooks)), icons_(model) {
    const QSizeF art = bankTileSize(item_);
    // Room for the selection ring and the state scales around the artwork.
    setFixedSize(int(std::ceil(std::max(art.width(), labelWidth()))) + 2 * kTileMargin, kTileMargin + 48 + 5 + 15);
    setAccessibleName(QString::fromStdString(model.accessibilityLabel(item_.id)));
    setToolTip(QString::fromStdString(model.itemName(item_.id)));
  }
  // A widget's label spans its artwork's width; every other item gets a 60-wide label, wider than
  // its 48-wide icon.
  double labelWidth() const { return item_.isWidget() ? 102.72 : 60; }

 protected:
  void paintEvent(QPaintEvent*) override {
    // The canvas's tile at rest in its current state: the same artwork, rings and label as on a page.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QSizeF art = bankTileSize(item_);
    const DrawContext ctx = drawerContext(model_);
    // The state is read from the model's dragged IDs and drag flag, so a lifted tile draws in its
    // lifted state while the drag runs.
    const TileState state = tileState(model_, item_, model_.dragIDs(), model_.isDragging());
    const TileStyle style = tileStyle(item_, art, state, std::nullopt, reduceMotionEnabled());
    TileFrame frame;
    frame.art = QRectF((width() - art.width()) / 2, kTileMargin, art.width(), art.height());
    // The label sits 5 below the artwork, centred like it.
    frame.label = QRectF((width() - labelWidth()) / 2, frame.art.bottom() + 5, labelWidth(), 15);
    frame.labelSize = 11;
    frame.ringWidth = style.selectionRingWidth;
    // Target and state scales multiply into one scale for the frame.
    frame.scale = style.targetScale * style.stateScale;
    frame.opacity = style.tileOpacity;
    drawTile(p, item_, style, frame, icons_, ctx);
  }
  void mousePressEvent(QMouseEvent* e) override {
    // Only the left button starts a press; other buttons leave the tile's drag state untouched.
    if (e->button() != Qt::LeftButton) return;
    press_ = e->scenePosition();
    // Selection happens on press, with the modifiers passed through, so a bank tile needs no
    // release to select.
    model_.select(item_.id, e->modifiers());
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    // A drag starts once per press, when the pointer has left the threshold around the press
    // point.
    if (!press_ || dragging_ || !dragThresholdCrossed(*press_, e->scenePosition())) return;
    // No drag is started while the model is comparing or previewing.
    if (model_.comparing() || model_.isPreviewing()) return;
    dragging_ = true;
    // The item is lifted in the model before the hook runs, so the hook sees the drag already in
    // progress.
    model_.liftItem(item_.id);
    if (hooks_.beginDrag) {
      EditorDragStart start;
      start.kind = EditorDragStart::Kind::item;
      start.item = item_;
      start.size = bankTileSize(item_);
      // The origin rectangle is in window coordinates: it starts at the artwork's top and spans
      // the tile's full width with a 48-pixel height.
      start.origin = QRectF(mapTo(window(), QPoint(0, kTileMargin)), QSizeF(width(), 48));
      start.pressWindow = *press_;
      start.windowPoint = e->scenePosition();
      hooks_.beginDrag(start);
    } else {
      // Without a hook nothing would carry the drag, so the lift is undone at once and the model
      // is not left mid-drag.
      model_.clearDragState();
    }
  }
  void mouseReleaseEvent(QMouseEvent*) override {
    // Releasing ends the press and any drag flag; unlike a library tile, a bank tile does nothing
    // on release.
    press_.reset();
    dragging_ = false;
  }
  void contextMenuEvent(QContextMenuEvent* e) override {
    QMenu menu(this);
    // The ID is copied into the lambdas, so the actions use the item this tile was made for.
    const ItemID id = item_.id;
    // Places the item on the first page through the model's move.
    menu.addAction(withoutMnemonics(catalogue::text("action.placeOnPage1")), this,
                   [this, id] { model_.moveItems({id}, container::PageAt{0}); });
    // Only apps can be sent to the App Library; the menu for a widget offers placement alone.
    if (item_.isApp())
      menu.addAction(withoutMnemonics(catalogue::text("edit.toLibrary")), this,
                     [this, id] { model_.sendToLibrary({id}); });
    menu.exec(e->globalPos());
  }

 private:
  AppModel& model_;
  HomeItem item_;
  EditorHooks hooks_;
  ModelIconSource icons_;
  std::optional<QPointF> press_;
  bool dragging_ = false;
};

// A scroll area's content is made again only when what it shows changed: a tile pressed for a drag stays under the
// hand however the drag changes the model.
template <typename Shown>
void remakeWhenChanged(QScrollArea* area, Shown now, Shown& shown, const std::function<QWidget*()>& make) {
  // Nothing is remade when the shown value is unchanged and the area either needs no content or
  // still has its widget; equal content is made again if the widget has gone.
  if (now == shown && (now.empty() || area->widget())) return;
  // takeWidget hands the old content back to the caller, which deletes it here; with no content
  // this deletes null.
  delete area->takeWidget();
  // An empty value leaves the area with no content widget at all.
  if (!now.empty()) {
    QWidget* content = make();
    area->setWidget(content);
    content->setAutoFillBackground(false);  // setWidget turns it on; the shelf paints the background
  }
  // The value is recorded only after the content is made, so the next comparison is against what
  // is on screen.
  shown = std::move(now);
}

}  // namespace

// ---- LibraryTile ---------------------------------------------------------------------------------------------------

LibraryTile::LibraryTile(AppModel& model, InstalledApp app, EditorHooks hooks, QWidget* parent)
    : QWidget(parent), model_(model), app_(std::move(app)), hooks_(std::move(hooks)), icons_(model) {
  // 64 wide, with 8 on each side of the 48 icon; 48 + 5 + 15 = 68 tall for icon, gap and label.
  setFixedSize(64, 48 + 5 + 15);
  refreshLabels();
  // The shelf remakes tiles only when an app is placed or unplaced: a placed app that moves keeps its tile.
  connect(&model, &AppModel::draftChanged, this, &LibraryTile::refreshLabels);
}

// Recomputed on every draft change, because a tile kept across a change can become placed or
// unplaced without being remade.
void LibraryTile::refreshLabels() {
  const QString name = QString::fromStdString(app_.name);
  // Only an app that is placed nowhere is "App Library only"; a placed one is named with its place.
  const bool isPlacedNow = placed();
  // A placed app takes the model's accessibility label for the item whose ID is its bundle ID.
  setAccessibleName(isPlacedNow ? QString::fromStdString(model_.accessibilityLabel(ItemID{app_.bundleID}))
                                : catalogue::tileLibraryLabel(name));
  setToolTip(isPlacedNow ? catalogue::text("drawer.onHomeHint") : name);
}

// Draws the icon, a checkmark badge when placed, and the name below.
void LibraryTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const DrawContext ctx = drawerContext(model_);
  const bool isPlacedNow = placed();
  // A placed app is drawn at 0.75 opacity, icon, badge and label alike.
  p.setOpacity(isPlacedNow ? 0.75 : 1);
  // The 48 icon is centred in the 64 width: 8 + 48 + 8.
  const QRectF icon(8, 0, 48, 48);
  drawAppIcon(p, icon, app_.bundleID, false, icons_, ctx);
  if (isPlacedNow) {
    // A 14 × 14 badge overhanging the icon's bottom-right corner by 8 on each side, 6 of it on the
    // icon.
    const QRectF badge(icon.right() - 10 + 4, icon.bottom() - 10 + 4, 14, 14);
    p.setPen(Qt::NoPen);
    p.setBrush(blackAt(0.18));
    // A faint shadow one pixel below the badge, drawn before the badge itself.
    p.drawEllipse(badge.translated(0, 1));
    drawSymbol(p, "checkmark.circle.fill", badge, QColor(Qt::white), FontWeight::regular, SymbolRendering::palette,
               Theme::accent.resolve(ctx.scheme));
  }
  // The name's line starts at 53, 5 below the icon, across the full tile width.
  drawLine(p, QRectF(0, 53, 64, 15), QString::fromStdString(app_.name), Theme::caption, Theme::ink.resolve(ctx.scheme),
           Qt::AlignHCenter);
}

// A no-op for a placed app; otherwise one PlaceFromLibrary edit is applied, with a label made from
// the edit list.
void LibraryTile::place(const Container& container) {
  if (placed()) return;
  const std::vector<LayoutEdit> edits{edit::PlaceFromLibrary{app_, container, std::nullopt}};
  model_.applyEdits(edits, catalogue::editLabel(edits).toStdString());
}

void LibraryTile::placeOnPage1() { place(container::PageAt{0}); }
void LibraryTile::placeOnLastPage() {
  // The last page's index, 0 when there is no draft or it has no pages.
  const int count = model_.draft() ? int(model_.draft()->pages.size()) : 0;
  place(container::PageAt{std::max(count - 1, 0)});
}
void LibraryTile::sendToBank() { place(container::Bank{}); }

// Only a placed app responds: it is revealed, and the page holding it is shown.
void LibraryTile::activate() {
  if (!placed()) return;
  const ItemID id{app_.bundleID};
  model_.reveal(id);
  const auto& draft = model_.draft();
  if (!draft) return;
  std::optional<Slot> slot = draft->slot(id);
  // An app inside a folder is found through the folder's own slot, so the page shown is the
  // folder's.
  if (slot)
    if (const auto* folder = std::get_if<container::Folder>(&slot->container)) slot = draft->slot(folder->id);
  // Only a slot on a page changes the page shown; any other container leaves it as it is.
  if (slot)
    if (const auto* page = std::get_if<container::PageAt>(&slot->container)) model_.showPage(page->index);
}

// Press, place on page 1 and send to the App Bank, named with the same catalogue texts that
// doAccessibleAction matches.
QStringList LibraryTile::accessibleActionNames() const {
  return {QAccessibleActionInterface::pressAction(), catalogue::text("action.placeOnPage1"),
          catalogue::text("action.sendToBank")};
}

// Names match by their catalogue text; an unknown name does nothing, and the placing actions do
// nothing for a placed app.
void LibraryTile::doAccessibleAction(const QString& name) {
  if (name == QAccessibleActionInterface::pressAction())
    activate();
  else if (name == catalogue::text("action.placeOnPage1"))
    placeOnPage1();
  else if (name == catalogue::text("action.sendToBank"))
    sendToBank();
}

void LibraryTile::mousePressEvent(QMouseEvent* e) {
  // Only a left press is recorded; release activates only after one.
  if (e->button() == Qt::LeftButton) press_ = e->scenePosition();
}

void LibraryTile::mouseMoveEvent(QMouseEvent* e) {
  if (!press_ || dragging_ || !dragThresholdCrossed(*press_, e->scenePosition())) return;
  if (model_.comparing() || model_.isPreviewing()) return;
  dragging_ = true;
  // A placed app is lifted as the home item with its bundle ID; an unplaced one is lifted from the
  // library by bundle ID.
  if (placed())
    model_.liftItem(ItemID{app_.bundleID});
  else
    model_.liftLibraryApp(app_.bundleID);
  if (hooks_.beginDrag) {
    EditorDragStart start;
    start.kind = EditorDragStart::Kind::library;
    start.bundleID = app_.bundleID;
    start.size = QSizeF(48, 48);
    // The origin is the whole tile in window coordinates, while the dragged size is the 48 icon
    // alone.
    start.origin = QRectF(mapTo(window(), QPoint(0, 0)), size());
    start.pressWindow = *press_;
    start.windowPoint = e->scenePosition();
    hooks_.beginDrag(start);
  } else {
    model_.clearDragState();
  }
}

void LibraryTile::mouseReleaseEvent(QMouseEvent* e) {
  // A click activates only when no drag started and the release lands inside the tile.
  if (press_ && !dragging_ && rect().contains(e->position().toPoint())) activate();
  press_.reset();
  dragging_ = false;
}

void LibraryTile::contextMenuEvent(QContextMenuEvent* e) {
  QMenu menu(this);
  auto plain = [](const QString& t) { return withoutMnemonics(t); };
  // A placed app offers only finding it; an unplaced one offers the three places it can go.
  if (placed()) {
    menu.addAction(plain(catalogue::text("cmd.find", {app_.name})), this,
                   [this] { model_.reveal(ItemID{app_.bundleID}); });
  } else {
    menu.addAction(plain(catalogue::text("action.placeOnPage1")), this, [this] { placeOnPage1(); });
    menu.addAction(plain(catalogue::text("action.placeOnLastPage")), this, [this] { placeOnLastPage(); });
    menu.addAction(plain(catalogue::text("action.sendToBank")), this, [this] { sendToBank(); });
  }
  menu.exec(e->globalPos());
}

// ---- ShelfView -----------------------------------------------------------------------------------------------------

ShelfView::ShelfView(AppModel& model, DropRegistry& registry, EditorHooks hooks, QWidget* parent,
                     AnimationDriver& driver)
    : QWidget(parent),
      model_(model),
      registry_(registry),
      hooks_(std::move(hooks)),
      icons_(model),
      drawerIn_(driver, model.drawerExpanded(), [this] { placeDrawer(); }),
      bankCount_(driver),
      libraryCount_(driver) {
  // Each step of either rolling count repaints the strip, where the pills are drawn.
  for (RollingFigure* figure : {&bankCount_, &libraryCount_}) figure->setOnChange([this] { update(); });
  setObjectName(QStringLiteral("shelf"));
  // Fixed vertically: placeDrawer sets the height itself as the drawer animates.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("librarySearch"));
  search_->setPlaceholderText(catalogue::text("shelf.library.search"));
  // The starting width; resizeEvent narrows it to what stripLayout allows.
  search_->setFixedWidth(kSearchWidth);
  search_->setClearButtonEnabled(true);
  search_->setAttribute(Qt::WA_MacShowFocusRect, false);
  // Every keystroke in the search refilters the library tiles.
  connect(search_, &QLineEdit::textChanged, this, &ShelfView::rebuildLibrary);
  // The field is restyled whenever the appearance changes, since its style sheet holds fixed
  // colours.
  followAppearance(search_, [this](ColorScheme scheme) { styleSearchField(scheme); });

  toggle_ = new PressableButton(this);
  toggle_->setObjectName(QStringLiteral("drawerToggle"));
  toggle_->setFixedSize(28, 28);
  setFocusRingRadius(toggle_, 14);  // round, as the button is
  toggle_->setContentPainter([this](QPainter& p, const QRectF& r, const ControlState&) {
    const ColorScheme scheme = systemColorScheme();
    p.setPen(QPen(Theme::hairline.resolve(scheme), 0.5));
    p.setBrush(Theme::surfaceMuted.resolve(scheme));
    p.drawEllipse(r.adjusted(0.25, 0.25, -0.25, -0.25));
    // The chevron points down while the drawer is open, since the click will lower it.
    drawSymbolAt(p, r, model_.drawerExpanded() ? "chevron.down" : "chevron.up", 11.5, FontWeight::bold,
                 Theme::inkSecondary.resolve(scheme));
  });
  // The button, the Ctrl+Alt+L shortcut and a double-click on the strip all flip the same model
  // flag; rebuild follows from its signal.
  connect(toggle_, &QAbstractButton::clicked, this, [this] { model_.setDrawerExpanded(!model_.drawerExpanded()); });
  auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_L), this);
  // Works anywhere in the window, not only while the shelf has focus.
  shortcut->setContext(Qt::WindowShortcut);
  connect(shortcut, &QShortcut::activated, this, [this] { model_.setDrawerExpanded(!model_.drawerExpanded()); });

  drawer_ = new PaintedWidget([this](QPainter& p, const QRectF& r, ColorScheme scheme) {
    // A hairline along the drawer's top edge and one beside the bank column, each at half the
    // theme hairline's alpha.
    p.fillRect(QRectF(0, 0, r.width(), 1), withAlpha(Theme::hairline.resolve(scheme), 0.5 * Theme::hairline.resolve(scheme).alphaF()));
    p.fillRect(QRectF(kBankColumnWidth, 1, 1, r.height() - 1), withAlpha(Theme::hairline.resolve(scheme), 0.5 * Theme::hairline.resolve(scheme).alphaF()));
    const QRectF bank(0, 1, kBankColumnWidth, r.height() - 1);
    const QRectF library(kBankColumnWidth + 1, 1, r.width() - kBankColumnWidth - 1, r.height() - 1);
    const QColor accent = Theme::accent.resolve(scheme);
    // An empty bank gets a dashed card with a tray symbol and hint; a non-empty one is tinted only
    // while it is the drop target.
    const bool bankEmpty = !model_.draft() || model_.draft()->bank.empty();
    if (bankEmpty) {
      const QRectF card = bank.adjusted(12, 12, -12, -12);
      drawDashedCard(p, card, bankHot(), 0.6, scheme);
      drawSymbolAt(p, QRectF(card.left(), card.center().y() - 30, card.width(), 24), "tray.and.arrow.down", 20,
                   FontWeight::regular, bankHot() ? accent : Theme::inkTertiary.resolve(scheme));
      p.setPen(bankHot() ? Theme::ink.resolve(scheme) : Theme::inkSecondary.resolve(scheme));
      p.setFont(gridloom::font(Theme::callout, p.device()));
      p.drawText(QRectF(card.left() + 12, card.center().y() - 2, card.width() - 24, 40),
                 Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, catalogue::text("shelf.bank.empty"));
    } else if (bankHot()) {
      p.fillRect(bank, withAlpha(accent, 0.08));
    }
    // An empty filtered library gets a dashed card below the chip row, with a message chosen from
    // the filter and the number of unplaced apps.
    const auto items = libraryItems();
    if (items.empty()) {
      const QRectF card(library.left() + 12, kTileRowTop, library.width() - 24, library.bottom() - 12 - kTileRowTop);
      drawDashedCard(p, card, libraryHot(), 0.45, scheme);
      const EmptyMessage message = libraryEmptyMessage(filter_, model_.libraryApps().size());
      const QFont f = gridloom::font(Theme::callout, p.device());
      const double textWidth = QFontMetricsF(f).horizontalAdvance(message.text);
      // The 16 symbol, an 8 gap and the text are centred as one block; the text starts 24 right of
      // the block's left edge.
      const double total = 16 + 8 + textWidth;
      const double x = card.center().x() - total / 2;
      drawSymbolAt(p, QRectF(x, card.top(), 16, card.height()), message.symbol, 16, FontWeight::regular,
                   libraryHot() ? accent : Theme::inkTertiary.resolve(scheme));
      drawLine(p, QRectF(x + 24, card.top(), textWidth + 2, card.height()), message.text, Theme::callout,
               libraryHot() ? Theme::ink.resolve(scheme) : Theme::inkSecondary.resolve(scheme));
    } else if (libraryHot()) {
      p.fillRect(library, withAlpha(accent, 0.08));
    }
  }, this);
  drawer_->setObjectName(QStringLiteral("drawer"));
  bankScroll_ = new QScrollArea(drawer_);
  chipsScroll_ = new QScrollArea(drawer_);
  chipsScroll_->setObjectName(QStringLiteral("libraryChips"));
  // Made without a parent; setWidget below reparents it into the chip area.
  chips_ = new QWidget;
  tilesScroll_ = new QScrollArea(drawer_);
  for (QScrollArea* s : {bankScroll_, tilesScroll_, chipsScroll_}) {
    s->setFrameShape(QFrame::NoFrame);
    s->setFocusPolicy(Qt::NoFocus);  // the keyboard reaches what the areas hold; the areas are no stop of their own
    // The bank and tile areas size their content to the viewport; the chip area is switched back
    // below.
    s->setWidgetResizable(true);
    // Viewports and areas stay transparent so the drawer's own painting shows through behind the
    // content.
    s->viewport()->setAutoFillBackground(false);
    s->setAutoFillBackground(false);
  }
  // The tile row scrolls sideways only.
  tilesScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  chipsScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  chipsScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The chip row keeps the size rebuildLibrary gives it, so it can be wider than the area and
  // scroll.
  chipsScroll_->setWidgetResizable(false);
  chipsScroll_->setWidget(chips_);
  chips_->setAutoFillBackground(false);
  // More chips than the column shows at the default window size: the row fades out where more follow, and the
  // wheel scrolls it (so do the tiles); Tab brings a chip into view.
  showEdgeFades(chipsScroll_, [] { return Theme::surface.resolve(systemColorScheme()); });
  scrollSidewaysWithWheel(chipsScroll_);
  scrollSidewaysWithWheel(tilesScroll_);
  // The bank grid scrolls vertically only.
  bankScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

  // Built once before any signal connects, so the first frame has content and counts.
  rebuild();
  // These signals change what the shelf holds, so each one rebuilds.
  for (auto signal : {&AppModel::drawerExpandedChanged, &AppModel::draftChanged, &AppModel::derivedChanged,
                      &AppModel::baselineChanged})
    connect(&model, signal, this, &ShelfView::rebuild);
  // These change only how things look; every child is repainted too, since tiles read drag, hover
  // and selection state while painting.
  for (auto signal : {&AppModel::hoverTargetChanged, &AppModel::dragIDsChanged, &AppModel::dragLibraryChanged,
                      &AppModel::iconsChanged, &AppModel::selectionChanged, &AppModel::iconAppearanceChanged})
    connect(&model, signal, this, [this] {
      update();
      drawer_->update();
      for (QWidget* w : drawer_->findChildren<QWidget*>()) w->update();
    });
}

ShelfView::~ShelfView() {
  // Every zone this view may have registered is removed, including column zones that may already
  // be gone.
  for (const FrameKey& key : {bankCardKey_, libraryCardKey_, bankColumnKey_, libraryColumnKey_})
    registry_.removeZone(key);
}

QSize ShelfView::sizeHint() const {
  // The height grows with the drawer's animated presence; +1 counts the drawer's top hairline. At
  // presence 0.5 half of the drawer's height plus one is added.
  return {800, kStripHeight + int(std::lround((kDrawerHeight + 1) * drawerIn_.value()))};
}

void ShelfView::placeDrawer() {
  // The panel grows with the drawer's presence while the drawer moves up from the bottom edge, fading in; it is
  // clipped to the panel on its way.
  const double in = drawerIn_.value();
  // Applied on every animation step, so the panel grows and shrinks with the slide.
  setFixedHeight(sizeHint().height());
  // At presence 0 the drawer sits its full height below the strip, clipped out of the panel; at 1
  // it sits right under the strip.
  drawer_->move(0, kStripHeight + int(std::lround((kDrawerHeight + 1) * (1 - in))));
  // Hidden only once the animation no longer counts it as present, so it stays visible while it
  // slides out.
  drawer_->setVisible(drawerIn_.present());
  setWidgetOpacity(drawer_, in);
}

void ShelfView::styleSearchField(ColorScheme scheme) {
  // The rounded-border field in the panel's colours, so that it follows the colour scheme. The placeholder's colour
  // is a palette role the sheet does not set: the sheet comes off first, as a style sheet keeps the palette it was
  // polished with, and goes on again over the new palette.
  search_->setStyleSheet(QString());
  // Placeholder and text colours go into the palette before the new sheet is applied.
  QPalette palette = search_->palette();
  palette.setColor(QPalette::PlaceholderText, Theme::inkTertiary.resolve(scheme));
  palette.setColor(QPalette::Text, Theme::ink.resolve(scheme));
  search_->setPalette(palette);
  // Colours are written with alpha, so the translucent border and selection keep their
  // transparency.
  auto css = [](const QColor& c) { return c.name(QColor::HexArgb); };
  search_->setStyleSheet(
      QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 6px;"
                     " padding: 2px 6px; selection-background-color: %4; }")
          .arg(css(Theme::surfaceMuted.resolve(scheme)), css(Theme::ink.resolve(scheme)),
               css(withAlpha(Theme::ink.resolve(scheme), 0.16)), css(withAlpha(Theme::accent.resolve(scheme), 0.35))));
}

std::vector<LibraryFilter> ShelfView::libraryFilters() const { return gridloom::libraryFilters(model_.installedApps()); }

std::vector<InstalledApp> ShelfView::libraryItems() const {
  // The model's unplaced and installed apps, narrowed by the chosen filter and the search text.
  return gridloom::libraryItems(filter_, search_->text().toStdString(), model_.libraryApps(), model_.installedApps());
}

void ShelfView::setFilter(LibraryFilter filter) {
  // Only the library part is rebuilt; the bank is unaffected by the filter.
  filter_ = std::move(filter);
  rebuildLibrary();
}

bool ShelfView::bankHot() const {
  // Hot only during a drag while the hover target is the bank; the same rule holds for the library
  // below.
  return model_.isDragging() && model_.hoverTarget() == std::optional<DropTarget>(drop_target::Bank{});
}
bool ShelfView::libraryHot() const {
  return model_.isDragging() && model_.hoverTarget() == std::optional<DropTarget>(drop_target::Library{});
}

ShelfView::StripLayout ShelfView::stripLayout() const {
  const bool open = model_.drawerExpanded();
  const auto count = model_.draft() ? model_.draft()->bank.size() : 0;
  const QFont headline = gridloom::font(Theme::headline), caption = gridloom::font(Theme::caption);
  // A card's natural text width is the wider of its title and its subtitle.
  const auto natural = [&](const char* title, const char* subtitle) {
    return std::max(QFontMetricsF(headline).horizontalAdvance(catalogue::text(title)),
                    QFontMetricsF(caption).horizontalAdvance(catalogue::text(subtitle)));
  };
  const double bankPill = countPillSize(std::int64_t(count)).width();
  // Previews appear only on the closed strip, at most six.
  const int previews = open ? 0 : std::min<int>(int(count), kPreviewCount);
  // Previews are 22 wide and overlap by 6, plus a 10 gap before the text: three take 66 − 12 + 10
  // = 64.
  const double previewWidth = previews ? previews * 22 - (previews - 1) * 6 + 10 : 0;
  // Open, the bank card has the fixed width; closed, its chrome, text, previews and pill.
  double bankWidth = open ? kBankCardOpenWidth
                          : kCardChrome + natural("shelf.bank", count ? "shelf.bank.hint" : "shelf.bank.empty") +
                                previewWidth + bankPill;
  const double libraryPill = countPillSize(std::int64_t(model_.libraryApps().size())).width();
  const double libraryNatural = kCardChrome + natural("shelf.library", "drawer.libraryHint") + libraryPill;
  // The library card's narrowest width, with its title broken at its best word.
  const double libraryMin = kCardChrome + titleMinWidth(catalogue::text("shelf.library")) + libraryPill;
  // The strip: bank card, divider, library card, a spacer of at least 8, the search field (open) and the toggle.
  const double toggleLeft = width() - 12 - 28;
  double search = open ? kSearchWidth : 0;
  // The width left for the library card: from the toggle, take the 8 spacer, the search field and
  // its gap when open, and the 12 margin, the bank card and the divider's 8 + 1 + 8. It reads
  // search and bankWidth each time, so it reflects each narrowing.
  const auto room = [&] { return toggleLeft - 8 - (open ? search + 8 : 0) - (12 + bankWidth + 8 + 1 + 8); };
  // Where the strip is too short for the whole App Library card (the default window, drawer open), the search field
  // narrows first, so that the card's title keeps to one line with its hint on two below it; where it is too short
  // for the card's badge, a word of its title and its pill, the App Bank card narrows too.
  if (room() < libraryNatural && open) search -= std::min(libraryNatural - room(), search - kSearchMinWidth);
  // Any shortfall still left against the library's minimum is taken from the bank card, never past
  // the bank's own minimum.
  if (room() < libraryMin) {
    const double bankMin = kCardChrome + titleMinWidth(catalogue::text("shelf.bank")) + previewWidth + bankPill;
    bankWidth -= std::clamp(libraryMin - room(), 0.0, std::max(0.0, bankWidth - bankMin));
  }
  // The bank card sits at 11 from the top, 40 tall.
  const QRectF bank(12, 8 + 3, bankWidth, 40);
  const double libraryLeft = bank.right() + 8 + 1 + 8;
  // The library card fills the room left, between 0 and its natural width; the search width is
  // floored to whole pixels.
  return {bank, QRectF(libraryLeft, bank.top(), std::clamp(room(), 0.0, libraryNatural), bank.height()),
          int(std::floor(search))};
}

QRectF ShelfView::bankCardRect() const { return stripLayout().bank; }
QRectF ShelfView::libraryCardRect() const { return stripLayout().library; }

// The library's text column lies between its badge (8 + 30 + 10 from the left) and its pill (10 +
// pill + 8 from the right).
QRectF ShelfView::libraryTextRect() const {
  const QRectF lib = libraryCardRect();
  const double pill = countPillSize(std::int64_t(model_.libraryApps().size())).width();
  return QRectF(QPointF(lib.left() + 8 + 30 + 10, lib.top()), QPointF(lib.right() - 8 - pill - 10, lib.bottom()));
}

void ShelfView::rebuild() {
  const std::int64_t banked = model_.draft() ? std::int64_t(model_.draft()->bank.size()) : 0;
  const std::int64_t unplaced = std::int64_t(model_.libraryApps().size());
  // The rolling figures get both the localized text and the numeric value to roll to.
  bankCount_.show(QLocale().toString(qlonglong(banked)), double(banked));
  libraryCount_.show(QLocale().toString(qlonglong(unplaced)), double(unplaced));
  const bool open = model_.drawerExpanded();
  search_->setVisible(open);
  toggle_->setToolTip(catalogue::text(open ? "drawer.hide" : "drawer.show"));
  toggle_->setAccessibleName(toggle_->toolTip());
  // Starts the drawer's slide; present() may stay true for a while after the drawer is hidden.
  drawerIn_.setShown(open);
  // The drawer keeps its content while it slides out.
  const bool present = drawerIn_.present();
  // The App Bank grid.
  std::vector<HomeItem> bank = model_.draft() && present ? model_.draft()->bank : std::vector<HomeItem>{};
  bankScroll_->setVisible(!bank.empty());
  remakeWhenChanged(bankScroll_, bank, shownBank_, [&] {
    auto* grid = new QWidget;
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setHorizontalSpacing(8);
    layout->setVerticalSpacing(12);
    // (280 − 24 + 8) / 72 = 3 columns of 64-wide cells with 8 spacing.
    const int columns = std::max(1, (kBankColumnWidth - 24 + 8) / (64 + 8));
    int cell = 0;
    for (const HomeItem& item : bank) {
      const int span = item.isWidget() ? 2 : 1;
      // An item that would overflow its row starts the next one: with 3 columns, a widget at cell
      // 2 moves to cell 3, the next row's start.
      if (cell % columns + span > columns) cell += columns - cell % columns;
      layout->addWidget(new BankTile(model_, item, hooks_, grid), cell / columns, cell % columns, 1, span,
                        Qt::AlignCenter);
      cell += span;
    }
    // A stretching row after the last keeps the tiles at the grid's top.
    layout->setRowStretch(layout->rowCount(), 1);
    return grid;
  });
  rebuildLibrary();
  placeDrawer();
  // Lays out the children with no event; resizeEvent reads only the current size.
  resizeEvent(nullptr);
  update();
}

void ShelfView::rebuildLibrary() {
  // Chips and tiles are made again only when what they show changes.
  const std::size_t unplaced = model_.libraryApps().size();
  std::vector<std::pair<QString, bool>> chips;
  const std::vector<LibraryFilter> filters = libraryFilters();
  // Each chip is its title and whether it is selected; a change to either remakes the whole row.
  for (const LibraryFilter& filter : filters) chips.emplace_back(chipTitle(filter, unplaced), filter == filter_);
  // Also made when the chip widget has no layout yet, on the first call.
  if (chips != shownChips_ || !chips_->layout()) {
    // A chip chosen from the keyboard keeps it: the chips are made anew, and the focus goes to the chip of the
    // same title.
    const FocusPlace focus = FocusPlace::in(chips_);
    // The old chips live on until the end of this block, after focus.restore has run; gone lets
    // restore tell which widgets are being replaced.
    std::vector<std::unique_ptr<QWidget>> old;
    std::vector<QPointer<QWidget>> gone;
    // The old layout is deleted first, since a widget holds one layout at a time.
    delete chips_->layout();
    for (QWidget* child : chips_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      old.emplace_back(child);
      gone.emplace_back(child);
    }
    auto* row = new QHBoxLayout(chips_);
    // The layout margins shrink by the focus-ring room, so drawn chips start 12 from the edge and
    // sit 6 apart: 2 spacing plus 2 + 2 of margins.
    row->setContentsMargins(12 - kChipMargin, 0, 12 - kChipMargin, 0);
    row->setSpacing(6 - 2 * kChipMargin);
    for (std::size_t i = 0; i < filters.size(); ++i) {
      auto* chip = new ChipButton(chips[i].first, chips_);
      chip->setSelected(chips[i].second);
      // Fixed at its hint, so the row's size hint is the chips' total width.
      chip->setFixedSize(chip->sizeHint());
      // The filter is captured by value, so each chip keeps its own filter after filters is gone.
      connect(chip, &QAbstractButton::clicked, this, [this, filter = filters[i]] { setFilter(filter); });
      row->addWidget(chip);
      // Shown now, not when the event loop comes round: the row measures only the chips it sees.
      chip->show();
    }
    // The area does not resize its content, so the chip widget takes the row's full natural size
    // itself.
    chips_->resize(row->sizeHint());
    // Lays the row out now, before focus moves to a new chip.
    row->activate();
    focus.restore(chips_, gone);
    shownChips_ = std::move(chips);
  }
  // As the bank's grid: tiles only while the drawer shows (the first frame, with the drawer shut, has no use for them).
  const auto items = drawerIn_.present() ? libraryItems() : std::vector<InstalledApp>{};
  std::vector<std::pair<InstalledApp, bool>> tiles;
  // A tile's key includes whether its app is placed, so placing or unplacing remakes the tiles
  // while other draft changes keep them.
  for (const InstalledApp& app : items) tiles.emplace_back(app, isPlaced(model_.draft(), app.bundleID));
  // The row is hidden when the drawer is absent or the filtered list is empty, where the drawer
  // paints its empty card instead.
  tilesScroll_->setVisible(drawerIn_.present() && !items.empty());
  remakeWhenChanged(tilesScroll_, tiles, shownTiles_, [&] {
    auto* strip = new QWidget;
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(12, 4, 12, 4);
    row->setSpacing(12);
    // Tiles align to the top; the stretch after them keeps them packed at the left.
    for (const InstalledApp& app : items) row->addWidget(new LibraryTile(model_, app, hooks_, strip), 0, Qt::AlignTop);
    row->addStretch(1);
    return strip;
  });
  drawer_->update();
}

void ShelfView::resizeEvent(QResizeEvent*) {
  // The toggle sits 12 from the right, centred vertically in the strip.
  toggle_->move(width() - 12 - 28, (kStripHeight - 28) / 2);
  const int search = stripLayout().searchWidth;
  // A closed strip reports width 0; the field keeps its last width and stays hidden.
  if (search > 0) search_->setFixedWidth(search);
  // The field sits 8 left of the toggle, centred vertically in the strip.
  search_->move(toggle_->x() - 8 - search, (kStripHeight - search_->sizeHint().height()) / 2);
  drawer_->resize(width(), kDrawerHeight + 1);
  // The bank area starts below the drawer's one-pixel top hairline.
  bankScroll_->setGeometry(0, 1, kBankColumnWidth, kDrawerHeight);
  // The chip area extends by the chip margin above and below, so focus rings are not clipped.
  chipsScroll_->setGeometry(kBankColumnWidth + 1, kChipRowTop - kChipMargin, width() - kBankColumnWidth - 1,
                            kChipHeight + 2 * kChipMargin);
  tilesScroll_->setGeometry(kBankColumnWidth + 1, kTileRowTop, width() - kBankColumnWidth - 1,
                            kDrawerHeight + 1 - kTileRowTop);
  // Zones follow every resize, as card and column rectangles depend on the width.
  registerZones();
}

// A move shifts the shelf's window coordinates, so the zones are registered again.
void ShelfView::moveEvent(QMoveEvent*) { registerZones(); }

void ShelfView::registerZones() {
  // With no window there are no window coordinates to register against.
  if (!window()) return;
  const QPointF origin = mapTo(window(), QPoint(0, 0));
  registry_.setRegion("shelf", QRectF(origin, size()));
  registry_.setZone(bankCardKey_, {drop_target::Bank{}, bankCardRect().translated(origin), "shelf"});
  registry_.setZone(libraryCardKey_, {drop_target::Library{}, libraryCardRect().translated(origin), "shelf"});
  // Card zones exist whenever the shelf does; column zones only while the drawer is expanded.
  if (model_.drawerExpanded()) {
    registry_.setZone(bankColumnKey_,
                      {drop_target::Bank{}, QRectF(0, kStripHeight + 1, kBankColumnWidth, kDrawerHeight).translated(origin),
                       "shelf"});
    registry_.setZone(libraryColumnKey_,
                      {drop_target::Library{},
                       QRectF(kBankColumnWidth + 1, kStripHeight + 1, width() - kBankColumnWidth - 1, kDrawerHeight)
                           .translated(origin),
                       "shelf"});
  } else {
    registry_.removeZone(bankColumnKey_);
    registry_.removeZone(libraryColumnKey_);
  }
}

void ShelfView::mouseDoubleClickEvent(QMouseEvent* e) {
  // Only a double-click on the strip toggles; double-clicks in the drawer do nothing.
  if (e->position().y() < kStripHeight) model_.setDrawerExpanded(!model_.drawerExpanded());
}

std::vector<QRectF> ShelfView::bankPreviews() const {
  const std::size_t count = model_.draft() ? model_.draft()->bank.size() : 0;
  // No previews when the bank is empty or the drawer is open.
  if (count == 0 || model_.drawerExpanded()) return {};
  const QRectF bankRect = stripLayout().bank;
  const QSizeF pill = countPillSize(std::int64_t(count));
  const int previews = std::min<int>(int(count), kPreviewCount);
  // The leftmost preview lies left of the pill and its 10 gap by the overlapping run's width; each
  // next one is 16 further right.
  double x = bankRect.right() - 8 - pill.width() - 10 - (previews * 22 - (previews - 1) * 6);
  std::vector<QRectF> out;
  for (int i = 0; i < previews; ++i, x += 16) out.emplace_back(x, bankRect.center().y() - 11, 22, 22);
  return out;
}

std::vector<AccessiblePart> ShelfView::accessibleParts() const {
  std::vector<AccessiblePart> parts;
  const std::vector<QRectF> previews = bankPreviews();
  // The previews stand for the first bank items in order, so preview i takes bank item i's label.
  for (std::size_t i = 0; i < previews.size(); ++i)
    parts.push_back({QString::fromStdString(model_.accessibilityLabel(model_.draft()->bank[i].id)), previews[i],
                     QAccessible::Graphic});
  return parts;
}

void ShelfView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ColorScheme scheme = systemColorScheme();
  // The panel's 16-radius rounded shape, shared by background and overlay.
  const PanelSurface panel{RoundedShape{QRectF(rect()), 16}.path(), Theme::surface.resolve(scheme), true};
  drawPanelBackground(p, panel, scheme);
  const QColor accent = Theme::accent.resolve(scheme);
  // Cards draw nothing of their own unless they are the drop target, when they get a tinted fill
  // and outline.
  auto card = [&](const QRectF& r, bool hot) {
    if (!hot) return;
    const RoundedShape shape{r, 10};
    p.fillPath(shape.path(), withAlpha(accent, 0.11));
    p.setPen(QPen(withAlpha(accent, 0.45), 1));
    p.setBrush(Qt::NoBrush);
    strokeOutline(p, shape.inset(0.5).path());
  };
  // App Bank card.
  const std::vector<HomeItem> bank = model_.draft() ? model_.draft()->bank : std::vector<HomeItem>{};
  const StripLayout strip = stripLayout();
  const QRectF bankRect = strip.bank;
  card(bankRect, bankHot());
  // The bank badge takes the warning colour while the bank holds items, the accent while it is
  // empty.
  const QColor bankTint = bank.empty() ? accent : Theme::warning.resolve(scheme);
  drawSymbolBadge(p, QRectF(bankRect.left() + 8, bankRect.center().y() - 15, 30, 30), "tray", bankTint);
  const QSizeF bankPill = countPillSize(std::int64_t(bank.size()));
  const QRectF pill(bankRect.right() - 8 - bankPill.width(), bankRect.center().y() - bankPill.height() / 2,
                    bankPill.width(), bankPill.height());
  drawCountPill(p, pill, std::int64_t(bank.size()), !bank.empty(), scheme, bankCount_.state());
  // Text ends 10 left of the pill, or 10 left of the first preview when there are any.
  double textRight = pill.left() - 10;
  const std::vector<QRectF> previews = bankPreviews();
  if (!previews.empty()) {
    textRight = previews.front().left() - 10;
    const DrawContext ctx = drawerContext(model_);
    // Previews draw the first bank items with the drawer's colour scheme and icon appearance.
    for (std::size_t i = 0; i < previews.size(); ++i) drawItemArtwork(p, bank[i], previews[i], icons_, ctx);
  }
  drawCardText(p, bankRect.left() + 8 + 30 + 10, textRight, bankRect.center().y(), catalogue::text("shelf.bank"),
               catalogue::text(bank.empty() ? "shelf.bank.empty" : "shelf.bank.hint"), scheme);
  // Divider.
  p.fillRect(QRectF(bankRect.right() + 8, (kStripHeight - 28) / 2.0, 1, 28),
             withAlpha(Theme::hairline.resolve(scheme), 0.45 * Theme::hairline.resolve(scheme).alphaF()));
  // App Library card.
  const QRectF lib = strip.library;
  card(lib, libraryHot());
  drawSymbolBadge(p, QRectF(lib.left() + 8, lib.center().y() - 15, 30, 30), "square.stack.3d.up", accent);
  const std::int64_t unplaced = std::int64_t(model_.libraryApps().size());
  const QSizeF libPill = countPillSize(unplaced);
  const QRectF lpill(lib.right() - 8 - libPill.width(), lib.center().y() - libPill.height() / 2, libPill.width(),
                     libPill.height());
  drawCountPill(p, lpill, unplaced, false, scheme, libraryCount_.state());
  const QRectF libText = libraryTextRect();
  drawCardText(p, libText.left(), libText.right(), lib.center().y(), catalogue::text("shelf.library"),
               catalogue::text("drawer.libraryHint"), scheme);
  // The overlay goes on last, over cards, pills and text.
  drawPanelOverlay(p, panel, scheme);
}

}  // namespace gridloom
