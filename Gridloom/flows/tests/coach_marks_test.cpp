// The guided tour: where a popover goes for each arrow edge, the registry of anchors, and the tour's transitions
// (Next, Skip, Got It, a press outside, Escape, a hidden anchor) over stand-in views with a temporary settings file.
#include "Gridloom/flows/coach_marks.h"

#include <QAccessible>

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QMouseEvent>
#include <memory>

#include "Gridloom/flows/sample_sequence.h"
#include "Gridloom/flows/tests/flows_fixture.h"
#include "Gridloom/model/text_catalogue.h"
#include "Gridloom/style/chrome_buttons.h"

using namespace gridloom;
using namespace gridloom::flowstest;

namespace {

using M = CoachPopoverMetrics;

TEST(CoachPlacementTable, EachEdgeKeepsItsSideAndTheTipOnTheAnchor) {
  const QRectF bounds(0, 0, 1000, 700);
  const QSizeF size(300, 160);
  struct Case {
    const char* name;
    QRectF anchor;
    CoachEdge edge;
    Qt::LayoutDirection direction;
    PhysicalEdge side;
    QPointF tip;
    QPointF bubbleTopLeft;
  };
  const Case cases[] = {
      // The phone: the popover to its right, arrow at the middle of its right edge.
      {"trailing", QRectF(100, 100, 200, 400), CoachEdge::trailing, Qt::LeftToRight, PhysicalEdge::right,
       QPointF(300, 300), QPointF(310, 220)},
      {"trailing, right to left", QRectF(500, 100, 200, 400), CoachEdge::trailing, Qt::RightToLeft,
       PhysicalEdge::left, QPointF(500, 300), QPointF(190, 220)},
      {"leading", QRectF(500, 100, 200, 400), CoachEdge::leading, Qt::LeftToRight, PhysicalEdge::left,
       QPointF(500, 300), QPointF(190, 220)},
      {"leading, right to left", QRectF(100, 100, 200, 400), CoachEdge::leading, Qt::RightToLeft,
       PhysicalEdge::right, QPointF(300, 300), QPointF(310, 220)},
      // The caption: above it.
      {"top", QRectF(100, 520, 200, 40), CoachEdge::top, Qt::LeftToRight, PhysicalEdge::top, QPointF(200, 520),
       QPointF(50, 350)},
      // The Review button: below it, slid left to stay in the window, the tip still under the button.
      {"bottom near the trailing edge", QRectF(900, 10, 90, 30), CoachEdge::bottom, Qt::LeftToRight,
       PhysicalEdge::bottom, QPointF(945, 40), QPointF(692, 50)},
      // Near the bottom: the bubble slides up; the tip stays at the anchor's middle while the arrow fits.
      {"trailing near the bottom", QRectF(100, 580, 200, 100), CoachEdge::trailing, Qt::LeftToRight,
       PhysicalEdge::right, QPointF(300, 630), QPointF(310, 532)},
      // Anchor at the very bottom: the tip stops where the arrow still meets the straight edge.
      {"trailing at the corner", QRectF(100, 680, 200, 20), CoachEdge::trailing, Qt::LeftToRight,
       PhysicalEdge::right, QPointF(300, 692 - M::radius - M::arrowWidth / 2), QPointF(310, 532)},
      // No room on the side: pushed back inside, the arrow keeps its length.
      {"trailing without room", QRectF(600, 100, 380, 400), CoachEdge::trailing, Qt::LeftToRight,
       PhysicalEdge::right, QPointF(682, 300), QPointF(692, 220)},
  };
  for (const Case& c : cases) {
    const CoachPlacement p = placeCoachPopover(c.anchor, c.edge, size, bounds, c.direction);
    EXPECT_EQ(p.side, c.side) << c.name;
    EXPECT_NEAR(p.tip.x(), c.tip.x(), 1e-9) << c.name;
    EXPECT_NEAR(p.tip.y(), c.tip.y(), 1e-9) << c.name;
    EXPECT_EQ(p.bubble.topLeft(), c.bubbleTopLeft) << c.name;
    EXPECT_EQ(p.bubble.size(), size) << c.name;
    EXPECT_TRUE(bounds.adjusted(M::inset, M::inset, -M::inset, -M::inset).contains(p.bubble)) << c.name;
  }
}

TEST(CoachPlacementTable, TheShapePointsAtTheTip) {
  const CoachPlacement p = placeCoachPopover(QRectF(100, 100, 200, 400), CoachEdge::trailing, QSizeF(300, 160),
                                             QRectF(0, 0, 1000, 700));
  const QPainterPath shape = coachPopoverShape(p);
  EXPECT_TRUE(shape.contains(p.tip + QPointF(2, 0)));        // just inside the arrow's point
  EXPECT_FALSE(shape.contains(p.tip + QPointF(2, 8)));       // beside the arrow, outside the bubble
  EXPECT_TRUE(shape.contains(p.bubble.center()));
  EXPECT_FALSE(shape.contains(p.bubble.topLeft() + QPointF(1, 1)));  // rounded corner
}

TEST(CoachAnchorRegistry, FindsTheNewestLiveAnchorOfTheRootOnly) {
  QWidget window, other;
  auto* first = new QWidget(&window);
  auto* second = new QWidget(&window);
  auto* elsewhere = new QWidget(&other);
  registerCoachMark(first, coach::drag, CoachEdge::trailing);
  registerCoachMark(elsewhere, coach::drag, CoachEdge::top);
  registerCoachMark(second, 7, CoachEdge::top);  // never shown, not kept
  registerCoachMark(second, -1, CoachEdge::top);
  EXPECT_EQ(CoachAnchors::shared().find(coach::drag, &window)->view, first);
  EXPECT_EQ(CoachAnchors::shared().find(coach::drag, &other)->view, elsewhere);
  EXPECT_FALSE(CoachAnchors::shared().find(7, &window));
  EXPECT_FALSE(CoachAnchors::shared().find(-1, &window));
  registerCoachMark(second, coach::drag, CoachEdge::bottom, [] { return QRectF(1, 2, 3, 4); });
  const auto newest = CoachAnchors::shared().find(coach::drag, &window);
  EXPECT_EQ(newest->view, second);
  EXPECT_EQ(newest->markedArea(), QRectF(1, 2, 3, 4));
  delete second;
  EXPECT_EQ(CoachAnchors::shared().find(coach::drag, &window)->view, first);
  delete first;
  EXPECT_FALSE(CoachAnchors::shared().find(coach::drag, &window));
}

// Stand-ins for the editor's marked views: a phone, the caption under it and a toolbar button, inside a clipping
// stage, with the tour layer over the whole host.
class CoachTour : public FlowsTest {
 protected:
  void SetUp() override {
    host = std::make_unique<QWidget>();
    host->resize(1100, 700);
    stage = new QWidget(host.get());
    stage->setGeometry(0, 60, 1100, 640);
    phone = new QWidget(stage);
    phone->setGeometry(100, 20, 200, 420);
    caption = new QWidget(stage);
    caption->setGeometry(100, 452, 200, 40);
    review = new QWidget(host.get());
    review->setGeometry(960, 12, 110, 34);
    registerCoachMark(phone, coach::drag, CoachEdge::trailing);
    registerCoachMark(caption, coach::reach, CoachEdge::top);
    registerCoachMark(review, coach::review, CoachEdge::bottom);
    tour = installCoachMarks(model(), *host, &driver);
    host->show();
  }
  // Moves the animation clock on in frames of 1/60 s.
  void run(double seconds) {
    for (double end = now + seconds; now < end - 1e-9;) {
      now = std::min(end, now + 1.0 / 60);
      driver.tick();
    }
  }

  // The sample opened from a settings file: the tour starts when it was not seen.
  void openSample() { QCoro::waitFor(runSampleSequence(model())); }
  bool seen() const { return settings->value(QStringLiteral("coachMarksSeen"), false).toBool(); }
  void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  void press(QWidget* w) {
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
  }
  void key(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent e(QEvent::KeyPress, k, modifiers);
    QCoreApplication::sendEvent(tour->card(), &e);
  }
  // The middle of the edge of `view` that `side` names, in host coordinates.
  QPointF middleOf(QWidget* view, PhysicalEdge side) {
    return edgeMiddle(QRectF(view->mapTo(host.get(), QPoint(0, 0)), QSizeF(view->size())), side);
  }

  double now = 0;
  AnimationDriver driver{[this] { return now; }, nullptr};
  std::unique_ptr<QWidget> host;
  QWidget *stage = nullptr, *phone = nullptr, *caption = nullptr, *review = nullptr;
  CoachMarks* tour = nullptr;
};

TEST_F(CoachTour, NextWalksThePopoverFromViewToViewAndGotItEndsTheTour) {
  EXPECT_FALSE(tour->shownStep());
  openSample();
  struct Row {
    int step;
    QWidget* view;
    PhysicalEdge side;
    QString progress;
    QString main;
    bool skip;
  };
  const Row rows[] = {
      {0, phone, PhysicalEdge::right, "1 of 3", "Next", true},
      {1, caption, PhysicalEdge::top, "2 of 3", "Next", true},
      {2, review, PhysicalEdge::bottom, "3 of 3", "Got It", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.step);
    ASSERT_EQ(model().coachStep(), row.step);
    ASSERT_EQ(tour->shownStep(), row.step);
    EXPECT_TRUE(tour->card()->isVisible());
    EXPECT_EQ(tour->card()->step(), row.step);
    EXPECT_EQ(tour->card()->width(), CoachMarkCard::kWidth);
    EXPECT_EQ(catalogue::coachProgressText(row.step + 1, 3), row.progress);
    EXPECT_EQ(tour->placement().side, row.side);
    EXPECT_EQ(tour->placement().tip, middleOf(row.view, row.side));
    EXPECT_EQ(tour->card()->mainButton()->text(), row.main);
    EXPECT_EQ(tour->card()->skipButton()->isVisible(), row.skip);
    EXPECT_TRUE(tour->card()->hasFocus() || !host->isActiveWindow());
    // A screen reader reads the card: progress, title and body as texts, then its buttons.
    QAccessibleInterface* card = QAccessible::queryAccessibleInterface(tour->card());
    ASSERT_TRUE(card);
    QStringList texts;
    for (int i = 0; i < card->childCount(); ++i)
      if (card->child(i)->role() == QAccessible::StaticText) texts << card->child(i)->text(QAccessible::Name);
    EXPECT_EQ(texts, (QStringList{row.progress, catalogue::coachTitle(row.step), catalogue::coachBody(row.step)}));
    tour->settle();
    saveArtifact(render(*host), QStringLiteral("coach-stand-in-step-%1").arg(row.step + 1));
    EXPECT_FALSE(seen());  // closing one popover because the tour moved on never ends it
    tour->card()->mainButton()->click();
  }
  EXPECT_FALSE(model().coachStep());
  EXPECT_FALSE(tour->shownStep());
  EXPECT_FALSE(tour->card()->isVisible());
  EXPECT_FALSE(tour->popover()->isVisible());
  EXPECT_TRUE(seen());
}

TEST_F(CoachTour, EveryWayOfClosingEndsTheTourAndKeepsItEnded) {
  enum class Way { skip, outsidePress, escape, returnKey, controlReturn };
  struct Row {
    const char* name;
    int step;
    Way way;
    std::optional<int> after;
  };
  const Row rows[] = {
      {"Skip on the first step", 0, Way::skip, std::nullopt},
      {"Skip on the second step", 1, Way::skip, std::nullopt},
      {"a press elsewhere on the second step", 1, Way::outsidePress, std::nullopt},
      {"a press elsewhere on the last step", 2, Way::outsidePress, std::nullopt},
      {"Escape", 0, Way::escape, std::nullopt},
      {"Return presses Next", 0, Way::returnKey, 1},
      {"Return presses Got It", 2, Way::returnKey, std::nullopt},
      {"Return with a modifier is left to the window", 0, Way::controlReturn, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    settings->remove(QStringLiteral("coachMarksSeen"));
    model().startCoachMarks();
    if (!model().coachStep()) openSample();
    while (model().coachStep() < row.step) model().advanceCoachMark();
    ASSERT_EQ(tour->shownStep(), row.step);
    switch (row.way) {
      case Way::skip: tour->card()->skipButton()->click(); break;
      case Way::outsidePress: press(stage); break;
      case Way::escape: key(Qt::Key_Escape); break;
      case Way::returnKey: key(Qt::Key_Return); break;
      case Way::controlReturn: key(Qt::Key_Return, Qt::ControlModifier); break;
    }
    EXPECT_EQ(model().coachStep(), row.after);
    EXPECT_EQ(seen(), !row.after.has_value());
    EXPECT_EQ(tour->shownStep(), row.after);
    if (row.after) model().finishCoachMarks();
  }
  // A press on the card itself is not outside it.
  settings->remove(QStringLiteral("coachMarksSeen"));
  model().startCoachMarks();
  press(tour->card());
  EXPECT_EQ(model().coachStep(), 0);
  model().finishCoachMarks();

  // Ended once, the tour never starts again, not even for a new model on the same settings. The layer lets the
  // old model go at once, a refresh still queued included.
  model_.reset();
  EXPECT_FALSE(tour->shownStep());
  openSample();
  EXPECT_FALSE(model().coachStep());
}

// The window keeps its layer while the model behind it goes (a developer run makes and drops models): a refresh
// queued before then, a click or a press afterwards touch nothing of the old model.
TEST_F(CoachTour, ALayerThatOutlivesItsModelLetsTheTourGo) {
  openSample();
  ASSERT_EQ(tour->shownStep(), 0);
  host->resize(1000, 700);  // the layer follows its host one event-loop turn later: a refresh is now queued
  model_.reset();
  EXPECT_FALSE(tour->shownStep());
  EXPECT_FALSE(tour->card()->isVisible());
  settle();
  EXPECT_FALSE(tour->shownStep());
  tour->card()->skipButton()->click();
  tour->card()->mainButton()->click();
  press(stage);
  EXPECT_FALSE(tour->popover()->isVisible());
}

TEST_F(CoachTour, NoPopoverWhileTheAnchorIsHiddenAndTheStepWaitsForIt) {
  openSample();
  model().advanceCoachMark();
  ASSERT_EQ(tour->shownStep(), 1);

  // Hidden: no popover, and a press meanwhile closes nothing.
  caption->hide();
  settle();
  EXPECT_FALSE(tour->shownStep());
  EXPECT_FALSE(tour->card()->isVisible());
  press(stage);
  EXPECT_EQ(model().coachStep(), 1);
  caption->show();
  settle();
  EXPECT_EQ(tour->shownStep(), 1);

  // Scrolled out of its stage: hidden; half in: the popover points at the part on screen.
  caption->move(1200, 452);
  settle();
  EXPECT_FALSE(tour->shownStep());
  caption->move(1000, 452);
  settle();
  ASSERT_EQ(tour->shownStep(), 1);
  EXPECT_EQ(tour->placement().tip.x(), 1050);

  // Covered by a layer above it (the apply sheet): hidden until the layer goes.
  auto* sheet = new QWidget(host.get());
  sheet->setGeometry(host->rect());
  sheet->show();
  settle();
  EXPECT_FALSE(tour->shownStep());
  delete sheet;
  settle();
  EXPECT_EQ(tour->shownStep(), 1);

  // An area the view says is not laid out hides the mark too.
  registerCoachMark(caption, coach::reach, CoachEdge::top, [] { return std::optional<QRectF>(); });
  settle();
  EXPECT_FALSE(tour->shownStep());
  // The last step's view missing altogether: the tour waits at that step.
  delete review;
  review = nullptr;
  model().advanceCoachMark();
  settle();
  EXPECT_EQ(model().coachStep(), 2);
  EXPECT_FALSE(tour->shownStep());
  EXPECT_FALSE(seen());
}

TEST(CoachPopoverLookTable, FadesAndGrowsFromNinetySixPercentUnlessMotionIsReduced) {
  struct Row {
    double presence;
    bool reduce;
    CoachPopoverLook look;
  };
  const Row rows[] = {
      {0, false, {0, 0.96}}, {0.5, false, {0.5, 0.98}}, {1, false, {1, 1}},
      {1.02, false, {1, 1}},  // a spring's overshoot draws as the end
      {0, true, {0, 1}},      {0.5, true, {0.5, 1}},    {1, true, {1, 1}},
  };
  for (const Row& row : rows) {
    const CoachPopoverLook look = coachPopoverLook(row.presence, row.reduce);
    EXPECT_DOUBLE_EQ(look.opacity, row.look.opacity) << row.presence << row.reduce;
    EXPECT_DOUBLE_EQ(look.scale, row.look.scale) << row.presence << row.reduce;
  }
}

// A point of the bubble inside its padding, at the middle of its left or right edge.
QPoint padding(const CoachPlacement& placement, bool right) {
  const QRectF& b = placement.bubble;
  return QPointF(right ? b.right() - 24 : b.left() + 24, b.center().y()).toPoint();
}

TEST_F(CoachTour, EachPopoverFadesInAndTheLastOneFadesOutWhereItWas) {
  host->setAutoFillBackground(true);
  host->setPalette(QPalette(QColor(40, 40, 40)));
  const QImage empty = render(*host);
  openSample();
  ASSERT_EQ(tour->shownStep(), 0);
  // Live from the first frame (focus, keys, clicks) but drawn as nothing yet.
  EXPECT_TRUE(tour->isFading());
  EXPECT_EQ(tour->arrival(), 0);
  EXPECT_TRUE(tour->card()->isVisible());
  const QPoint first = padding(tour->placement(), true);
  const QColor ground = empty.pixelColor(first);
  const QColor surface = coachPopoverFill(systemColorScheme());
  EXPECT_EQ(render(*host).pixelColor(first), ground);

  run(0.08);
  const double t = tour->arrival();
  EXPECT_GT(t, 0.2);
  EXPECT_LT(t, 0.9);
  const QImage arriving = render(*host);
  saveArtifact(arriving, QStringLiteral("coach-stand-in-arriving"));
  EXPECT_NEAR(arriving.pixelColor(first).red(), t * surface.red() + (1 - t) * ground.red(), 4);
  run(1);
  EXPECT_FALSE(tour->isFading());
  EXPECT_EQ(tour->arrival(), 1);
  EXPECT_EQ(tour->card()->graphicsEffect(), nullptr);
  EXPECT_EQ(render(*host).pixelColor(first), surface);

  // Next: the first popover fades out at the phone while the second fades in at the caption.
  tour->card()->mainButton()->click();
  ASSERT_EQ(tour->shownStep(), 1);
  const QPoint second = padding(tour->placement(), false);
  ASSERT_FALSE(tour->placement().bubble.adjusted(-40, -40, 40, 40).contains(first));
  run(0.08);
  const QImage moving = render(*host);
  saveArtifact(moving, QStringLiteral("coach-stand-in-moving-on"));
  const int leaving = moving.pixelColor(first).red(), coming = moving.pixelColor(second).red();
  EXPECT_GT(leaving, ground.red() + 10);
  EXPECT_LT(leaving, surface.red() - 10);
  EXPECT_GT(coming, ground.red() + 10);
  EXPECT_LT(coming, surface.red() - 10);
  run(1);
  EXPECT_FALSE(tour->isFading());
  const QImage settled = render(*host);
  EXPECT_EQ(settled.pixelColor(first), ground);
  EXPECT_EQ(settled.pixelColor(second), surface);

  // Skip: the card goes at once, its picture fades where it was, and nothing is left.
  tour->card()->skipButton()->click();
  EXPECT_FALSE(tour->card()->isVisible());
  EXPECT_FALSE(tour->popover()->isVisible());
  EXPECT_TRUE(tour->isFading());
  run(0.08);
  EXPECT_GT(render(*host).pixelColor(second).red(), ground.red() + 10);
  run(1);
  EXPECT_FALSE(tour->isFading());
  EXPECT_EQ(render(*host), empty);
}

TEST_F(CoachTour, WithReduceMotionThePopoverOnlyFadesOnTheShortCurve) {
  qputenv("GRIDLOOM_REDUCE_MOTION", "1");
  openSample();
  run(0.08);
  EXPECT_NEAR(tour->arrival(), 0.5, 1e-6);
  run(0.08);
  EXPECT_FALSE(tour->isFading());
  model().finishCoachMarks();
  run(0.16);
  EXPECT_FALSE(tour->isFading());
  qunsetenv("GRIDLOOM_REDUCE_MOTION");
}

TEST_F(CoachTour, TheKeyboardGoesBackWhereItWasOrToTheCanvasNeverToAButton) {
  auto* field = new QLineEdit(host.get());
  field->setGeometry(400, 10, 200, 30);
  auto* button = new QPushButton(QStringLiteral("Sidebar"), host.get());
  button->setGeometry(10, 10, 80, 30);
  phone->setFocusPolicy(Qt::StrongFocus);  // the canvas takes the keyboard
  field->show();
  button->show();
  QApplication::setActiveWindow(host.get());
  struct Row {
    const char* name;
    QWidget* before;
    QWidget* after;
  };
  const Row rows[] = {
      {"a text field gets it back", field, field},
      {"a button would keep a ring: the canvas", button, phone},
      {"nothing had it: the canvas", nullptr, phone},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    settings->remove(QStringLiteral("coachMarksSeen"));
    if (row.before)
      row.before->setFocus(Qt::OtherFocusReason);
    else if (QWidget* focused = host->focusWidget())
      focused->clearFocus();
    if (model().mode() == AppMode::editor)
      model().startCoachMarks();
    else
      openSample();
    ASSERT_EQ(tour->shownStep(), 0);
    EXPECT_EQ(host->focusWidget(), tour->card());
    model().advanceCoachMark();  // moving on keeps the keyboard on the card
    EXPECT_EQ(host->focusWidget(), tour->card());
    tour->card()->skipButton()->click();
    EXPECT_EQ(host->focusWidget(), row.after);
  }
}

}  // namespace
