// A fresh model, the observation rule property by property, and the sample-model observer.
#include "Gridloom/model/tests/model_fixture.h"

namespace gridloom::testing {
namespace {

using State = ModelTest;

// The initial value of each observed property on a model that has not been touched.
TEST_F(State, FreshModelHoldsTheInitialValues) {
  AppModel& m = model();
  EXPECT_EQ(m.mode(), AppMode::welcome);
  EXPECT_EQ(m.zoom(), 1.0);
  EXPECT_TRUE(m.inspectorShown());
  EXPECT_EQ(m.inspectorTab(), InspectorTab::swipes);
  EXPECT_TRUE(m.sidebarShown());
  EXPECT_EQ(m.stageMode(), StageMode::row);
  EXPECT_EQ(m.focusedPage(), 0);
  EXPECT_TRUE(std::holds_alternative<apply_phase::Idle>(m.applyPhase()));
  EXPECT_EQ(m.pairing(), PairingState::notConnected());
  EXPECT_EQ(m.sampleDevice(), SampleDevice::iPhone17Pro);
  EXPECT_EQ(m.iconAppearance(), IconAppearance::standard);
  EXPECT_EQ(m.usage(), Usage::none());
  EXPECT_EQ(m.paletteSeed(), "");
  EXPECT_FALSE(m.draft() || m.baseline() || m.service() || m.coachStep() || m.notice() || m.hoverTarget());
  EXPECT_TRUE(m.undoStack().empty() && m.selection().empty() && m.icons().empty() && m.proposals().empty());
}

// Selection and zoom notify only when the value changes. The repeated selection gives one signal,
// and setting zoom to 1.0, the initial value, gives none, so only the first 1.5 counts. The folder
// draft and move request notify on every write, so two equal writes give two signals each. Mode is
// never written and stays silent.
TEST_F(State, EqualWritesAreSilentAndTheAlwaysNotifyingPropertiesNotifyEveryWrite) {
  AppModel& m = model();
  QSignalSpy mode(&m, &AppModel::modeChanged);
  QSignalSpy selection(&m, &AppModel::selectionChanged);
  QSignalSpy folderDraft(&m, &AppModel::folderDraftChanged);
  QSignalSpy moveRequest(&m, &AppModel::moveRequestChanged);
  QSignalSpy zoom(&m, &AppModel::zoomChanged);

  m.setSelection({ItemID("a")});
  m.setSelection({ItemID("a")});
  m.setZoom(1.0);
  m.setZoom(1.5);
  m.setZoom(1.5);
  FolderDraft draft;
  m.setFolderDraft(draft);
  m.setFolderDraft(draft);
  MoveRequest request;
  m.setMoveRequest(request);
  m.setMoveRequest(request);

  EXPECT_EQ(mode.count(), 0);
  EXPECT_EQ(selection.count(), 1);
  EXPECT_EQ(zoom.count(), 1);
  EXPECT_EQ(folderDraft.count(), 2);
  EXPECT_EQ(moveRequest.count(), 2);
}

// The second connect() leaves the mode at connect, so only the first call changes it.
TEST_F(State, ModeAssignedTwiceNotifiesOnce) {
  AppModel& m = model();
  QSignalSpy mode(&m, &AppModel::modeChanged);
  m.connect();
  m.connect();
  EXPECT_EQ(mode.count(), 1);
}

// The second swap restores the original order, yet each recorded step still notifies the history,
// giving two signals.
TEST_F(State, RecordedUndoStepsAlwaysNotifyTheHistory) {
  AppModel& m = holding({{}, {{app("a"), app("b")}}, {}});
  QSignalSpy undo(&m, &AppModel::undoStackChanged);
  m.applyEdits({edit::Swap{"a", "b"}});
  m.applyEdits({edit::Swap{"a", "b"}});
  EXPECT_EQ(undo.count(), 2);
}

// The headless builder's factory yields no service, while the live one is a
// USBDeviceServiceFactory. Both builders start in the same mode.
TEST_F(State, TheTwoBuildersDifferOnlyInTheFactory) {
  auto hooks = std::make_shared<AppHooks>();
  auto headless = AppModel::makeHeadless(hooks);
  EXPECT_EQ(headless->factory().make(), nullptr);
  EXPECT_EQ(&headless->hooks(), hooks.get());
  auto live = AppModel::makeLive(hooks);
  EXPECT_NE(dynamic_cast<USBDeviceServiceFactory*>(&live->factory()), nullptr);
  EXPECT_EQ(live->mode(), headless->mode());
}

// With no sample open, choosing a model is only stored. Once a sample is open, choosing the same
// model again keeps the same service, and a different model replaces it once.
TEST_F(State, ChangingTheSampleModelReopensAnOpenSampleOnce) {
  AppModel& m = model();
  m.setSampleDevice(SampleDevice::iPadAir11);  // no sample open: only stored
  EXPECT_EQ(m.service(), nullptr);

  QCoro::waitFor(m.openSample(std::chrono::milliseconds{0}));
  const auto first = m.service();
  ASSERT_TRUE(first);
  EXPECT_EQ(m.deviceProfile().form, DeviceProfile::Form::tablet);

  m.setSampleDevice(SampleDevice::iPadAir11);
  pump();
  EXPECT_EQ(m.service(), first);

  m.setSampleDevice(SampleDevice::iPhoneDuo);
  // The reopening ends when there is a new service, no read in progress and a draft. The two-page
  // model then shows two pages together.
  pumpUntil([&] { return m.service() != first && m.readStatus() == std::nullopt && m.draft(); });
  EXPECT_EQ(m.deviceProfile().pagesShownTogether, 2);
}

}  // namespace
}  // namespace gridloom::testing
