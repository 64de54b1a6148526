// The editor's sheets follow the model while open (the move list rebuilt with the draft, a sheet closed when its
// request goes or is replaced), and the toolbar's review entry behaves like the palette's and moves nothing beside it.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "Gridloom/editor/editor_rules.h"
#include "Gridloom/editor/editor_toolbar.h"
#include "Gridloom/editor/editor_view.h"
#include "Gridloom/editor/sheets.h"
#include "Gridloom/model/tests/model_fixture.h"
#include "Gridloom/model/text_catalogue.h"

namespace gridloom {
namespace {

class SheetsFollowTheModel : public testing::ModelTest {
 protected:
  AppModel& sample() {
    AppModel& m = model();
    QCoro::waitFor(m.openSample(std::chrono::milliseconds{0}));
    testing::pump();
    return m;
  }
  // The first app of page 1, and another app of page 1 (to move elsewhere while the sheet is open).
  std::pair<ItemID, ItemID> twoApps(const AppModel& m) {
    std::vector<ItemID> ids;
    for (const HomeItem& item : m.draft()->pages.front())
      if (item.isApp()) ids.push_back(item.id);
    EXPECT_GE(ids.size(), 2u);
    return {ids.at(0), ids.at(1)};
  }
  std::unique_ptr<EditorView> editor() {
    auto view = std::make_unique<EditorView>(model(), EditorHooks{},
                                             std::make_shared<QSettings>(dir.filePath("e.ini"), QSettings::IniFormat));
    view->resize(1320, 860);
    view->show();
    QCoreApplication::processEvents();
    return view;
  }
};

bool inBank(const AppModel& m, const ItemID& id) {
  const auto slot = m.draft()->slot(id);
  return slot && std::holds_alternative<container::Bank>(slot->container);
}

TEST_F(SheetsFollowTheModel, TheMoveListFollowsTheDraftAndKeepsTheChosenPlace) {
  AppModel& m = sample();
  const auto [carried, other] = twoApps(m);
  const int pages = int(m.draft()->pages.size());
  MoveSheet sheet(m, MoveRequest{QUuid::createUuid(), {carried}, false});
  QComboBox* picker = sheet.picker();
  ASSERT_EQ(picker->count(), pages + 3);
  EXPECT_EQ(picker->currentText(), "Dock");
  picker->setCurrentIndex(pages + 2);
  ASSERT_EQ(picker->currentText(), "App Bank");

  // A page is added while the sheet is open (an assistant's proposal used, an undo…): the list grows, the choice
  // still reads and means the App Bank.
  m.moveItems({other}, container::PageAt{pages});
  ASSERT_EQ(int(m.draft()->pages.size()), pages + 1);
  EXPECT_EQ(picker->count(), pages + 4);
  EXPECT_EQ(picker->currentText(), "App Bank");
  EXPECT_EQ(picker->itemText(pages + 2), "Add Page");
  sheet.commit();
  EXPECT_TRUE(inBank(m, carried));
}

TEST_F(SheetsFollowTheModel, AChosenPlaceThatGoesLeavesNothingChosen) {
  AppModel& m = sample();
  const auto [carried, other] = twoApps(m);
  const int pages = int(m.draft()->pages.size());
  m.moveItems({other}, container::PageAt{pages});  // a last page holding one app
  MoveSheet sheet(m, MoveRequest{QUuid::createUuid(), {carried}, false});
  sheet.picker()->setCurrentIndex(pages + 1);
  ASSERT_EQ(sheet.picker()->currentText(), catalogue::pageTitle(pages + 1));
  m.undo();  // that page is gone
  EXPECT_EQ(sheet.picker()->count(), pages + 3);
  EXPECT_EQ(sheet.picker()->currentIndex(), -1);
  EXPECT_FALSE(sheet.moveButton()->isEnabled());
  const Layout before = *m.draft();
  sheet.commit();
  EXPECT_EQ(*m.draft(), before);
  // Choosing again enables Move.
  sheet.picker()->setCurrentIndex(0);
  EXPECT_TRUE(sheet.moveButton()->isEnabled());
}

TEST_F(SheetsFollowTheModel, AFolderMoveListGainsAFolderMadeWhileOpen) {
  AppModel& m = sample();
  const auto [carried, other] = twoApps(m);
  Layout bare = *m.draft();
  // Without folders the sheet says so and Move is off.
  for (auto* list : {&bare.dock, &bare.bank})
    std::erase_if(*list, [](const HomeItem& i) { return i.isFolder(); });
  for (Page& page : bare.pages) std::erase_if(page, [](const HomeItem& i) { return i.isFolder(); });
  ASSERT_TRUE(m.applyEdits({edit::Replace{bare}}));
  ASSERT_TRUE(m.folders().empty());
  MoveSheet sheet(m, MoveRequest{QUuid::createUuid(), {carried}, true});
  EXPECT_FALSE(sheet.picker()->isVisibleTo(&sheet));
  EXPECT_FALSE(sheet.moveButton()->isEnabled());
  m.undo();
  ASSERT_FALSE(m.folders().empty());
  EXPECT_TRUE(sheet.picker()->isVisibleTo(&sheet));
  EXPECT_EQ(sheet.picker()->currentIndex(), -1);  // nothing was chosen: the user picks
  EXPECT_EQ(sheet.picker()->count(), int(sheet.destinations().size()));
}

TEST_F(SheetsFollowTheModel, ASheetClosesWhenItsRequestIsClearedElsewhere) {
  AppModel& m = sample();
  auto view = editor();
  const auto [carried, other] = twoApps(m);
  m.setShowFind(true);
  QCoreApplication::processEvents();
  ASSERT_NE(qobject_cast<FindSheet*>(view->presentedSheet()), nullptr);
  m.setShowFind(false);
  QCoreApplication::processEvents();
  EXPECT_EQ(view->presentedSheet(), nullptr);

  m.setMoveRequest(MoveRequest{QUuid::createUuid(), {carried}, false});
  QCoreApplication::processEvents();
  ASSERT_NE(qobject_cast<MoveSheet*>(view->presentedSheet()), nullptr);
  m.setMoveRequest(std::nullopt);
  QCoreApplication::processEvents();
  EXPECT_EQ(view->presentedSheet(), nullptr);

  m.setShowSaveProfile(true);
  QCoreApplication::processEvents();
  ASSERT_NE(qobject_cast<SaveProfileSheet*>(view->presentedSheet()), nullptr);
  m.setShowSaveProfile(false);
  QCoreApplication::processEvents();
  EXPECT_EQ(view->presentedSheet(), nullptr);

  m.setProfileReport(ProfileReport{QUuid::createUuid(), "Work", {}, {}, {}});
  QCoreApplication::processEvents();
  ASSERT_NE(qobject_cast<ProfileReportSheet*>(view->presentedSheet()), nullptr);
  m.setProfileReport(std::nullopt);
  QCoreApplication::processEvents();
  EXPECT_EQ(view->presentedSheet(), nullptr);
}

TEST_F(SheetsFollowTheModel, ANewFolderDraftPresentsAFreshSheet) {
  AppModel& m = sample();
  auto view = editor();
  const auto [a, b] = twoApps(m);
  m.setFolderDraft(FolderDraft{QUuid::createUuid(), {a, b}, "First"});
  QCoreApplication::processEvents();
  QPointer<CreateFolderSheet> first = qobject_cast<CreateFolderSheet*>(view->presentedSheet());
  ASSERT_NE(first, nullptr);
  first->nameField()->setText("typed into the first");

  const FolderDraft second{QUuid::createUuid(), {b, a}, "Second"};
  m.setFolderDraft(second);
  QCoreApplication::processEvents();
  auto* fresh = qobject_cast<CreateFolderSheet*>(view->presentedSheet());
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh, first.data());
  EXPECT_EQ(fresh->nameField()->text(), "Second");
  ASSERT_TRUE(m.folderDraft());
  EXPECT_EQ(m.folderDraft()->id, second.id);  // closing the first sheet left the newer draft alone

  // The same draft written again keeps the sheet and what was typed.
  fresh->nameField()->setText("kept");
  m.setFolderDraft(second);
  QCoreApplication::processEvents();
  EXPECT_EQ(view->presentedSheet(), fresh);
  EXPECT_EQ(fresh->nameField()->text(), "kept");
  fresh->create();
  QCoreApplication::processEvents();
  EXPECT_FALSE(m.folderDraft());
  EXPECT_EQ(m.undoLabels().size(), 1u);
}

// Rows appearing and going grow and shrink the find sheet at its bottom; the title and the field stay where they are.
TEST_F(SheetsFollowTheModel, TheFindSheetsTitleStaysPutWhenResultsAppear) {
  AppModel& m = sample();
  FindSheet sheet(m);
  sheet.show();
  QCoreApplication::processEvents();
  const QLabel* title = sheet.findChild<QLabel*>("title");
  ASSERT_NE(title, nullptr);
  const auto place = [&] {
    return std::pair(title->mapToGlobal(QPoint(0, 0)), sheet.field()->mapToGlobal(QPoint(0, 0)));
  };
  const auto before = place();
  const int emptyHeight = sheet.height();
  for (const char* query : {"Ma", "zzz-nothing", "a", ""}) {
    sheet.field()->setText(query);
    QCoreApplication::processEvents();
    EXPECT_EQ(place(), before) << query;
  }
  sheet.field()->setText("Ma");
  QCoreApplication::processEvents();
  ASSERT_GT(sheet.rowCount(), 0);
  // No slack: the sheet is exactly as tall as its rows.
  EXPECT_EQ(sheet.height(), sheet.layout()->totalHeightForWidth(sheet.width()));
  sheet.field()->clear();
  QCoreApplication::processEvents();
  EXPECT_EQ(sheet.height(), emptyHeight);
}

// The toolbar's review entry clears a finished or failed write's phase like the palette's; a running one stays.
TEST_F(SheetsFollowTheModel, ReviewFromTheToolbarResetsAFinishedPhase) {
  AppModel& m = sample();
  EditorToolbar toolbar(m);
  const auto [a, b] = twoApps(m);
  m.applyEdits({edit::Swap{a, b}});
  ReviewButton* review = toolbar.reviewButton();
  ASSERT_TRUE(review->isEnabled());
  for (const ApplyPhase& ended : {ApplyPhase(apply_phase::Failed{"The iPhone was disconnected."}),
                                  ApplyPhase(apply_phase::Finished{apply_result::Applied{}})}) {
    m.setShowReview(false);
    m.setApplyPhase(ended);
    review->click();
    EXPECT_TRUE(m.showReview());
    EXPECT_EQ(m.applyPhase(), ApplyPhase(apply_phase::Idle{}));
  }
  m.setShowReview(false);
  const ApplyPhase running = apply_phase::Running{ApplyStep::write, false};
  m.setApplyPhase(running);
  review->click();
  EXPECT_TRUE(m.showReview());
  EXPECT_EQ(m.applyPhase(), running);
}

// Changes appearing turn "Review Changes" into "Review N Changes": the button grows into room kept for it.
TEST_F(SheetsFollowTheModel, TheToolbarDoesNotShiftWhenChangesAppear) {
  AppModel& m = sample();
  EditorToolbar toolbar(m);
  toolbar.resize(1320, 44);
  toolbar.show();
  QCoreApplication::processEvents();
  const auto geometries = [&] {
    std::map<QString, QRect> out;
    for (QAbstractButton* b : toolbar.findChildren<QAbstractButton*>())
      if (b != toolbar.reviewButton()) out[b->objectName()] = b->geometry();
    out[QStringLiteral("review right edge")] =
        QRect(toolbar.reviewButton()->mapTo(&toolbar, toolbar.reviewButton()->rect().topRight()), QSize(1, 1));
    return out;
  };
  const auto before = geometries();
  ASSERT_GE(before.size(), 8u);
  const int narrow = toolbar.reviewButton()->width();
  const auto [a, b] = twoApps(m);
  m.applyEdits({edit::Swap{a, b}});
  QCoreApplication::processEvents();
  ASSERT_TRUE(toolbar.reviewButton()->text().startsWith("Review 1"));
  EXPECT_GT(toolbar.reviewButton()->width(), narrow);
  EXPECT_EQ(geometries(), before);
  // Many changes: still nothing moves.
  const auto pageOne = m.draft()->pages.front();
  for (std::size_t i = 0; i + 1 < pageOne.size() && i < 24; i += 2) m.applyEdits({edit::Swap{pageOne[i].id, pageOne[i + 1].id}});
  QCoreApplication::processEvents();
  EXPECT_EQ(geometries(), before) << toolbar.reviewButton()->text().toStdString();
}

}  // namespace
}  // namespace gridloom
