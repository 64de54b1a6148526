#pragma once
// The shelf below the canvas: the App Bank and App Library cards, the App Library search and the drawer toggle in
// the header strip, and, while the drawer is open, the App Bank grid beside the App Library chips and tiles. The
// cards and columns are drop zones of the "shelf" region; the tiles are drag sources handed to the drag engine.
#include <QWidget>

#include "Gridloom/canvas/drop_registry.h"
#include "Gridloom/editor/editor_hooks.h"
#include "Gridloom/editor/editor_rules.h"
#include "Gridloom/editor/presence.h"
#include "Gridloom/model/app_model.h"
#include "Gridloom/style/chrome_buttons.h"
#include "Gridloom/style/control_accessibility.h"
#include "Gridloom/style/model_icon_source.h"

class QLineEdit;
class QHBoxLayout;
class QScrollArea;

namespace gridloom {

// The lines of a card in the shelf's strip at a text width: the title on one line when it fits (else broken at a
// word onto two), the subtitle on two lines under a one-line title and on one under two, the last line elided.
struct ShelfCardLines {
  QStringList title, subtitle;
};
ShelfCardLines shelfCardLines(const QString& title, const QString& subtitle, double width,
                              const QPaintDevice* device = nullptr);

// One app of the App Library: icon, name, a check badge when placed; click, drag, menu and accessibility actions.
class LibraryTile : public QWidget, public AccessibleElement {
  Q_OBJECT
 public:
  LibraryTile(AppModel& model, InstalledApp app, EditorHooks hooks, QWidget* parent = nullptr);
  const InstalledApp& app() const { return app_; }
  bool placed() const { return isPlaced(model_.draft(), app_.bundleID); }
  // The edits of the menu and accessibility actions; nothing for a placed app.
  void placeOnPage1();
  void placeOnLastPage();
  void sendToBank();
  void activate();  // the click
  // Two named actions, always attached: for a placed app they do nothing.
  QStringList accessibleActionNames() const override;
  void doAccessibleAction(const QString& name) override;
  QSize sizeHint() const override { return {64, 72}; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void contextMenuEvent(QContextMenuEvent*) override;

 private:
  void place(const Container& container);
  // The name and tooltip say where the app is now: computed again whenever the draft changes.
  void refreshLabels();
  AppModel& model_;
  InstalledApp app_;
  EditorHooks hooks_;
  ModelIconSource icons_;
  std::optional<QPointF> press_;
  bool dragging_ = false;
};

// To assistive technology a group of its controls and the App Bank's tiles drawn on the collapsed shelf.
class ShelfView : public QWidget, public AccessibleElement {
  Q_OBJECT
 public:
  QAccessible::Role accessibleRole() const override { return QAccessible::Grouping; }
  bool accessibleChildrenIgnored() const override { return false; }
  std::vector<AccessiblePart> accessibleParts() const override;
  static constexpr int kStripHeight = 62;
  static constexpr int kDrawerHeight = 176;
  ShelfView(AppModel& model, DropRegistry& registry, EditorHooks hooks, QWidget* parent = nullptr,
            AnimationDriver& driver = AnimationDriver::shared());
  ~ShelfView() override;

  const LibraryFilter& filter() const { return filter_; }
  void setFilter(LibraryFilter filter);
  QLineEdit* searchField() const { return search_; }
  QAbstractButton* drawerToggle() const { return toggle_; }
  QWidget* drawer() const { return drawer_; }
  std::vector<LibraryFilter> libraryFilters() const;
  std::vector<InstalledApp> libraryItems() const;
  QSize sizeHint() const override;
  // The header strip's cards, and the text column of the App Library card (between its badge and its pill).
  QRectF bankCardRect() const;
  QRectF libraryCardRect() const;
  QRectF libraryTextRect() const;
  // The count pills' figures as drawn now.
  TextRoll bankCountRoll() const { return bankCount_.state(); }
  TextRoll libraryCountRoll() const { return libraryCount_.state(); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void moveEvent(QMoveEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;

 private:
  void rebuild();
  void rebuildLibrary();
  void placeDrawer();
  void styleSearchField(ColorScheme scheme);
  void registerZones();
  // The header strip's cards and the search field's width, as the strip's width leaves room for them.
  struct StripLayout {
    QRectF bank, library;
    int searchWidth = 0;
  };
  StripLayout stripLayout() const;
  // The App Bank's first tiles drawn on its card while the drawer is closed.
  std::vector<QRectF> bankPreviews() const;
  bool bankHot() const;
  bool libraryHot() const;

  AppModel& model_;
  DropRegistry& registry_;
  EditorHooks hooks_;
  ModelIconSource icons_;
  LibraryFilter filter_ = library_filter::NotOnHome{};
  QLineEdit* search_;
  PressableButton* toggle_;
  QWidget* drawer_;
  QScrollArea* bankScroll_;
  QScrollArea* chipsScroll_;
  QWidget* chips_;
  QScrollArea* tilesScroll_;
  FrameKey bankCardKey_ = newFrameKey(), libraryCardKey_ = newFrameKey();
  FrameKey bankColumnKey_ = newFrameKey(), libraryColumnKey_ = newFrameKey();
  // What the drawer's widgets were made for.
  std::vector<HomeItem> shownBank_;
  std::vector<std::pair<QString, bool>> shownChips_;
  std::vector<std::pair<InstalledApp, bool>> shownTiles_;
  Presence drawerIn_;
  RollingFigure bankCount_, libraryCount_;
};

}  // namespace gridloom
