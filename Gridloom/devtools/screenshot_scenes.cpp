/*
 * Declares the screenshot run's scenes and drives them. Each ScenePlan in sceneTable pairs a name
 * and dark and chrome flags with three steps. prepare awaits work on the shared SceneModels, view
 * builds the root widget from them, and size gives the content size. runScreenshotScenes forces
 * the default switches, awaits every plan's prepare in table order and hands renderScene a view
 * that reads the models only when built. It collects the names that failed, then restores the
 * appearance and the switches. Table order is load-bearing, because many plans reuse models or
 * geometry that an earlier prepare stored.
 */
#include "Gridloom/devtools/screenshot_scenes.h"

#include <QApplication>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPainter>
#include <QSettings>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

#include "Gridloom/canvas/canvas_overlays.h"
#include "Gridloom/canvas/canvas_view.h"
#include "Gridloom/canvas/drag_layer.h"
#include "Gridloom/canvas/drop_registry.h"
#include "Gridloom/canvas/stage_layout.h"
#include "Gridloom/devtools/sample_models.h"
#include "Gridloom/editor/painted_widget.h"
#include "Gridloom/editor/sidebar_view.h"
#include "Gridloom/model/text_catalogue.h"
#include "Gridloom/style/app_icon_art.h"
#include "Gridloom/style/glass.h"
#include "Gridloom/style/icon_views.h"
#include "Gridloom/style/panel_surface.h"
#include "Gridloom/style/text_drawing.h"
#include "Gridloom/window/central_view.h"
#include "Gridloom/window/settings_window.h"
#include "layout/brand.h"

namespace gridloom {

namespace {

// The views read the scheme each time they paint, so they follow the appearance renderScene set
// for the scene.
ColorScheme currentScheme() { return systemColorScheme(); }

// ---- Views ---------------------------------------------------------------------------------------------------------

// The stage backdrop, full bleed, behind whatever it holds.
class BackdropView : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    drawStageBackdrop(painter, rect(), currentScheme());
  }
};

// One drawn phone: the editor's own stage canvas, zoomed so that its phone is drawn at `scale`, with everything but
// the column of `page` clipped away. The canvas gets the editor's layers (folder overlay, page captions).
class PhoneColumnView : public QWidget {
 public:
  // `bleed`: the room around the phone in which its shadow and edge buttons still show.
  PhoneColumnView(AppModel& model, int page, double scale, const QSizeF& cell, int bleed)
      : bleed_(bleed), page_(page) {
    // The view is the cell plus the bleed on every side. A 300 × 650 cell with a bleed of 28 gives
    // 356 × 706.
    setFixedSize((cell + QSizeF(2 * bleed, 2 * bleed)).toSize());
    const PhoneGeometry geometry(model.deviceProfile());
    // The row stage draws its phones at 0.66 × zoom once its height leaves room.
    model.setZoom(clampZoom(scale / 0.66));
    // registry_ is a member built before this body runs. The canvas is a child of this view and is
    // deleted with it.
    canvas_ = new CanvasView(model, registry_, AnimationDriver::shared(), this);
    canvas_->setDrawsHeatKey(false);
    // Wide enough that the column scrolled to sits well inside the stage, away from its faded edges.
    canvas_->resize(QSize(static_cast<int>(3 * cell.width()) + 400,
                          static_cast<int>(cell.height() + geometry.bodySize().height()) + 600));
    installCanvasOverlays(*canvas_, {});
    // The stage layout changes with the frames, and place reads it, so each change re-places the
    // canvas.
    connect(canvas_, &CanvasView::framesChanged, this, [this] { place(); });
    // Page 0 sets no scroll target. Other pages scroll to "page-N".
    if (page > 0) model.setScrollTarget("page-" + std::to_string(page));
    // The overlay covers the whole view, is raised above the canvas and lets mouse events through,
    // so it only adds the carried picture.
    carried_ = new PaintedWidget([this](QPainter& painter, const QRectF&, ColorScheme) { paintCarried(painter); },
                                 this);
    carried_->setAttribute(Qt::WA_TransparentForMouseEvents);
    carried_->setGeometry(rect());
    carried_->raise();
  }

 protected:
  // Placing again on show covers frames that were already set before the view appeared.
  void showEvent(QShowEvent*) override { place(); }

  // A lifted item has no picture of its own outside a real drag: the scene draws it as carried, lifted, a little
  // up and right of the centre of what it hovers (the hovered tile, or the page's next free slot) so both stay visible.
  void paintCarried(QPainter& painter) {
    AppModel& model = canvas_->model();
    // Nothing is drawn without a lifted item, a hover target and a draft. A hover with nothing
    // lifted therefore shows no carried icon.
    if (model.dragIDs().empty() || !model.hoverTarget() || !model.draft()) return;
    const HomeItem* item = model.draft()->item(model.dragIDs().front());
    const std::optional<QRectF> over = hovered(*model.hoverTarget());
    if (!item || !over) return;
    const QSizeF size = iconSize(item->id);
    // Stage coordinates go to canvas coordinates, then into the overlay by the canvas offset. The
    // overlay sits at the view's origin. A 60 × 60 icon is nudged by (18, -13.2).
    const QPointF centre = canvas_->stageToWidget(over->center()) + canvas_->pos() - carried_->pos() +
                           QPointF(size.width() * 0.3, -size.height() * 0.22);
    const ModelIconSource icons(model);
    DrawContext ctx;  // as the drag layer draws it
    ctx.iconAppearance = model.iconAppearance();
    drawCarriedIcon(painter, DragVisual{*item, size, 1}, centre, CarriedLook{kLiftScale, 0, 1, 1}, icons, ctx,
                    &*model.draft());
  }

 private:
  // Moves the canvas so that the column's phone sits at the view's top-left corner.
  void place() {
    // The first column whose pages include page_ is moved so its phone's top-left corner lands at
    // (bleed, bleed). If no column holds the page, the canvas stays where it was.
    for (const ColumnLayout& column : canvas_->stageLayout().columns) {
      if (std::find(column.pages.begin(), column.pages.end(), page_) == column.pages.end()) continue;
      const QPointF at = canvas_->stageToWidget(column.phone.topLeft());
      canvas_->move(QPoint(bleed_, bleed_) - at.toPoint());
      // The carried picture's position depends on the canvas offset, so the overlay is repainted
      // after every move.
      if (carried_) carried_->update();
      return;
    }
  }

  // The stage rectangle of what a drag target shows: the hovered tile's artwork or the page's next-slot marker.
  std::optional<QRectF> hovered(const DropTarget& target) const {
    const StageLayout& layout = canvas_->stageLayout();
    // An item target gives that tile's artwork only when the tile is on this view's page. Any
    // other target gives this page's next free slot, or its whole area when there is none.
    if (const auto* on = std::get_if<drop_target::Item>(&target)) {
      for (const TileLayout& tile : layout.tiles)
        if (tile.id == on->id && tile.page == page_) return tile.art;
      return std::nullopt;
    }
    for (const ColumnLayout& column : layout.columns)
      for (const PageLayout& page : column.pageLayouts)
        if (page.index == page_) return page.nextSlot ? *page.nextSlot : page.area;
    return std::nullopt;
  }

  // The carried item's own artwork size where the stage shows it, else that of any app-sized tile.
  QSizeF iconSize(const ItemID& id) const {
    // The carried item's own tile wins wherever it appears in the list. Otherwise the first
    // non-widget tile is used, and 60 × 60 when the stage has none.
    std::optional<QSizeF> any;
    for (const TileLayout& tile : canvas_->stageLayout().tiles) {
      if (tile.id == id) return tile.art.size();
      if (!any && !tile.item.isWidget()) any = tile.art.size();
    }
    return any.value_or(QSizeF(60, 60));
  }

  int bleed_;
  int page_;
  DropRegistry registry_;
  CanvasView* canvas_;
  PaintedWidget* carried_ = nullptr;
};

// Phones on the window background with 40 points around them.
class PhoneRowView : public QWidget {
 public:
  struct Phone {
    AppModel* model;
    int page;
    double scale;
    QSizeF size;  // the drawn phone and its caption
  };
  PhoneRowView(const std::vector<Phone>& phones, double spacing, Qt::Alignment alignment) {
    // Each phone keeps room for its shadow (about 24 points at the sides), so the shadow fades out instead of
    // ending at the edge of the phone's view; between phones the room is half the gap.
    const int bleed = phones.size() > 1 ? std::min(28, static_cast<int>(spacing) / 2) : 28;
    auto* row = new QHBoxLayout(this);
    // Margins of 40 minus the bleed put each phone's edge 40 points from the view's edge, since
    // the bleed is inside each column view.
    row->setContentsMargins(40 - bleed, 40 - bleed, 40 - bleed, 40 - bleed);  // 40 to each phone
    // Each gap loses two bleeds, so the phones themselves stay `spacing` apart. Both 48 − 2 × 24
    // and 32 − 2 × 16 give 0.
    row->setSpacing(static_cast<int>(spacing) - 2 * bleed);
    for (const Phone& phone : phones)
      row->addWidget(new PhoneColumnView(*phone.model, phone.page, phone.scale, phone.size, bleed), 0, alignment);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), sceneBackground(currentScheme()));
  }
};

QSizeF outerSize(const PhoneGeometry& g) {
  // The screen plus bezels and frame on both sides. The frame is counted on top and bottom as
  // well.
  return {g.screen.width() + 2 * (g.bezelSide + g.frameWidth),
          g.screen.height() + g.bezelTop + g.bezelBottom + 2 * g.frameWidth};
}

// The drawn phone at a scale with its caption room (the 130 points of a phone scene less the 80 of padding).
QSizeF phoneCell(const PhoneGeometry& g, double scale) {
  const QSizeF outer = outerSize(g);
  // An outer size of 400 × 800 at a scale of 0.75 gives a cell of 300 × 650.
  return {outer.width() * scale, outer.height() * scale + 50};
}

QWidget* singlePhone(AppModel& model, const PhoneGeometry& g, double scale) {
  // One phone showing page 0, top-aligned. Spacing 0 means the 28-point bleed is used.
  return new PhoneRowView({{&model, 0, scale, phoneCell(g, scale)}}, 0, Qt::AlignTop);
}

QSizeF phoneSceneSize(const PhoneGeometry& g, double scale) {
  const QSizeF outer = outerSize(g);
  // Adds 40 points on each side, and 40 above, 50 of caption room and 40 below. An outer size of
  // 400 × 800 at scale 1 gives a 480 × 930 scene.
  return {outer.width() * scale + 80, outer.height() * scale + 130};
}

QWidget* sidebarScene(AppModel& model) {
  // A backdrop with 10-point margins around the panel. The panel is fixed at the sidebar's width
  // and centred horizontally.
  auto* backdrop = new BackdropView;
  auto* layout = new QVBoxLayout(backdrop);
  layout->setContentsMargins(10, 10, 10, 10);
  auto* panel = new PanelSurfaceWidget(16);
  panel->setShadow(true);
  panel->setFixedWidth(SidebarView::kWidth);
  auto* inner = new QVBoxLayout(panel);
  inner->setContentsMargins(0, 0, 0, 0);
  inner->addWidget(new SidebarView(model, EditorHooks{}));
  layout->addWidget(panel, 0, Qt::AlignHCenter);
  return backdrop;
}

// A drawn icon for an application this desktop has no icon for: the well-known ones in their own colour and symbol.
void drawFallbackIcon(QPainter& painter, const QRectF& rect, const QString& name) {
  struct Known {
    const char* name;
    const char* symbol;
    QRgb color;
  };
  static constexpr Known known[] = {{"Finder", "folder.fill", 0x2F80ED},
                                    {"Safari", "safari.fill", 0x1E88E5},
                                    {"Notes", "note.text", 0xFFD60A},
                                    {"Calendar", "calendar", 0xFF3B30},
                                    {"Photos", "photo.on.rectangle", 0xFF9F0A}};
  // Names are matched exactly, case and all. Any other name gets a colour made from the name and a
  // dashed-outline symbol.
  for (const Known& k : known)
    if (name == QLatin1String(k.name)) {
      drawDrawnIcon(painter, rect, QColor(k.color), k.symbol, false, IconAppearance::standard);
      return;
    }
  drawDrawnIcon(painter, rect, placeholderColor(name.toStdString()), "app.dashed", false, IconAppearance::standard);
}

// The application icons of the paths beside the product's own, with their names.
class AppIconRowView : public QWidget {
 public:
  explicit AppIconRowView(QStringList paths) : paths_(std::move(paths)) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = currentScheme();
    painter.fillRect(rect(), sceneBackground(scheme));
    const QFont callout = gridloom::font(Theme::callout, this);
    QFileIconProvider provider;
    // Cells are 128 points square at y 36, starting at x 36 and stepping 156. With five paths
    // there are six cells, and the last one ends at x 944.
    double x = 36;
    const auto cell = [&](const std::function<void(const QRectF&)>& drawIcon, const QString& name) {
      const QRectF icon(x, 36, 128, 128);
      drawIcon(icon);
      painter.setPen(Theme::ink.resolve(scheme));
      // Each name is centred 16 points below its icon.
      drawTextCentred(painter, QPointF(icon.center().x(), icon.bottom() + 8 + 8), name, callout, false);
      x += 128 + 28;
    };
    const auto pathCell = [&](const QString& path) {
      const QFileInfo info(path);
      const QString name = info.completeBaseName();
      cell(
          [&](const QRectF& r) {
            const QIcon icon = provider.icon(info);
            // Asked at 128 points with a ratio of 2, so the pixmap matches the image's scale.
            const QPixmap pixmap = icon.isNull() ? QPixmap() : icon.pixmap(QSize(128, 128), 2.0);
            if (!pixmap.isNull())
              painter.drawPixmap(r, pixmap, QRectF(pixmap.rect()));
            else  // this desktop gives no icon for the path: the style's drawn icon
              drawFallbackIcon(painter, r, name);
          },
          name);
    };
    // The first two paths come first, then the product's own icon, then the rest. With fewer than
    // two paths, the product's icon follows whichever paths there are.
    for (int i = 0; i < std::min<qsizetype>(2, paths_.size()); ++i) pathCell(paths_.at(i));
    cell(
        [&](const QRectF& r) {
          painter.save();
          painter.translate(r.topLeft());
          drawAppIconArt(painter, 128);
          painter.restore();
        },
        QString::fromUtf8(Brand::displayName.data(), qsizetype(Brand::displayName.size())));
    for (qsizetype i = 2; i < paths_.size(); ++i) pathCell(paths_.at(i));
  }

 private:
  QStringList paths_;
};

const QStringList& iconRowPaths() {
  // Built once, on first call. The same list is used by both icon-row scenes.
  static const QStringList paths = {
      QStringLiteral("/System/Library/CoreServices/Finder.app"), QStringLiteral("/Applications/Safari.app"),
      QStringLiteral("/System/Applications/Notes.app"), QStringLiteral("/System/Applications/Calendar.app"),
      QStringLiteral("/System/Applications/Photos.app")};
  return paths;
}

// The settings window's AI Assistants pane on its own; the window stays as its (hidden) owner.
QWidget* assistantsPane(AppModel& model) {
  // The host owns the settings window, which is never shown. Deleting the host deletes both the
  // window and the pane.
  auto* host = new QWidget;
  auto* layout = new QVBoxLayout(host);
  layout->setContentsMargins(0, 0, 0, 0);
  SettingsActions actions;
  // The pane's actions reuse the model's hooks, so the switch and the update check keep their
  // model's behaviour.
  actions.assistantsChanged = model.hooks().assistantsChanged;
  actions.checkForUpdates = model.hooks().checkForUpdates;
  actions.helperPath = catalogue::assistantHelperPath();
  auto* window = new SettingsWindow(std::move(actions), host);
  window->setTab(SettingsTab::assistants);
  QTabWidget* tabs = window->tabs();
  QWidget* pane = tabs->currentWidget();
  // removeTab leaves the page widget alive. addWidget then moves it into the host.
  tabs->removeTab(tabs->currentIndex());
  layout->addWidget(pane);
  pane->setVisible(true);  // the tab widget hid it when it left
  return host;
}

// ---- Preparations --------------------------------------------------------------------------------------------------

QCoro::Task<> nothing(SceneModels&) { co_return; }

QSizeF editorSize(const SceneModels&) { return {1440, 900}; }
QSizeF rootSize(const SceneModels&) { return {1200, 760}; }

// Builds the central view of whichever model m.current holds at build time.
QWidget* currentRoot(SceneModels& m) { return makeCentralView(*m.current, nullptr); }

QCoro::Task<> newSample(SceneModels& m) { m.current = co_await openSampleModel(); }

// Replaces m.current with a fresh sample carrying the scene edits.
QCoro::Task<> newEditedSample(SceneModels& m) {
  m.current = co_await openSampleModel();
  applySceneEdits(*m.current);
}

void galleryPreview(AppModel& model) {
  // The gallery is shown even when no fewest-swipes proposal exists. In that case no preview
  // layout or title is set.
  model.setShowGallery(true);
  const auto proposals = model.organiseProposals();
  const auto it = proposals.find(OrganiseMode::fewestSwipes);
  if (it == proposals.end()) return;
  model.setPreviewLayout(it->second.layout);
  model.setPreviewTitle(catalogue::text("mode.fewestSwipes").toStdString());
}

QCoro::Task<> palette(SceneModels& m, std::string seed) {
  // Each palette scene opens a fresh sample. The light scene uses an empty seed and the dark scene
  // uses "folder".
  m.current = co_await openSampleModel();
  m.current->setPaletteSeed(std::move(seed));
  m.current->setShowPalette(true);
}

QCoro::Task<> deviceScene(SceneModels& m, SampleDevice device) {
  m.current = co_await openSampleModel(device);
  m.device = PhoneGeometry(m.current->deviceProfile());
  const QSizeF outer = outerSize(*m.device);
  // A device whose outer shape is wider than tall is drawn at 0.7. Any other is drawn at 1.
  m.deviceScale = outer.height() < outer.width() ? 0.7 : 1;
}

// deviceView and deviceSize read the geometry and scale that deviceScene stored, so deviceScene
// must prepare the scene first.
QWidget* deviceView(SceneModels& m) { return singlePhone(*m.current, *m.device, m.deviceScale); }
QSizeF deviceSize(const SceneModels& m) { return phoneSceneSize(*m.device, m.deviceScale); }

// The first app in page order; other kinds are skipped. Returns empty when the page has no app.
std::optional<ItemID> firstApp(const Page& page) {
  for (const HomeItem& item : page)
    if (item.isApp()) return item.id;
  return std::nullopt;
}

// The same as firstApp but searching from the page's end.
std::optional<ItemID> lastApp(const Page& page) {
  for (auto it = page.rbegin(); it != page.rend(); ++it)
    if (it->isApp()) return it->id;
  return std::nullopt;
}

// Written and synced before the scene's view is built.
void setSettingsSwitch(SceneModels& m, const char* key, bool value) {
  m.settings->setValue(QString::fromLatin1(key), value);
  m.settings->sync();
}

}  // namespace

// Makes up to three edits and one selection. Without a draft it changes nothing.
void applySceneEdits(AppModel& model) {
  if (!model.draft()) return;
  // A copy of the draft before any edit. Every choice below comes from this unedited layout, while
  // the final selection reads the edited draft.
  const Layout d = *model.draft();
  // Each edit is applied in its own applyEdits call, labelled from the catalogue.
  const auto transact = [&model](LayoutEdit edit) {
    const std::vector<LayoutEdit> edits{std::move(edit)};
    model.applyEdits(edits, catalogue::editLabel(edits).toStdString());
  };
  if (d.pages.size() >= 2) {
    const auto second = firstApp(d.pages[1]);
    // The first page's last app is looked up only when page 2 has an app. The swap needs both.
    const auto first = second ? lastApp(d.pages[0]) : std::nullopt;
    if (second && first) transact(edit::Swap{*second, *first});
  }
  // The first app on the last page goes to the library.
  if (!d.pages.empty())
    if (const auto app = firstApp(d.pages.back())) transact(edit::SendToLibrary{{*app}});
  // The raw ID of the last page's first item, of any kind. An empty value skips no library app.
  const std::string avoid = d.pages.empty() || d.pages.back().empty() ? std::string() : d.pages.back().front().id.raw();
  // Only one library app is placed, at page 0 with no slot given. It is the first one whose bundle
  // ID differs from `avoid`.
  for (const InstalledApp& app : model.libraryApps()) {
    if (!avoid.empty() && app.bundleID == avoid) continue;
    transact(edit::PlaceFromLibrary{app, container::PageAt{0}, std::nullopt});
    break;
  }
  // Selects the first app of the edited first page, when there is one.
  if (model.draft() && !model.draft()->pages.empty())
    if (const auto app = firstApp(model.draft()->pages.front())) model.setSelection({*app});
}

const std::vector<ScenePlan>& sceneTable() {
  using M = SceneModels;
  // Built once, and run in this order. Dark variants with `nothing` reuse the state their light
  // variant prepared.
  static const std::vector<ScenePlan> table = {
      {"01-welcome", false, true,
       [](M& m) -> QCoro::Task<> {
         m.current = bareModel();
         co_return;
       },
       currentRoot, rootSize},
      {"02-connect-no-device", false, true,
       [](M& m) -> QCoro::Task<> {
         // m.connect is made here and reused by the two scenes after it. Each of those only
         // changes its pairing state.
         m.connect = bareModel();
         m.connect->connect();
         co_return;
       },
       [](M& m) { return makeCentralView(*m.connect, nullptr); }, rootSize},
      {"02b-connect-trust", false, true,
       [](M& m) -> QCoro::Task<> {
         m.connect->setPairing(PairingState::trustPending());
         co_return;
       },
       [](M& m) { return makeCentralView(*m.connect, nullptr); }, rootSize},
      {"02c-connect-paired-dark", true, true,
       [](M& m) -> QCoro::Task<> {
         m.connect->setPairing(PairingState::paired());
         co_return;
       },
       [](M& m) { return makeCentralView(*m.connect, nullptr); }, rootSize},
      {"03-editor-light", false, true,
       [](M& m) -> QCoro::Task<> {
         // m.edited serves the editor, sidebar and details scenes. It is applied only at
         // "06-result-applied", which comes after all of those.
         m.edited = co_await openSampleModel();
         applySceneEdits(*m.edited);
       },
       [](M& m) { return makeCentralView(*m.edited, nullptr); }, editorSize},
      {"04-editor-dark", true, true, nothing, [](M& m) { return makeCentralView(*m.edited, nullptr); }, editorSize},
      {"20-sidebar-light", false, false, nothing, [](M& m) { return sidebarScene(*m.edited); },
       [](const M&) { return QSizeF(268, 860); }},
      {"20-sidebar-dark", true, false, nothing, [](M& m) { return sidebarScene(*m.edited); },
       [](const M&) { return QSizeF(268, 860); }},
      {"27-editor-no-changes-light", false, true,
       [](M& m) -> QCoro::Task<> { m.unedited = co_await openSampleModel(); },
       [](M& m) { return makeCentralView(*m.unedited, nullptr); }, editorSize},
      {"27-editor-no-changes-dark", true, true, nothing, [](M& m) { return makeCentralView(*m.unedited, nullptr); },
       editorSize},
      {"29-overview-details-light", false, true,
       [](M& m) -> QCoro::Task<> {
         // The details switch stays on for both details scenes. "28-panels-hidden" turns it back
         // off, and the run restores it at the end.
         setSettingsSwitch(m, "inspector.detailsOpen", true);
         co_return;
       },
       [](M& m) { return makeCentralView(*m.edited, nullptr); }, editorSize},
      {"29-overview-details-dark", true, true, nothing, [](M& m) { return makeCentralView(*m.edited, nullptr); },
       editorSize},
      {"28-panels-hidden", false, true,
       [](M& m) -> QCoro::Task<> {
         setSettingsSwitch(m, "inspector.detailsOpen", false);
         // m.unedited was opened by the no-changes scenes. No scene after this one uses it.
         m.unedited->setSidebarShown(false);
         m.unedited->setInspectorShown(false);
         co_return;
       },
       [](M& m) { return makeCentralView(*m.unedited, nullptr); }, editorSize},
      {"21-organise-gallery-light", false, true,
       [](M& m) -> QCoro::Task<> {
         m.current = co_await openSampleModel();
         galleryPreview(*m.current);
       },
       currentRoot, editorSize},
      {"21-organise-gallery-dark", true, true, nothing, currentRoot, editorSize},
      {"22-heat-overlay-light", false, true,
       [](M& m) -> QCoro::Task<> {
         m.current = co_await openSampleModel();
         m.current->setHeatOverlay(true);
       },
       currentRoot, editorSize},
      {"22-heat-overlay-dark", true, true, nothing, currentRoot, editorSize},
      {"23-command-palette-light", false, true, [](M& m) { return palette(m, ""); }, currentRoot, editorSize},
      {"23-command-palette-dark", true, true, [](M& m) { return palette(m, "folder"); }, currentRoot, editorSize},
      {"24-focus-mode", false, true,
       [](M& m) -> QCoro::Task<> {
         // m.focus carries edits and is reused by the compare and drawer scenes that follow.
         m.focus = co_await openSampleModel();
         applySceneEdits(*m.focus);
         m.focus->setStageMode(StageMode::focus);
         m.focus->setInspectorTab(InspectorTab::changes);
       },
       [](M& m) { return makeCentralView(*m.focus, nullptr); }, editorSize},
      {"25-compare-before", true, true,
       [](M& m) -> QCoro::Task<> {
         // The stage goes back to rows before comparing. This scene's state is what the drawer
         // scene then undoes.
         m.focus->setStageMode(StageMode::row);
         m.focus->startComparing();
         m.focus->setInspectorTab(InspectorTab::history);
         co_return;
       },
       [](M& m) { return makeCentralView(*m.focus, nullptr); }, editorSize},
      {"26-drawer-expanded", false, true,
       [](M& m) -> QCoro::Task<> {
         m.focus->setComparing(false);
         m.focus->setDrawerExpanded(true);
         m.focus->setSelection({});
         co_return;
       },
       [](M& m) { return makeCentralView(*m.focus, nullptr); }, editorSize},
      {"10-phone-closeup", false, false,
       [](M& m) -> QCoro::Task<> {
         // m.reference is stored only here. The folder, drag-state and icon-appearance scenes size
         // their phones with it, so this scene must come before them.
         m.closeup = co_await openSampleModel();
         m.reference = PhoneGeometry(m.closeup->deviceProfile());
       },
       [](M& m) { return singlePhone(*m.closeup, m.reference, 1); },
       [](const M& m) { return phoneSceneSize(m.reference, 1); }},
      {"11-editor-duo", false, true,
       [](M& m) -> QCoro::Task<> { m.current = co_await openSampleModel(SampleDevice::iPhoneDuo); }, currentRoot,
       editorSize},
      {"16-folder-open", false, false,
       [](M& m) -> QCoro::Task<> {
         m.current = co_await openSampleModel();
         std::optional<ItemID> folder;
         // The first folder on the first page is opened. With none, setOpenFolder gets an empty
         // value.
         if (m.current->draft() && !m.current->draft()->pages.empty())
           for (const HomeItem& item : m.current->draft()->pages.front())
             if (item.isFolder()) {
               folder = item.id;
               break;
             }
         m.current->setOpenFolder(folder);
       },
       [](M& m) { return singlePhone(*m.current, m.reference, 1); },
       [](const M& m) { return phoneSceneSize(m.reference, 1); }},
      {"17-drag-states", false, false,
       [](M& m) -> QCoro::Task<> {
         // Two separate models, so each phone has its own drag. The left view shows page 1 and the
         // right view shows page 0.
         m.dragLeft = co_await openSampleModel();
         m.dragRight = co_await openSampleModel();
         if (const auto& d = m.dragLeft->draft(); d && !d->pages.empty())
           if (const auto app = lastApp(d->pages.front())) m.dragLeft->liftItem(*app);
         // The hover is set even when no app was lifted. In that case paintCarried draws nothing
         // on that phone.
         m.dragLeft->hoverEnter(drop_target::InContainer{container::PageAt{1}});
         if (const auto& d = m.dragRight->draft(); d && d->pages.size() >= 2) {
           const auto held = firstApp(d->pages[1]);
           const auto under = firstApp(d->pages[0]);
           if (held && under) {
             // The first app of page 2 is held over the first app of page 1.
             m.dragRight->liftItem(*held);
             m.dragRight->hoverEnter(drop_target::Item{*under});
           }
         }
       },
       [](M& m) -> QWidget* {
         const QSizeF cell = phoneCell(m.reference, 0.75);
         return new PhoneRowView({{m.dragLeft.get(), 1, 0.75, cell}, {m.dragRight.get(), 0, 0.75, cell}}, 48,
                                 Qt::AlignTop);
       },
       [](const M& m) {
         const QSizeF outer = outerSize(m.reference);
         // Two phones at 0.75 plus 128 = 40 + 48 + 40. The height adds the same 130 as a single
         // phone scene.
         return QSizeF(outer.width() * 1.5 + 128, outer.height() * 0.75 + 130);
       }},
      {"12-device-iPhone16e", false, false, [](M& m) { return deviceScene(m, SampleDevice::iPhone16e); }, deviceView,
       deviceSize},
      {"13-device-iPhoneSE", false, false, [](M& m) { return deviceScene(m, SampleDevice::iPhoneSE); }, deviceView,
       deviceSize},
      {"14-device-iPadAir11", false, false, [](M& m) { return deviceScene(m, SampleDevice::iPadAir11); }, deviceView,
       deviceSize},
      {"15-icon-appearances", false, false,
       [](M& m) -> QCoro::Task<> {
         // One model per appearance: the appearance is the model's, and the four phones show at once.
         m.appearances.clear();
         // One freshly opened sample per icon appearance, awaited one after another and kept in
         // table order.
         for (const IconAppearance appearance : allIconAppearances) {
           std::shared_ptr<AppModel> model = co_await openSampleModel();
           model->setIconAppearance(appearance);
           m.appearances.push_back(std::move(model));
         }
       },
       [](M& m) -> QWidget* {
         std::vector<PhoneRowView::Phone> phones;
         for (const auto& model : m.appearances) phones.push_back({model.get(), 0, 0.62, phoneCell(m.reference, 0.62)});
         return new PhoneRowView(phones, 32, Qt::AlignVCenter);
       },
       [](const M& m) {
         const QSizeF outer = outerSize(m.reference);
         // Four phones with gaps of 32 and margins of 40: 4w + 3 × 32 + 80 = 4(w + 32) + 48, where
         // w is the phone's drawn width. This fits only when there are four appearances.
         return QSizeF((outer.width() * 0.62 + 32) * 4 + 48, outer.height() * 0.62 + 130);
       }},
      {"18-app-icon-row", false, false, nothing, [](M&) -> QWidget* { return new AppIconRowView(iconRowPaths()); },
       [](const M&) { return QSizeF(1008, 230); }},
      {"19-app-icon-row-dark", true, false, nothing, [](M&) -> QWidget* { return new AppIconRowView(iconRowPaths()); },
       [](const M&) { return QSizeF(1008, 230); }},
      {"05-review", true, true,
       [](M& m) -> QCoro::Task<> {
         // m.review is reused by the assistants scene at the end of the table.
         m.review = co_await openSampleModel();
         applySceneEdits(*m.review);
         m.review->setShowReview(true);
       },
       [](M& m) { return makeCentralView(*m.review, nullptr); }, editorSize},
      {"07-apply-progress", true, true,
       [](M& m) -> QCoro::Task<> {
         m.current = co_await openSampleModel();
         applySceneEdits(*m.current);
         m.current->setShowReview(true);
         // The apply progress is set directly to a running write phase. No apply runs for this
         // scene.
         m.current->setApplyPhase(apply_phase::Running{ApplyStep::write, false});
       },
       currentRoot, editorSize},
      {"06-result-applied", true, true,
       [](M& m) -> QCoro::Task<> {
         // Runs a real apply on m.edited, awaited, with the untested confirmation set first. This
         // is why every other m.edited scene comes earlier.
         m.edited->setUntestedConfirmed(true);
         co_await m.edited->apply();
         m.edited->setShowReview(true);
       },
       [](M& m) { return makeCentralView(*m.edited, nullptr); }, editorSize},
      {"09-settings-ai-assistants", false, true, nothing, [](M& m) { return assistantsPane(*m.review); },
       [](const M&) { return QSizeF(600, 500); }},
  };
  return table;
}

QCoro::Task<QStringList> runScreenshotScenes(QString directory, QStringList arguments, QSettings& settings,
                                             std::chrono::milliseconds settle) {
  // Creates the directory, with its parents, if it does not exist.
  QDir().mkpath(directory);
  // Every top-level widget is hidden for the run. The run does not show them again.
  for (QWidget* w : QApplication::topLevelWidgets()) w->hide();
  // Saved before the defaults are written over them, so restoring brings back the person's own
  // values.
  const SavedSwitches saved = saveDefaultSwitches(settings);
  for (const DefaultSwitch& s : kDefaultSwitches) settings.setValue(QString::fromLatin1(s.key), s.value);
  settings.sync();
  AppearanceOverride appearance;
  QStringList failed;
  SceneModels models;
  models.settings = &settings;
  for (const ScenePlan& plan : sceneTable()) {
    // prepare runs even for scenes that "--only" leaves out. Later scenes therefore still find the
    // models they rely on.
    co_await plan.prepare(models);
    SceneRequest request;
    request.name = plan.name;
    request.dark = plan.dark;
    request.chrome = plan.chrome;
    // The assistants scene is titled with the settings pane's name. Every other scene uses the
    // product's display name.
    request.title = plan.name == QLatin1String("09-settings-ai-assistants")
                        ? catalogue::text("settings.assistants")
                        : QString::fromUtf8(Brand::displayName.data(), qsizetype(Brand::displayName.size()));
    // The size is asked for after prepare, since some sizes read geometry that prepare stored.
    const QSizeF size = plan.size(models);
    request.width = size.width();
    request.height = size.height();
    SceneModels* m = &models;
    // The lambda captures only a pointer and a function pointer. The view is built from the models
    // as they are when renderScene calls it.
    QWidget* (*view)(SceneModels&) = plan.view;
    // Made in a statement of its own: GCC 12 destroys temporaries of a co_await expression twice.
    QCoro::Task<bool> render =
        renderScene([m, view] { return view(*m); }, request, directory, arguments, appearance, settle);
    const bool written = co_await render;
    // A failed scene is recorded and the run carries on. The caller gets the list of failed names.
    if (!written) failed << plan.name;
  }
  // Reset before the switches are restored. The destructor's later reset then finds nothing saved.
  appearance.reset();
  settings.sync();
  restoreDefaultSwitches(settings, saved);
  co_return failed;
}

}  // namespace gridloom
