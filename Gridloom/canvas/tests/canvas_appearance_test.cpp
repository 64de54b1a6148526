// The canvas through a change of appearance: the stage with its captions, pills, heat key and an open folder, shown
// while the desktop switches between light and dark, draws what a canvas built fresh in the new appearance draws
// (its cached pictures of columns and tiles included).
#include <gtest/gtest.h>

#include "Gridloom/canvas/folder_overlay.h"
#include "Gridloom/canvas/tests/overlay_fixture.h"
#include "Gridloom/style/glass.h"
#include "Gridloom/style/tests/appearance_switch.h"

namespace gridloom {
namespace {

// The canvas over the stage backdrop of the moment, as the editor shows it.
class StageHost : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    drawStageBackdrop(p, QRectF(rect()), systemColorScheme());
  }
};

class CanvasAppearanceTest : public testing::CanvasFixture {};

TEST_F(CanvasAppearanceTest, TheStageFollowsAChangeOfAppearance) {
  sample();
  for (const bool folderOpen : {false, true}) {
    model().setHeatOverlay(!folderOpen);
    testing::expectFollowsAppearance(
        [&]() -> std::unique_ptr<QWidget> {
          model().setOpenFolder(std::nullopt);
          auto host = std::make_unique<StageHost>();
          host->resize(1400, 900);
          auto* canvas = new CanvasView(model(), registry, driver, host.get());
          canvas->setReduceMotion(false);
          canvas->resize(host->size());
          host->show();
          if (folderOpen) {
            new FolderOverlay(*canvas);
            for (const auto& item : model().draft()->pages.front())
              if (item.isFolder()) model().setOpenFolder(item.id);
          }
          QCoreApplication::processEvents();
          settle();
          return host;
        },
        folderOpen ? QStringLiteral("canvas-folder") : QStringLiteral("canvas-heat"));
  }
  model().setOpenFolder(std::nullopt);
}

}  // namespace
}  // namespace gridloom
