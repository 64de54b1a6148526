#include "Gridloom/flows/coach_marks.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "Gridloom/model/app_model.h"
#include "Gridloom/model/text_catalogue.h"
#include "Gridloom/style/chrome_buttons.h"
#include "Gridloom/style/control_accessibility.h"
#include "Gridloom/style/focus_ring.h"
#include "Gridloom/style/panel_surface.h"
#include "Gridloom/style/text_drawing.h"
#include "Gridloom/style/theme.h"
#include "Gridloom/style/transition_picture.h"

namespace gridloom {

// ---- Placement ---------------------------------------------------------------------------------------------------

PhysicalEdge physicalEdge(CoachEdge edge, Qt::LayoutDirection direction) {
  const bool rtl = direction == Qt::RightToLeft;
  switch (edge) {
    case CoachEdge::top: return PhysicalEdge::top;
    case CoachEdge::bottom: return PhysicalEdge::bottom;
    case CoachEdge::leading: return rtl ? PhysicalEdge::right : PhysicalEdge::left;
    case CoachEdge::trailing: return rtl ? PhysicalEdge::left : PhysicalEdge::right;
  }
  return PhysicalEdge::bottom;
}

QPointF edgeMiddle(const QRectF& r, PhysicalEdge edge) {
  switch (edge) {
    case PhysicalEdge::left: return QPointF(r.left(), r.center().y());
    case PhysicalEdge::right: return QPointF(r.right(), r.center().y());
    case PhysicalEdge::top: return QPointF(r.center().x(), r.top());
    case PhysicalEdge::bottom: return QPointF(r.center().x(), r.bottom());
  }
  return r.center();
}

namespace {

using M = CoachPopoverMetrics;

// `start` moved so that [start, start + length] lies in [low, high]; the low end wins when it cannot.
double slideInto(double start, double length, double low, double high) {
  return std::max(low, std::min(start, high - length));
}

}  // namespace

CoachPlacement placeCoachPopover(const QRectF& anchor, CoachEdge edge, const QSizeF& size, const QRectF& bounds,
                                 Qt::LayoutDirection direction) {
  CoachPlacement out;
  out.side = physicalEdge(edge, direction);
  const QRectF room = bounds.adjusted(M::inset, M::inset, -M::inset, -M::inset);
  const bool vertical = out.side == PhysicalEdge::top || out.side == PhysicalEdge::bottom;
  const QPointF middle = edgeMiddle(anchor, out.side);
  // How far the tip may slide along the bubble's edge: clear of the corners and of the arrow's own half width.
  const double keep = M::radius + M::arrowWidth / 2;

  if (vertical) {
    const double tipX = middle.x();
    const double left = slideInto(tipX - size.width() / 2, size.width(), room.left(), room.right());
    double top = out.side == PhysicalEdge::top ? anchor.top() - M::arrowLength - size.height()
                                               : anchor.bottom() + M::arrowLength;
    top = slideInto(top, size.height(), room.top(), room.bottom());
    out.bubble = QRectF(left, top, size.width(), size.height());
    const double tipY = out.side == PhysicalEdge::top ? out.bubble.bottom() + M::arrowLength
                                                      : out.bubble.top() - M::arrowLength;
    out.tip = QPointF(std::clamp(tipX, out.bubble.left() + keep, std::max(out.bubble.left() + keep, out.bubble.right() - keep)),
                      tipY);
  } else {
    const double tipY = middle.y();
    const double top = slideInto(tipY - size.height() / 2, size.height(), room.top(), room.bottom());
    double left = out.side == PhysicalEdge::left ? anchor.left() - M::arrowLength - size.width()
                                                 : anchor.right() + M::arrowLength;
    left = slideInto(left, size.width(), room.left(), room.right());
    out.bubble = QRectF(left, top, size.width(), size.height());
    const double tipX = out.side == PhysicalEdge::left ? out.bubble.right() + M::arrowLength
                                                       : out.bubble.left() - M::arrowLength;
    out.tip = QPointF(tipX, std::clamp(tipY, out.bubble.top() + keep, std::max(out.bubble.top() + keep, out.bubble.bottom() - keep)));
  }
  return out;
}

QPainterPath coachPopoverShape(const CoachPlacement& placement) {
  QPainterPath bubble;
  bubble.addRoundedRect(placement.bubble, M::radius, M::radius);
  const QPointF tip = placement.tip;
  const QRectF& b = placement.bubble;
  const double half = M::arrowWidth / 2;
  QPolygonF arrow;
  // The base sits one point inside the bubble so the two shapes join without a seam.
  switch (placement.side) {
    case PhysicalEdge::bottom:  // below the anchor: the arrow on the bubble's top edge, pointing up
      arrow << QPointF(tip.x() - half, b.top() + 1) << tip << QPointF(tip.x() + half, b.top() + 1);
      break;
    case PhysicalEdge::top:
      arrow << QPointF(tip.x() - half, b.bottom() - 1) << tip << QPointF(tip.x() + half, b.bottom() - 1);
      break;
    case PhysicalEdge::right:
      arrow << QPointF(b.left() + 1, tip.y() - half) << tip << QPointF(b.left() + 1, tip.y() + half);
      break;
    case PhysicalEdge::left:
      arrow << QPointF(b.right() - 1, tip.y() - half) << tip << QPointF(b.right() - 1, tip.y() + half);
      break;
  }
  QPainterPath pointer;
  pointer.addPolygon(arrow);
  pointer.closeSubpath();
  return bubble.united(pointer).simplified();
}

QColor coachPopoverFill(ColorScheme scheme) {
  return (scheme == ColorScheme::dark ? Theme::surfaceHover : Theme::surface).resolve(scheme);
}

// ---- Card --------------------------------------------------------------------------------------------------------

namespace {

constexpr int kWrap = Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop;

double cardTextHeight(const QFont& font, const QString& text, double width) {
  return std::ceil(QFontMetricsF(font).boundingRect(QRectF(0, 0, width, 1e6), kWrap, text).height());
}

QString mainTitle(int step) { return catalogue::text(step == coach::review ? "coach.done" : "coach.next"); }

// The link-style Skip: accent text, nothing around it.
QAbstractButton* makeLinkButton(const QString& title, QWidget* parent) {
  auto* button = new PressableButton(parent);
  button->setText(title);
  button->setCursor(Qt::PointingHandCursor);
  button->setContentPainter([button](QPainter& p, const QRectF& r, const ControlState&) {
    p.setFont(gridloom::font(Theme::body, button));
    p.setPen(Theme::accent.resolve(systemColorScheme()));
    p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, button->text());
  });
  const QFontMetricsF metrics(gridloom::font(Theme::body, button));
  button->setFixedSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(title))) + 2,
                       static_cast<int>(std::ceil(metrics.height())) + 4);
  return button;
}

}  // namespace

CoachMarkCard::CoachMarkCard(AppModel& model, QWidget* parent) : QWidget(parent), model_(&model) {
  setObjectName(QStringLiteral("coachMarkCard"));
  setFocusPolicy(Qt::StrongFocus);
  skip_ = makeLinkButton(catalogue::text("coach.skip"), this);
  skip_->setObjectName(QStringLiteral("coachSkip"));
  main_ = new ChromeButton(AppButtonKind::primary, mainTitle(0), this);
  main_->setObjectName(QStringLiteral("coachMain"));
  for (QAbstractButton* b : {skip_, static_cast<QAbstractButton*>(main_)}) b->setFocusPolicy(Qt::NoFocus);
  connect(skip_, &QAbstractButton::clicked, this, [this] {
    if (model_) model_->finishCoachMarks();
  });
  connect(main_, &QAbstractButton::clicked, this, [this] {
    if (model_) model_->advanceCoachMark();
  });
  setStep(0);
}

void CoachMarkCard::setStep(int step) {
  step_ = step;
  skip_->setVisible(step != coach::review);
  main_->setText(mainTitle(step));
  resize(sizeHint());
  resizeEvent(nullptr);
  update();
}

CoachMarkCard::Layout CoachMarkCard::layout() const {
  const double inner = kWidth - 2 * kPadding;
  Layout l;
  double y = kPadding;
  const double progressH = std::ceil(QFontMetricsF(gridloom::font(Theme::caption, this)).height());
  l.progress = QRectF(kPadding, y, inner, progressH);
  y += progressH + kSpacing;
  const double titleH = cardTextHeight(gridloom::font(Theme::headline, this), catalogue::coachTitle(step_), inner);
  l.title = QRectF(kPadding, y, inner, titleH);
  y += titleH + kSpacing;
  const double bodyH = cardTextHeight(gridloom::font(Theme::body, this), catalogue::coachBody(step_), inner);
  l.body = QRectF(kPadding, y, inner, bodyH);
  y += bodyH + kSpacing + kButtonGap;
  const QSizeF capsule = chromeButtonSize({main_->text(), {}}, ButtonSizeClass::regular, this);
  l.buttons = QRectF(kPadding, y, inner, std::max(capsule.height(), double(skip_->height())));
  return l;
}

std::vector<AccessiblePart> CoachMarkCard::accessibleParts() const {
  const Layout l = layout();
  return {{catalogue::coachProgressText(step_ + 1, coach::stepCount), l.progress},
          {catalogue::coachTitle(step_), l.title},
          {catalogue::coachBody(step_), l.body}};
}

QSize CoachMarkCard::sizeHint() const {
  return QSize(kWidth, static_cast<int>(std::ceil(layout().buttons.bottom() + kPadding)));
}

void CoachMarkCard::resizeEvent(QResizeEvent*) {
  const QRectF row = layout().buttons;
  skip_->move(static_cast<int>(row.left()), static_cast<int>(std::round(row.center().y() - skip_->height() / 2.0)));
  // The button's widget has room for its glow around the capsule; the capsule lines up with the row.
  const QSize hint = main_->sizeHint();
  const QSizeF capsule = chromeButtonSize({main_->text(), {}}, ButtonSizeClass::regular, this);
  const double padX = (hint.width() - capsule.width()) / 2;
  const double padTop = (hint.height() - capsule.height()) / 3;  // the glow room is a third above, two below
  main_->setGeometry(static_cast<int>(std::round(row.right() + padX - hint.width())),
                     static_cast<int>(std::round(row.center().y() - capsule.height() / 2 - padTop)), hint.width(),
                     hint.height());
}

void CoachMarkCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const ColorScheme scheme = systemColorScheme();
  const Layout l = layout();
  const QFont progressFont = gridloom::font(Theme::caption, this);
  p.setPen(Theme::inkSecondary.resolve(scheme));
  drawTextRun(p, QPointF(l.progress.left(), l.progress.top() + QFontMetricsF(progressFont).ascent()),
              catalogue::coachProgressText(step_ + 1, coach::stepCount), progressFont, true);
  // Texts go through drawText with plain flags: never read as markup.
  p.setFont(gridloom::font(Theme::headline, this));
  p.setPen(Theme::ink.resolve(scheme));
  p.drawText(l.title, kWrap, catalogue::coachTitle(step_));
  p.setFont(gridloom::font(Theme::body, this));
  p.setPen(Theme::inkSecondary.resolve(scheme));
  p.drawText(l.body, kWrap, catalogue::coachBody(step_));
}

namespace {

// Return and Enter press the main button, Escape closes; with a modifier they stay the window's shortcuts.
bool isCardKey(const QKeyEvent* event) {
  return isPlainReturn(event) || (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier);
}

}  // namespace

bool CoachMarkCard::event(QEvent* event) {
  // The card has the keyboard: its keys win over window shortcuts on the same key.
  if (event->type() == QEvent::ShortcutOverride && isCardKey(static_cast<QKeyEvent*>(event))) {
    event->accept();
    return true;
  }
  return QWidget::event(event);
}

void CoachMarkCard::keyPressEvent(QKeyEvent* event) {
  if (!isCardKey(event)) return QWidget::keyPressEvent(event);
  if (event->key() == Qt::Key_Escape)
    emit dismissed();
  else
    main_->click();
}

void CoachMarkCard::mousePressEvent(QMouseEvent* event) { event->accept(); }

// ---- Layer -------------------------------------------------------------------------------------------------------

CoachPopoverLook coachPopoverLook(double presence, bool reduceMotion) {
  const double p = std::clamp(presence, 0.0, 1.0);
  // The scale entrance is moving decoration: with reduce motion the popover only fades.
  return {p, reduceMotion ? 1.0 : 0.96 + 0.04 * p};
}

namespace {

// The bubble, its arrow and its shadow; the card lies over it. While the popover arrives it draws a picture of
// itself with the card instead, faded and scaled about the arrow's tip, and the live card above is transparent.
class CoachPopover : public QWidget {
 public:
  explicit CoachPopover(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("coachPopover"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  void setPlacement(const CoachPlacement& placement) {
    placement_ = placement;
    update();
  }
  void setPicture(QPixmap picture) {
    picture_ = std::move(picture);
    update();
  }
  const QPixmap& picture() const { return picture_; }
  void setLook(CoachPopoverLook look) {
    look_ = look;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    if (!picture_.isNull()) {
      drawTransitionPicture(p, picture_, QPointF(0, 0), placement_.tip - QPointF(pos()), look_.scale, look_.opacity);
      return;
    }
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = systemColorScheme();
    p.translate(-QPointF(pos()));
    drawPanelSurface(p, PanelSurface{coachPopoverShape(placement_), coachPopoverFill(scheme), true}, scheme);
  }

 private:
  CoachPlacement placement_;
  QPixmap picture_;
  CoachPopoverLook look_;
};

// A popover that went (the tour moved on or ended, its view went away): its picture fades out where it was and
// the widget deletes itself once it is gone. It takes no input.
class LeavingPopover : public QWidget {
 public:
  static constexpr const char* kName = "coachPopoverLeaving";
  LeavingPopover(QWidget* host, AnimationDriver& driver, const QRect& geometry, QPixmap picture, QPointF tip,
                 double from)
      : QWidget(host), picture_(std::move(picture)), tip_(tip), fade_(driver, from),
        reduceMotion_(reduceMotionEnabled()) {
    setObjectName(QLatin1String(kName));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(geometry);
    fade_.setOnChange([this] {
      update();
      if (!fade_.isAnimating() && fade_.value() <= 0) {
        hide();
        deleteLater();
      }
    });
    fade_.animateTo(0, Theme::stateChange(reduceMotion_));
    show();
    raise();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const CoachPopoverLook look = coachPopoverLook(fade_.value(), reduceMotion_);
    drawTransitionPicture(p, picture_, QPointF(0, 0), tip_, look.scale, look.opacity);
  }

 private:
  QPixmap picture_;
  QPointF tip_;  // in this widget's coordinates
  AnimatedValue fade_;
  bool reduceMotion_;
};

bool within(const QWidget* widget, const QWidget* root) {
  return widget && root && (widget == root || root->isAncestorOf(widget));
}

CoachPopover* bubble(const QPointer<QWidget>& popover) { return static_cast<CoachPopover*>(popover.data()); }

// While its picture arrives the live card is drawn as nothing, yet keeps the keyboard and takes clicks.
void setDrawn(QWidget* card, bool drawn) {
  if (!card) return;
  if (drawn) {
    card->setGraphicsEffect(nullptr);
  } else if (!card->graphicsEffect()) {
    auto* hidden = new QGraphicsOpacityEffect(card);
    hidden->setOpacity(0);
    card->setGraphicsEffect(hidden);
  }
}

}  // namespace

CoachMarks::CoachMarks(AppModel& model, QWidget& host, AnimationDriver* driver)
    : QObject(&host), model_(&model), host_(host), driver_(driver ? *driver : AnimationDriver::shared()),
      arrival_(driver_, 1) {
  popover_ = new CoachPopover(&host);
  popover_->hide();
  arrival_.setOnChange([this] { arrivalStep(); });
  connect(&model, &AppModel::coachStepChanged, this, &CoachMarks::refresh);
  for (auto signal : {&AppModel::modeChanged, &AppModel::showReviewChanged, &AppModel::showPaletteChanged})
    connect(&model, signal, this, &CoachMarks::scheduleRefresh);
  // The layer may outlive its model (the window keeps it): the tour ends with the model.
  connect(&model, &QObject::destroyed, this, &CoachMarks::refresh);
  // Queued: an anchor's view may be half destroyed when the registry says it went.
  connect(&CoachAnchors::shared(), &CoachAnchors::changed, this, &CoachMarks::scheduleRefresh);
  refresh();
}

CoachMarkCard* CoachMarks::card() {
  // Made for the first step shown: most runs never show the tour, and every start would pay for its texts.
  if (!card_ && model_) {
    card_ = new CoachMarkCard(*model_, &host_);
    card_->hide();
    connect(card_, &CoachMarkCard::dismissed, this, &CoachMarks::closedByUser);
  }
  return card_;
}

CoachMarks::~CoachMarks() {
  watchApplication(false);
  settle();  // the leaving pictures animate on the driver: they go with the layer
  delete card_.data();
  delete popover_.data();
}

std::optional<QRectF> CoachMarks::visibleArea(const CoachAnchor& anchor) const {
  QWidget* view = anchor.view;
  if (!view || !view->isVisible() || !within(view, &host_)) return std::nullopt;
  const auto area = anchor.markedArea();
  if (!area || area->isEmpty()) return std::nullopt;
  // Clipped by the view and every widget up to the host, as the window shows it; ends in host coordinates.
  QRectF shown = *area & QRectF(view->rect());
  for (const QWidget* w = view; w != &host_;) {
    shown.translate(w->pos());
    w = w->parentWidget();
    shown &= QRectF(w->rect());
  }
  if (shown.isEmpty()) return std::nullopt;
  // Covered by a layer above it (the apply sheet, the palette): what the window shows at its middle is not the view.
  const QWidget* top = host_.childAt(shown.center().toPoint());
  if (top && !within(top, view) && !top->isAncestorOf(view) && !within(top, card_)) return std::nullopt;
  return shown;
}

void CoachMarks::refresh() {
  refreshQueued_ = false;
  // A refresh queued before the model went finds none: nothing to show.
  const auto step = model_ ? model_->coachStep() : std::nullopt;
  watchApplication(step.has_value());
  const auto anchor = step ? CoachAnchors::shared().find(*step, &host_) : std::nullopt;
  const auto area = anchor ? visibleArea(*anchor) : std::nullopt;
  if (!area) {
    hidePopover();
    return;
  }
  const bool arriving = shown_ != step;
  // Moving on: the last step's popover fades out where it was while this one fades in at its view.
  if (shown_ && arriving) leaveBehind();
  if (!card()) return;
  if (card_->step() != *step) card_->setStep(*step);
  placement_ = placeCoachPopover(*area, anchor->edge, card_->sizeHint(), QRectF(host_.rect()), host_.layoutDirection());
  card_->setGeometry(placement_.bubble.toRect());
  const QRectF around = coachPopoverShape(placement_).boundingRect().adjusted(
      -CoachPopoverMetrics::shadow, -CoachPopoverMetrics::shadow, CoachPopoverMetrics::shadow,
      CoachPopoverMetrics::shadow);
  popover_->setGeometry(around.toAlignedRect());
  bubble(popover_)->setPlacement(placement_);
  card_->update();
  popover_->show();
  card_->show();
  popover_->raise();
  card_->raise();
  // The card takes the keyboard as it appears or moves on, not on every refresh: Tab may still leave it.
  if (!shown_) focusBefore_ = QApplication::focusWidget();
  if (arriving) {
    card_->setFocus(Qt::PopupFocusReason);
    // Drawn as one picture while it arrives: the card's texts and buttons fade and grow with the bubble.
    arriving_ = false;
    setDrawn(card_, true);
    bubble(popover_)->setPicture(QPixmap());
    QPixmap picture = restingPicture();
    reduceMotion_ = reduceMotionEnabled();
    arrival_.jumpTo(0);
    arriving_ = true;
    bubble(popover_)->setPicture(std::move(picture));
    bubble(popover_)->setLook(coachPopoverLook(0, reduceMotion_));
    setDrawn(card_, false);
    arrival_.animateTo(1, Theme::stateChange(reduceMotion_));
  }
  shown_ = *step;
}

void CoachMarks::arrivalStep() {
  if (!arriving_) return;
  if (arrival_.isAnimating()) {
    bubble(popover_)->setLook(coachPopoverLook(arrival_.value(), reduceMotion_));
    return;
  }
  // In: the live bubble and card again.
  arriving_ = false;
  bubble(popover_)->setPicture(QPixmap());
  setDrawn(card_, true);
}

bool CoachMarks::isFading() const {
  if (arriving_) return true;
  const auto leaving = host_.findChildren<QWidget*>(QLatin1String(LeavingPopover::kName), Qt::FindDirectChildrenOnly);
  return std::any_of(leaving.begin(), leaving.end(), [](const QWidget* w) { return w->isVisible(); });
}

void CoachMarks::settle() {
  arrival_.jumpTo(1);
  arrivalStep();
  for (QWidget* leaving : host_.findChildren<QWidget*>(QLatin1String(LeavingPopover::kName),
                                                       Qt::FindDirectChildrenOnly))
    delete leaving;
}

QPixmap CoachMarks::restingPicture() const {
  const double dpr = popover_->devicePixelRatioF();
  QPixmap picture = widgetPicture(*popover_, dpr);
  QPainter p(&picture);
  p.drawPixmap(card_->pos() - popover_->pos(), widgetPicture(*card_, dpr));
  return picture;
}

void CoachMarks::leaveBehind() {
  if (!shown_ || !popover_->isVisible()) return;
  // Mid-arrival it leaves from as far in as it got.
  const double from = arriving_ ? std::clamp(arrival_.value(), 0.0, 1.0) : 1.0;
  QPixmap picture = arriving_ ? bubble(popover_)->picture() : restingPicture();
  new LeavingPopover(&host_, driver_, popover_->geometry(), std::move(picture),
                     placement_.tip - QPointF(popover_->pos()), from);
}

void CoachMarks::hidePopover() {
  if (!shown_) return;
  leaveBehind();
  shown_.reset();
  handBackKeyboard();
  focusBefore_ = nullptr;
  arriving_ = false;
  arrival_.jumpTo(1);
  bubble(popover_)->setPicture(QPixmap());
  setDrawn(card_, true);
  popover_->hide();
  if (card_) card_->hide();
}

void CoachMarks::handBackKeyboard() {
  // Only while the card has it (the latter: a window not active yet); before hiding, or Qt would pass it on to
  // the next control in the chain.
  if (!card_ || (!card_->hasFocus() && card_->window()->focusWidget() != card_)) return;
  // Back where it was, unless that was nothing or a button, which would keep a focus ring nobody asked for: then
  // to the canvas, the editor's keyboard home, which the first step points at.
  QWidget* target = focusBefore_;
  const auto usable = [this](QWidget* w) {
    return w && w->isVisible() && w->isEnabled() && !within(w, card_) && !qobject_cast<QAbstractButton*>(w);
  };
  if (!usable(target)) {
    const auto canvas = CoachAnchors::shared().find(coach::drag, &host_);
    target = canvas ? canvas->view.data() : nullptr;
  }
  if (usable(target) && target->focusPolicy() != Qt::NoFocus)
    target->setFocus(Qt::OtherFocusReason);
  else
    card_->clearFocus();
}

void CoachMarks::closedByUser() {
  // Only the step on screen may end the tour; a popover closing because the tour moved on does nothing.
  if (model_ && shown_ && model_->coachStep() == shown_) model_->finishCoachMarks();
}

void CoachMarks::scheduleRefresh() {
  // Anchored areas move on every animation tick of the stage: nothing to follow while no tour runs.
  if (refreshQueued_ || ((!model_ || !model_->coachStep()) && !shown_)) return;
  refreshQueued_ = true;
  QMetaObject::invokeMethod(this, &CoachMarks::refresh, Qt::QueuedConnection);
}

void CoachMarks::watchApplication(bool watch) {
  if (watch == watching_ || !qApp) return;
  watching_ = watch;
  if (watch)
    qApp->installEventFilter(this);
  else
    qApp->removeEventFilter(this);
}

bool CoachMarks::eventFilter(QObject* watched, QEvent* event) {
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || widget == popover_ || within(widget, card_)) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TabletPress:
    case QEvent::TouchBegin:
      // The press goes on to whatever it hit.
      closedByUser();
      break;
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::ZOrderChange:
    case QEvent::LayoutDirectionChange:
    case QEvent::ChildRemoved:  // a layer deleted while shown sends no hide
      if (widget->window() == host_.window()) scheduleRefresh();
      break;
    default: break;
  }
  return false;
}

CoachMarks* installCoachMarks(AppModel& model, QWidget& host, AnimationDriver* driver) {
  return new CoachMarks(model, host, driver);
}

}  // namespace gridloom
