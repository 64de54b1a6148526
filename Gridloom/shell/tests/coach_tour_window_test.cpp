// The guided tour over the real main window on the sample phone: each popover points at its view (the first
// column's phone, the page caption under it, the Review button), hides while the review covers the toolbar, and a
// render of every step in light and dark appearance is left in the test artifacts.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <memory>
#include <qcoro/qcorotask.h>

#include "Gridloom/canvas/canvas_view.h"
#include "Gridloom/editor/editor_toolbar.h"
#include "Gridloom/flows/coach_marks.h"
#include "Gridloom/flows/sample_sequence.h"
#include "Gridloom/model/app_model.h"
#include "Gridloom/shell/main_window.h"
#include "Gridloom/style/chrome_buttons.h"
#include "Gridloom/style/theme.h"

namespace gridloom {
namespace {

void settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

TEST(CoachTourWindow, WalksTheTourOverTheEditorOnTheSamplePhone) {
  QTemporaryDir dir;
  AppModelContext context;
  auto settings = std::make_shared<QSettings>(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
  context.settings = settings;
  context.appFolder = dir.path().toStdString();
  context.timing = Timing::instant();
  AppModel model(context);
  MainWindow window(model, [] {});
  window.show();
  QCoro::waitFor(runSampleSequence(model));
  ASSERT_EQ(model.mode(), AppMode::editor);
  ASSERT_EQ(model.coachStep(), 0);
  settle();

  auto* tour = window.findChild<CoachMarks*>();
  auto* canvas = window.findChild<CanvasView*>();
  auto* toolbar = window.findChild<EditorToolbar*>();
  ASSERT_TRUE(tour && canvas && toolbar);
  QWidget* host = tour->card()->parentWidget();
  // The sample phone's pages stand in several columns; only the first one's phone and caption carry marks.
  const auto& columns = canvas->stageLayout().columns;
  ASSERT_GE(columns.size(), 2u);
  const auto inHost = [&](const QRectF& stageRect) {
    const QRectF r = canvas->stageToWidget(stageRect);
    return QRectF(canvas->mapTo(host, r.topLeft().toPoint()), r.size()) & QRectF(canvas->mapTo(host, QPoint()), QSizeF(canvas->size()));
  };
  const QRectF review(toolbar->reviewButton()->mapTo(host, QPoint()), QSizeF(toolbar->reviewButton()->size()));
  struct Step {
    QRectF anchor;
    PhysicalEdge side;
    const char* name;
  };
  const Step steps[] = {
      {inHost(columns[0].phone), PhysicalEdge::right, "drag"},
      {inHost(columns[0].caption), PhysicalEdge::top, "reach"},
      {review, PhysicalEdge::bottom, "review"},
  };

  for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
    const bool dark = scheme == ColorScheme::dark;
    qputenv("GRIDLOOM_APPEARANCE", dark ? "dark" : "light");
    settings->remove(QStringLiteral("coachMarksSeen"));
    model.startCoachMarks();
    settle();
    for (int step = 0; step < 3; ++step) {
      SCOPED_TRACE(step);
      ASSERT_EQ(tour->shownStep(), step);
      const CoachPlacement& placement = tour->placement();
      EXPECT_EQ(placement.side, steps[step].side);
      EXPECT_NEAR(placement.tip.x(), edgeMiddle(steps[step].anchor, placement.side).x(), 1);
      EXPECT_NEAR(placement.tip.y(), edgeMiddle(steps[step].anchor, placement.side).y(), 1);
      EXPECT_TRUE(QRectF(host->rect()).contains(placement.bubble));

      tour->settle();  // the popover at rest, not part way through its fade
      window.update();
      const QImage image = window.grab().toImage();
      image.save(QDir(GRIDLOOM_TEST_ARTIFACTS)
                     .filePath(QStringLiteral("coach-tour-%1-%2%3.png")
                                   .arg(step + 1)
                                   .arg(QLatin1String(steps[step].name))
                                   .arg(dark ? QStringLiteral("-dark") : QString())));
      // The card's padding shows the popover's surface over whatever lies beneath.
      const QPoint padding = window.centralWidget()->mapTo(&window, (placement.bubble.topLeft() + QPointF(6, placement.bubble.height() / 2)).toPoint());
      const QColor surface = coachPopoverFill(scheme);
      const QColor seen = image.pixelColor(padding * image.devicePixelRatio());
      EXPECT_NEAR(seen.redF(), surface.redF(), 0.04);
      EXPECT_NEAR(seen.blueF(), surface.blueF(), 0.04);

      if (step == 2) {
        // The review covers the toolbar: no popover, the step waits for the button to come back.
        model.setShowReview(true);
        settle();
        EXPECT_FALSE(tour->shownStep());
        EXPECT_EQ(model.coachStep(), 2);
        model.closeReview();
        settle();
        EXPECT_EQ(tour->shownStep(), 2);
      }
      tour->card()->mainButton()->click();
      settle();
    }
    EXPECT_FALSE(model.coachStep());
    EXPECT_FALSE(tour->card()->isVisible());
    EXPECT_TRUE(settings->value(QStringLiteral("coachMarksSeen")).toBool());
  }
  qunsetenv("GRIDLOOM_APPEARANCE");
}

}  // namespace
}  // namespace gridloom
