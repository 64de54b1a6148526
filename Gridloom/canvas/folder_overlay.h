#pragma once
// The open folder over its page: a veil over the drawn screen of the column that holds the folder, the folder's
// name (renamed in place), a glass panel with one folder page of items on three columns, and a row of page dots
// followed by the plus that starts a new folder page. Everything in it is a drop zone of priority 1, so it wins
// over the page beneath; its tiles are drag sources like the stage's (the canvas's drag signal carries them).
// Its tiles move like the stage's: reflow springs to new places, the selection ring and state scales on the quick
// spring, the wobble of a targeted tile on the canvas's animation driver; with reduce motion all of it is at once.
// Each change repaints only what it touches (a tile's reach, the panel, the plus, the header, the dots).
//
// API:
//   folderOverlayShownHere(model, pages, first)    whether the column with these pages shows the open folder
//   layoutFolderOverlay(...)                       where the header, panel, tiles, dots and plus lie (stage space)
//   trimFolderName / commitFolderName              the rename rule: trimmed, never blank, one undo step
//   FolderOverlay                                  the canvas layer: draws, registers zones, takes the clicks
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "Gridloom/canvas/canvas_accessibility.h"
#include "Gridloom/canvas/canvas_view.h"
#include "Gridloom/canvas/overlay_layer.h"
#include "Gridloom/canvas/tile_style.h"
#include "Gridloom/style/animation_driver.h"
#include "Gridloom/style/model_icon_source.h"
#include "Gridloom/style/phone_geometry.h"

#include <QLineEdit>

namespace gridloom {

class AppModel;

// Whether the column showing `pages` (the first column when `first`) shows the open folder: the column of the
// draft page that holds it, or the first column for a folder in the dock, the App Bank or nowhere in the draft.
bool folderOverlayShownHere(const AppModel& model, const std::vector<int>& pages, bool first);

struct FolderOverlayLayout {
  ItemID folder;
  QRectF screen;  // the veil: the whole drawn screen
  QRectF header;
  QRectF panel;
  double panelRadius = 0;
  double cellWidth = 0;
  double rowHeight = 0;
  int pageCount = 0;  // folder pages (0 for an empty folder)
  int current = 0;    // the folder page shown, clamped
  std::vector<TileLayout> tiles;  // the items of the page shown, art and label in stage space
  std::vector<QRectF> dots;       // click areas; one dot for an empty folder
  QRectF plus;                    // the new-page target, padded
};

// `folderPage` beyond the last page draws the last one; `headerHeight` is the name's line height (28 × scale bold).
FolderOverlayLayout layoutFolderOverlay(const PhoneGeometry& geometry, double scale, const QRectF& screen,
                                        const HomeItem& folder, int folderPage, double headerHeight);

// Trims the Unicode space separators and tabs at both ends; line breaks stay.
QString trimFolderName(const QString& typed);
// Renames the folder to the trimmed text as one undo step ("Rename folder"); nothing for a blank text or the
// folder's current name. True when the draft changed.
bool commitFolderName(AppModel& model, const ItemID& folder, const QString& typed);

class FolderOverlay final : public OverlayLayer, public CanvasAccessSource {
  Q_OBJECT

 public:
  // Adds itself to the canvas.
  explicit FolderOverlay(CanvasView& canvas);
  ~FolderOverlay() override;

  // The overlay as the canvas shows it now; none while no column shows a folder.
  std::optional<FolderOverlayLayout> currentLayout() const;

  // The view state: the name shown or being edited (outside editing, the folder's own), the folder page shown,
  // and whether the name is being edited.
  const QString& name() const { return name_; }
  int folderPage() const { return folderPage_; }
  bool editingName() const { return editingName_; }
  QLineEdit* nameField() const { return field_; }
  // A tile's artwork and whole stack where they are drawn now (mid-animation included), stage space.
  std::optional<QRectF> tileArt(const ItemID& id) const;
  std::optional<QRectF> tileBounds(const ItemID& id) const;
  // A tile's animated values at this frame (place, ring, scales, wobble), as it is drawn.
  std::optional<TileFrame> tileFrame(const ItemID& id) const;

  void paintStage(QPainter& painter, const CanvasView& canvas, const QRectF& stageRect) override;
  bool mousePress(CanvasView& canvas, QMouseEvent* event) override;
  bool mouseMove(CanvasView& canvas, QMouseEvent* event) override;
  bool mouseRelease(CanvasView& canvas, QMouseEvent* event) override;
  bool mouseDoubleClick(CanvasView& canvas, QMouseEvent* event) override;
  bool contextMenu(CanvasView& canvas, QContextMenuEvent* event) override;
  void framesChanged(CanvasView& canvas) override;
  // A group named by the folder: its name (a button that starts renaming; the field speaks for itself while it is
  // edited), its tiles as the stage's, and the page dots (checked: the page shown).
  std::vector<CanvasAccessNode> accessNodes() const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class Part { none, veil, panel, header, dot, plus, tile };
  struct Hit {
    Part part = Part::none;
    int index = -1;  // dot or tile
  };
  struct Press {
    Hit hit;
    QPointF widget;
    bool dragging = false;
  };
  struct TileNode;
  // What the overlay drew last, to repaint only what changes.
  struct Shown {
    FolderOverlayLayout layout;
    double scale = 0;
    bool panelHovered = false;
    bool plusHovered = false;
    QString header;
    bool editing = false;
  };
  Hit hitAt(const FolderOverlayLayout& layout, const QPointF& stagePoint) const;
  QString shownFolderName() const;
  void resetEditing();
  void startEditing();
  void finishEditing(bool commit);
  void placeField();
  // Follows the model: lays the overlay out, moves the tiles, repaints what changed and registers the zones.
  void sync() { guarded(&FolderOverlay::syncOnce); }
  void syncOnce();
  // Runs one step of following the model; a sync asked for meanwhile runs after it (see syncing_).
  void guarded(void (FolderOverlay::*step)());
  void flashChanged();
  void syncStates();
  void showFlashedPage();
  void updateJiggle();
  void registerZones(const FolderOverlayLayout& layout);
  void clearRegistry();
  void updateNode(TileNode& node);
  const TileNode* node(const ItemID& id) const;
  TileFrame frameOf(const TileNode& node) const;
  double headerHeight() const;

  AppModel& model_;
  DropRegistry& registry_;
  ModelIconSource icons_;
  QString name_;
  int folderPage_ = 0;
  bool editingName_ = false;
  QPointer<QLineEdit> field_;
  std::optional<ItemID> shownFolder_;
  std::optional<Press> press_;
  std::vector<FrameKey> zoneKeys_;
  std::vector<std::pair<ItemID, FrameKey>> frameKeys_;
  AnimationDriver& driver_;
  std::map<ItemID, std::unique_ptr<TileNode>> nodes_;
  std::vector<TileNode*> order_;  // the tiles of the page shown, in order
  std::optional<Shown> shown_;
  AnimatedValue flashProgress_;  // 0…3: the found item's three pops
  AnimatedValue jiggleClock_;  // runs on the driver while a tile wobbles; its ticks repaint the wobbling tiles
  bool framesDirty_ = false;   // a tile moved: its zone and frame are written at the tick's end
  // A value stopped outside a tick makes the driver report a tick, on which the canvas writes its frames and asks its
  // layers to follow: a sync asked for while one runs is run again after it instead of inside it.
  bool syncing_ = false;
  bool resync_ = false;
};

}  // namespace gridloom
