/*
 * Draws the connect flow's artwork with QPainter: step chips, a laptop illustration, a connecting
 * cable and a spinner, plus the sizing and timing helpers they need. A step chip is measured by
 * stepChipSize and painted by drawStepChip; both cut and measure their text through chipTextBox,
 * so the size matches what gets drawn. drawStepChip cross-fades its ring, badge and label between
 * the pending and done looks, and uses drawReplacingSymbol for the badge. Cable animation is
 * driven by the caller: cableDashPhase, secondsSinceReferenceDate and the glow helpers turn time
 * and a pulse into the CableLook values that drawCable paints.
 */
#include "Gridloom/flows/connect_drawings.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "Gridloom/style/continuous_corners.h"
#include "Gridloom/style/panel_surface.h"
#include "Gridloom/style/shadow.h"
#include "Gridloom/style/symbol_registry.h"

namespace gridloom {

namespace {

// Chip layout: text, then a badge and a gap, with padding on both sides. With a maxWidth of 300,
// the text gets 300 - 28 - 14 - 8 = 250.
constexpr double kChipPadX = 14;
constexpr double kChipPadY = 10;
constexpr double kConnectBadge = 14;
constexpr double kChipSpacing = 8;
constexpr int kChipTextFlags = Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter;

// Picks the dark-appearance colour only for ColorScheme::dark; every other scheme gets the light
// colour.
QColor pick(ColorScheme scheme, QColor dark, QColor light) { return scheme == ColorScheme::dark ? dark : light; }
QColor hex(const char* text) { return colorFromHex(QString::fromLatin1(text)); }

// Two lines at most: a longer text is cut at the end of the second line.
QString twoLines(const QString& text, const QFont& font, double width) {
  const QFontMetricsF fm(font);
  // The text is laid out at the given width in a box tall enough for any wrap. If it fits in two
  // line spacings (with 0.5 of slack for rounding), it is returned unchanged and Qt's own word
  // wrap shows it.
  const QRectF all = fm.boundingRect(QRectF(0, 0, width, 1e6), kChipTextFlags, text);
  if (all.height() <= 2 * fm.lineSpacing() + 0.5) return text;
  // Keep the words that fit on the first line, elide the rest into the second.
  QString first;
  // Splits on single spaces and fills the first line greedily. The explicit newline forces the
  // break there, and the whole remainder is elided with an ellipsis at the same width to make line
  // two.
  const QStringList words = text.split(QLatin1Char(' '));
  int i = 0;
  for (; i < words.size(); ++i) {
    const QString next = first.isEmpty() ? words[i] : first + QLatin1Char(' ') + words[i];
    if (fm.horizontalAdvance(next) > width) break;
    first = next;
  }
  const QString rest = QStringList(words.mid(i)).join(QLatin1Char(' '));
  return first + QLatin1Char('\n') + fm.elidedText(rest, Qt::ElideRight, width);
}

// Returns the laid-out box of the cut text, using the same flags drawText uses. When `shown` is
// given, it also receives the cut text itself.
QRectF chipTextBox(const QString& text, double maxTextWidth, QString* shown) {
  const QFont f = font(Theme::callout);
  const QFontMetricsF fm(f);
  const QString cut = twoLines(text, f, maxTextWidth);
  if (shown) *shown = cut;
  return fm.boundingRect(QRectF(0, 0, maxTextWidth, 1e6), kChipTextFlags, cut);
}

}  // namespace

std::string stepChipSymbol(std::int64_t n, bool done) {
  return done ? std::string("checkmark.circle.fill") : std::to_string(n) + ".circle.fill";
}

QSizeF stepChipSize(const QString& text, double maxWidth) {
  // The text width never drops below 20, so a tiny maxWidth still yields a measurable chip.
  const double maxText = std::max(20.0, maxWidth - 2 * kChipPadX - kConnectBadge - kChipSpacing);
  const QRectF box = chipTextBox(text, maxText, nullptr);
  // The chip is at least as tall as the badge, plus the vertical padding. Width and height are
  // then rounded up to whole pixels.
  const double h = std::max(kConnectBadge, box.height()) + 2 * kChipPadY;
  return {std::ceil(box.width()) + kConnectBadge + kChipSpacing + 2 * kChipPadX, std::ceil(h)};
}

void drawStepChip(QPainter& p, const QRectF& rect, std::int64_t n, const QString& text, bool done, ColorScheme scheme,
                  std::optional<bool> wasDone, double t) {
  // With no earlier state, or an unchanged one, t is forced to 1, so the chip draws its settled
  // look with no transition.
  const bool from = wasDone.value_or(done);
  t = from == done ? 1 : std::clamp(t, 0.0, 1.0);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  PanelSurface panel{continuousCapsule(rect), Theme::surface.resolve(scheme), false};
  drawPanelSurface(p, panel, scheme);
  // The success ring, the badge and the label each move from the old look to the new.
  const double ring = (from ? 1 - t : 0) + (done ? t : 0);
  if (ring > 0) {
    const RoundedShape capsule = RoundedShape::capsule(rect);
    strokeInside(p, capsule, 0.75, withAlpha(Theme::success.resolve(scheme), 0.32 * ring));
  }
  auto badgeLook = [&](bool isDone) {
    return SymbolLook{stepChipSymbol(n, isDone),
                      isDone ? Theme::success.resolve(scheme) : Theme::inkSecondary.resolve(scheme)};
  };
  // The badge is centred vertically and sits at the left padding.
  const QRectF badgeRect(rect.left() + kChipPadX, rect.center().y() - kConnectBadge / 2, kConnectBadge, kConnectBadge);
  drawReplacingSymbol(p, badgeRect, badgeLook(from), badgeLook(done), t, FontWeight::semibold);
  const double textLeft = badgeRect.right() + kChipSpacing;
  const double textWidth = std::max(1.0, rect.right() - kChipPadX - textLeft);
  QString shown;
  // The text is cut again at the actual drawn width, which can differ from the width stepChipSize
  // measured with.
  chipTextBox(text, textWidth, &shown);
  p.setFont(font(Theme::callout));
  const QRectF textBox(textLeft, rect.top(), textWidth, rect.height());
  auto label = [&](bool isDone, double opacity) {
    if (opacity <= 0) return;
    p.setOpacity(opacity);
    p.setPen(isDone ? Theme::ink.resolve(scheme) : Theme::inkSecondary.resolve(scheme));
    p.drawText(textBox, kChipTextFlags, shown);
  };
  // The same text is drawn twice: in the old colour fading out and in the new colour fading in.
  label(from, 1 - t);
  label(done, t);
  p.restore();
}

void drawReplacingSymbol(QPainter& p, const QRectF& box, const SymbolLook& from, const SymbolLook& to, double t,
                         FontWeight weight) {
  // Identical looks skip the transition. Otherwise the old symbol shrinks from 1 to 0.4 while
  // fading, and the new one grows from 0.4 to 1. At t = 0.5, both are at scale 0.7 and opacity
  // 0.5.
  t = from == to ? 1 : std::clamp(t, 0.0, 1.0);
  auto one = [&](const SymbolLook& look, double scale, double opacity) {
    if (opacity <= 0) return;
    p.save();
    // Multiplies into the painter's current opacity, so a caller's fade (like a chip's) still
    // applies.
    p.setOpacity(p.opacity() * opacity);
    p.translate(box.center());
    p.scale(scale, scale);
    p.translate(-box.center());
    drawSymbol(p, look.name, box, look.color, weight, SymbolRendering::hierarchical);
    p.restore();
  };
  if (t < 1) one(from, 1 - 0.6 * t, 1 - t);
  one(to, 0.4 + 0.6 * t, t);
}

// Every part is a fraction of `size`, with minimums that keep small parts visible. At 200 by 120,
// the lid is 176 by 108 and the base is max(10.2, 8) = 10.2 tall.
MacBookMetrics macBookMetrics(const QSizeF& size) {
  const double w = size.width(), h = size.height();
  MacBookMetrics m;
  m.lid = {0.88 * w, 0.9 * h};
  m.base = {w, std::max(0.085 * h, 8.0)};
  m.displayInset = std::max(0.025 * m.lid.width(), 4.0);
  m.window = {0.19 * m.lid.width(), 0.56 * m.lid.height()};
  m.cameraNotch = {0.11 * m.lid.width(), std::max(0.055 * m.lid.height(), 5.0)};
  m.thumbNotch = {0.15 * w, 0.48 * m.base.height()};
  return m;
}

void drawMacBookArt(QPainter& p, const QSizeF& size, ColorScheme scheme) {
  const MacBookMetrics m = macBookMetrics(size);
  const bool dark = scheme == ColorScheme::dark;
  const double w = size.width();
  const QRectF lid((w - m.lid.width()) / 2, 0, m.lid.width(), m.lid.height());
  const QRectF base(0, lid.bottom(), w, m.base.height());
  p.save();
  p.setRenderHint(QPainter::Antialiasing);

  // The whole laptop casts one shadow.
  QPainterPath silhouette = continuousRoundedRect(lid, 11);
  silhouette.addPath(continuousRoundedRect(base, CornerRadii{1, 1, 7, 7}));
  drawShadow(p, silhouette.simplified(), ShadowSpec{blackAt(dark ? 0.45 : 0.16), 18, QPointF(0, 10)});

  // Lid body, bezel, display.
  QLinearGradient lidFill(lid.topLeft(), lid.bottomLeft());
  lidFill.setColorAt(0, pick(scheme, hex("#4A4B51"), hex("#E5E6EA")));
  lidFill.setColorAt(1, pick(scheme, hex("#2A2B30"), hex("#C2C3C8")));
  p.fillPath(continuousRoundedRect(lid, 11), lidFill);
  strokeInside(p, RoundedShape{lid, 11}, 0.5, whiteAt(dark ? 0.14 : 0.7));
  // A dark inset 1.5 inside the lid's edge forms the bezel; the display is inset further on top of
  // it.
  p.fillPath(continuousRoundedRect(lid.adjusted(1.5, 1.5, -1.5, -1.5), 9), hex("#08090C"));

  const QRectF display = lid.adjusted(m.displayInset, m.displayInset, -m.displayInset, -m.displayInset);
  const QPainterPath wallpaper = continuousRoundedRect(display, 6);
  QLinearGradient wall(display.topLeft(), display.bottomRight());
  wall.setColorAt(0, pick(scheme, hex("#16204A"), hex("#DCE8FA")));
  wall.setColorAt(1, pick(scheme, hex("#0A0E24"), hex("#EEF2FA")));
  p.fillPath(wallpaper, wall);
  // Three windows, the row (with 8 of padding above it) centred on the wallpaper; the middle one 2 higher.
  const double spacing = 0.035 * m.lid.width();
  const double rowWidth = 3 * m.window.width() + 2 * spacing;
  const double rowTop = display.center().y() - (m.window.height() + 8) / 2 + 8;
  for (int i = 0; i < 3; ++i) {
    QRectF win(display.center().x() - rowWidth / 2 + i * (m.window.width() + spacing), rowTop, m.window.width(),
               m.window.height());
    if (i == 1) win.translate(0, -2);
    p.fillPath(continuousRoundedRect(win, 4), whiteAt(dark ? 0.08 : 0.75));
    strokeInside(p, RoundedShape{win, 4}, 0.5, whiteAt(dark ? 0.12 : 0.9));
  }
  QLinearGradient glare(display.topLeft(), display.center());
  glare.setColorAt(0, whiteAt(dark ? 0.07 : 0.18));
  glare.setColorAt(1, whiteAt(0));
  p.fillPath(wallpaper, glare);
  // The camera notch hangs from the display's top edge, with only its lower corners rounded.
  const QRectF camera(display.center().x() - m.cameraNotch.width() / 2, display.top(), m.cameraNotch.width(),
                      m.cameraNotch.height());
  p.fillPath(continuousRoundedRect(camera, CornerRadii{0, 0, 4, 4}), hex("#08090C"));

  // Base: deck with its highlight line and the thumb notch.
  QLinearGradient deck(base.topLeft(), base.bottomLeft());
  deck.setColorAt(0, pick(scheme, hex("#6A6B71"), hex("#F6F6F8")));
  deck.setColorAt(0.5, pick(scheme, hex("#3C3D42"), hex("#D7D8DC")));
  deck.setColorAt(1, pick(scheme, hex("#1F2023"), hex("#AFB0B5")));
  const QPainterPath deckPath = continuousRoundedRect(base, CornerRadii{1, 1, 7, 7});
  p.fillPath(deckPath, deck);
  p.save();
  // Clipping to the deck keeps the highlight line inside the deck's rounded corners.
  p.setClipPath(deckPath);
  p.fillRect(QRectF(base.left(), base.top(), base.width(), 0.75), whiteAt(dark ? 0.18 : 0.85));
  p.restore();
  const QRectF thumb(base.center().x() - m.thumbNotch.width() / 2, base.top(), m.thumbNotch.width(),
                     m.thumbNotch.height());
  p.fillPath(continuousRoundedRect(thumb, CornerRadii{0, 0, 4, 4}), pick(scheme, hex("#26272C"), hex("#B5B6BB")));
  p.restore();
}

QPainterPath cablePath(const QRectF& rect) {
  const double W = rect.width(), H = rect.height(), M = H / 2;
  // Both ends sit at half the height plus 14 below the rect's top. The control points pull the
  // curve down toward the bottom and up past the top.
  QPainterPath path(rect.topLeft() + QPointF(0, M + 14));
  path.cubicTo(rect.topLeft() + QPointF(0.35 * W, H), rect.topLeft() + QPointF(0.65 * W, -6),
               rect.topLeft() + QPointF(W, M + 14));
  return path;
}

// The phase runs from 0 to -120 over each 4 seconds, then wraps. With a 5-wide pen, the dash
// pattern repeats every 14 + 26 = 40 units, so 120 is exactly three periods and the wrap does not
// jump.
double cableDashPhase(double t) { return -30 * std::fmod(t, 4.0); }

// Wall-clock seconds, as a double, counted from the constant's epoch rather than the Unix one.
double secondsSinceReferenceDate() {
  constexpr double kReferenceEpoch = 978307200;  // 2001-01-01 00:00 UTC in Unix seconds
  return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - kReferenceEpoch;
}

// Linear in pulse. Opacity goes from 0.35 to 0.9 and the radius from 6 to 14; at pulse 0.5 they
// are 0.625 and 10.
double cableGlowOpacity(double pulse) { return 0.35 + (0.9 - 0.35) * pulse; }
double cableGlowRadius(double pulse) { return 6 + (14 - 6) * pulse; }

void drawCable(QPainter& p, const QRectF& rect, const CableLook& look, ColorScheme scheme) {
  const QPainterPath path = cablePath(rect);
  auto pen = [](const QColor& colour) {
    QPen pen(colour, 5, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    return pen;
  };
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(Qt::NoBrush);
  const QColor label = scheme == ColorScheme::dark ? QColor(Qt::white) : QColor(Qt::black);
  // A faint track in the label colour is always drawn under whatever state is shown.
  p.setPen(pen(withAlpha(label, 0.18)));
  p.drawPath(path);
  const QColor accent = Theme::accent.resolve(scheme);
  // `connected` weights the glow and the solid accent line. The dashes below are weighted by 1 -
  // connected, so the two cross-fade, and the dashes are skipped entirely once the cable is fully
  // connected.
  if (look.connected > 0) {
    p.save();
    p.setOpacity(p.opacity() * look.connected);
    QPainterPathStroker stroker;
    stroker.setWidth(5);
    stroker.setCapStyle(Qt::RoundCap);
    // The glow is a zero-offset shadow of the stroke's outline, so it hugs the line.
    drawShadow(p, stroker.createStroke(path),
               ShadowSpec{withAlpha(accent, cableGlowOpacity(look.pulse)), cableGlowRadius(look.pulse), {}});
    p.setPen(pen(accent));
    p.drawPath(path);
    p.restore();
  }
  if (look.flowing && look.connected < 1) {
    p.save();
    p.setOpacity(p.opacity() * (1 - look.connected));
    QPen dashes = pen(withAlpha(accent, 0.85));
    // Qt's dash lengths are in pen widths. Every stroke of the cable has round caps, the dashes too: each cap adds
    // half a width beyond its dash, as the pattern's lengths count only the straight part.
    dashes.setDashPattern({14.0 / 5, 26.0 / 5});
    dashes.setDashOffset(look.dashPhase / 5);
    p.setPen(dashes);
    p.drawPath(path);
    p.restore();
  }
  p.restore();
}

void drawSpinner(QPainter& p, const QRectF& rect, double turn, ColorScheme scheme) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const QPointF c = rect.center();
  const double r = std::min(rect.width(), rect.height()) / 2;
  const QColor ink = Theme::inkSecondary.resolve(scheme);
  for (int i = 0; i < 8; ++i) {
    // Eight spokes, rotated by `turn` in whole revolutions. Spoke 0 is fully opaque, spoke 1 is
    // the faintest at 0.34, and opacity climbs back to 0.91 at spoke 7.
    const double a = 2 * M_PI * (i / 8.0 + turn);
    const double fade = std::fmod(8 - i, 8) / 8.0;
    // The spoke width is 0.22 of the radius, never below 1.2. Each spoke runs from 0.45 to 0.9 of
    // the radius.
    QPen pen(withAlpha(ink, 0.25 + 0.75 * (1 - fade)), std::max(1.2, r * 0.22), Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    p.drawLine(c + QPointF(std::cos(a), std::sin(a)) * r * 0.45, c + QPointF(std::cos(a), std::sin(a)) * r * 0.9);
  }
  p.restore();
}

}  // namespace gridloom
