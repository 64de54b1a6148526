/*
 * Paints and drives the application's capsule buttons: titled buttons, selectable chips, and a
 * button whose content a caller draws. The free drawing functions take a ControlState of fractions
 * for hover, press, enabled and selected. They blend colours, opacity and scale by those
 * fractions, so a widget only has to animate numbers. Each widget holds AnimatedValues on the
 * shared AnimationDriver whose onChange calls update(); its event handlers retarget them, and
 * paintEvent reads the current values. Sizes come from the same label measurement the painter uses
 * to centre the label, so sizeHint and drawing agree.
 */
#include "Gridloom/style/chrome_buttons.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "Gridloom/style/continuous_corners.h"
#include "Gridloom/style/focus_ring.h"
#include "Gridloom/style/plain_text.h"
#include "Gridloom/style/shadow.h"
#include "Gridloom/style/symbol_registry.h"

namespace gridloom {

namespace {

using std::lerp;

// Blends RGBA channel by channel in floating point, returning an endpoint unchanged outside 0…1.
// At t 0.5, opaque black and white give mid grey.
QColor mix(const QColor& a, const QColor& b, double t) {
  if (t <= 0) return a;
  if (t >= 1) return b;
  return QColor::fromRgbF(static_cast<float>(lerp(a.redF(), b.redF(), t)),
                          static_cast<float>(lerp(a.greenF(), b.greenF(), t)),
                          static_cast<float>(lerp(a.blueF(), b.blueF(), t)),
                          static_cast<float>(lerp(a.alphaF(), b.alphaF(), t)));
}




QLinearGradient verticalGradient(const QRectF& r, const QColor& top, const QColor& bottom) {
  QLinearGradient g(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
  g.setColorAt(0, top);
  g.setColorAt(1, bottom);
  return g;
}

void scaleAbout(QPainter& p, const QPointF& centre, double scale) {
  if (scale == 1) return;
  p.translate(centre);
  p.scale(scale, scale);
  p.translate(-centre);
}

// Symbol and title side by side, centred in `rect`.
constexpr double symbolGap = 0.4;  // x font size between symbol and title

// The gap is added only when both a symbol and a title are present. At font size 13, it is 5.2 px.
double labelWidth(const ControlLabel& label, const QFont& font, double fontSize, const QPaintDevice* device) {
  double w = 0;
  if (!label.symbol.empty()) w += symbolSize(label.symbol, fontSize).width();
  if (!label.title.isEmpty()) {
    if (w > 0) w += symbolGap * fontSize;
    w += QFontMetricsF(font, device).horizontalAdvance(label.title);
  }
  return w;
}

void drawLabel(QPainter& p, const QRectF& rect, const ControlLabel& label, const FontToken& token,
               const QColor& colour) {
  const QFont f = font(token, p.device());
  double w = labelWidth(label, f, token.size, p.device());
  // The rolled title's width replaces its plain advance, which w already holds, so the label stays
  // centred while the title rolls.
  if (label.roll.active())
    w += rollingTextWidth(p, label.title, label.roll, f, false) -
         QFontMetricsF(f, p.device()).horizontalAdvance(label.title);
  double x = rect.center().x() - w / 2;
  if (!label.symbol.empty()) {
    const QSizeF s = symbolSize(label.symbol, token.size);
    drawSymbol(p, label.symbol, QRectF(x, rect.center().y() - s.height() / 2, s.width(), s.height()), colour,
               token.weight);
    x += s.width() + (label.title.isEmpty() ? 0 : symbolGap * token.size);
  }
  if (!label.title.isEmpty()) {
    const QFontMetricsF fm(f, p.device());
    p.save();
    p.setPen(colour);
    // Puts the baseline so that the middle of the ascent–descent span sits on the rect's centre
    // line.
    const QPointF origin(x, rect.center().y() + (fm.ascent() - fm.descent()) / 2);
    if (label.roll.active())
      drawRollingText(p, origin, label.title, label.roll, f, false);
    else
      drawPlainText(p, origin, label.title, f);
    p.restore();
  }
}

// At enabled 0 the label is inkTertiary, at 1 it is the kind's own colour, and partway through the
// animation it is a blend of the two.
QColor buttonLabelColour(AppButtonKind kind, double enabled, ColorScheme scheme) {
  QColor on;
  switch (kind) {
    case AppButtonKind::primary: on = Qt::white; break;
    case AppButtonKind::secondary:
    case AppButtonKind::quiet: on = Theme::ink.resolve(scheme); break;
    case AppButtonKind::destructive: on = Theme::danger.resolve(scheme); break;
  }
  return mix(Theme::inkTertiary.resolve(scheme), on, enabled);
}

void drawEnabledBackground(QPainter& p, const QRectF& r, AppButtonKind kind, const ControlState& s,
                           ColorScheme scheme) {
  const QPainterPath capsule = continuousCapsule(r);
  p.setPen(Qt::NoPen);
  switch (kind) {
    case AppButtonKind::primary: {
      // The glow's alpha rises from 0.24 to 0.34 with hover, then moves toward 0.18 with press;
      // hover 1 and press 0.5 give 0.26. Blur and offset shrink too, so the button seems to sink.
      const double glow = lerp(lerp(0.24, 0.34, s.hover), 0.18, s.press);
      drawShadow(p, capsule,
                 {withAlpha(Theme::accent.resolve(scheme), glow), lerp(7, 2.5, s.press), QPointF(0, lerp(3, 1, s.press))});
      p.setBrush(verticalGradient(r, Theme::accentTop.resolve(scheme), Theme::accentBottom.resolve(scheme)));
      p.drawPath(capsule);
      // The hover and press overlays are skipped at zero, so a resting button gets only the
      // gradient and stroke.
      if (s.hover > 0) {
        p.setBrush(whiteAt(0.08 * s.hover));
        p.drawPath(capsule);
      }
      if (s.press > 0) {
        p.setBrush(blackAt(0.12 * s.press));
        p.drawPath(capsule);
      }
      strokeInside(p, RoundedShape::capsule(r), 0.75, verticalGradient(r, whiteAt(0.32), whiteAt(0.05)));
      break;
    }
    case AppButtonKind::destructive:
      p.setBrush(withAlpha(Theme::danger.resolve(scheme), lerp(0.08, 0.14, s.hover)));
      p.drawPath(capsule);
      break;
    // A quiet button has no fill at rest. Its fill fades in with the larger of hover and press,
    // scaling the token's own alpha.
    case AppButtonKind::quiet: {
      const QColor fill = Theme::fillSubtle.resolve(scheme);
      const double t = std::max(s.hover, s.press);
      if (t > 0) {
        p.setBrush(withAlpha(fill, fill.alphaF() * t));
        p.drawPath(capsule);
      }
      break;
    }
    case AppButtonKind::secondary:
      // The secondary button's shadow is much stronger in the dark scheme, 0.3 against 0.06, so it
      // still reads on dark surfaces.
      drawShadow(p, capsule, {blackAt(scheme == ColorScheme::dark ? 0.3 : 0.06), 1.5, QPointF(0, 1)});
      p.setBrush(mix(Theme::surface.resolve(scheme), Theme::surfaceHover.resolve(scheme), std::max(s.hover, s.press)));
      p.drawPath(capsule);
      strokeInside(p, RoundedShape::capsule(r), 0.5, Theme::hairline.resolve(scheme));
      break;
  }
}

}  // namespace

// Five control sizes fold into three classes. regular leaves the switch and reaches the default
// return.
ButtonSizeClass buttonSizeClass(ControlSize size) noexcept {
  switch (size) {
    case ControlSize::large:
    case ControlSize::extraLarge: return ButtonSizeClass::large;
    case ControlSize::small:
    case ControlSize::mini: return ButtonSizeClass::small;
    case ControlSize::regular: break;
  }
  return ButtonSizeClass::regular;
}

// Each class gives a font, a horizontal padding and a minimum height; large uses padding 18 and
// height 34.
ButtonMetrics buttonMetrics(ButtonSizeClass sizeClass) noexcept {
  switch (sizeClass) {
    case ButtonSizeClass::large: return {Theme::buttonLarge, 18, 34};
    case ButtonSizeClass::small: return {Theme::buttonSmall, 10, 22};
    case ButtonSizeClass::regular: break;
  }
  return {Theme::button, 13, 28};
}

// At full press, a button draws at 97% of its size and a chip at 96%.
double buttonPressScale(double press) noexcept { return lerp(1, 0.97, press); }
double chipPressScale(double press) noexcept { return lerp(1, 0.96, press); }

// Width is the label plus padding on both sides, rounded up: a 60-px regular label gives 86.
// Height is the larger of the class minimum and the font's line height.
QSizeF chromeButtonSize(const ControlLabel& label, ButtonSizeClass sizeClass, const QPaintDevice* device) {
  const ButtonMetrics m = buttonMetrics(sizeClass);
  const QFont f = font(m.font, device);
  const QFontMetricsF fm(f, device);
  const double w = labelWidth(label, f, m.font.size, device) + 2 * m.horizontalPadding;
  return {std::ceil(w), std::max(m.minimumHeight, std::ceil(fm.height()))};
}

void drawChromeButton(QPainter& painter, const QRectF& rect, const ControlLabel& label, AppButtonKind kind,
                      ButtonSizeClass sizeClass, const ControlState& state, ColorScheme scheme) {
  const ButtonMetrics m = buttonMetrics(sizeClass);
  // The clamp keeps spring overshoot from pushing opacities outside 0…1.
  const double enabled = std::clamp(state.enabled, 0.0, 1.0);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // Press is scaled by enabled, so a disabled button does not shrink.
  scaleAbout(painter, rect.center(), buttonPressScale(state.press * enabled));
  if (enabled > 0) {
    painter.save();
    painter.setOpacity(painter.opacity() * enabled);
    drawEnabledBackground(painter, rect, kind, state, scheme);
    painter.restore();
  }
  // The enabled look is drawn at opacity enabled and the muted disabled capsule at 1 − enabled, so
  // the two crossfade while enabled animates. Quiet buttons have no disabled fill.
  if (enabled < 1 && kind != AppButtonKind::quiet) {
    painter.save();
    painter.setOpacity(painter.opacity() * (1 - enabled));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::surfaceMuted.resolve(scheme));
    painter.drawPath(continuousCapsule(rect));
    strokeInside(painter, RoundedShape::capsule(rect), 0.5, Theme::hairline.resolve(scheme));
    painter.restore();
  }
  drawLabel(painter, rect, label, m.font, buttonLabelColour(kind, enabled, scheme));
  painter.restore();
}

QSizeF chipSize(const ControlLabel& label, const QPaintDevice* device) {
  const QFont f = font(Theme::captionMedium, device);
  // Ten pixels of padding on each side, with a fixed height of 24.
  return {std::ceil(labelWidth(label, f, Theme::captionMedium.size, device) + 20), 24};
}

void drawChip(QPainter& painter, const QRectF& rect, const ControlLabel& label, const ControlState& state,
              ColorScheme scheme) {
  const double sel = std::clamp(state.selected, 0.0, 1.0);
  const QPainterPath capsule = continuousCapsule(rect);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  scaleAbout(painter, rect.center(), chipPressScale(state.press));
  painter.setPen(Qt::NoPen);
  // As selection rises, the neutral fill and hairline fade out, and the accent gradient fades in
  // at opacity sel.
  if (sel < 1) {
    painter.setBrush(mix(Theme::surfaceMuted.resolve(scheme), Theme::surfaceHover.resolve(scheme), state.hover));
    painter.drawPath(capsule);
  }
  if (sel > 0) {
    painter.save();
    painter.setOpacity(painter.opacity() * sel);
    painter.setBrush(verticalGradient(rect, Theme::accentTop.resolve(scheme), Theme::accentBottom.resolve(scheme)));
    painter.drawPath(capsule);
    painter.restore();
  }
  const QColor hair = Theme::hairline.resolve(scheme);
  if (sel < 1) strokeInside(painter, RoundedShape::capsule(rect), 0.5, withAlpha(hair, hair.alphaF() * (1 - sel)));
  ControlLabel oneLine = label;
  const QFont f = font(Theme::captionMedium, painter.device());
  // The title is elided to the width inside the 20 px of padding, clamped at zero, so a narrow
  // chip stays on one line.
  oneLine.title = elidedPlainText(label.title, f, std::max(0.0, rect.width() - 20), painter.device());
  // The label goes from ink to white as selection rises, to stay readable on the accent.
  drawLabel(painter, rect, oneLine, Theme::captionMedium, mix(Theme::ink.resolve(scheme), Qt::white, sel));
  painter.restore();
}

void applyPressableStyle(QPainter& painter, const QRectF& rect, double press) {
  // At full press, content draws at 96% size and 85% of the painter's existing opacity.
  scaleAbout(painter, rect.center(), lerp(1, 0.96, press));
  painter.setOpacity(painter.opacity() * lerp(1, 0.85, press));
}

namespace {

// Glow and shadows spill beyond a control's capsule; the widget keeps room for them.
constexpr double padX = 6;
// The bottom gets the most room, because the shadows fall downward.
constexpr double padTop = 4;
constexpr double padBottom = 8;

QRectF capsuleRect(const QWidget* w) {
  return QRectF(w->rect()).adjusted(padX, padTop, -padX, -padBottom);
}

// Wraps the call so a plain Animation can be passed where animateTo takes an optional one.
void animate(AnimatedValue& v, double target, const Animation& animation) { v.animateTo(target, animation); }

}  // namespace

// enabledValue_ and lookValue_ start at 1, so a new button draws fully enabled and with no
// crossfade.
ChromeButton::ChromeButton(AppButtonKind kind, const QString& title, QWidget* parent)
    : QAbstractButton(parent),
      kind_(kind),
      hoverValue_(AnimationDriver::shared()),
      pressValue_(AnimationDriver::shared()),
      enabledValue_(AnimationDriver::shared(), 1),
      fromKind_(kind),
      lookValue_(AnimationDriver::shared(), 1) {
  setText(title);
  // Qt's hover handling is switched off; hover is tracked only through enterEvent and leaveEvent.
  setAttribute(Qt::WA_Hover, false);
  setFocusPolicy(Qt::StrongFocus);
  markDrawsOwnFocusRing(this);
  for (AnimatedValue* v : {&hoverValue_, &pressValue_, &enabledValue_, &lookValue_})
    v->setOnChange([this] { update(); });
  // Press follows the button's pressed and released signals, so it animates back even when the
  // release lands outside the capsule.
  connect(this, &QAbstractButton::pressed, this, [this] { animate(pressValue_, 1, Theme::press()); });
  connect(this, &QAbstractButton::released, this, [this] { animate(pressValue_, 0, Theme::press()); });
}

void ChromeButton::setKind(AppButtonKind kind) {
  // setKind switches at once without a crossfade; changeLook is the animated path.
  if (kind_ == kind) return;
  kind_ = kind;
  update();
}

void ChromeButton::setControlSize(ControlSize size) {
  if (controlSize_ == size) return;
  controlSize_ = size;
  // The size class changes the font and padding, so the layout must ask for sizeHint again.
  updateGeometry();
  update();
}

void ChromeButton::setSymbol(std::string symbol) {
  symbol_ = std::move(symbol);
  updateGeometry();
  update();
}

void ChromeButton::setColorScheme(std::optional<ColorScheme> scheme) {
  scheme_ = scheme;
  update();
}

// With no scheme set, the system scheme is read on every paint, so the button follows system
// changes.
ColorScheme ChromeButton::scheme() const { return scheme_ ? *scheme_ : systemColorScheme(); }

ControlState ChromeButton::drawnState() const {
  // A chrome button is never drawn selected.
  return {hoverValue_.value(), pressValue_.value(), enabledValue_.value(), 0};
}

QSize ChromeButton::sizeHint() const {
  const QSizeF s = chromeButtonSize({text(), symbol_}, buttonSizeClass(controlSize_), this);
  // The pads around the capsule are added so the glow and shadow are not clipped.
  return QSize(static_cast<int>(std::ceil(s.width() + 2 * padX)),
               static_cast<int>(std::ceil(s.height() + padTop + padBottom)));
}

void ChromeButton::changeLook(AppButtonKind kind, const QString& title, std::string symbol,
                              const std::optional<Animation>& animation) {
  // An unchanged look returns early, so a running crossfade is not restarted.
  if (kind == kind_ && title == text() && symbol == symbol_) return;
  fromKind_ = kind_;
  // The old kind and the label as drawn are captured before anything changes; the paint uses them
  // as the fading-out look.
  fromLabel_ = drawnLabel();
  kind_ = kind;
  setText(title);
  setSymbol(std::move(symbol));
  // Jumping to 0 restarts the crossfade from the old look. A hidden button gets no animation, so
  // its value is 1 at once and no fade shows later.
  lookValue_.jumpTo(0);
  lookValue_.animateTo(1, isVisible() ? animation : std::nullopt);
  update();
}

// Clamped because a spring can overshoot past 1.
double ChromeButton::lookChange() const { return std::clamp(lookValue_.value(), 0.0, 1.0); }

void ChromeButton::setTitleRoll(TextRoll roll) {
  titleRoll_ = std::move(roll);
  update();
}

void ChromeButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const double change = lookChange();
  // While changing, the old look draws at 1 − change under the new one at change; at change 0.25,
  // that is 75% and 25%.
  if (change < 1) {
    // The old look fades out under the new one fading in.
    p.save();
    p.setOpacity(1 - change);
    drawChromeButton(p, capsuleRect(this), fromLabel_, fromKind_, buttonSizeClass(controlSize_), drawnState(),
                     scheme());
    p.restore();
    p.setOpacity(change);
  }
  drawChromeButton(p, capsuleRect(this), drawnLabel(), kind_, buttonSizeClass(controlSize_), drawnState(),
                   scheme());
  p.setOpacity(1);
  // The ring is drawn only for keyboard focus, 2 px outside the capsule.
  if (hasFocus() && keyboardFocus_)
    drawFocusRing(p, continuousCapsule(capsuleRect(this).adjusted(-2, -2, 2, 2)), scheme());
}

void ChromeButton::setHover(bool hover) {
  // Only a real change retargets, so repeated enter events do not restart the animation.
  if (hover_ == hover) return;
  hover_ = hover;
  animate(hoverValue_, hover ? 1 : 0, Theme::press());
}

void ChromeButton::enterEvent(QEnterEvent* event) {
  // A disabled button does not take hover.
  setHover(isEnabled());
  QAbstractButton::enterEvent(event);
}

void ChromeButton::leaveEvent(QEvent* event) {
  setHover(false);
  QAbstractButton::leaveEvent(event);
}

void ChromeButton::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) {
    // A button built and disabled before it is shown takes its look at once; it must not flash enabled first.
    if (isVisible())
      animate(enabledValue_, isEnabled() ? 1 : 0, Theme::stateChange());
    else
      enabledValue_.jumpTo(isEnabled() ? 1 : 0);
  }
  // The base handler runs after enabledValue_ is retargeted.
  QAbstractButton::changeEvent(event);
}

void ChromeButton::focusInEvent(QFocusEvent* event) {
  // The keyboard-focus flag is recomputed from the focus event and its previous value, then read
  // in paintEvent.
  keyboardFocus_ = keyboardFocusAfter(event, keyboardFocus_);
  QAbstractButton::focusInEvent(event);
}

// Presses in the padding around the capsule do not count as hits.
bool ChromeButton::hitButton(const QPoint& pos) const { return continuousCapsule(capsuleRect(this)).contains(pos); }

QRectF ChromeButton::drawnRect() const { return capsuleRect(this); }

// selectedValue_ starts at 0, so a new chip is unselected.
ChipButton::ChipButton(const QString& title, QWidget* parent)
    : QAbstractButton(parent),
      hoverValue_(AnimationDriver::shared()),
      pressValue_(AnimationDriver::shared()),
      selectedValue_(AnimationDriver::shared()) {
  setText(title);
  // The chip draws its title as it stands; as a button text "&" would be read as a mnemonic and dropped.
  if (!title.isEmpty()) setAccessibleName(title);
  setFocusPolicy(Qt::StrongFocus);
  markDrawsOwnFocusRing(this);
  for (AnimatedValue* v : {&hoverValue_, &pressValue_, &selectedValue_}) v->setOnChange([this] { update(); });
  connect(this, &QAbstractButton::pressed, this, [this] { animate(pressValue_, 1, Theme::press()); });
  connect(this, &QAbstractButton::released, this, [this] { animate(pressValue_, 0, Theme::press()); });
}

void ChipButton::setSelected(bool selected) {
  // Only a real change starts an animation.
  if (selected_ == selected) return;
  selected_ = selected;
  animate(selectedValue_, selected ? 1 : 0, Theme::stateChange());
}

void ChipButton::setSymbol(std::string symbol) {
  symbol_ = std::move(symbol);
  updateGeometry();
  update();
}

void ChipButton::setColorScheme(std::optional<ColorScheme> scheme) {
  scheme_ = scheme;
  update();
}

ColorScheme ChipButton::scheme() const { return scheme_ ? *scheme_ : systemColorScheme(); }

ControlState ChipButton::drawnState() const {
  return {hoverValue_.value(), pressValue_.value(), 1, selectedValue_.value()};
}

QSize ChipButton::sizeHint() const {
  const QSizeF s = chipSize({text(), symbol_}, this);
  // The 4 px and the height of 28 cover the 2-px inset on each side around the chip's 24-px
  // capsule.
  return QSize(static_cast<int>(std::ceil(s.width())) + 4, 28);
}

void ChipButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The same 2-px inset as hitButton, so the drawn chip and its hit area match.
  const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
  drawChip(p, r, {text(), symbol_}, drawnState(), scheme());
  // The chip's ring is 1 px outside and thinner than a chrome button's.
  if (hasFocus() && keyboardFocus_) drawFocusRing(p, continuousCapsule(r.adjusted(-1, -1, 1, 1)), scheme(), 1.5);
}

void ChipButton::focusInEvent(QFocusEvent* event) {
  keyboardFocus_ = keyboardFocusAfter(event, keyboardFocus_);
  QAbstractButton::focusInEvent(event);
}

// A chip's hover follows the pointer whether it is enabled or not.
void ChipButton::enterEvent(QEnterEvent* event) {
  hover_ = true;
  animate(hoverValue_, 1, Theme::press());
  QAbstractButton::enterEvent(event);
}

void ChipButton::leaveEvent(QEvent* event) {
  hover_ = false;
  animate(hoverValue_, 0, Theme::press());
  QAbstractButton::leaveEvent(event);
}

bool ChipButton::hitButton(const QPoint& pos) const {
  return continuousCapsule(QRectF(rect()).adjusted(2, 2, -2, -2)).contains(pos);
}

// Only press is animated here; hover snaps between 0 and 1 in paintEvent.
PressableButton::PressableButton(QWidget* parent) : QAbstractButton(parent), pressValue_(AnimationDriver::shared()) {
  pressValue_.setOnChange([this] { update(); });
  connect(this, &QAbstractButton::pressed, this, [this] { animate(pressValue_, 1, Theme::press()); });
  connect(this, &QAbstractButton::released, this, [this] { animate(pressValue_, 0, Theme::press()); });
}

void PressableButton::setContentPainter(ContentPainter painter) {
  content_ = std::move(painter);
  update();
}

void PressableButton::paintEvent(QPaintEvent*) {
  // With no content painter, nothing is drawn, not even the press effect.
  if (!content_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r(rect());
  // The scale and fade are applied before the content painter runs, so the content only draws its
  // normal look. Hover, enabled and checked reach it as plain 0 or 1.
  applyPressableStyle(p, r, pressValue_.value());
  content_(p, r, ControlState{hover_ ? 1.0 : 0.0, pressValue_.value(), isEnabled() ? 1.0 : 0.0, isChecked() ? 1.0 : 0.0});
}

void PressableButton::enterEvent(QEnterEvent* event) {
  // Hover is not animated here, so a repaint is requested directly.
  hover_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void PressableButton::leaveEvent(QEvent* event) {
  hover_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

}  // namespace gridloom
