/*
 * Implements the welcome screen: a left column with icon, title, body, two choice buttons and a
 * footnote, and the kept illustration on the right half. welcomeLayout computes every rectangle
 * from the window size alone. resizeEvent uses it to place the two ChoiceButton widgets, and
 * paintEvent uses it to draw the rest. Each ChoiceButton is a widget larger than its drawn button
 * by fixed margins. Hover, hit testing and the focus ring refer only to the drawn rectangle, and
 * hover and press values animate through the shared driver.
 */
#include "Gridloom/flows/welcome_view.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "Gridloom/flows/sample_art.h"
#include "Gridloom/flows/sample_sequence.h"
#include "Gridloom/flows/welcome_illustration.h"
#include "Gridloom/model/app_model.h"
#include "Gridloom/model/text_catalogue.h"
#include "Gridloom/style/app_icon_art.h"
#include "Gridloom/style/chrome_buttons.h"
#include "Gridloom/style/continuous_corners.h"
#include "Gridloom/style/focus_ring.h"
#include "Gridloom/style/glass.h"
#include "Gridloom/style/shadow.h"
#include "Gridloom/style/symbol_registry.h"
#include "Gridloom/style/text_drawing.h"

namespace gridloom {

namespace {

// Button inner padding, symbol tile side, gap after the tile, and chevron size, all in pixels.
constexpr double kPad = 16;
constexpr double kTile = 36;
constexpr double kGap = 14;
constexpr double kChevron = 12;

// Line spacing of the welcome texts.
constexpr double kTitleSpacing = 1;
constexpr double kWelcomeBodySpacing = 3;
constexpr double kDetailSpacing = 1.5;

// Subtracts padding on both sides, the tile, three gaps and the chevron. For width 424 this gives
// 424 − 32 − 36 − 42 − 12 = 302.
double choiceTextWidth(double width) { return width - 2 * kPad - kTile - 3 * kGap - kChevron; }

QFont titleFont() {
  QFont f = gridloom::font(Theme::display);
  f.setLetterSpacing(QFont::AbsoluteSpacing, -0.7);
  return f;
}

}  // namespace

double choiceButtonHeight(const ChoiceButtonLook& look, double width) {
  const double w = choiceTextWidth(width);
  // The title and detail are separated by 3 pixels. The block is never shorter than the tile, and
  // the total is rounded up to whole pixels.
  const double texts = spacedTextHeight(look.title, gridloom::font(Theme::headline), w, 0) + 3 +
                       spacedTextHeight(look.detail, gridloom::font(Theme::callout), w, kDetailSpacing);
  return std::ceil(2 * kPad + std::max(kTile, texts));
}

// Hover 0…1 maps linearly to 1…1.01.
double choiceButtonHoverScale(double hover, bool reduceMotion) { return reduceMotion ? 1.0 : 1.0 + 0.01 * hover; }

void drawChoiceButton(QPainter& p, const QRectF& rect, const ChoiceButtonLook& look, double hover, double press,
                      ColorScheme scheme, bool reduceMotion) {
  const bool dark = scheme == ColorScheme::dark;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const double k = choiceButtonHoverScale(hover, reduceMotion);
  // Scales about the button's centre, so hover growth spreads evenly into the widget margins.
  p.translate(rect.center());
  p.scale(k, k);
  p.translate(-rect.center());
  const RoundedShape shape{rect, 12};
  const QPainterPath path = shape.path();
  // Blends a resting value toward its hovered value. For example, mix(8, 12) at hover 0.5 gives
  // 10.
  auto mix = [&](double a, double b) { return a + (b - a) * hover; };

  if (look.prominent) {
    drawShadow(p, path, ShadowSpec{withAlpha(Theme::accent.resolve(scheme), mix(0.22, 0.34)), mix(8, 12), {0, 4}});
    QLinearGradient fill(rect.topLeft(), rect.bottomLeft());
    fill.setColorAt(0, Theme::accentTop.resolve(scheme));
    fill.setColorAt(1, Theme::accentBottom.resolve(scheme));
    p.fillPath(path, fill);
    // A faint white wash brightens the prominent gradient in proportion to hover.
    if (hover > 0) p.fillPath(path, whiteAt(0.07 * hover));
    QLinearGradient border(rect.topLeft(), rect.bottomLeft());
    border.setColorAt(0, whiteAt(0.32));
    border.setColorAt(1, whiteAt(0.05));
    strokeInside(p, shape, 0.75, border);
  } else {
    const double shadow = dark ? mix(0.24, 0.36) : mix(0.05, 0.08);
    drawShadow(p, path, ShadowSpec{blackAt(shadow), mix(6, 10), {0, 3}});
    QColor fill = Theme::surface.resolve(scheme);
    const QColor hovered = Theme::surfaceHover.resolve(scheme);
    // Interpolates each channel between the surface colour and its hover colour. The result takes
    // fromRgbF's default full alpha.
    fill = QColor::fromRgbF(fill.redF() + (hovered.redF() - fill.redF()) * hover,
                            fill.greenF() + (hovered.greenF() - fill.greenF()) * hover,
                            fill.blueF() + (hovered.blueF() - fill.blueF()) * hover);
    p.fillPath(path, fill);
    strokeInside(p, shape, dark ? 0.75 : 0.5, Theme::hairline.resolve(scheme));
  }

  // The label, with the pressable look.
  applyPressableStyle(p, rect, press);
  const QColor symbolColor = look.prominent ? QColor(Qt::white) : Theme::accent.resolve(scheme);
  const QColor tileFill = look.prominent ? whiteAt(0.18) : withAlpha(Theme::accent.resolve(scheme), dark ? 0.16 : 0.11);
  const QRectF content = rect.adjusted(kPad, kPad, -kPad, -kPad);
  const QRectF tile(content.left(), content.center().y() - kTile / 2, kTile, kTile);
  p.fillPath(continuousRoundedRect(tile, 10), tileFill);
  const QSizeF glyph = symbolSize(look.symbol, 17);
  drawSymbol(p, look.symbol, QRectF(tile.center() - QPointF(glyph.width() / 2, glyph.height() / 2), glyph), symbolColor,
             FontWeight::medium, SymbolRendering::hierarchical);

  const double textWidth = choiceTextWidth(rect.width());
  const QFont titleF = gridloom::font(Theme::headline);
  const QFont detailF = gridloom::font(Theme::callout);
  const double titleH = spacedTextHeight(look.title, titleF, textWidth, 0);
  const double detailH = spacedTextHeight(look.detail, detailF, textWidth, kDetailSpacing);
  // Centres the title-plus-detail block vertically on the tile.
  const double top = content.center().y() - (titleH + 3 + detailH) / 2;
  const double left = tile.right() + kGap;
  p.setPen(look.prominent ? QColor(Qt::white) : Theme::ink.resolve(scheme));
  drawSpacedText(&p, QPointF(left, top), look.title, titleF, textWidth, 0);
  p.setPen(look.prominent ? whiteAt(0.86) : Theme::inkSecondary.resolve(scheme));
  drawSpacedText(&p, QPointF(left, top + titleH + 3), look.detail, detailF, textWidth, kDetailSpacing);

  const QColor chevron = look.prominent ? whiteAt(0.85) : Theme::inkTertiary.resolve(scheme);
  const QSizeF chev = symbolSize("chevron.right", kChevron);
  // The chevron slides up to 2 pixels right as hover reaches 1.
  const QRectF chevRect(content.right() - chev.width() + 2 * hover, content.center().y() - chev.height() / 2,
                        chev.width(), chev.height());
  drawSymbol(p, "chevron.right", chevRect, chevron, FontWeight::semibold, SymbolRendering::hierarchical);
  p.restore();
}

// Both animated values run on the shared driver, and each change repaints. Press animates toward 1
// on pressed and back to 0 on released.
ChoiceButton::ChoiceButton(ChoiceButtonLook look, QWidget* parent)
    : QAbstractButton(parent),
      look_(std::move(look)),
      hoverValue_(AnimationDriver::shared()),
      pressValue_(AnimationDriver::shared()) {
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  markDrawsOwnFocusRing(this);
  // The title doubles as the button text and accessible name; the detail is the accessible
  // description.
  setText(look_.title);
  setAccessibleName(look_.title);
  setAccessibleDescription(look_.detail);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  hoverValue_.setOnChange([this] { update(); });
  pressValue_.setOnChange([this] { update(); });
  connect(this, &QAbstractButton::pressed, this, [this] { pressValue_.animateTo(1, Theme::press()); });
  connect(this, &QAbstractButton::released, this, [this] { pressValue_.animateTo(0, Theme::press()); });
}

void ChoiceButton::setHovered(bool hover) {
  // Skipping an unchanged state keeps each mouse move from restarting the hover animation.
  if (hover_ == hover) return;
  hover_ = hover;
  // The motion setting is read each time, as the system may change it while the screen shows.
  hoverValue_.animateTo(hover ? 1 : 0, Theme::press(reduceMotionEnabled()));
  update();
}

void ChoiceButton::setColorScheme(std::optional<ColorScheme> scheme) {
  scheme_ = scheme;
  update();
}

ColorScheme ChoiceButton::scheme() const { return scheme_ ? *scheme_ : systemColorScheme(); }

int ChoiceButton::heightForWidth(int width) const {
  // The width given includes the side margins, so they are removed before measuring and the
  // vertical margins are added back. A 460-wide widget measures a 424-wide button.
  return static_cast<int>(choiceButtonHeight(look_, width - 2 * kChoiceMarginX)) + kChoiceMarginTop +
         kChoiceMarginBottom;
}

// The preferred width is a 424-wide button plus its two side margins, 460 in all.
QSize ChoiceButton::sizeHint() const { return {424 + 2 * kChoiceMarginX, heightForWidth(424 + 2 * kChoiceMarginX)}; }

QRectF ChoiceButton::buttonRect() const {
  return QRectF(rect()).adjusted(kChoiceMarginX, kChoiceMarginTop, -kChoiceMarginX, -kChoiceMarginBottom);
}

void ChoiceButton::setButtonGeometry(const QRectF& rect) {
  // toAlignedRect rounds outward to whole pixels before the margins are added, so the drawn button
  // may grow by up to a pixel.
  setGeometry(rect.toAlignedRect().adjusted(-kChoiceMarginX, -kChoiceMarginTop, kChoiceMarginX, kChoiceMarginBottom));
}

void ChoiceButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRectF button = buttonRect();
  drawChoiceButton(p, button, look_, hoverValue_.value(), pressValue_.value(), scheme(), reduceMotionEnabled());
  // The ring appears only when focus came by keyboard, not by a click.
  if (hasFocus() && keyboardFocus_) {
    // The ring grows with the hover scale and sits 2.5 outside the button, with radius 12 + 2.5 to
    // stay concentric.
    const double k = choiceButtonHoverScale(hoverValue_.value(), reduceMotionEnabled());
    const QRectF grown(button.center() - QPointF(button.width() * k / 2, button.height() * k / 2),
                       button.size() * k);
    drawFocusRing(p, RoundedShape{grown.adjusted(-2.5, -2.5, 2.5, 2.5), 14.5}.path(), scheme());
  }
}

// Hover follows the pointer over the drawn button, not over the margins its shadow takes.
void ChoiceButton::mouseMoveEvent(QMouseEvent* event) {
  setHovered(hitButton(event->position().toPoint()));
  QAbstractButton::mouseMoveEvent(event);
}

void ChoiceButton::leaveEvent(QEvent* event) {
  // Leaving the widget clears hover even if the last move was inside the drawn button.
  QAbstractButton::leaveEvent(event);
  setHovered(false);
}

// Return and Enter choose the focused button as Space does (a held key chooses it once).
void ChoiceButton::keyPressEvent(QKeyEvent* event) {
  // Auto-repeat is ignored but still accepted, so a held Return clicks once and does not reach the
  // base class.
  if (isPlainReturn(event)) {
    if (!event->isAutoRepeat()) click();
    event->accept();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

void ChoiceButton::focusInEvent(QFocusEvent* event) {
  keyboardFocus_ = keyboardFocusAfter(event, keyboardFocus_);
  QAbstractButton::focusInEvent(event);
}

bool ChoiceButton::hitButton(const QPoint& pos) const {
  // Points are tested at their pixel centre against the same radius-12 shape that is drawn.
  // Presses in the margins or outside the rounded corners do not hit.
  return RoundedShape{buttonRect(), 12}.path().contains(QPointF(pos) + QPointF(0.5, 0.5));
}

WelcomeLayout welcomeLayout(const QSizeF& size) {
  WelcomeLayout l;
  const double half = size.width() / 2;
  // The column takes the left half less 64, capped at 424 and never below 1. A 1200-wide window
  // gets 424, starting at (600 − 424) / 2 = 88.
  const double width = std::max(1.0, std::min(424.0, half - 64));
  const double titleH = spacedTextHeight(catalogue::text("welcome.title"), titleFont(), width, kTitleSpacing);
  const double bodyH = spacedTextHeight(catalogue::text("welcome.body"), gridloom::font(Theme::bodyLarge), width,
                                        kWelcomeBodySpacing);
  // These looks must stay identical to those built in the WelcomeView constructor, so the measured
  // heights match the buttons drawn.
  const ChoiceButtonLook connect{"cable.connector", catalogue::text("welcome.connect"),
                                 catalogue::text("welcome.connect.detail"), true};
  const ChoiceButtonLook sample{"iphone", catalogue::text("welcome.trySample"), catalogue::text("welcome.trySample.detail"),
                                false};
  const double connectH = choiceButtonHeight(connect, width);
  const double sampleH = choiceButtonHeight(sample, width);
  // The footnote text is indented past the lock symbol plus 6 pixels.
  const double noteLeft = symbolSize("lock.fill", 11).width() + 6;
  const double noteH = spacedTextHeight(catalogue::text("welcome.footnote"), gridloom::font(Theme::caption),
                                        width - noteLeft, 0);
  // The stack is: icon 66, gap 16, title, 12, body, 24, connect, 12, sample, 26, footnote. The y
  // coordinates below advance by the same amounts.
  const double height = 66 + 16 + titleH + 12 + bodyH + 24 + connectH + 12 + sampleH + 24 + 2 + noteH;
  const double left = (half - width) / 2;
  // The column is centred vertically. When it is taller than the window, it starts above the top.
  double y = (size.height() - height) / 2;
  l.column = QRectF(left, y, width, height);
  l.icon = QRectF(left, y, 66, 66);
  y += 66 + 16;
  l.title = QRectF(left, y, width, titleH);
  y += titleH + 12;
  l.body = QRectF(left, y, width, bodyH);
  y += bodyH + 24;
  l.connect = QRectF(left, y, width, connectH);
  y += connectH + 12;
  l.sample = QRectF(left, y, width, sampleH);
  y += sampleH + 24 + 2;
  const QFontMetricsF fm(gridloom::font(Theme::caption));
  const QSizeF lock = symbolSize("lock.fill", 11);
  // Places the lock so 85% of its height rises above the caption's baseline, lining it up with the
  // first text line.
  l.footnoteSymbol = QRectF(left, y + fm.ascent() - lock.height() * 0.85, lock.width(), lock.height());
  l.footnote = QRectF(left + noteLeft, y, width - noteLeft, noteH);
  // The illustration fills the right half, inset 24 from the top, bottom and right edge, and is
  // kept at least 1 in each size.
  l.illustration = QRectF(half, 24, std::max(1.0, half - 24), std::max(1.0, size.height() - 48));
  return l;
}

WelcomeView::WelcomeView(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), geometry_(DeviceProfile{}) {
  setAttribute(Qt::WA_OpaquePaintEvent);  // the backdrop covers every pixel
  connect_ = new ChoiceButton({"cable.connector", catalogue::text("welcome.connect"),
                               catalogue::text("welcome.connect.detail"), true},
                              this);
  sample_ = new ChoiceButton({"iphone", catalogue::text("welcome.trySample"),
                              catalogue::text("welcome.trySample.detail"), false},
                             this);
  // Connect goes straight to the model; the view does not change itself.
  QObject::connect(connect_, &QAbstractButton::clicked, this, [this] { model_.connect(); });
  // Each press starts its own sequence; it outlives this view (the editor replaces it at once).
  QObject::connect(sample_, &QAbstractButton::clicked, this, [this] { runSampleSequence(model_); });
}

// The override is passed to both buttons, since they paint themselves and resolve their own
// scheme.
void WelcomeView::setColorScheme(std::optional<ColorScheme> scheme) {
  scheme_ = scheme;
  connect_->setColorScheme(scheme);
  sample_->setColorScheme(scheme);
  update();
}

ColorScheme WelcomeView::scheme() const { return scheme_ ? *scheme_ : systemColorScheme(); }

void WelcomeView::resizeEvent(QResizeEvent*) {
  // Only the buttons are child widgets; everything else is drawn from a layout recomputed in
  // paintEvent.
  const WelcomeLayout l = welcomeLayout(QSizeF(size()));
  connect_->setButtonGeometry(l.connect);
  sample_->setButtonGeometry(l.sample);
}

void WelcomeView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const ColorScheme s = scheme();
  // Painted first and over the whole rectangle, as the opaque-paint attribute requires.
  drawStageBackdrop(p, QRectF(rect()), s);
  const WelcomeLayout l = welcomeLayout(QSizeF(size()));

  p.save();
  // The icon art is drawn at 88 around a 66 box, so the origin moves 11 up and left of the layout
  // box.
  p.translate(l.icon.topLeft() - QPointF(11, 11));
  drawAppIconArt(p, 88);
  p.restore();

  p.setPen(Theme::ink.resolve(s));
  drawSpacedText(&p, l.title.topLeft(), catalogue::text("welcome.title"), titleFont(), l.title.width(), kTitleSpacing);
  p.setPen(Theme::inkSecondary.resolve(s));
  drawSpacedText(&p, l.body.topLeft(), catalogue::text("welcome.body"), gridloom::font(Theme::bodyLarge),
                 l.body.width(), kWelcomeBodySpacing);
  drawSymbol(p, "lock.fill", l.footnoteSymbol, Theme::inkSecondary.resolve(s), FontWeight::medium,
             SymbolRendering::hierarchical);
  drawSpacedText(&p, l.footnote.topLeft(), catalogue::text("welcome.footnote"), gridloom::font(Theme::caption),
                 l.footnote.width(), 0);

  // Painted last, through the kept picture, so later repaints of the view reuse it.
  drawWelcomeIllustrationKept(p, l.illustration, geometry_, sampleArtList(), s);
}

}  // namespace gridloom
