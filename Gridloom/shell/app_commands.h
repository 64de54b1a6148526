#pragma once
// The application's menu commands: Edit (undo, redo, send to App Bank, find), View (sidebar and inspector toggles,
// zoom, palette, organise, usage map, stage arrangement, icon appearance, read again). Each item reads or writes the
// model; titles, check marks and availability follow the model's signals. While the review sheet is shown only the
// icon appearance choices stay available. Command maps to Ctrl, Option to Alt and Control to Meta.
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <functional>
#include <map>

class QAction;
class QActionGroup;
class QMenu;
class QMenuBar;

namespace gridloom {

class AppModel;

// The zoom steps of the menu and the toolbar: ±0.2, onto the 0.1 grid (halves away from zero), within 0.6…1.6.
inline constexpr double kZoomMin = 0.6;
inline constexpr double kZoomMax = 1.6;
double zoomStepUp(double zoom);
double zoomStepDown(double zoom);

enum class MenuCommand {
  undo,
  redo,
  sendToBank,
  find,
  toggleSidebar,
  toggleInspector,
  zoomIn,
  zoomOut,
  commandPalette,
  organise,
  usageMap,
  stageRow,
  stageFocus,
  readAgain,
};

// The key equivalents; toolbar help texts name these (QKeySequence::toString(QKeySequence::NativeText)).
QList<QKeySequence> menuShortcuts(MenuCommand command);

class AppCommands : public QObject {
  Q_OBJECT
 public:
  // Adds the commands to `edit` and `view` (created by the caller). `confirmReadAgain` is asked before a read
  // replaces a draft that differs from the layout as read; true goes on.
  AppCommands(AppModel& model, QMenu* edit, QMenu* view, std::function<bool()> confirmReadAgain,
              QObject* parent = nullptr);

  QAction* action(MenuCommand command) const { return actions_.at(command); }
  QMenu* stageMenu() const { return stageMenu_; }
  QMenu* iconAppearanceMenu() const { return iconMenu_; }
  QList<QAction*> iconAppearanceActions() const { return iconActions_; }

  // Brings titles, marks and availability up to date (also called on every model change they read).
  void refresh();

 private:
  QAction* add(QMenu* menu, MenuCommand command, const char* titleKey, std::function<void()> run);
  void readAgain();

  AppModel& model_;
  std::function<bool()> confirmReadAgain_;
  std::map<MenuCommand, QAction*> actions_;
  QMenu* stageMenu_ = nullptr;
  QMenu* iconMenu_ = nullptr;
  QList<QAction*> iconActions_;
};

}  // namespace gridloom
