// The palette, the suggestions tray and the Organise gallery through a change of appearance: each, shown while the
// desktop switches between light and dark, draws what the same view built fresh in the new appearance draws.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <algorithm>

#include "Gridloom/model/tests/model_fixture.h"
#include "Gridloom/organise_views/command_palette.h"
#include "Gridloom/organise_views/organise_gallery.h"
#include "Gridloom/organise_views/proposals_tray.h"
#include "Gridloom/style/tests/appearance_switch.h"
#include "tests/wait_until.h"

namespace gridloom {
namespace {

class OrganiseAppearanceTest : public testing::ModelTest {
 protected:
  // Every arrival on the test's clock comes to rest.
  void settle() {
    now += 5;
    driver.tick();
  }
  double now = 0;
  AnimationDriver driver{[this] { return now; }, nullptr};
};

TEST_F(OrganiseAppearanceTest, ThePaletteFollowsAChangeOfAppearance) {
  AppModel& m = sample();
  testing::expectFollowsAppearance(
      [&]() -> std::unique_ptr<QWidget> {
        m.setShowPalette(false);
        auto host = std::make_unique<QWidget>();
        host->resize(1000, 700);
        auto* palette = new CommandPalette(m, host.get(), driver);
        host->show();
        palette->open();
        palette->setQuery(QStringLiteral("organise"));
        settle();
        return host;
      },
      QStringLiteral("palette"));
  m.setShowPalette(false);
}

TEST_F(OrganiseAppearanceTest, TheTrayFollowsAChangeOfAppearance) {
  AppModel& m = sample();
  Layout moved = *m.draft();
  std::swap(moved.pages[0][0], moved.pages[0][1]);
  m.receiveProposal({"A1", Proposal::FromAssistant{"Claude"}, moved, {"Your most used apps first."}, {}});
  m.receiveProposal({"P1", Proposal::FromProfile{"Work"}, *m.draft(), {}, {}});
  testing::expectFollowsAppearance(
      [&]() -> std::unique_ptr<QWidget> {
        auto host = std::make_unique<QWidget>();
        host->resize(1000, 200);
        auto* tray = new ProposalsTray(m, host.get());
        tray->setGeometry(0, 0, 1000, 180);
        host->show();
        // Both summaries in: the changed arrangement's Use This is enabled once its figures arrive.
        EXPECT_TRUE(testing::pumpUntil([tray] {
          const auto uses = tray->findChildren<QAbstractButton*>(QStringLiteral("use"));
          return !tray->summarising() && uses.size() == 2 &&
                 std::any_of(uses.begin(), uses.end(), [](QAbstractButton* b) { return b->isEnabled(); });
        }));
        return host;
      },
      QStringLiteral("suggestions-tray"));
}

TEST_F(OrganiseAppearanceTest, TheGalleryFollowsAChangeOfAppearance) {
  AppModel& m = sample();
  testing::expectFollowsAppearance(
      [&]() -> std::unique_ptr<QWidget> {
        auto host = std::make_unique<QWidget>();
        host->resize(1280, 420);
        auto* gallery = new OrganiseGallery(m, host.get(), {}, driver);
        gallery->setGeometry(0, 0, 1180, 400);
        host->show();
        gallery->open();
        EXPECT_TRUE(testing::pumpUntil([gallery] { return !gallery->computing(); }));
        settle();
        return host;
      },
      QStringLiteral("organise-gallery"));
}

}  // namespace
}  // namespace gridloom
