#pragma once
// The guided tour: three popovers, each pointing at the view registered for its step (style/coach_anchors.h), shown
// while the model's coachStep names that step and the view is on screen. The model holds the whole tour state; the
// "coachMarksSeen" setting is the model's.
//
//   placeCoachPopover      the pure placement: the side of the anchor, the bubble and the arrow's tip
//   CoachMarkCard          the popover's content: progress, title, body, Skip and Next or Got It
//   CoachMarks             the tour layer over a host widget (the main window's content)
//   installCoachMarks      makes the layer, owned by the host
//
// Behaviour of the layer, as a user meets it:
//   - one popover at a time, for the step the model names; when the step changes the popover moves to the next
//     view; nothing shows while no tour runs;
//   - no popover while the step's view is hidden, scrolled out of its window, covered (the apply sheet, the command
//     palette) or not laid out; the step stays, and the popover comes back when the view does;
//   - a press anywhere outside the card, or Escape, closes the popover as the user's choice: the tour ends and the
//     setting is kept, but only while the model still names the shown step;
//   - Return presses the main button; the card takes the keyboard while it shows and hands it back after: to where it
//     was, or to the canvas when it was on nothing or on a button (a button keeps a focus ring);
//   - a popover fades in growing from 96 % about its arrow's tip and fades out shrinking back, on the panel
//     animation (its short ease with reduce motion on, and then without the scale); changing steps, the old one
//     fades out where it was while the next fades in.
#include <QObject>
#include <QPainterPath>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QWidget>
#include <optional>

#include "Gridloom/style/animation_driver.h"
#include "Gridloom/style/chrome_buttons.h"
#include "Gridloom/style/coach_anchors.h"
#include "Gridloom/style/control_accessibility.h"
#include "Gridloom/style/theme.h"

class QAbstractButton;

namespace gridloom {

class AppModel;
class ChromeButton;

enum class PhysicalEdge { left, top, right, bottom };
PhysicalEdge physicalEdge(CoachEdge edge, Qt::LayoutDirection direction);
// The middle of a rectangle's edge: where the arrow points.
QPointF edgeMiddle(const QRectF& rect, PhysicalEdge edge);

struct CoachPopoverMetrics {
  static constexpr double arrowLength = 10;  // from the bubble's edge to the tip
  static constexpr double arrowWidth = 22;   // at the bubble's edge
  static constexpr double radius = 12;       // the bubble's corners
  static constexpr double inset = 8;         // kept clear at the host's edges
  static constexpr double shadow = 32;       // room for the shadow around the bubble
};

struct CoachPlacement {
  PhysicalEdge side = PhysicalEdge::bottom;  // the side of the anchor the popover lies on; the arrow points back
  QRectF bubble;                             // the rounded body, host coordinates
  QPointF tip;                               // the arrow's point
  bool operator==(const CoachPlacement&) const = default;
};

// The popover of `size` beside `anchor` on `edge` only (it never flips to another side): the arrow's tip at the
// middle of that edge, the bubble centred on it across and slid into `bounds` (less the inset) when it would leave
// them; the tip slides with it only as far as the arrow needs to stay on the bubble's straight edge. When the side
// has no room the bubble is pushed back into the bounds and the arrow keeps its length, pointing into the anchor.
CoachPlacement placeCoachPopover(const QRectF& anchor, CoachEdge edge, const QSizeF& size, const QRectF& bounds,
                                 Qt::LayoutDirection direction = Qt::LeftToRight);

// The bubble with its arrow, as one outline.
QPainterPath coachPopoverShape(const CoachPlacement& placement);
// The popover's fill: the surface in light appearance; in dark a step lighter, raised above the dark panels and the
// phone's black frame it often points at.
QColor coachPopoverFill(ColorScheme scheme);

// To assistive technology a group of its progress, title, body and buttons.
class CoachMarkCard : public QWidget, public AccessibleElement {
  Q_OBJECT
 public:
  QAccessible::Role accessibleRole() const override { return QAccessible::Grouping; }
  bool accessibleChildrenIgnored() const override { return false; }
  std::vector<AccessiblePart> accessibleParts() const override;
  static constexpr int kWidth = 300;
  static constexpr double kPadding = 16;
  static constexpr double kSpacing = 8;
  static constexpr double kButtonGap = 4;  // above the button row

  explicit CoachMarkCard(AppModel& model, QWidget* parent = nullptr);
  void setStep(int step);
  int step() const { return step_; }
  // Skip is hidden on the last step.
  QAbstractButton* skipButton() const { return skip_; }
  ChromeButton* mainButton() const { return main_; }
  QSize sizeHint() const override;

 signals:
  // Escape: the user closes the popover.
  void dismissed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;
  // A press on the card stays on it: passed up to the host it would count as a press outside.
  void mousePressEvent(QMouseEvent* event) override;

 private:
  struct Layout {
    QRectF progress, title, body, buttons;
  };
  Layout layout() const;

  QPointer<AppModel> model_;  // the card may outlive the model
  int step_ = 0;
  QAbstractButton* skip_;
  ChromeButton* main_;
};

// How a popover looks `presence` of the way in (0 gone, 1 fully in): its opacity and its scale about the arrow's tip.
struct CoachPopoverLook {
  double opacity = 1;
  double scale = 1;
};
CoachPopoverLook coachPopoverLook(double presence, bool reduceMotion);

class CoachMarks : public QObject {
  Q_OBJECT
 public:
  // `driver`: none is the application's shared animation driver.
  CoachMarks(AppModel& model, QWidget& host, AnimationDriver* driver = nullptr);
  ~CoachMarks() override;

  // The step whose popover is on screen; none while none is.
  std::optional<int> shownStep() const { return shown_; }
  // The card, made when first asked for (the first step shown).
  CoachMarkCard* card();
  // The bubble, arrow and shadow drawn behind the card; it takes no mouse events.
  QWidget* popover() const { return popover_; }
  const CoachPlacement& placement() const { return placement_; }

  // Brings the popover up to date now; it also follows by itself, one event-loop turn after a change.
  void refresh();
  // Fading in: 0 → 1 while the popover arrives, 1 once it is in.
  double arrival() const { return arrival_.value(); }
  bool isFading() const;
  // Ends every fade at once (renders and tests).
  void settle();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The anchor's on-screen area in host coordinates; none while it is hidden, scrolled away or covered.
  std::optional<QRectF> visibleArea(const CoachAnchor& anchor) const;
  void scheduleRefresh();
  void watchApplication(bool watch);
  void hidePopover();
  void closedByUser();
  // The popover as it looks at rest: bubble, shadow and card, in the popover widget's coordinates.
  QPixmap restingPicture() const;
  // Leaves a picture of the popover where it is, fading out from how far in it is now.
  void leaveBehind();
  void arrivalStep();
  void handBackKeyboard();

  // Read only through the pointer: the layer, owned by its host, may outlive the model.
  QPointer<AppModel> model_;
  QWidget& host_;
  AnimationDriver& driver_;
  AnimatedValue arrival_;  // 0 → 1 as the shown popover comes in
  bool arriving_ = false;
  bool reduceMotion_ = false;  // read as the popover began to arrive
  QPointer<CoachMarkCard> card_;
  QPointer<QWidget> popover_;
  CoachPlacement placement_;
  std::optional<int> shown_;
  QPointer<QWidget> focusBefore_;
  bool watching_ = false;
  bool refreshQueued_ = false;
};

// The tour layer over `host`, which owns it.
CoachMarks* installCoachMarks(AppModel& model, QWidget& host, AnimationDriver* driver = nullptr);

}  // namespace gridloom
