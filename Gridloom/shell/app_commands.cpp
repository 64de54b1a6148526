/*
 * Builds the Edit and View menu entries that drive AppModel, each with its shortcuts from
 * menuShortcuts and a catalogue title with mnemonics removed. add() creates an action and records
 * it in actions_ keyed by its MenuCommand. refresh() reads those entries with at(), so the
 * constructor creates every command before its first refresh call. A fixed set of model change
 * signals reruns refresh, which re-derives enabled and checked state and the sidebar and inspector
 * titles. Zoom steps move by 0.2, snapped to tenths and clamped to kZoomMin..kZoomMax.
 */
#include "Gridloom/shell/app_commands.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <cmath>

#include "Gridloom/model/app_model.h"
#include "Gridloom/model/text_catalogue.h"
#include "Gridloom/style/mnemonic_text.h"
#include "layout/layout_diff.h"

namespace gridloom {

namespace {
// Rounding to tenths stops repeated 0.2 steps from drifting: 1.0 + 0.2 gives 1.2000000000000002,
// times 10 rounds to 12, which comes back as 1.2.
double onGrid(double value) { return std::round(value * 10) / 10; }
}  // namespace

// The clamp keeps repeated presses at kZoomMax or kZoomMin instead of passing them.
double zoomStepUp(double zoom) { return std::min(onGrid(zoom + 0.2), kZoomMax); }
double zoomStepDown(double zoom) { return std::max(onGrid(zoom - 0.2), kZoomMin); }

// Zoom-in is the only command with two sequences. An enum value the switch does not handle gets no
// shortcut.
QList<QKeySequence> menuShortcuts(MenuCommand command) {
  const auto ctrl = Qt::CTRL;
  switch (command) {
    case MenuCommand::undo: return {QKeySequence(ctrl | Qt::Key_Z)};
    case MenuCommand::redo: return {QKeySequence(ctrl | Qt::SHIFT | Qt::Key_Z)};
    // The Mac's Delete key is Backspace here.
    case MenuCommand::sendToBank: return {QKeySequence(ctrl | Qt::Key_Backspace)};
    case MenuCommand::find: return {QKeySequence(ctrl | Qt::Key_F)};
    case MenuCommand::toggleSidebar: return {QKeySequence(ctrl | Qt::META | Qt::Key_S)};
    case MenuCommand::toggleInspector: return {QKeySequence(ctrl | Qt::ALT | Qt::Key_I)};
    // "+" needs Shift on most layouts; Ctrl+= is the same key without it.
    case MenuCommand::zoomIn: return {QKeySequence(ctrl | Qt::Key_Plus), QKeySequence(ctrl | Qt::Key_Equal)};
    case MenuCommand::zoomOut: return {QKeySequence(ctrl | Qt::Key_Minus)};
    case MenuCommand::commandPalette: return {QKeySequence(ctrl | Qt::Key_K)};
    case MenuCommand::organise: return {QKeySequence(ctrl | Qt::SHIFT | Qt::Key_O)};
    case MenuCommand::usageMap: return {QKeySequence(ctrl | Qt::SHIFT | Qt::Key_H)};
    case MenuCommand::stageRow: return {QKeySequence(ctrl | Qt::Key_1)};
    case MenuCommand::stageFocus: return {QKeySequence(ctrl | Qt::Key_2)};
    case MenuCommand::readAgain: return {QKeySequence(ctrl | Qt::Key_R)};
  }
  return {};
}

// The lambdas hold a raw pointer to the model and model_ is a reference, so the model must outlive
// this object.
AppCommands::AppCommands(AppModel& model, QMenu* edit, QMenu* view, std::function<bool()> confirmReadAgain,
                         QObject* parent)
    : QObject(parent), model_(model), confirmReadAgain_(std::move(confirmReadAgain)) {
  AppModel* m = &model;
  // Edit: in place of the standard undo and redo, then the App Bank and find items.
  add(edit, MenuCommand::undo, "toolbar.undo", [m] { m->undo(); });
  add(edit, MenuCommand::redo, "toolbar.redo", [m] { m->redo(); });
  edit->addSeparator();
  add(edit, MenuCommand::sendToBank, "action.sendToBank", [m] { m->sendSelectionToBank(); });
  add(edit, MenuCommand::find, "toolbar.find", [m] { m->setShowFind(true); });

  // View: sidebar and inspector, zoom, the editor's panels, the stage, icon appearance and reading again.
  add(view, MenuCommand::toggleSidebar, "sidebar.toggle.hide", [m] { m->setSidebarShown(!m->sidebarShown()); });
  add(view, MenuCommand::toggleInspector, "inspector.toggle.hide",
      [m] { m->setInspectorShown(!m->inspectorShown()); });
  view->addSeparator();
  add(view, MenuCommand::zoomIn, "toolbar.zoomIn", [m] { m->setZoom(zoomStepUp(m->zoom())); });
  add(view, MenuCommand::zoomOut, "toolbar.zoomOut", [m] { m->setZoom(zoomStepDown(m->zoom())); });
  view->addSeparator();
  add(view, MenuCommand::commandPalette, "cmd.menu", [m] { m->setShowPalette(!m->showPalette()); });
  add(view, MenuCommand::organise, "gallery.title", [m] { m->setShowGallery(!m->showGallery()); });
  // No run callback is passed, because triggered(bool) is connected separately to carry the new
  // checked state into the model.
  QAction* usage = add(view, MenuCommand::usageMap, "heat.toggle", {});
  usage->setCheckable(true);
  connect(usage, &QAction::triggered, this, [m](bool on) { m->setHeatOverlay(on); });

  stageMenu_ = view->addMenu(withoutMnemonics(catalogue::text("stage.layout")));
  // A QActionGroup is exclusive by default, so only one stage stays checked.
  auto* stages = new QActionGroup(this);
  for (const auto& [command, key, mode] : {std::tuple{MenuCommand::stageRow, "stage.row", StageMode::row},
                                           std::tuple{MenuCommand::stageFocus, "stage.focus", StageMode::focus}}) {
    QAction* a = add(stageMenu_, command, key, [m, mode] { m->setStageMode(mode); });
    a->setCheckable(true);
    stages->addAction(a);
  }
  view->addSeparator();
  iconMenu_ = view->addMenu(withoutMnemonics(catalogue::text("view.iconAppearance")));
  auto* appearances = new QActionGroup(this);
  // These actions bypass add(), so they have no actions_ entry or shortcut. iconActions_ follows
  // allIconAppearances order, which refresh relies on when it pairs them by index.
  for (IconAppearance appearance : allIconAppearances) {
    QAction* a = iconMenu_->addAction(withoutMnemonics(catalogue::iconAppearanceTitle(appearance)));
    a->setCheckable(true);
    appearances->addAction(a);
    connect(a, &QAction::triggered, this, [m, appearance] { m->setIconAppearance(appearance); });
    iconActions_ << a;
  }
  // The lambda captures this because readAgain needs model_ and the confirmation callback.
  add(view, MenuCommand::readAgain, "toolbar.readAgain", [this] { readAgain(); });

  // Any of these signals reruns the whole refresh.
  for (auto signal : {&AppModel::modeChanged, &AppModel::showReviewChanged, &AppModel::undoStackChanged,
                      &AppModel::redoStackChanged, &AppModel::selectionChanged, &AppModel::zoomChanged,
                      &AppModel::sidebarShownChanged, &AppModel::inspectorShownChanged,
                      &AppModel::heatOverlayChanged, &AppModel::stageModeChanged, &AppModel::iconAppearanceChanged})
    connect(&model, signal, this, &AppCommands::refresh);
  // The first call syncs every action with the model's current state.
  refresh();
}

QAction* AppCommands::add(QMenu* menu, MenuCommand command, const char* titleKey, std::function<void()> run) {
  QAction* a = menu->addAction(withoutMnemonics(catalogue::text(titleKey)));
  a->setShortcuts(menuShortcuts(command));
  // An empty run leaves the action unconnected, so its owner wires it up.
  if (run) connect(a, &QAction::triggered, this, [run = std::move(run)] { run(); });
  actions_[command] = a;
  return a;
}

void AppCommands::readAgain() {
  const auto& diff = model_.diff();
  // The user is asked only when there is a non-empty diff and a callback exists. A false answer
  // cancels, and with no callback the layout is read without asking.
  if (diff && !diff->isEmpty() && confirmReadAgain_ && !confirmReadAgain_()) return;
  model_.readLayout();  // runs to its end by itself; it shows its own progress and errors
}

void AppCommands::refresh() {
  const bool review = model_.showReview();
  // Review counts as not editing, even in editor mode.
  const bool editing = model_.mode() == AppMode::editor && !review;
  const auto set = [this](MenuCommand c, bool enabled) { actions_.at(c)->setEnabled(enabled); };
  set(MenuCommand::undo, !model_.undoStack().empty() && !review);
  set(MenuCommand::redo, !model_.redoStack().empty() && !review);
  set(MenuCommand::sendToBank, !model_.selection().empty() && !review);
  for (MenuCommand c : {MenuCommand::find, MenuCommand::toggleSidebar, MenuCommand::toggleInspector,
                        MenuCommand::commandPalette, MenuCommand::organise, MenuCommand::usageMap,
                        MenuCommand::stageRow, MenuCommand::stageFocus, MenuCommand::readAgain})
    set(c, editing);
  set(MenuCommand::zoomIn, editing && model_.zoom() < kZoomMax);
  set(MenuCommand::zoomOut, editing && model_.zoom() > kZoomMin);
  stageMenu_->setEnabled(editing);
  // Icon appearance depends only on editor mode, so it stays available during review.
  iconMenu_->setEnabled(model_.mode() == AppMode::editor);
  for (QAction* a : iconActions_) a->setEnabled(model_.mode() == AppMode::editor);

  // The sidebar and inspector titles swap with their shown state.
  actions_.at(MenuCommand::toggleSidebar)->setText(withoutMnemonics(catalogue::sidebarToggleTitle(model_.sidebarShown())));
  actions_.at(MenuCommand::toggleInspector)->setText(withoutMnemonics(catalogue::inspectorToggleTitle(model_.inspectorShown())));
  actions_.at(MenuCommand::usageMap)->setChecked(model_.heatOverlay());
  actions_.at(MenuCommand::stageRow)->setChecked(model_.stageMode() == StageMode::row);
  actions_.at(MenuCommand::stageFocus)->setChecked(model_.stageMode() == StageMode::focus);
  // The action at index i is checked when the appearance at the same index is the model's current
  // one.
  for (int i = 0; i < iconActions_.size(); ++i)
    iconActions_[i]->setChecked(allIconAppearances[i] == model_.iconAppearance());
}

}  // namespace gridloom
