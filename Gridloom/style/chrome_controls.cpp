/*
 * Draws every shared control (push buttons, chips, pressable content, panels, tab strips and
 * section labels) with stateless painting functions, and wraps them in widgets that only keep
 * state. Each widget holds AnimatedValues on the shared AnimationDriver for hover, press, enabled,
 * selection or look change, repaints whenever one moves, and hands its current values to the
 * matching draw function in paintEvent. PanelSurfaceWidget masks its children to its rounded shape
 * and keeps an overlay child on top for the rim. Accessibility comes from a factory installed
 * once, on the first AccessibleElement or TabStrip made, which exposes tabs and drawn parts as
 * child interfaces. Keyboard focus rings for ordinary widgets appear only after installFocusRings
 * has run with a QApplication present.
 */
#include "Gridloom/style/chrome_controls.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QChildEvent>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QFocusFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QResizeEvent>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "Gridloom/style/continuous_corners.h"
#include "Gridloom/style/shadow.h"
#include "Gridloom/style/symbol_registry.h"

namespace gridloom {

namespace {

using std::lerp;

// Blends each RGBA channel, alpha included, as floats. The early returns give exactly a at t <= 0
// and exactly b at t >= 1, so out-of-range t never extrapolates. Example: opaque white to fully
// transparent black at t = 0.5 gives grey 0.5 at alpha 0.5.
QColor mix(const QColor& a, const QColor& b, double t) {
  if (t <= 0) return a;
  if (t >= 1) return b;
  return QColor::fromRgbF(static_cast<float>(lerp(a.redF(), b.redF(), t)),
                          static_cast<float>(lerp(a.greenF(), b.greenF(), t)),
                          static_cast<float>(lerp(a.blueF(), b.blueF(), t)),
                          static_cast<float>(lerp(a.alphaF(), b.alphaF(), t)));
}




// The gradient runs from the top edge to the bottom edge at the horizontal centre, so colour
// changes only with height: stop 0 is `top` and stop 1 is `bottom`.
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

// Sums the symbol width, a gap of 0.4 × font size only when both symbol and title are present, and
// the title's advance. Example at size 13 with a 14-wide symbol and a 40-wide title: 14 + 5.2 + 40
// = 59.2. An empty label measures 0.
double labelWidth(const ControlLabel& label, const QFont& font, double fontSize, const QPaintDevice* device) {
  double w = 0;
  if (!label.symbol.empty()) w += symbolSize(label.symbol, fontSize).width();
  if (!label.title.isEmpty()) {
    if (w > 0) w += symbolGap * fontSize;
    w += QFontMetricsF(font, device).horizontalAdvance(label.title);
  }
  return w;
}

// Centres symbol and title as one run inside `rect`. The baseline sits at centre y + (ascent −
// descent)/2, which centres the glyph box vertically. Example: centre 14, ascent 12, descent 3
// gives a baseline at 18.5.
void drawLabel(QPainter& p, const QRectF& rect, const ControlLabel& label, const FontToken& token,
               const QColor& colour) {
  const QFont f = font(token, p.device());
  double w = labelWidth(label, f, token.size, p.device());
  // While the title rolls, the plain advance is swapped for the rolling width, so centring follows
  // the text as it is actually drawn.
  if (label.roll.active())
    w += rollingTextWidth(p, label.title, label.roll, f, false) -
         QFontMetricsF(f, p.device()).horizontalAdvance(label.title);
  double x = rect.center().x() - w / 2;
  if (!label.symbol.empty()) {
    const QSizeF s = symbolSize(label.symbol, token.size);
    drawSymbol(p, label.symbol, QRectF(x, rect.center().y() - s.height() / 2, s.width(), s.height()), colour,
               token.weight);
    // The gap after the symbol applies only when a title follows it, which matches labelWidth.
    x += s.width() + (label.title.isEmpty() ? 0 : symbolGap * token.size);
  }
  if (!label.title.isEmpty()) {
    const QFontMetricsF fm(f, p.device());
    p.save();
    p.setPen(colour);
    const QPointF origin(x, rect.center().y() + (fm.ascent() - fm.descent()) / 2);
    if (label.roll.active())
      drawRollingText(p, origin, label.title, label.roll, f, false);
    else
      drawPlainText(p, origin, label.title, f);
    p.restore();
  }
}

// Primary labels are white, secondary and quiet use ink, and destructive uses danger. The result
// is blended toward inkTertiary as `enabled` drops, so enabled 0.5 lands halfway between the two.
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

// Paints only the enabled look of each kind; drawChromeButton fades it against the disabled fill.
// Primary gets an accent glow, a gradient, white and black washes for hover and press, and a
// top-lit inner stroke. Destructive gets a danger tint that reacts to hover only. Quiet shows
// nothing at rest. Secondary gets a soft shadow, a surface fill and a hairline.
void drawEnabledBackground(QPainter& p, const QRectF& r, AppButtonKind kind, const ControlState& s,
                           ColorScheme scheme) {
  const QPainterPath capsule = continuousCapsule(r);
  p.setPen(Qt::NoPen);
  switch (kind) {
    case AppButtonKind::primary: {
      // The glow alpha first rises with hover from 0.24 to 0.34, then falls toward 0.18 as the
      // button is pressed. Example: hover 0.5 and press 0 gives 0.29, and press 1 gives 0.18
      // whatever the hover. Blur and offset shrink with press in the same way.
      const double glow = lerp(lerp(0.24, 0.34, s.hover), 0.18, s.press);
      drawShadow(p, capsule,
                 {withAlpha(Theme::accent.resolve(scheme), glow), lerp(7, 2.5, s.press), QPointF(0, lerp(3, 1, s.press))});
      p.setBrush(verticalGradient(r, Theme::accentTop.resolve(scheme), Theme::accentBottom.resolve(scheme)));
      p.drawPath(capsule);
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
    case AppButtonKind::quiet: {
      const QColor fill = Theme::fillSubtle.resolve(scheme);
      // Hover and press share one wash, and the stronger of the two sets it. The fill's own alpha
      // is scaled rather than replaced, so at t = 1 the theme's subtle fill shows exactly as
      // defined.
      const double t = std::max(s.hover, s.press);
      if (t > 0) {
        p.setBrush(withAlpha(fill, fill.alphaF() * t));
        p.drawPath(capsule);
      }
      break;
    }
    case AppButtonKind::secondary:
      // The dark scheme needs a much stronger shadow (0.3 against 0.06) for the edge to read.
      drawShadow(p, capsule, {blackAt(scheme == ColorScheme::dark ? 0.3 : 0.06), 1.5, QPointF(0, 1)});
      p.setBrush(mix(Theme::surface.resolve(scheme), Theme::surfaceHover.resolve(scheme), std::max(s.hover, s.press)));
      p.drawPath(capsule);
      strokeInside(p, RoundedShape::capsule(r), 0.5, Theme::hairline.resolve(scheme));
      break;
  }
}

}  // namespace

// Mini and small fold into small, large and extraLarge into large. Regular breaks out to the final
// return, which also catches any value outside the enum.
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

// Each class gives font, padding per side and minimum height: large 18 and 34, small 10 and 22,
// regular 13 and 28. Regular is also the fallback.
ButtonMetrics buttonMetrics(ButtonSizeClass sizeClass) noexcept {
  switch (sizeClass) {
    case ButtonSizeClass::large: return {Theme::buttonLarge, 18, 34};
    case ButtonSizeClass::small: return {Theme::buttonSmall, 10, 22};
    case ButtonSizeClass::regular: break;
  }
  return {Theme::button, 13, 28};
}

// Linear between rest and full press. Example: press 0.5 gives a button scale of 0.985 and a chip
// scale of 0.98.
double buttonPressScale(double press) noexcept { return lerp(1, 0.97, press); }
double chipPressScale(double press) noexcept { return lerp(1, 0.96, press); }

// Width is the label plus padding on both sides, rounded up. Height is the class minimum unless
// the font's line height is taller. Example, regular class with a 59.2 label: ceil(59.2 + 26) = 86
// wide and max(28, ceil(line height)) tall.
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
  // Clamped so that an overshooting enabled animation cannot push the two cross-faded backgrounds
  // past full or below zero opacity.
  const double enabled = std::clamp(state.enabled, 0.0, 1.0);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // Press is scaled by enabled, so a disabled button (enabled 0) never shrinks under a press.
  scaleAbout(painter, rect.center(), buttonPressScale(state.press * enabled));
  // The enabled background is drawn at opacity `enabled`, and the muted disabled capsule below at
  // 1 − enabled, so mid-animation the two cross-fade. The label is drawn last at full opacity, and
  // its colour carries the change instead.
  if (enabled > 0) {
    painter.save();
    painter.setOpacity(painter.opacity() * enabled);
    drawEnabledBackground(painter, rect, kind, state, scheme);
    painter.restore();
  }
  // A quiet button has no resting background, so none appears when it is disabled either.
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

// The label gets 10 of padding on each side, and the height is fixed at 24 whatever the font.
QSizeF chipSize(const ControlLabel& label, const QPaintDevice* device) {
  const QFont f = font(Theme::captionMedium, device);
  return {std::ceil(labelWidth(label, f, Theme::captionMedium.size, device) + 20), 24};
}

void drawChip(QPainter& painter, const QRectF& rect, const ControlLabel& label, const ControlState& state,
              ColorScheme scheme) {
  // The unselected base fill is drawn only while sel < 1, and the accent gradient over it at
  // opacity sel. At sel = 1 only the gradient remains, which is why hover stops showing on a
  // selected chip.
  const double sel = std::clamp(state.selected, 0.0, 1.0);
  const QPainterPath capsule = continuousCapsule(rect);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // A chip's press scale ignores `enabled`, unlike drawChromeButton.
  scaleAbout(painter, rect.center(), chipPressScale(state.press));
  painter.setPen(Qt::NoPen);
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
  // The hairline fades out as selection rises, and at sel = 1 it is skipped entirely.
  if (sel < 1) strokeInside(painter, RoundedShape::capsule(rect), 0.5, withAlpha(hair, hair.alphaF() * (1 - sel)));
  ControlLabel oneLine = label;
  const QFont f = font(Theme::captionMedium, painter.device());
  // The title is elided to the capsule width minus its 20 of padding, clamped at zero, so chip
  // labels stay on one line. The label colour runs from ink to white with selection.
  oneLine.title = elidedPlainText(label.title, f, std::max(0.0, rect.width() - 20), painter.device());
  drawLabel(painter, rect, oneLine, Theme::captionMedium, mix(Theme::ink.resolve(scheme), Qt::white, sel));
  painter.restore();
}

// Multiplies into the painter's existing opacity rather than setting it, so an outer fade still
// applies. Example: press 1 gives scale 0.96 about the centre and 0.85 times the current opacity.
void applyPressableStyle(QPainter& painter, const QRectF& rect, double press) {
  scaleAbout(painter, rect.center(), lerp(1, 0.96, press));
  painter.setOpacity(painter.opacity() * lerp(1, 0.85, press));
}

// Draws two shadows when the panel asks for one: a tight one (blur 1.5, 1 down) and a deep one
// (blur 20, 9 down), each stronger in the dark scheme. It then fills the shape with no pen.
void drawPanelBackground(QPainter& painter, const PanelSurface& panel, ColorScheme scheme) {
  const bool dk = scheme == ColorScheme::dark;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  if (panel.shadow) {
    drawShadow(painter, panel.shape, {QColor::fromRgbF(0.04f, 0.06f, 0.12f, dk ? 0.42f : 0.05f), 1.5, QPointF(0, 1)});
    drawShadow(painter, panel.shape, {QColor::fromRgbF(0.05f, 0.08f, 0.16f, dk ? 0.48f : 0.08f), 20, QPointF(0, 9)});
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(panel.fill);
  painter.drawPath(panel.shape);
  painter.restore();
}

// Draws the rim that goes above a panel's content. It has two strokes: a white highlight clipped
// to the shape, so only its inner half shows and it fades from the top edge to nothing by the
// middle, then a full hairline stroke, wider in the dark scheme (0.75 against 0.5).
void drawPanelOverlay(QPainter& painter, const PanelSurface& panel, ColorScheme scheme) {
  const bool dk = scheme == ColorScheme::dark;
  const QRectF r = panel.shape.boundingRect();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::NoBrush);
  {
    painter.save();
    painter.setClipPath(panel.shape, Qt::IntersectClip);
    QLinearGradient rim(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
    rim.setColorAt(0, whiteAt(dk ? 0.13 : 0.92));
    rim.setColorAt(0.2, whiteAt(dk ? 0.03 : 0.18));
    rim.setColorAt(0.5, whiteAt(0));
    rim.setColorAt(1, whiteAt(0));
    painter.setPen(QPen(QBrush(rim), 1));
    painter.drawPath(panel.shape);
    painter.restore();
  }
  painter.setPen(QPen(Theme::hairline.resolve(scheme), dk ? 0.75 : 0.5));
  painter.drawPath(panel.shape);
  painter.restore();
}

// Draws background, then content clipped to the shape, then the rim, in that order, so the rim
// always lies over whatever the content paints. An empty content function skips the clip step.
void drawPanelSurface(QPainter& painter, const PanelSurface& panel, ColorScheme scheme,
                      const std::function<void(QPainter&)>& content) {
  drawPanelBackground(painter, panel, scheme);
  if (content) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip = panel.shape;
    // Under the winding rule, areas where subpaths of the shape overlap stay inside the clip
    // instead of becoming holes as they would under odd-even.
    clip.setFillRule(Qt::WindingFill);
    painter.setClipPath(clip, Qt::IntersectClip);
    content(painter);
    painter.restore();
  }
  drawPanelOverlay(painter, panel, scheme);
}

// Insets the strip by 3, leaves 2 between tabs and splits the rest evenly, clamping the width at 0
// when the strip is too narrow. Example: width 206 with 3 tabs gives an inner width of 200, tabs
// (200 − 4)/3 ≈ 65.33 wide, starting at x 3, 70.33 and 137.67. A count of zero or less gives no
// tabs.
TabStripLayout tabStripLayout(const QRectF& rect, int count) {
  TabStripLayout layout{rect, {}};
  if (count <= 0) return layout;
  const QRectF inner = rect.adjusted(3, 3, -3, -3);
  const double w = std::max(0.0, (inner.width() - 2.0 * (count - 1)) / count);
  layout.tabs.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) layout.tabs.emplace_back(inner.left() + i * (w + 2), inner.top(), w, inner.height());
  return layout;
}

// Edges are half-open, so a point on a shared right or bottom edge belongs to neither side. Points
// in the 2-wide gaps hit no tab and return nullopt.
std::optional<int> tabAt(const TabStripLayout& layout, const QPointF& point) {
  for (std::size_t i = 0; i < layout.tabs.size(); ++i) {
    const QRectF& r = layout.tabs[i];
    if (point.x() >= r.left() && point.x() < r.right() && point.y() >= r.top() && point.y() < r.bottom())
      return static_cast<int>(i);
  }
  return std::nullopt;
}

// Every tab is sized to the widest title plus 20, rounded up, and the 2-wide gaps and 6 of inset
// are added. Example: 3 titles, the widest 44.3, gives 3 × 65 + 4 + 6 = 205 wide. The height is
// fixed at 30, and no titles gives a width of 6.
QSizeF tabStripSize(const QStringList& titles, const QPaintDevice* device) {
  const QFontMetricsF fm(font(Theme::captionMedium, device), device);
  double widest = 0;
  for (const QString& t : titles) widest = std::max(widest, fm.horizontalAdvance(t));
  const auto n = static_cast<double>(titles.size());
  const double tabs = n > 0 ? n * std::ceil(widest + 20) + 2 * (n - 1) : 0;
  return {tabs + 6, 30};
}

// Entering a tab makes it the hovered tab whatever was hovered before.
std::optional<int> tabHoverAfterEnter(std::optional<int>, int tab) noexcept { return tab; }

// Leaving clears the hover only when the tab left is the hovered one, so a late leave for an older
// tab cannot wipe out a newer hover.
std::optional<int> tabHoverAfterLeave(std::optional<int> hovered, int tab) noexcept {
  if (hovered == tab) return std::nullopt;
  return hovered;
}

// Paints the track, then a pill at the fractional `pillPosition`, then each title, then the track
// hairline last. The selected title uses the medium caption, selected or hovered titles use ink,
// others use secondary ink, and a pressed tab's title gets the full pressable scale and fade.
void drawTabStrip(QPainter& painter, const QRectF& rect, const QStringList& titles, std::optional<int> selected,
                  std::optional<double> pillPosition, std::optional<int> hovered, ColorScheme scheme,
                  std::optional<int> pressed) {
  const TabStripLayout layout = tabStripLayout(rect, static_cast<int>(titles.size()));
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Theme::surfaceMuted.resolve(scheme));
  painter.drawPath(continuousCapsule(rect));
  if (pillPosition && !layout.tabs.empty()) {
    // The position is clamped to the tab range, and the pill interpolates left edge and width
    // between the two neighbouring tabs. Example with the layout above: 1.25 gives lo 1, hi 2, t
    // 0.25, and left = 70.33 + 0.25 × 67.33 ≈ 87.17. At the last tab hi equals lo.
    const double p = std::clamp(*pillPosition, 0.0, static_cast<double>(layout.tabs.size() - 1));
    const auto lo = static_cast<std::size_t>(std::floor(p));
    const auto hi = std::min(lo + 1, layout.tabs.size() - 1);
    const double t = p - std::floor(p);
    const QRectF a = layout.tabs[lo];
    const QRectF b = layout.tabs[hi];
    const QRectF pill(lerp(a.left(), b.left(), t), a.top(), lerp(a.width(), b.width(), t), a.height());
    const QPainterPath capsule = continuousCapsule(pill);
    drawShadow(painter, capsule, {blackAt(0.1), 2, QPointF(0, 1)});
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::surface.resolve(scheme));
    painter.drawPath(capsule);
    strokeInside(painter, RoundedShape::capsule(pill), 0.5, Theme::hairline.resolve(scheme));
  }
  for (std::size_t i = 0; i < layout.tabs.size(); ++i) {
    const bool isSelected = selected == static_cast<int>(i);
    const bool isHovered = hovered == static_cast<int>(i);
    const FontToken token = isSelected ? Theme::captionMedium : Theme::caption;
    const QColor colour = (isSelected || isHovered) ? Theme::ink.resolve(scheme) : Theme::inkSecondary.resolve(scheme);
    const QFont f = font(token, painter.device());
    const QRectF r = layout.tabs[i];
    // Titles are elided to the tab width minus 8, so a narrow strip shortens its labels rather
    // than letting them overlap.
    const QString title = elidedPlainText(titles[static_cast<qsizetype>(i)], f, std::max(0.0, r.width() - 8),
                                          painter.device());
    const QFontMetricsF fm(f, painter.device());
    painter.save();
    if (pressed == static_cast<int>(i)) applyPressableStyle(painter, r, 1);
    painter.setPen(colour);
    drawPlainText(painter,
                  QPointF(r.center().x() - fm.horizontalAdvance(title) / 2,
                          r.center().y() + (fm.ascent() - fm.descent()) / 2),
                  title, f);
    painter.restore();
  }
  strokeInside(painter, RoundedShape::capsule(rect), 0.5, Theme::hairline.resolve(scheme));
  painter.restore();
}

// Measures with the same 0.2 absolute letter spacing that drawSectionLabel applies through
// drawPlainText's tracking, so the size hint matches the drawn width.
QSizeF sectionLabelSize(const QString& title, const QPaintDevice* device) {
  QFont f = font(Theme::sectionLabel, device);
  f.setLetterSpacing(QFont::AbsoluteSpacing, 0.2);
  const QFontMetricsF fm(f, device);
  return {std::ceil(fm.horizontalAdvance(title)), std::ceil(fm.height())};
}

// Turns the top-left corner into a baseline by adding the ascent.
void drawSectionLabel(QPainter& painter, const QPointF& topLeft, const QString& title, ColorScheme scheme) {
  const QFont f = font(Theme::sectionLabel, painter.device());
  const QFontMetricsF fm(f, painter.device());
  painter.save();
  painter.setPen(Theme::inkSecondary.resolve(scheme));
  drawPlainText(painter, QPointF(topLeft.x(), topLeft.y() + fm.ascent()), title, f, 0.2);
  painter.restore();
}

// Tracking becomes absolute letter spacing only when it is non-zero. The returned advance is
// measured with that same font, tracking included, so callers can place text after it. The font
// change stays inside save()/restore().
double drawPlainText(QPainter& painter, const QPointF& baseline, const QString& text, const QFont& font,
                     double tracking) {
  QFont f = font;
  if (tracking != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
  painter.save();
  painter.setFont(f);
  // drawText(QPointF, QString) lays the string out as it is: no markup, no mnemonics, one line.
  painter.drawText(baseline, text);
  painter.restore();
  return QFontMetricsF(f, painter.device()).horizontalAdvance(text);
}

// Returns the string untouched when it fits. Otherwise the font metrics cut it from the right with
// an ellipsis.
QString elidedPlainText(const QString& text, const QFont& font, double width, const QPaintDevice* device) {
  const QFontMetricsF fm(font, device);
  if (fm.horizontalAdvance(text) <= width) return text;
  return fm.elidedText(text, Qt::ElideRight, width);
}

// Wraps at word boundaries, breaking inside a word only when the word alone is too wide. Lines are
// filled in order until the maxLines-th, which takes all the remaining text elided to one line.
// Example: maxLines 2 gives one trimmed wrapped line, then the rest shortened to fit. Empty text
// or maxLines ≤ 0 gives an empty list.
QStringList elidedToLines(const QString& text, const QFont& font, double width, int maxLines,
                          const QPaintDevice* device) {
  QStringList lines;
  if (maxLines <= 0 || text.isEmpty()) return lines;
  QTextLayout layout(text, font, const_cast<QPaintDevice*>(device));
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    // The width is clamped to at least 1, so a zero or negative width is never handed to the
    // layout.
    line.setLineWidth(std::max(1.0, width));
    if (lines.size() + 1 == maxLines) {
      // The last line allowed takes the rest, elided.
      lines << elidedPlainText(text.mid(line.textStart()).simplified(), font, width, device);
      break;
    }
    lines << text.mid(line.textStart(), line.textLength()).trimmed();
  }
  layout.endLayout();
  return lines;
}

// --- Widgets -------------------------------------------------------------------------------

namespace {

// Glow and shadows spill beyond a control's capsule; the widget keeps room for them.
constexpr double padX = 6;
constexpr double padTop = 4;
constexpr double padBottom = 8;

// The capsule is the widget rect minus 6 at each side, 4 at the top and 8 at the bottom. Example:
// a 98 × 40 widget gives a capsule at (6, 4), 86 × 28, the inverse of what ChromeButton::sizeHint
// adds.
QRectF capsuleRect(const QWidget* w) {
  return QRectF(w->rect()).adjusted(padX, padTop, -padX, -padBottom);
}

void animate(AnimatedValue& v, double target, const Animation& animation) { v.animateTo(target, animation); }

}  // namespace

// Tab, backtab and shortcut focus count as keyboard focus. Window activation, popups and the menu
// bar keep the earlier answer, so a ring shown before the window lost focus comes back with it.
// Mouse and every other reason give false.
bool keyboardFocusAfter(const QFocusEvent* event, bool before) {
  switch (event->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
      return true;
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
    case Qt::MenuBarFocusReason:
      return before;
    default:
      return false;
  }
}

// Strokes the path in the accent colour at `width` with no fill. The pen is centred on the path,
// so half its width falls outside it.
void drawFocusRing(QPainter& painter, const QPainterPath& shape, ColorScheme scheme, double width) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Theme::accent.resolve(scheme), width));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(shape);
  painter.restore();
}

// enabledValue_ and lookValue_ start at 1, meaning enabled and a look change already finished. The
// hover and press values start at rest.
ChromeButton::ChromeButton(AppButtonKind kind, const QString& title, QWidget* parent)
    : QAbstractButton(parent),
      kind_(kind),
      hoverValue_(AnimationDriver::shared()),
      pressValue_(AnimationDriver::shared()),
      enabledValue_(AnimationDriver::shared(), 1),
      fromKind_(kind),
      lookValue_(AnimationDriver::shared(), 1) {
  setText(title);
  // Qt's hover attribute is off, so hover comes only from enterEvent and leaveEvent through
  // setHover.
  setAttribute(Qt::WA_Hover, false);
  setFocusPolicy(Qt::StrongFocus);
  // The mark tells FocusRings to leave this button alone, because paintEvent draws its own ring.
  markDrawsOwnFocusRing(this);
  for (AnimatedValue* v : {&hoverValue_, &pressValue_, &enabledValue_, &lookValue_})
    v->setOnChange([this] { update(); });
  connect(this, &QAbstractButton::pressed, this, [this] { animate(pressValue_, 1, Theme::press()); });
  connect(this, &QAbstractButton::released, this, [this] { animate(pressValue_, 0, Theme::press()); });
}

// The kind does not affect size, so only a repaint is needed.
void ChromeButton::setKind(AppButtonKind kind) {
  if (kind_ == kind) return;
  kind_ = kind;
  update();
}

// The control size picks the size class, which sets the metrics, so the layout must ask for a new
// size.
void ChromeButton::setControlSize(ControlSize size) {
  if (controlSize_ == size) return;
  controlSize_ = size;
  updateGeometry();
  update();
}

// The symbol adds to the label width, so geometry is updated even when the symbol name is
// unchanged.
void ChromeButton::setSymbol(std::string symbol) {
  symbol_ = std::move(symbol);
  updateGeometry();
  update();
}

void ChromeButton::setColorScheme(std::optional<ColorScheme> scheme) {
  scheme_ = scheme;
  update();
}

ColorScheme ChromeButton::scheme() const { return scheme_ ? *scheme_ : systemColorScheme(); }

ControlState ChromeButton::drawnState() const {
  return {hoverValue_.value(), pressValue_.value(), enabledValue_.value(), 0};
}

// The capsule size plus the room kept for glow and shadow, rounded up. The label here has no roll,
// so a rolling title never changes the size hint.
QSize ChromeButton::sizeHint() const {
  const QSizeF s = chromeButtonSize({text(), symbol_}, buttonSizeClass(controlSize_), this);
  return QSize(static_cast<int>(std::ceil(s.width() + 2 * padX)),
               static_cast<int>(std::ceil(s.height() + padTop + padBottom)));
}

// Does nothing when kind, title and symbol all match. Otherwise it records the outgoing kind and
// the label as currently drawn (roll included), switches to the new look, and restarts the change
// from 0 toward 1. A hidden button gets no animation, so its look completes at once.
void ChromeButton::changeLook(AppButtonKind kind, const QString& title, std::string symbol,
                              const std::optional<Animation>& animation) {
  if (kind == kind_ && title == text() && symbol == symbol_) return;
  fromKind_ = kind_;
  fromLabel_ = drawnLabel();
  kind_ = kind;
  setText(title);
  setSymbol(std::move(symbol));
  // Jumping to 0 first means a change started mid-fade restarts from the old look.
  lookValue_.jumpTo(0);
  lookValue_.animateTo(1, isVisible() ? animation : std::nullopt);
  update();
}

// Clamped because the animation may overshoot, and paintEvent uses the value directly as opacity.
double ChromeButton::lookChange() const { return std::clamp(lookValue_.value(), 0.0, 1.0); }

// The roll only changes what is drawn, not the size hint, so no geometry update.
void ChromeButton::setTitleRoll(TextRoll roll) {
  titleRoll_ = std::move(roll);
  update();
}

// While a look change is under way the old look is drawn at opacity 1 − change and the new one at
// change. Example: change 0.3 gives the old look at 0.7 and the new at 0.3. Both looks use the
// same animated state. Opacity is reset before the focus ring, which sits 2 outside the capsule
// and shows only for keyboard focus.
void ChromeButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const double change = lookChange();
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
  if (hasFocus() && keyboardFocus_)
    drawFocusRing(p, continuousCapsule(capsuleRect(this).adjusted(-2, -2, 2, 2)), scheme());
}

// A repeated value is ignored, so each enter or leave starts at most one hover animation. Hover
// uses the press timing.
void ChromeButton::setHover(bool hover) {
  if (hover_ == hover) return;
  hover_ = hover;
  animate(hoverValue_, hover ? 1 : 0, Theme::press());
}

// Hover begins only if the button is enabled when the pointer enters. Enabling it later under the
// pointer does not light it up.
void ChromeButton::enterEvent(QEnterEvent* event) {
  setHover(isEnabled());
  QAbstractButton::enterEvent(event);
}

void ChromeButton::leaveEvent(QEvent* event) {
  setHover(false);
  QAbstractButton::leaveEvent(event);
}

// Visible buttons animate between enabled and disabled. Hidden ones jump, so they appear already
// in their final look.
void ChromeButton::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) {
    // A button built and disabled before it is shown takes its look at once; it must not flash enabled first.
    if (isVisible())
      animate(enabledValue_, isEnabled() ? 1 : 0, Theme::stateChange());
    else
      enabledValue_.jumpTo(isEnabled() ? 1 : 0);
  }
  QAbstractButton::changeEvent(event);
}

// Keyboard origin is recorded on each focus-in, and it decides whether paintEvent draws the ring.
void ChromeButton::focusInEvent(QFocusEvent* event) {
  keyboardFocus_ = keyboardFocusAfter(event, keyboardFocus_);
  QAbstractButton::focusInEvent(event);
}

// Clicks count only inside the drawn capsule, not in the padding kept for glow and shadow.
bool ChromeButton::hitButton(const QPoint& pos) const { return continuousCapsule(capsuleRect(this)).contains(pos); }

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
  // Each of the three values repaints on every step.
  for (AnimatedValue* v : {&hoverValue_, &pressValue_, &selectedValue_}) v->setOnChange([this] { update(); });
  connect(this, &QAbstractButton::pressed, this, [this] { animate(pressValue_, 1, Theme::press()); });
  connect(this, &QAbstractButton::released, this, [this] { animate(pressValue_, 0, Theme::press()); });
}

// A repeat is ignored. Selection only animates the look and emits nothing, because the view owns
// the on/off state.
void ChipButton::setSelected(bool selected) {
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

// The widget keeps 2 on each side for the focus ring, so it is 4 wider than the chip and 28 tall
// against the chip's 24.
QSize ChipButton::sizeHint() const {
  const QSizeF s = chipSize({text(), symbol_}, this);
  return QSize(static_cast<int>(std::ceil(s.width())) + 4, 28);
}

// The same 2-inset rectangle as sizeHint and hitButton. The keyboard ring sits 1 outside it at
// width 1.5.
void ChipButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
  drawChip(p, r, {text(), symbol_}, drawnState(), scheme());
  if (hasFocus() && keyboardFocus_) drawFocusRing(p, continuousCapsule(r.adjusted(-1, -1, 1, 1)), scheme(), 1.5);
}

void ChipButton::focusInEvent(QFocusEvent* event) {
  keyboardFocus_ = keyboardFocusAfter(event, keyboardFocus_);
  QAbstractButton::focusInEvent(event);
}

// A chip's hover follows the pointer whether it is enabled or not.
void ChipButton::enterEvent(QEnterEvent* event) {
  // Unlike ChromeButton::setHover, there is no enabled check and no guard against repeats: each
  // enter restarts the hover animation toward 1.
  hover_ = true;
  animate(hoverValue_, 1, Theme::press());
  QAbstractButton::enterEvent(event);
}

void ChipButton::leaveEvent(QEvent* event) {
  hover_ = false;
  animate(hoverValue_, 0, Theme::press());
  QAbstractButton::leaveEvent(event);
}

// Only presses inside the drawn capsule count, matching the rectangle paintEvent uses.
bool ChipButton::hitButton(const QPoint& pos) const {
  return continuousCapsule(QRectF(rect()).adjusted(2, 2, -2, -2)).contains(pos);
}

// Only press animates here. Hover is a plain flag that switches at once.
PressableButton::PressableButton(QWidget* parent) : QAbstractButton(parent), pressValue_(AnimationDriver::shared()) {
  pressValue_.setOnChange([this] { update(); });
  connect(this, &QAbstractButton::pressed, this, [this] { animate(pressValue_, 1, Theme::press()); });
  connect(this, &QAbstractButton::released, this, [this] { animate(pressValue_, 0, Theme::press()); });
}

void PressableButton::setContentPainter(ContentPainter painter) {
  content_ = std::move(painter);
  update();
}

// With no content painter nothing is drawn. The pressable scale and fade are applied before the
// content draws. Hover and enabled reach it as 0 or 1, press as its animated value, and selected
// as the checked state.
void PressableButton::paintEvent(QPaintEvent*) {
  if (!content_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r(rect());
  applyPressableStyle(p, r, pressValue_.value());
  content_(p, r, ControlState{hover_ ? 1.0 : 0.0, pressValue_.value(), isEnabled() ? 1.0 : 0.0, isChecked() ? 1.0 : 0.0});
}

void PressableButton::enterEvent(QEnterEvent* event) {
  hover_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void PressableButton::leaveEvent(QEvent* event) {
  hover_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

namespace {

// Covers the whole panel as its last child and repaints the rim above every other child. It is
// transparent to the mouse and has no system background, so clicks and the content beneath pass
// through.
class PanelOverlay : public QWidget {
 public:
  explicit PanelOverlay(PanelSurfaceWidget* panel) : QWidget(panel), panel_(panel) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    drawPanelOverlay(p, panel_->panel(), panel_->scheme());
  }

 private:
  PanelSurfaceWidget* panel_;
};

}  // namespace

// Room for the panel's deep shadow (20 blur, 9 down) around the drawn shape.
constexpr int panelPadX = 12;
constexpr int panelPadTop = 6;
constexpr int panelPadBottom = 22;

// The contents margins hold the shadow room, so contentsRect() is exactly the panel shape. The
// overlay is created here and sized to the full rect.
PanelSurfaceWidget::PanelSurfaceWidget(double cornerRadius, QWidget* parent) : QWidget(parent), radius_(cornerRadius) {
  setContentsMargins(panelPadX, panelPadTop, panelPadX, panelPadBottom);
  overlay_ = new PanelOverlay(this);
  overlay_->setGeometry(rect());
}

void PanelSurfaceWidget::setFill(std::optional<QColor> fill) {
  fill_ = fill;
  update();
}

void PanelSurfaceWidget::setShadow(bool shadow) {
  shadow_ = shadow;
  update();
}

// A new radius changes the shape, so every child's mask is recomputed and both the panel and the
// overlay repaint.
void PanelSurfaceWidget::setCornerRadius(double radius) {
  radius_ = radius;
  clipChildren();
  update();
  overlay_->update();
}

// Windows, the overlay and focus frames are never masked. The panel shape is moved into the
// child's coordinates. A child that is empty or lies fully inside the shape loses any mask.
// Otherwise its mask is the shape's polygon (whole pixels) intersected with its own rect, so
// corners that poke past the rounded edge are cut.
void PanelSurfaceWidget::clipChild(QWidget* child) {
  // The focus ring keeps its own mask, the band around the widget it marks.
  if (child == overlay_ || child->isWindow() || qobject_cast<QFocusFrame*>(child)) return;
  const QPainterPath shape = panel().shape.translated(-QPointF(child->pos()));
  const QRectF area(child->rect());
  if (area.isEmpty() || shape.contains(area)) {
    child->clearMask();
    return;
  }
  child->setMask(QRegion(shape.toFillPolygon().toPolygon()) & QRegion(child->rect()));
}

// Reclips every widget child, overlay and windows excluded by clipChild.
void PanelSurfaceWidget::clipChildren() {
  for (QObject* o : children())
    if (o->isWidgetType()) clipChild(static_cast<QWidget*>(o));
}

// Children get this filter in childEvent. Any move or resize of a direct child recomputes its
// mask, and the event always goes on to its target.
bool PanelSurfaceWidget::eventFilter(QObject* watched, QEvent* event) {
  if ((event->type() == QEvent::Resize || event->type() == QEvent::Move) && watched->isWidgetType() &&
      watched->parent() == this)
    clipChild(static_cast<QWidget*>(watched));
  return QWidget::eventFilter(watched, event);
}

void PanelSurfaceWidget::setColorScheme(std::optional<ColorScheme> scheme) {
  scheme_ = scheme;
  update();
  overlay_->update();
}

ColorScheme PanelSurfaceWidget::scheme() const { return scheme_ ? *scheme_ : systemColorScheme(); }

// The shape comes from contentsRect and the radius. The fill falls back to the theme surface for
// the current scheme when none was set.
PanelSurface PanelSurfaceWidget::panel() const {
  return {continuousRoundedRect(QRectF(contentsRect()), radius_), fill_ ? *fill_ : Theme::surface.resolve(scheme()),
          shadow_};
}

// Only the background is painted here. The rim comes from the overlay, which sits above the
// children.
void PanelSurfaceWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  drawPanelBackground(p, panel(), scheme());
}

// The overlay follows the panel's full rect and is raised again, and the children are reclipped
// because the shape moved with contentsRect.
void PanelSurfaceWidget::resizeEvent(QResizeEvent* event) {
  overlay_->setGeometry(rect());
  overlay_->raise();
  clipChildren();
  QWidget::resizeEvent(event);
}

// Skips the overlay itself and any child event before the overlay exists. Each new widget child
// puts the overlay back on top and gets the event filter, so its first move or resize sets its
// mask.
void PanelSurfaceWidget::childEvent(QChildEvent* event) {
  QWidget::childEvent(event);
  QObject* child = event->child();
  if (!overlay_ || child == overlay_ || !child->isWidgetType()) return;
  if (event->type() == QEvent::ChildAdded) {
    overlay_->raise();
    child->installEventFilter(this);
  }
}

namespace {

// One tab of a strip, to assistive technology: a button, selected when its tab is.
class TabAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  // Stands for the tab at a fixed index. Every answer is read from the strip at the moment it is
  // asked, so titles and selection are always current.
  TabAccessible(TabStrip* strip, int index) : strip_(strip), index_(index) {}

  // The QPointer turns null when the strip is destroyed. An index past the current items makes the
  // interface invalid rather than reading out of range.
  bool isValid() const override { return strip_ && index_ < strip_->items().size(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return strip_ ? strip_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override { return strip_ ? QAccessible::queryAccessibleInterface(strip_) : nullptr; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text t) const override {
    return t == QAccessible::Name && isValid() ? strip_->items()[index_] : QString();
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!isValid()) return {};
    const QRect local = strip_->tabRect(index_).toAlignedRect();
    // The tab rectangle is mapped from strip coordinates to screen coordinates, as accessibility
    // expects.
    return QRect(strip_->mapToGlobal(local.topLeft()), local.size());
  }
  QAccessible::Role role() const override { return QAccessible::Button; }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) {
      s.invalid = true;
      return s;
    }
    const bool selected = strip_->selectedIndex() == index_;
    s.focusable = true;
    s.selectable = true;
    s.selected = selected;
    // Only the selected tab reports focus, and only while the strip has focus, because the arrow
    // keys act on the selection.
    s.focused = selected && strip_->hasFocus();
    s.disabled = !strip_->isEnabled();
    s.invisible = !strip_->isVisible();
    s.offscreen = !strip_->isVisible();
    return s;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& name) override {
    // Pressing goes through activateTab, so it emits selectedIndexChanged just as a click does,
    // and does nothing while the strip is disabled.
    if (name == pressAction() && isValid() && strip_->isEnabled()) strip_->activateTab(index_);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  QPointer<TabStrip> strip_;
  int index_;
};

class TabStripAccessible : public QAccessibleWidget {
 public:
  // Presents the strip as a page tab list whose children are one TabAccessible per title.
  explicit TabStripAccessible(TabStrip* strip) : QAccessibleWidget(strip, QAccessible::PageTabList) {}
  // The tab interfaces are registered with QAccessible, so they are released here by id when the
  // strip's interface goes.
  ~TabStripAccessible() override {
    for (QAccessible::Id id : ids_) QAccessible::deleteAccessibleInterface(id);
  }

  TabStrip* strip() const { return static_cast<TabStrip*>(widget()); }

  int childCount() const override { return static_cast<int>(strip()->items().size()); }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= childCount()) return nullptr;
    // Interfaces are made lazily up to the index asked for, each created with its own position, so
    // ids_[i] always stands for tab i. Ids for tabs since removed stay cached but answer as
    // invalid.
    while (static_cast<int>(ids_.size()) <= index)
      ids_.push_back(QAccessible::registerAccessibleInterface(new TabAccessible(strip(), static_cast<int>(ids_.size()))));
    return QAccessible::accessibleInterface(ids_[static_cast<std::size_t>(index)]);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (std::size_t i = 0; i < ids_.size(); ++i)
      if (QAccessible::accessibleInterface(ids_[i]) == child && static_cast<int>(i) < childCount())
        return static_cast<int>(i);
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    const QPoint local = strip()->mapFromGlobal(QPoint(x, y));
    // Hit testing uses the same layout as drawing, so the tab found is the tab drawn under the
    // point. Points in gaps return no child.
    const auto tab = tabAt(tabStripLayout(QRectF(strip()->rect()), childCount()), QPointF(local));
    return tab ? child(*tab) : nullptr;
  }
  QAccessibleInterface* focusChild() const override {
    const auto selected = strip()->selectedIndex();
    // Focus is reported on the selected tab only while the strip itself has focus.
    return strip()->hasFocus() && selected ? child(*selected) : nullptr;
  }

 private:
  mutable std::vector<QAccessible::Id> ids_;
};

// One drawn part of an element, read from the element at every question: parts come and go with what it draws.
class PartAccessible : public QAccessibleInterface {
 public:
  // Keeps only the owner and an index. Each query re-reads the owner's parts, so a part that
  // disappears turns invalid rather than stale.
  PartAccessible(QWidget* owner, int index) : owner_(owner), index_(index) {}

  std::optional<AccessiblePart> part() const {
    // Null once the owner is destroyed, or while it is no longer an AccessibleElement during
    // destruction.
    const auto* element = owner_ ? dynamic_cast<const AccessibleElement*>(owner_.data()) : nullptr;
    if (!element) return std::nullopt;
    auto parts = element->accessibleParts();
    if (index_ >= static_cast<int>(parts.size())) return std::nullopt;
    return parts[static_cast<std::size_t>(index_)];
  }
  bool isValid() const override { return part().has_value(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return owner_ ? owner_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override { return owner_ ? QAccessible::queryAccessibleInterface(owner_) : nullptr; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text t) const override {
    const auto p = part();
    return t == QAccessible::Name && p ? p->name : QString();
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    const auto p = part();
    if (!p) return {};
    const QRect local = p->rect.toAlignedRect();
    return QRect(owner_->mapToGlobal(local.topLeft()), local.size());
  }
  QAccessible::Role role() const override { return part() ? part()->role : QAccessible::StaticText; }
  QAccessible::State state() const override {
    QAccessible::State s;
    const auto p = part();
    if (!p) {
      s.invalid = true;
      return s;
    }
    // Static text reads as read-only and list items as selectable. Selection comes straight from
    // the part.
    s.readOnly = p->role == QAccessible::StaticText;
    s.selectable = p->role == QAccessible::ListItem;
    s.selected = p->selected;
    s.invisible = !owner_->isVisible();
    s.offscreen = !owner_->isVisible();
    return s;
  }

 private:
  QPointer<QWidget> owner_;
  int index_;
};

// A widget that is an AccessibleElement: its own role, states and named actions beside the widget's, and its drawn
// parts after its child widgets. The element is looked up at every question: while the widget is being destroyed it
// is none.
class ElementAccessible : public QAccessibleWidget {
 public:
  // Lists the widget's child widgets first, unless the element ignores them, then its drawn parts.
  // Child indices run widgets first, parts after.
  explicit ElementAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}
  // The part interfaces were registered lazily by part(), so they are released here.
  ~ElementAccessible() override {
    for (QAccessible::Id id : partIDs_) QAccessible::deleteAccessibleInterface(id);
  }
  AccessibleElement* element() const { return dynamic_cast<AccessibleElement*>(widget()); }
  int widgetCount() const { return ignoresChildren() ? 0 : QAccessibleWidget::childCount(); }
  int partCount() const {
    const AccessibleElement* e = element();
    return e ? static_cast<int>(e->accessibleParts().size()) : 0;
  }
  QAccessibleInterface* part(int index) const {
    if (index < 0 || index >= partCount()) return nullptr;
    // Interfaces are created on demand up to the index, each bound to its own position, as in
    // TabStripAccessible.
    while (static_cast<int>(partIDs_.size()) <= index)
      partIDs_.push_back(QAccessible::registerAccessibleInterface(
          new PartAccessible(widget(), static_cast<int>(partIDs_.size()))));
    return QAccessible::accessibleInterface(partIDs_[static_cast<std::size_t>(index)]);
  }
  bool ignoresChildren() const {
    const AccessibleElement* e = element();
    // A missing element (during destruction) counts as ignoring children, which drops the widget
    // children.
    return !e || e->accessibleChildrenIgnored();
  }
  QAccessible::Role role() const override {
    const AccessibleElement* e = element();
    return e ? e->accessibleRole() : QAccessibleWidget::role();
  }
  // The element's flags are OR-ed onto the widget's own state, so the element can add selected,
  // checked or disabled but never clear them.
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    if (const AccessibleElement* e = element()) {
      const QAccessible::State own = e->accessibleState();
      s.selectable |= own.selectable;
      s.selected |= own.selected;
      s.checkable |= own.checkable;
      s.checked |= own.checked;
      s.disabled |= own.disabled;
    }
    return s;
  }
  int childCount() const override { return widgetCount() + partCount(); }
  QAccessibleInterface* child(int index) const override {
    const int widgets = widgetCount();
    // Example: 2 widget children and 3 parts. Index 1 is the second widget and index 3 is part 1.
    return index < widgets ? (ignoresChildren() ? nullptr : QAccessibleWidget::child(index)) : part(index - widgets);
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    // A child widget under the point wins. Only then are the parts' screen rectangles tried, in
    // order.
    if (!ignoresChildren())
      if (QAccessibleInterface* hit = QAccessibleWidget::childAt(x, y)) return hit;
    for (int i = 0, n = partCount(); i < n; ++i)
      if (QAccessibleInterface* p = part(i); p && p->rect().contains(x, y)) return p;
    return nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (std::size_t i = 0; i < partIDs_.size(); ++i)
      if (QAccessible::accessibleInterface(partIDs_[i]) == child)
        return static_cast<int>(i) < partCount() ? widgetCount() + static_cast<int>(i) : -1;
    return ignoresChildren() ? -1 : QAccessibleWidget::indexOfChild(child);
  }
  QStringList actionNames() const override {
    const AccessibleElement* e = element();
    if (!e) return {};
    QStringList names = e->accessibleActionNames();
    // A Button role always offers press first, even when the element does not list it.
    if (!names.contains(pressAction()) && e->accessibleRole() == QAccessible::Button) names.prepend(pressAction());
    return names;
  }
  void doAction(const QString& name) override {
    AccessibleElement* e = element();
    // Only actions the element lists now are run, and only while the widget is enabled.
    if (e && actionNames().contains(name) && widget()->isEnabled()) e->doAccessibleAction(name);
  }

 private:
  mutable std::vector<QAccessible::Id> partIDs_;
};

// The tab strip is matched by class name and gets its tab-list interface. Any other widget that is
// an AccessibleElement gets ElementAccessible with the element's role. Null leaves the object to
// Qt's own factories.
QAccessibleInterface* controlAccessibleFactory(const QString& className, QObject* object) {
  if (className == QLatin1String("gridloom::TabStrip"))
    if (auto* strip = qobject_cast<TabStrip*>(object)) return new TabStripAccessible(strip);
  if (auto* widget = qobject_cast<QWidget*>(object))
    if (auto* element = dynamic_cast<AccessibleElement*>(widget))
      return new ElementAccessible(widget, element->accessibleRole());
  return nullptr;
}

void installControlAccessibility() {
  // The function-local static makes the factory install exactly once, however many elements call
  // it.
  static const bool installed = [] {
    QAccessible::installFactory(controlAccessibleFactory);
    return true;
  }();
  (void)installed;
}

std::function<void(QAccessibleEvent&)>& controlAnnouncer() {
  // Empty until setControlAnnouncer sets it. While it is empty, announcements go straight to Qt.
  static std::function<void(QAccessibleEvent&)> f;
  return f;
}

}  // namespace

// Each element makes sure the factory is in place before Qt asks for its interface.
AccessibleElement::AccessibleElement() { installControlAccessibility(); }

// The help text serves both as the accessible description and as the tooltip.
ControlGroup::ControlGroup(const QString& title, const QString& help, QWidget* parent) : QWidget(parent) {
  setAccessibleName(title);
  setAccessibleDescription(help);
  setToolTip(help);
}

void setControlAnnouncer(std::function<void(QAccessibleEvent&)> announcer) {
  controlAnnouncer() = std::move(announcer);
}

void announceControlEvent(QAccessibleEvent& event) {
  // A set announcer takes every event instead of Qt, so no event reaches
  // QAccessible::updateAccessibility while one is installed.
  if (controlAnnouncer())
    controlAnnouncer()(event);
  else
    QAccessible::updateAccessibility(&event);
}

namespace {

// Dynamic property names on QWidget that record whether a widget draws its own ring and what
// corner radius to follow.
constexpr const char* kOwnRingProperty = "gridloomOwnFocusRing";
constexpr const char* kRingRadiusProperty = "gridloomFocusRingRadius";

// Where the focus frame stands: above its widget, in the nearest window, tool bar or scroll area viewport (so that no
// intermediate parent cuts the ring off), a band of 3 around the widget.
class FocusRingFrameStyle : public QProxyStyle {
 public:
  // A focus frame margin of 3 makes the frame 3 larger than its widget on every side.
  // FocusRingFrame::paintEvent reads that band back from the size difference.
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    if (metric == PM_FocusFrameHMargin || metric == PM_FocusFrameVMargin) return 3;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* data) const override {
    if (hint == SH_FocusFrame_AboveWidget) return 1;
    return QProxyStyle::styleHint(hint, option, widget, data);
  }
};

// The ring around a widget that has none of its own. A focus frame stands beside the widget, outside its edges, and
// follows it; Qt keeps it out of the accessibility tree.
class FocusRingFrame : public QFocusFrame {
 public:
  explicit FocusRingFrame(QWidget* parent) : QFocusFrame(parent) {
    // Parented to the frame, so the style is deleted with it.
    auto* style = new FocusRingFrameStyle;
    style->setParent(this);
    setStyle(style);
  }

 protected:
  // Recovers the margin from the size difference and places the ring 1.5 outside the widget. A
  // 2-wide pen centred there leaves half a unit between its inner edge and the widget. Example: a
  // 100 × 24 widget in a 106 × 30 frame gives a ring of 103 × 27 at (1.5, 1.5) with radius 6 + 1.5
  // = 7.5, capped at half the shorter side.
  void paintEvent(QPaintEvent*) override {
    const QWidget* w = widget();
    if (!w) return;
    const double h = (width() - w->width()) / 2.0;
    const double v = (height() - w->height()) / 2.0;
    bool ok = false;
    double radius = w->property(kRingRadiusProperty).toDouble(&ok);
    // A widget without a radius property gets 6.
    if (!ok) radius = 6;
    // A 2-point ring with half a point of air between it and the widget.
    const double out = 1.5;
    const QRectF ring = QRectF(rect()).adjusted(h - out, v - out, -(h - out), -(v - out));
    QPainter p(this);
    drawFocusRing(p, RoundedShape{ring, std::min(radius + out, std::min(ring.width(), ring.height()) / 2)}.path(),
                  systemColorScheme(), 2);
  }
};

// An application-wide event filter that moves one shared focus frame to whichever widget gains
// keyboard focus. It never consumes an event: every path returns false.
class FocusRings : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::FocusIn && event->type() != QEvent::FocusOut) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || w->isWindow()) return false;
    if (event->type() == QEvent::FocusOut) {
      // The frame is detached only when the widget losing focus is the one it was following.
      if (w == last_ && frame_) frame_->setWidget(nullptr);
      return false;
    }
    // The earlier keyboard answer carries over only when the same widget regains focus, for
    // example when its window is activated again.
    keyboard_ = keyboardFocusAfter(static_cast<QFocusEvent*>(event), keyboard_ && w == last_);
    last_ = w;
    // Mouse focus, or a widget that draws its own ring, hides the frame.
    if (!keyboard_ || drawsOwnFocusRing(w)) {
      if (frame_) frame_->setWidget(nullptr);
      return false;
    }
    if (!frame_) frame_ = new FocusRingFrame(w);  // lives with the widget's parent, made again when that goes
    frame_->setWidget(w);
    frame_->raise();
    frame_->show();
    return false;
  }

 private:
  QPointer<FocusRingFrame> frame_;
  QPointer<QWidget> last_;
  bool keyboard_ = false;
};

}  // namespace

// Marks, reads and sets the per-widget properties used by FocusRings and FocusRingFrame. An unset
// property reads as false.
void markDrawsOwnFocusRing(QWidget* widget) { widget->setProperty(kOwnRingProperty, true); }
bool drawsOwnFocusRing(const QWidget* widget) { return widget->property(kOwnRingProperty).toBool(); }
void setFocusRingRadius(QWidget* widget, double radius) { widget->setProperty(kRingRadiusProperty, radius); }

// Runs once per filter object. The QPointer lets a later call install a new one if the first was
// destroyed with its application. Without a QApplication it does nothing.
void installFocusRings() {
  static QPointer<FocusRings> rings;
  if (rings || !qApp) return;
  rings = new FocusRings(qApp);
  qApp->installEventFilter(rings);
}

// Mouse tracking gives hover without a held button. The fixed vertical policy keeps the strip at
// its hinted height. The pill value repaints on every step.
TabStrip::TabStrip(QWidget* parent) : QWidget(parent), pill_(AnimationDriver::shared()) {
  installControlAccessibility();
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  markDrawsOwnFocusRing(this);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  pill_.setOnChange([this] { update(); });
}

// A selection past the new count is cleared, and hover is reset because the tab under the pointer
// may now be a different item. A selection still in range is kept even if its title changed.
void TabStrip::setItems(const QStringList& titles) {
  titles_ = titles;
  if (selected_ && *selected_ >= titles_.size()) setSelectedIndex(std::nullopt);
  hovered_.reset();
  updateGeometry();
  update();
}

void TabStrip::setSelectedIndex(std::optional<int> index) {
  // An index outside the titles becomes no selection. A repeat returns before any event is
  // announced.
  if (index && (*index < 0 || *index >= titles_.size())) index.reset();
  if (selected_ == index) return;
  selected_ = index;
  if (index) {
    // The pill slides only if it was already showing. Coming from no selection it jumps, so it
    // never slides in from a stale position.
    if (pillShown_) pill_.animateTo(*index, Theme::stateChange());
    else pill_.jumpTo(*index);
  }
  pillShown_ = index.has_value();
  update();
  // The new tab is selected and, with the strip focused, where the keyboard is.
  if (index) {
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent state(this, changed);
    state.setChild(*index);
    announceControlEvent(state);
    if (hasFocus()) {
      QAccessibleEvent focus(this, QAccessible::Focus);
      focus.setChild(*index);
      announceControlEvent(focus);
    }
  }
}

// No selection means no pill. Otherwise the animated, fractional position is returned.
std::optional<double> TabStrip::pillPosition() const {
  if (!pillShown_) return std::nullopt;
  return pill_.value();
}

void TabStrip::setColorScheme(std::optional<ColorScheme> scheme) {
  scheme_ = scheme;
  update();
}

ColorScheme TabStrip::scheme() const { return scheme_ ? *scheme_ : systemColorScheme(); }

void TabStrip::tabEntered(int tab) {
  hovered_ = tabHoverAfterEnter(hovered_, tab);
  update();
}

void TabStrip::tabLeft(int tab) {
  hovered_ = tabHoverAfterLeave(hovered_, tab);
  update();
}

QSize TabStrip::sizeHint() const {
  const QSizeF s = tabStripSize(titles_, this);
  return QSize(static_cast<int>(std::ceil(s.width())), static_cast<int>(std::ceil(s.height())));
}

void TabStrip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  drawTabStrip(p, QRectF(rect()), titles_, selected_, pillPosition(), hovered_, scheme(), pressedTab_);
  // The ring goes round the pill, which is where the arrow keys act; without a selection round the track.
  if (hasFocus() && keyboardFocus_) {
    const std::optional<double> pill = pillPosition();
    // The ring follows the tab nearest the pill. Example: 1.6 rounds to tab 2. With no selection,
    // or no titles, it surrounds the track inset by 1.
    const QRectF around = pill && !titles_.isEmpty() ? tabRect(static_cast<int>(std::lround(*pill)))
                                                     : QRectF(rect()).adjusted(1, 1, -1, -1);
    drawFocusRing(p, continuousCapsule(around.adjusted(-1, -1, 1, 1)), scheme());
  }
}

// Uses the drawing layout. An index out of range gives an empty rectangle.
QRectF TabStrip::tabRect(int tab) const {
  const TabStripLayout layout = tabStripLayout(QRectF(rect()), static_cast<int>(titles_.size()));
  if (tab < 0 || tab >= static_cast<int>(layout.tabs.size())) return {};
  return layout.tabs[static_cast<std::size_t>(tab)];
}

// The user-facing path: a real change selects the tab and emits selectedIndexChanged.
// setSelectedIndex alone emits nothing.
void TabStrip::activateTab(int tab) {
  if (tab < 0 || tab >= titles_.size() || selected_ == tab) return;
  setSelectedIndex(tab);
  emit selectedIndexChanged(tab);
}

// Left and Right swap in right-to-left layouts, Home and End go to the ends, and other keys pass
// on. With nothing selected either arrow picks tab 0. Moves are clamped without wrapping. Example:
// 3 tabs, tab 2 selected, Right asks for 3, gets 2, and activateTab ignores it.
void TabStrip::keyPressEvent(QKeyEvent* event) {
  const int count = static_cast<int>(titles_.size());
  // An empty strip passes every key on.
  if (count == 0) return QWidget::keyPressEvent(event);
  const int current = selected_.value_or(-1);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  std::optional<int> next;
  switch (event->key()) {
    case Qt::Key_Left: next = rtl ? current + 1 : current - 1; break;
    case Qt::Key_Right: next = rtl ? current - 1 : current + 1; break;
    case Qt::Key_Home: next = 0; break;
    case Qt::Key_End: next = count - 1; break;
    default: return QWidget::keyPressEvent(event);
  }
  if (current < 0 && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) next = 0;
  activateTab(std::clamp(*next, 0, count - 1));
  event->accept();
}

// Repaints so the ring appears or disappears at once.
void TabStrip::focusInEvent(QFocusEvent* event) {
  keyboardFocus_ = keyboardFocusAfter(event, keyboardFocus_);
  update();
  QWidget::focusInEvent(event);
}

// Repaints so the ring goes away. keyboardFocus_ stays as it was for keyboardFocusAfter's next
// decision.
void TabStrip::focusOutEvent(QFocusEvent* event) {
  update();
  QWidget::focusOutEvent(event);
}

// Leave and enter are sent only when the tab under the pointer changes, so moving within one tab
// does not repaint.
void TabStrip::mouseMoveEvent(QMouseEvent* event) {
  const std::optional<int> tab = tabAt(tabStripLayout(QRectF(rect()), static_cast<int>(titles_.size())),
                                       event->position());
  if (tab != hovered_) {
    if (hovered_) tabLeft(*hovered_);
    if (tab) tabEntered(*tab);
  }
  QWidget::mouseMoveEvent(event);
}

void TabStrip::mousePressEvent(QMouseEvent* event) {
  // Only a left press records the tab under the pointer, which is then drawn pressed.
  if (event->button() == Qt::LeftButton)
    pressedTab_ = tabAt(tabStripLayout(QRectF(rect()), static_cast<int>(titles_.size())), event->position());
  update();
}

// Any release clears the pressed tab. A tab is activated only when a left release lands on the
// same tab the press started on, so dragging off cancels.
void TabStrip::mouseReleaseEvent(QMouseEvent* event) {
  const std::optional<int> tab = tabAt(tabStripLayout(QRectF(rect()), static_cast<int>(titles_.size())),
                                       event->position());
  const std::optional<int> pressed = pressedTab_;
  pressedTab_.reset();
  update();
  if (event->button() == Qt::LeftButton && tab && tab == pressed) activateTab(*tab);
}

// Clears the hover when the pointer leaves the strip, since no move event comes from outside it.
void TabStrip::leaveEvent(QEvent* event) {
  if (hovered_) tabLeft(*hovered_);
  QWidget::leaveEvent(event);
}

// A fixed vertical policy keeps the label at its text height.
SectionLabel::SectionLabel(const QString& title, QWidget* parent) : QWidget(parent), title_(title) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// A repeated title is ignored. A new one can change the width, so geometry is updated.
void SectionLabel::setTitle(const QString& title) {
  if (title_ == title) return;
  title_ = title;
  updateGeometry();
  update();
}

void SectionLabel::setColorScheme(std::optional<ColorScheme> scheme) {
  scheme_ = scheme;
  update();
}

QSize SectionLabel::sizeHint() const {
  const QSizeF s = sectionLabelSize(title_, this);
  return QSize(static_cast<int>(std::ceil(s.width())), static_cast<int>(std::ceil(s.height())));
}

void SectionLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Drawn from the widget's top-left corner with the explicit scheme, or the system scheme when
  // none is set.
  drawSectionLabel(p, QPointF(0, 0), title_, scheme_ ? *scheme_ : systemColorScheme());
}

}  // namespace gridloom
