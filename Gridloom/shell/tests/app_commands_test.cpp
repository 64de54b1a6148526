/*
 * Tests that AppCommands enables, titles, checks and triggers its menu actions from AppModel state
 * on the welcome screen, in the editor and under the review, and also covers the zoom step
 * functions and the shortcut table. Every AppCommands test goes through Menus, which builds a
 * headless model, the two menus and a confirmation callback, then wires AppCommands to them. State
 * is changed either by triggering an action or by calling the model directly, and both paths must
 * update the actions. openSample blocks until the model reaches editor mode, so it has to run
 * before any check that needs the editor.
 */
#include "Gridloom/shell/app_commands.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <qcoro/qcorotask.h>

#include "Gridloom/model/app_model.h"
#include "Gridloom/shell/service_wiring.h"

namespace gridloom {
namespace {

// Members initialise in declaration order, so model, edit and view must stay above commands:
// AppCommands receives *model and the menu pointers in its initialiser.
struct Menus {
  std::unique_ptr<AppModel> model = makeHeadlessModel();
  QMenu edit, view;
  int confirmations = 0;
  bool confirm = false;
  // The callback counts each question and answers with confirm, so a test can decline and then
  // check how many times it was asked.
  AppCommands commands{*model, &edit, &view, [this] {
                         ++confirmations;
                         return confirm;
                       }};
  bool on(MenuCommand c) const { return commands.action(c)->isEnabled(); }
  void trigger(MenuCommand c) { commands.action(c)->trigger(); }
  // QCoro::waitFor blocks on the coroutine, so the model is already in editor mode when this
  // returns.
  void openSample() { QCoro::waitFor(model->openSample(std::chrono::milliseconds(0))); }
};

// These commands depend only on the mode. Undo, redo and sendToBank also need history or a
// selection, so the tests check them separately.
constexpr MenuCommand editorOnly[] = {MenuCommand::find,           MenuCommand::toggleSidebar, MenuCommand::toggleInspector,
                                      MenuCommand::zoomIn,         MenuCommand::zoomOut,       MenuCommand::commandPalette,
                                      MenuCommand::organise,       MenuCommand::usageMap,      MenuCommand::stageRow,
                                      MenuCommand::stageFocus,     MenuCommand::readAgain};

TEST(ZoomSteps, StayOnTheGridWithinLimits) {
  struct Row {
    double from, up, down;
  } rows[] = {{1.0, 1.2, 0.8}, {1.4, 1.6, 1.2}, {1.6, 1.6, 1.4}, {0.7, 0.9, 0.6},
              {0.6, 0.8, 0.6}, {1.05, 1.3, 0.9}, {1.55, 1.6, 1.4}};
  for (const Row& r : rows) {
    EXPECT_DOUBLE_EQ(zoomStepUp(r.from), r.up) << r.from;
    EXPECT_DOUBLE_EQ(zoomStepDown(r.from), r.down) << r.from;
  }
}

TEST(AppCommands, WelcomeScreenLeavesOnlyHistoryAndSelectionItems) {
  Menus m;
  ASSERT_EQ(m.model->mode(), AppMode::welcome);
  for (MenuCommand c : editorOnly) EXPECT_FALSE(m.on(c)) << static_cast<int>(c);
  EXPECT_FALSE(m.on(MenuCommand::undo));
  EXPECT_FALSE(m.on(MenuCommand::redo));
  EXPECT_FALSE(m.on(MenuCommand::sendToBank));
  // Here the icon appearance submenu is disabled as a whole, not item by item.
  EXPECT_FALSE(m.commands.iconAppearanceMenu()->isEnabled());
}

TEST(AppCommands, EditorItemsFollowTheModel) {
  Menus m;
  m.openSample();
  ASSERT_EQ(m.model->mode(), AppMode::editor);
  for (MenuCommand c : editorOnly) EXPECT_TRUE(m.on(c)) << static_cast<int>(c);
  // A freshly opened sample has no history and no selection, so both stay off.
  EXPECT_FALSE(m.on(MenuCommand::undo));
  EXPECT_FALSE(m.on(MenuCommand::sendToBank));

  // Zoom: 1.0 → 1.2 → 1.4 → 1.6, then unavailable.
  for (double expected : {1.2, 1.4, 1.6}) {
    m.trigger(MenuCommand::zoomIn);
    EXPECT_DOUBLE_EQ(m.model->zoom(), expected);
  }
  // 1.6 is the upper limit, so zoomIn disables itself there.
  EXPECT_FALSE(m.on(MenuCommand::zoomIn));
  // The zoom is set through the model, not the command. One step down from 0.7 reaches the 0.6
  // floor, which disables zoomOut.
  m.model->setZoom(0.7);
  m.trigger(MenuCommand::zoomOut);
  EXPECT_DOUBLE_EQ(m.model->zoom(), 0.6);
  EXPECT_FALSE(m.on(MenuCommand::zoomOut));

  // Titles and marks follow the model, whoever changed it.
  EXPECT_EQ(m.commands.action(MenuCommand::toggleSidebar)->text(), "Hide Sidebar");
  m.trigger(MenuCommand::toggleSidebar);
  EXPECT_FALSE(m.model->sidebarShown());
  EXPECT_EQ(m.commands.action(MenuCommand::toggleSidebar)->text(), "Show Sidebar");
  // A change made directly on the model must still retitle the action.
  m.model->setInspectorShown(false);
  EXPECT_EQ(m.commands.action(MenuCommand::toggleInspector)->text(), "Show Inspector");

  m.trigger(MenuCommand::usageMap);
  EXPECT_TRUE(m.model->heatOverlay());
  EXPECT_TRUE(m.commands.action(MenuCommand::usageMap)->isChecked());
  m.model->setHeatOverlay(false);
  EXPECT_FALSE(m.commands.action(MenuCommand::usageMap)->isChecked());

  // Row staging starts checked. Choosing focus unchecks it, so the stage actions behave as
  // exclusive choices.
  EXPECT_TRUE(m.commands.action(MenuCommand::stageRow)->isChecked());
  m.trigger(MenuCommand::stageFocus);
  EXPECT_EQ(m.model->stageMode(), StageMode::focus);
  EXPECT_FALSE(m.commands.action(MenuCommand::stageRow)->isChecked());

  // Index 2 of the appearance actions maps to IconAppearance::clear.
  m.commands.iconAppearanceActions()[2]->trigger();
  EXPECT_EQ(m.model->iconAppearance(), IconAppearance::clear);
  EXPECT_TRUE(m.commands.iconAppearanceActions()[2]->isChecked());

  // Find shows the sheet and never hides it; palette and organise flip.
  m.trigger(MenuCommand::find);
  // A second trigger leaves the find sheet shown.
  m.trigger(MenuCommand::find);
  EXPECT_TRUE(m.model->showFind());
  m.trigger(MenuCommand::commandPalette);
  EXPECT_TRUE(m.model->showPalette());
  m.trigger(MenuCommand::commandPalette);
  EXPECT_FALSE(m.model->showPalette());
}

TEST(AppCommands, ReviewLeavesOnlyIconAppearance) {
  Menus m;
  m.openSample();
  // History in both directions and a selection: what the review switches off is there to switch off.
  const ItemID first = m.model->draft()->pages.at(0).at(0).id;
  const ItemID second = m.model->draft()->pages.at(0).at(1).id;
  for (const ItemID& id : {first, second}) {
    m.model->setSelection({id});
    m.model->sendSelectionToBank();
  }
  m.model->undo();
  m.model->setSelection({first});
  ASSERT_TRUE(m.on(MenuCommand::undo) && m.on(MenuCommand::redo) && m.on(MenuCommand::sendToBank));
  // The review turns off history and selection commands too, but not icon appearance.
  m.model->setShowReview(true);
  for (MenuCommand c : editorOnly) EXPECT_FALSE(m.on(c)) << static_cast<int>(c);
  EXPECT_FALSE(m.on(MenuCommand::undo));
  EXPECT_FALSE(m.on(MenuCommand::redo));
  EXPECT_FALSE(m.on(MenuCommand::sendToBank));
  EXPECT_TRUE(m.commands.iconAppearanceMenu()->isEnabled());
  for (QAction* a : m.commands.iconAppearanceActions()) EXPECT_TRUE(a->isEnabled());
}

TEST(AppCommands, UndoAndSendToBankFollowHistoryAndSelection) {
  Menus m;
  m.openSample();
  const Layout& draft = *m.model->draft();
  const ItemID first = draft.pages.at(0).at(0).id;
  m.model->setSelection({first});
  EXPECT_TRUE(m.on(MenuCommand::sendToBank));
  m.trigger(MenuCommand::sendToBank);
  // Sending clears the selection.
  EXPECT_TRUE(m.model->selection().empty());
  EXPECT_TRUE(m.on(MenuCommand::undo));
  EXPECT_FALSE(m.on(MenuCommand::redo));
  m.trigger(MenuCommand::undo);
  EXPECT_TRUE(m.on(MenuCommand::redo));
}

TEST(AppCommands, ReadAgainAsksOnlyWhenTheDraftDiffers) {
  Menus m;
  m.openSample();
  // The draft still equals the sample, so the command does not ask at all.
  m.trigger(MenuCommand::readAgain);
  EXPECT_EQ(m.confirmations, 0);
  m.model->setSelection({m.model->draft()->pages.at(0).at(0).id});
  m.model->sendSelectionToBank();
  m.confirm = false;
  m.trigger(MenuCommand::readAgain);
  EXPECT_EQ(m.confirmations, 1);
  // A declined confirmation keeps the edited draft, which is why its history survives.
  EXPECT_FALSE(m.model->undoStack().empty());  // declined: the draft stays
}

TEST(AppCommands, ShortcutsMapCommandToCtrl) {
  // value(0) takes the first shortcut, or an empty sequence if the command has none.
  EXPECT_EQ(menuShortcuts(MenuCommand::undo).value(0), QKeySequence("Ctrl+Z"));
  EXPECT_EQ(menuShortcuts(MenuCommand::redo).value(0), QKeySequence("Ctrl+Shift+Z"));
  EXPECT_EQ(menuShortcuts(MenuCommand::toggleSidebar).value(0), QKeySequence("Ctrl+Meta+S"));
  EXPECT_EQ(menuShortcuts(MenuCommand::toggleInspector).value(0), QKeySequence("Ctrl+Alt+I"));
  EXPECT_EQ(menuShortcuts(MenuCommand::stageFocus).value(0), QKeySequence("Ctrl+2"));
  EXPECT_EQ(menuShortcuts(MenuCommand::readAgain).value(0), QKeySequence("Ctrl+R"));
}

}  // namespace
}  // namespace gridloom
