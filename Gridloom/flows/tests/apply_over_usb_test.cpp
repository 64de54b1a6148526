// The apply sheet over the whole road to a phone: the real device service, the real USB transport and
// libimobiledevice, and the simulated phone. A draft is reviewed, ticked for the untested iOS version, applied and
// verified; then a phone that drops an app from the written layout is rolled back, and the sheet says so.
#include <gtest/gtest.h>

#include "Gridloom/flows/apply_progress.h"
#include "Gridloom/flows/apply_result.h"
#include "Gridloom/flows/apply_sheet.h"
#include "Gridloom/flows/review_panel.h"
#include "Gridloom/flows/tests/usb_phone_fixture.h"
#include "Gridloom/style/chrome_buttons.h"
#include "layout/icon_state_codec.h"

using namespace gridloom;
using namespace gridloom::flowstest;

namespace {

class ApplyOverUSB : public UsbPhoneTest {
 protected:
  void SetUp() override {
    startPhone(sim::defaultScenario());
    sysfs->addDevice("1-1");
  }

  // Swaps the first two apps of the Home Screen pages in the draft; returns the bundle identifier of the first.
  std::string swapFirstApps(AppModel& m) {
    std::vector<HomeItem> found;
    for (const Page& page : m.draft()->pages)
      for (const HomeItem& item : page)
        if (item.isApp() && found.size() < 2) found.push_back(item);
    if (found.size() < 2) {
      ADD_FAILURE() << "the phone holds fewer than two apps on its pages";
      return {};
    }
    EXPECT_TRUE(m.applyEdits({edit::Swap{found[0].id, found[1].id}}));
    return *found[0].bundleID();
  }

  // Connects, reads the phone into the editor and puts the apply sheet over it.
  void openEditor() {
    AppModel& m = model();
    m.connect();
    ASSERT_TRUE(pollUntil(PairingState::paired()));
    QCoro::waitFor(m.openDevice());
    ASSERT_EQ(m.mode(), AppMode::editor);
    sheet_ = std::make_unique<ApplySheet>(m);
    sheet_->setReduceMotion(false);
    sheet_->setClock([] { return 0.4; });
    sheet_->resize(1280, 820);
    sheet_->show();
  }

  // Reviews, ticks and applies; returns when the sheet shows the outcome.
  template <class Scene>
  Scene* reviewAndApply(ApplySheet& sheet) {
    AppModel& m = model();
    m.openReview();
    auto* review = qobject_cast<ReviewScene*>(sheet.scene());
    EXPECT_NE(review, nullptr);
    if (!review) return nullptr;
    ReviewContent& panel = *review->content();
    EXPECT_FALSE(panel.applyButton()->isEnabled());  // the simulated phone runs an untested iOS version
    panel.confirmCheck()->click();
    EXPECT_TRUE(panel.applyButton()->isEnabled());
    panel.applyButton()->click();
    EXPECT_NE(qobject_cast<RunningScene*>(sheet.scene()), nullptr);
    EXPECT_TRUE(flowstest::pumpUntil([&] { return qobject_cast<Scene*>(sheet.scene()) != nullptr && !m.readStatus(); }));
    return qobject_cast<Scene*>(sheet.scene());
  }

  std::unique_ptr<ApplySheet> sheet_;
};

}  // namespace

TEST_F(ApplyOverUSB, AppliedThenADroppedAppIsRolledBack) {
  AppModel& m = model();
  ASSERT_NO_FATAL_FAILURE(openEditor());
  ApplySheet& sheet = *sheet_;

  swapFirstApps(m);
  const Layout wanted = *m.draft();
  auto* applied = reviewAndApply<FinishedScene>(sheet);
  ASSERT_NE(applied, nullptr);
  EXPECT_EQ(applied->texts().front(), QStringLiteral("Your Home Screen is updated"));
  EXPECT_NE(applied->restoreButton(), nullptr);
  EXPECT_EQ(phone->iconStateWrites(), 1);
  // The phone shows the draft, and the read after the write brought it back as the new baseline.
  EXPECT_EQ(IconStateCodec::outline(*m.baselineLayout()), IconStateCodec::outline(wanted));
  sheet.settle();
  saveArtifact(render(sheet), QStringLiteral("apply-usb-applied"));
  applied->doneButton()->click();
  EXPECT_FALSE(m.showReview());

  // The phone drops an app from the next written layout; the rollback lands whole.
  const Layout before = *m.baselineLayout();
  const std::string dropped = swapFirstApps(m);
  phone->update([&](sim::Scenario& sc) {
    sc.faults.dropAppOnWrite = dropped;
    sc.faults.writesAffected = 2;
  });
  auto* rolledBack = reviewAndApply<FinishedScene>(sheet);
  ASSERT_NE(rolledBack, nullptr);
  EXPECT_EQ(rolledBack->texts().front(), QStringLiteral("Not applied — your layout was put back"));
  EXPECT_TRUE(rolledBack->texts().contains(QStringLiteral("Reason: missing apps: 1")));
  EXPECT_NE(rolledBack->restoreButton(), nullptr);
  EXPECT_EQ(phone->iconStateWrites(), 3) << "the first apply, the mangled write and the rollback";
  EXPECT_EQ(IconStateCodec::outline(*m.baselineLayout()), IconStateCodec::outline(before));
  sheet.settle();
  saveArtifact(render(sheet), QStringLiteral("apply-usb-rolled-back"));
  rolledBack->doneButton()->click();
  EXPECT_EQ(m.applyPhase(), ApplyPhase(apply_phase::Idle{}));
}

// A phone that acknowledges the write and ignores it: the result asks for attention, and the person's draft and its
// history stay, so Review shows the same changes and Apply goes through once the phone takes writes again.
TEST_F(ApplyOverUSB, AWriteThePhoneIgnoredKeepsTheDraft) {
  AppModel& m = model();
  ASSERT_NO_FATAL_FAILURE(openEditor());
  ApplySheet& sheet = *sheet_;

  const auto asRead = IconStateCodec::outline(*m.baselineLayout());
  swapFirstApps(m);
  const Layout wanted = *m.draft();
  const auto reviewTexts = [&] {
    m.openReview();
    auto* review = qobject_cast<ReviewScene*>(sheet.scene());
    const QStringList texts = review ? review->content()->texts() : QStringList();
    m.closeReview();
    return texts;
  };
  const QStringList changes = reviewTexts();
  ASSERT_FALSE(changes.isEmpty());
  phone->update([](sim::Scenario& sc) { sc.faults.ignoreWrites = true; });
  auto* attention = reviewAndApply<FinishedScene>(sheet);
  ASSERT_NE(attention, nullptr);
  EXPECT_EQ(attention->texts().front(), QStringLiteral("This needs your attention"));
  EXPECT_TRUE(attention->texts().contains(QStringLiteral("Reason: notApplied")));
  EXPECT_EQ(phone->iconStateWrites(), 1);
  EXPECT_FALSE(m.readError());
  EXPECT_EQ(IconStateCodec::outline(*m.baselineLayout()), asRead);
  EXPECT_EQ(*m.draft(), wanted);
  EXPECT_EQ(m.undoStack().size(), 1u);
  // The result's phone shows the phone as read again, not the draft it did not take.
  EXPECT_EQ(attention->phoneLayout(), m.baselineLayout());
  sheet.settle();
  saveArtifact(render(sheet), QStringLiteral("apply-usb-ignored"));
  attention->doneButton()->click();
  EXPECT_FALSE(m.showReview());
  EXPECT_EQ(reviewTexts(), changes);

  phone->update([](sim::Scenario& sc) { sc.faults.ignoreWrites = false; });
  auto* applied = reviewAndApply<FinishedScene>(sheet);
  ASSERT_NE(applied, nullptr);
  EXPECT_EQ(applied->texts().front(), QStringLiteral("Your Home Screen is updated"));
  EXPECT_EQ(phone->iconStateWrites(), 2);
  EXPECT_EQ(IconStateCodec::outline(*m.baselineLayout()), IconStateCodec::outline(wanted));
  EXPECT_TRUE(m.undoStack().empty());
}
