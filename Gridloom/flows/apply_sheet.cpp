#include "Gridloom/flows/apply_sheet.h"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QPainter>
#include <QRadialGradient>

#include "Gridloom/flows/apply_progress.h"
#include "Gridloom/flows/apply_result.h"
#include "Gridloom/flows/apply_rules.h"
#include "Gridloom/flows/review_panel.h"
#include "Gridloom/model/app_model.h"
#include "Gridloom/flows/connect_drawings.h"
#include "Gridloom/style/model_icon_source.h"

namespace gridloom {

namespace {
constexpr int kScenePadding = 32;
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

ApplySheet::ApplySheet(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), icons_(std::make_unique<ModelIconSource>(model)),
      transition_(AnimationDriver::shared(), 1) {
  setObjectName(QStringLiteral("applySheet"));
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  context_.reduceMotion = [this] { return reduceMotion_ ? *reduceMotion_ : reduceMotionEnabled(); };
  context_.clock = [] { return secondsSinceReferenceDate(); };
  context_.icons = icons_.get();
  transition_.setOnChange([this] { transitionStep(); });
  connect(&model, &AppModel::applyPhaseChanged, this, &ApplySheet::phaseChanged);
  phaseChanged();
  settle();  // the first scene simply appears with the sheet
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
  const int number = applySceneNumber(model_.applyPhase());
  if (number == sceneNumber_) return;  // a new step inside running: the scene follows by itself
  sceneNumber_ = number;
  if (scene_) {
    // A scene still fading in is grabbed without its effect: Qt cannot grab a widget through one.
    transition_.jumpTo(1);
    transitionStep();
    outgoing_ = scene_->isVisible() && isVisible() ? scene_->grab() : QPixmap();
    // Later: the change may come from one of the scene's own buttons.
    scene_->hide();
    scene_->deleteLater();
  }
  scene_ = makeScene();
  placeScene();
  scene_->show();
  // The new scene fades in while the old one shrinks to 98 % and fades out.
  incomingFade_ = new QGraphicsOpacityEffect(scene_);
  incomingFade_->setOpacity(0);
  scene_->setGraphicsEffect(incomingFade_);
  transition_.jumpTo(0);
  transition_.animateTo(1, sceneAnimation());
  if (isVisible()) setFocus();
  update();
}

void ApplySheet::transitionStep() {
  const double t = std::clamp(transition_.value(), 0.0, 1.0);
  if (!transition_.isAnimating() || t >= 1) {
    if (scene_ && incomingFade_) scene_->setGraphicsEffect(nullptr);  // deletes the effect
    incomingFade_ = nullptr;
    outgoing_ = QPixmap();
  } else if (incomingFade_) {
    incomingFade_->setOpacity(t);
  }
  update();
}

void ApplySheet::settle() {
  transition_.jumpTo(1);
  transitionStep();
  if (scene_) scene_->settle();
}

void ApplySheet::placeScene() {
  if (scene_) scene_->setGeometry(rect().adjusted(kScenePadding, kScenePadding, -kScenePadding, -kScenePadding));
}

void ApplySheet::resizeEvent(QResizeEvent*) { placeScene(); }

void ApplySheet::showEvent(QShowEvent*) {
  setFocus();
  if (scene_) scene_->update();
}

void ApplySheet::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  drawApplyBackdrop(p, QRectF(rect()));
  if (!outgoing_.isNull() && scene_) {
    const double t = std::clamp(transition_.value(), 0.0, 1.0);
    const QRectF target(scene_->geometry());
    const double s = 1 - 0.02 * t;
    p.save();
    p.setOpacity(1 - t);
    p.translate(target.center());
    p.scale(s, s);
    p.translate(-target.width() / 2, -target.height() / 2);
    p.drawPixmap(QPointF(0, 0), outgoing_);
    p.restore();
  }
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
