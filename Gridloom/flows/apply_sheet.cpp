#include "Gridloom/flows/apply_sheet.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QRadialGradient>

#include "Gridloom/flows/apply_progress.h"
#include "Gridloom/flows/apply_result.h"
#include "Gridloom/flows/apply_rules.h"
#include "Gridloom/flows/review_panel.h"
#include "Gridloom/style/transition_picture.h"
#include "Gridloom/model/app_model.h"
#include "Gridloom/flows/connect_drawings.h"
#include "Gridloom/style/model_icon_source.h"

namespace gridloom {

namespace {
constexpr int kScenePadding = 32;
constexpr double kIncomingRefresh = 1.0 / 30;  // seconds between pictures of the arriving scene
}  // namespace

void drawApplyBackdrop(QPainter& painter, const QRectF& rect) {
  painter.save();
  const double side = std::max(rect.width(), rect.height());
  QLinearGradient base(rect.topLeft(), rect.bottomLeft());
  base.setColorAt(0, colorFromHex(u"#0B1230"));
  base.setColorAt(1, colorFromHex(u"#05070F"));
  painter.fillRect(rect, base);
  const auto glow = [&](QStringView hex, double opacity, double fx, double fy, double radius) {
    const QPointF centre(rect.left() + rect.width() * fx, rect.top() + rect.height() * fy);
    QRadialGradient g(centre, radius);
    g.setColorAt(0, withAlpha(colorFromHex(hex), opacity));
    g.setColorAt(1, withAlpha(colorFromHex(hex), 0));
    painter.fillRect(rect, g);
  };
  glow(u"#2BB3B1", 0.32, 0.78, 0.28, side * 0.5);
  glow(u"#3E6BE0", 0.42, 0.18, 0.70, side * 0.55);
  painter.restore();
}

QFont sheetFont(const FontToken& token, double tracking) {
  QFont f = gridloom::font(token);
  if (tracking != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
  return f;
}

double wrappedHeight(const QString& text, const QFont& font, double width, int flags) {
  if (text.isEmpty()) return 0;
  return QFontMetricsF(font).boundingRect(QRectF(0, 0, std::max(1.0, width), 1e6), flags | Qt::TextWordWrap, text)
      .height();
}

double lineWidth(const QString& text, const QFont& font) { return QFontMetricsF(font).horizontalAdvance(text); }

// ---- ApplySheet ----

ApplySheet::ApplySheet(AppModel& model, QWidget* parent, AnimationDriver* driver)
    : QWidget(parent), model_(model), driver_(driver ? *driver : AnimationDriver::shared()),
      icons_(std::make_unique<ModelIconSource>(model)), transition_(driver_, 1) {
  setObjectName(QStringLiteral("applySheet"));
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  context_.reduceMotion = [this] { return reduceMotion_ ? *reduceMotion_ : reduceMotionEnabled(); };
  context_.clock = [] { return secondsSinceReferenceDate(); };
  context_.icons = icons_.get();
  context_.driver = &driver_;
  transition_.setOnChange([this] { transitionStep(); });
  connect(&model, &AppModel::applyPhaseChanged, this, &ApplySheet::phaseChanged);
  connect(&model, &AppModel::showReviewChanged, this, &ApplySheet::showReviewChanged);
  replaceScene(false);  // the first scene simply appears with the sheet
}

ApplySheet::~ApplySheet() = default;

void ApplySheet::setReduceMotion(std::optional<bool> reduceMotion) { reduceMotion_ = reduceMotion; }

void ApplySheet::setClock(std::function<double()> clock) { context_.clock = std::move(clock); }

void ApplySheet::setConfirmReadAgain(std::function<bool(QWidget*)> confirm) {
  context_.confirmReadAgain = std::move(confirm);
}

Animation ApplySheet::sceneAnimation() const {
  if (context_.reduceMotion()) return EaseCurve{EaseCurve::Kind::easeInOut, 0.16};
  return Spring{0.42, 0.88};
}

ApplyScene* ApplySheet::makeScene() {
  const ApplyPhase& phase = model_.applyPhase();
  if (const auto* finished = std::get_if<apply_phase::Finished>(&phase))
    return new FinishedScene(model_, context_, finished->result, this);
  if (const auto* failed = std::get_if<apply_phase::Failed>(&phase))
    return new FailedScene(model_, context_, QString::fromStdString(failed->message), this);
  if (isRunning(phase)) return new RunningScene(model_, context_, this);
  return new ReviewScene(model_, context_, this);
}

void ApplySheet::phaseChanged() {
  // Closed, the sheet keeps the scene it had while it fades away; it catches up when it opens again.
  if (model_.showReview()) replaceScene(true);
}

void ApplySheet::showReviewChanged() {
  // Opening shows the scene of the phase as it is, without a scene change. A restore sets its phase just after
  // opening the sheet: the scene made here is never painted, so that change is not animated either.
  if (model_.showReview()) replaceScene(false);
}

void ApplySheet::replaceScene(bool animated) {
  const int number = applySceneNumber(model_.applyPhase());
  if (number == sceneNumber_) return;  // a new step inside running: the scene follows by itself
  sceneNumber_ = number;
  QPixmap leaving;
  if (scene_) {
    // A scene still arriving leaves as it looks now, at full strength.
    if (animated && sceneSeen_ && isVisible()) leaving = widgetPicture(*scene_, devicePixelRatioF());
    // Later: the change may come from one of the scene's own buttons.
    scene_->hide();
    scene_->deleteLater();
  }
  transitioning_ = false;
  transition_.jumpTo(1);
  outgoing_ = incoming_ = QPixmap();
  scene_ = makeScene();
  sceneSeen_ = false;
  if (!leaving.isNull()) {
    outgoing_ = leaving;
    transition_.jumpTo(0);
    transitioning_ = true;
    transition_.animateTo(1, sceneAnimation());
  }
  placeScene();
  scene_->show();
  if (transitioning_) {
    incoming_ = widgetPicture(*scene_, devicePixelRatioF());
    incomingTakenAt_ = driver_.now();
  }
  if (isVisible()) setFocus();
  update();
}

void ApplySheet::transitionStep() {
  if (!transitioning_) return;
  if (!transition_.isAnimating()) {
    // At rest: the live scene takes the pictures' place.
    transitioning_ = false;
    outgoing_ = incoming_ = QPixmap();
    placeScene();
  } else if (scene_ && driver_.now() - incomingTakenAt_ >= kIncomingRefresh - 1e-6) {
    // Again as it goes: the new scene may move by itself meanwhile (a landing, the cable's dashes). At half the
    // frame rate: a picture of the whole scene costs a good part of a frame on a dense screen.
    incoming_ = widgetPicture(*scene_, devicePixelRatioF());
    incomingTakenAt_ = driver_.now();
  }
  update();
}

void ApplySheet::settle() {
  transition_.jumpTo(1);
  transitionStep();
  if (scene_) scene_->settle();
}

QRect ApplySheet::sceneRect() const {
  return rect().adjusted(kScenePadding, kScenePadding, -kScenePadding, -kScenePadding);
}

void ApplySheet::placeScene() {
  if (!scene_) return;
  QRect place = sceneRect();
  // Parked wholly outside the sheet: alive (shown, animating, holding its state) but never drawn there.
  if (transitioning_) place.moveTopRight(QPoint(-kScenePadding, 0));
  scene_->setGeometry(place);
}

void ApplySheet::resizeEvent(QResizeEvent*) { placeScene(); }

void ApplySheet::showEvent(QShowEvent*) {
  setFocus();
  if (scene_) scene_->update();
}

void ApplySheet::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  drawApplyBackdrop(p, QRectF(rect()));
  if (transitioning_) {
    const SceneTransitionLook look = sceneTransitionLook(transition_.value());
    const QRectF target(sceneRect());
    drawTransitionPicture(p, outgoing_, target.topLeft(), target.center(), look.outgoingScale, look.outgoingOpacity);
    drawTransitionPicture(p, incoming_, target.topLeft(), target.center(), look.incomingScale, look.incomingOpacity);
  }
  sceneSeen_ = true;
}

void ApplySheet::keyPressEvent(QKeyEvent* event) {
  if (!scene_) return;
  if (event->key() == Qt::Key_Escape) scene_->cancelAction();
  else if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat())
    scene_->defaultAction();
  event->accept();  // nothing reaches the editor beneath
}

// Clicks and scrolling on the backdrop stop here.
void ApplySheet::mousePressEvent(QMouseEvent* event) { event->accept(); }
void ApplySheet::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void ApplySheet::wheelEvent(QWheelEvent* event) { event->accept(); }

}  // namespace gridloom
