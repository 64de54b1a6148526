/*
 * Draws a phone mockup at scale s, where one point of the phone's geometry becomes s painter
 * units, with the screen and dock content supplied by callbacks. drawPhone paints the body (edge
 * buttons, metal frame, bezel, home button or cameras) through a cached image, then moves to the
 * screen's origin. There it paints, in order, the cached wallpaper, the caller's clipped screen
 * content, the search pill, page dots, dock glass and dock content, status bar, cutout and home
 * indicator, so the phone's own chrome lies over the content. Wallpaper and body images are
 * rendered once per pixel size and geometry and shared across threads behind locks.
 */
#include "Gridloom/style/iphone_view.h"

#include <QHash>
#include <QLinearGradient>
#include <QPaintDevice>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>
#include <mutex>

#include "Gridloom/style/continuous_corners.h"
#include "Gridloom/style/drawing_cache.h"
#include "Gridloom/style/glass.h"
#include "Gridloom/style/symbol_registry.h"
#include "Gridloom/style/text_drawing.h"
#include "Gridloom/style/theme.h"

namespace gridloom {

namespace {

using Form = DeviceProfile::Form;
using Cutout = DeviceProfile::Cutout;

// Scales position as well as size, mapping a rect in points into painter units.
QRectF scaled(const QRectF& r, double s) { return {r.x() * s, r.y() * s, r.width() * s, r.height() * s}; }

struct SideButton {
  double fraction;
  double length;
};

void drawSideButtons(QPainter& p, const PhoneGeometry& g, double s) {
  const QSizeF body = g.bodySize() * s;
  const bool phone = g.form == Form::phone;
  // Every button runs its gradient leading to trailing, across a side button and along a top one.
  auto button = [&](const QRectF& r) {
    // Running topLeft to topRight goes across the short width of a side button but along the
    // length of a top one.
    QLinearGradient grad(r.topLeft(), r.topRight());
    grad.setColorAt(0, hexColour("#B9B5AF"));
    grad.setColorAt(1, hexColour("#7B7772"));
    p.setBrush(grad);
    p.drawPath(continuousCapsule(r));
  };
  p.setPen(Qt::NoPen);
  if (phone) {
    for (SideButton b : {SideButton{0.185, 32}, {0.265, 62}, {0.345, 62}})
      button(QRectF(-2.5 * s, b.fraction * body.height(), 4 * s, b.length * s));
    if (g.cutout == Cutout::homeButton) {
      button(QRectF(body.width() - 1.5 * s, 0.27 * body.height(), 4 * s, 80 * s));
    } else {
      for (SideButton b : {SideButton{0.3, 100}, {0.62, 58}})
        button(QRectF(body.width() - 1.5 * s, b.fraction * body.height(), 4 * s, b.length * s));
    }
  } else {
    const std::vector<SideButton> top = g.form == Form::foldableOpen
                                            ? std::vector<SideButton>{{0.08, 60}, {0.16, 40}}
                                            : std::vector<SideButton>{{0.05, 50}, {0.82, 44}, {0.88, 44}};
    for (SideButton b : top) button(QRectF(b.fraction * body.width(), -2.5 * s, b.length * s, 4 * s));
  }
}

// Positions are body coordinates in points, multiplied by s. The home button is a 56-point dark
// disc whose ring is inset by half its width so the stroke stays inside. A speaker capsule and a
// camera dot sit mid top bezel. Tablets also get a 6-point camera at the top bezel's centre.
void drawBezelFeatures(QPainter& p, const PhoneGeometry& g, double s) {
  const double bodyW = g.bodySize().width();
  const double fw = g.frameWidth;
  p.setPen(Qt::NoPen);
  if (auto c = g.homeButtonCenter()) {
    const QRectF button(c->x() * s - 28 * s, c->y() * s - 28 * s, 56 * s, 56 * s);
    p.setBrush(greyLevel(0.06));
    p.drawEllipse(button);
    const double ring = std::max(1.5 * s, 0.75);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(greyLevel(0.32), ring));
    p.drawEllipse(button.adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2));
    p.setPen(Qt::NoPen);
    p.setBrush(greyLevel(0.18));
    p.drawPath(continuousCapsule(scaled(QRectF(bodyW / 2 - 23, fw + g.bezelTop / 2 - 2.5, 46, 5), s)));
    p.setBrush(greyLevel(0.14));
    p.drawEllipse(scaled(QRectF(bodyW / 2 - 4.5, fw + g.bezelTop / 2 - 22, 9, 9), s));
  }
  if (g.form == Form::tablet) {
    p.setBrush(greyLevel(0.14));
    p.drawEllipse(scaled(QRectF(bodyW / 2 - 3, fw + g.bezelTop / 2 - 3, 6, 6), s));
  }
}

struct StatusRow {
  double y, timeX, symbolsX, timeSize, symbolSize, batterySize, spacing;
};

// Chooses the status-bar placement by screen kind, in screen points. A home-button screen centres
// the time, and with no cutout the time sits at x 40. Open foldables set it level with the cutout,
// with the symbols just left of it. Notches and other cutouts centre each side in the space beside
// the cutout. For a non-notch cutout from 126 to 267 on a 393-wide screen, the time sits at 69 and
// the symbols at 324.
StatusRow statusRow(const PhoneGeometry& g) {
  const double W = g.screen.width();
  if (g.cutout == Cutout::homeButton) return {10, W / 2, W - 34, 12, 11, 14, 5};
  if (!g.cutoutRect) return {24, 40, W - 56, 17, 14, 18, 5};
  const QRectF c = *g.cutoutRect;
  if (g.form == Form::foldableOpen) return {c.center().y(), 48, c.left() - 52, 17, 14, 18, 5};
  if (g.cutout == Cutout::notch)
    return {17, c.left() / 2 + 4, c.right() + (W - c.right()) / 2 - 2, 16, 12, 15, 4};
  return {c.center().y(), c.left() / 2 + 6, c.right() + (W - c.right()) / 2 - 6, 17, 14, 18, 5};
}

// Symbol boxes relative to their font size, so the three read as one row: the bars and the fan
// fill their box, the battery's outline is inset in its own.
constexpr double symbolBox = 0.82;
constexpr double barsBox = 1.05;

void drawStatusBar(QPainter& p, const PhoneGeometry& g, double s, const QString& time) {
  const StatusRow row = statusRow(g);
  drawTextCentred(p, QPointF(row.timeX * s, row.y * s), time,
                  systemFont(row.timeSize, FontWeight::semibold, p.device(), s), true);
  struct Item {
    std::string_view name;
    double size;
    FontWeight weight;
  };
  const Item items[] = {{"cellularbars", row.symbolSize * barsBox, FontWeight::semibold},
                        {"wifi", row.symbolSize * barsBox, FontWeight::semibold},
                        {"battery.100percent", row.batterySize * symbolBox, FontWeight::regular}};
  // The three symbols and the two gaps between them are measured first so the row can be centred
  // on symbolsX.
  double total = row.spacing * 2;
  for (const Item& it : items) total += symbolSize(it.name, it.size).width();
  double x = row.symbolsX - total / 2;
  for (const Item& it : items) {
    const QSizeF box = symbolSize(it.name, it.size);
    // Sizes are worked out in points and multiplied by s only when drawn.
    drawSymbol(p, it.name, QRectF(x * s, (row.y - box.height() / 2) * s, box.width() * s, box.height() * s),
               Qt::white, it.weight);
    x += box.width() + row.spacing;
  }
}

// The glyph, a 4-point gap and the text are measured together and centred in the pill as one unit.
void drawSearchPill(QPainter& p, const QRectF& pill, double s, const DrawContext& ctx, const QString& text) {
  drawLiquidGlass(p, RoundedShape::capsule(pill), LiquidGlass{s, 0.18, Qt::white, false, false}, ctx);
  const QFont font = systemFont(13, FontWeight::semibold, p.device(), s);
  const QSizeF glyph = symbolSize("magnifyingglass", 12 * symbolBox) * s;
  const double textW = textWidth(p, text, font, false);
  const double spacing = 4 * s;
  const double total = glyph.width() + spacing + textW;
  const double x = pill.center().x() - total / 2;
  const QColor ink = whiteAt(0.92);
  drawSymbol(p, "magnifyingglass", QRectF(x, pill.center().y() - glyph.height() / 2, glyph.width(), glyph.height()),
             ink, FontWeight::semibold);
  p.setPen(ink);
  drawTextCentred(p, QPointF(x + glyph.width() + spacing + textW / 2, pill.center().y()), text, font, false);
}

// Draws at least one dot, even for a zero count. The dot at spread.index is bright and the others
// dim; an index outside the range leaves all of them dim. At s = 1, three dots span 3 × 7 + 2 × 8
// = 37 units, centred across the screen.
void drawPageDots(QPainter& p, double screenWidth, double top, const PhoneSpread& spread, double s) {
  const int n = std::max(spread.count, 1);
  const double d = 7 * s;
  const double gap = 8 * s;
  const double total = n * d + (n - 1) * gap;
  double x = (screenWidth - total) / 2;
  p.setPen(Qt::NoPen);
  for (int i = 0; i < n; ++i) {
    p.setBrush(whiteAt(i == spread.index ? 0.95 : 0.35));
    p.drawEllipse(QRectF(x, top, d, d));
    x += d + gap;
  }
}

// Five full-screen gradients cost more than the rest of the phone together: the wallpaper is
// rendered once per pixel size and reused, filled into the screen's shape (no clip needed).
void drawCachedWallpaper(QPainter& p, const QPainterPath& screenShape, const QSizeF& size) {
  // unit is device pixels per painter unit, taken from the transform's area scale. A rotated or
  // sheared transform, an empty size, or a size over 4096 pixels a side skips the cache and draws
  // the gradients straight into the clipped screen.
  const QTransform t = p.deviceTransform();
  const double unit = std::sqrt(std::abs(t.determinant()));
  const QSize pixels = (size * unit).toSize();
  if (t.type() > QTransform::TxScale || pixels.isEmpty() || pixels.width() > 4096 || pixels.height() > 4096) {
    p.save();
    p.setClipPath(screenShape, Qt::IntersectClip);
    drawWallpaper(p, QRectF(QPointF(0, 0), size));
    p.restore();
    return;
  }
  // Guarded: phones may be drawn on several threads (exports, thumbnails).
  static std::mutex mutex;
  static auto* cache = new QHash<quint64, QImage>();
  // Puts the width in the high 32 bits and the height in the low 32, giving one key per pixel
  // size.
  const quint64 key = (quint64(pixels.width()) << 32) | quint64(pixels.height());
  QImage image;
  {
    std::lock_guard lock(mutex);
    image = cache->value(key);
  }
  // Rendered outside the lock, so two threads needing the same new size may each render it once.
  if (image.isNull()) {
    image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    QPainter ip(&image);
    drawWallpaper(ip, QRectF(QPointF(0, 0), QSizeF(pixels)));
    ip.end();
    std::lock_guard lock(mutex);
    // The whole cache is dropped when it reaches 16 sizes, rather than evicting single entries.
    if (cache->size() >= 16) cache->clear();
    cache->insert(key, image);
  }
  QBrush brush(image);
  // The brush scales the image's pixels back to the logical screen size, so at the current
  // transform each image pixel lands on about one device pixel.
  brush.setTransform(QTransform::fromScale(size.width() / pixels.width(), size.height() / pixels.height()));
  p.setPen(Qt::NoPen);
  p.setBrush(brush);
  p.drawPath(screenShape);
}

// Edge buttons, metal frame, bezel and its features: everything outside the screen.
void drawBody(QPainter& painter, const PhoneGeometry& g, double s) {
  // R is the body's corner radius in points; s is applied at each use.
  const QSizeF body = g.bodySize() * s;
  const double R = phoneBodyRadius(g);
  const double fw = g.frameWidth;
  drawSideButtons(painter, g, s);

  QLinearGradient metal(QPointF(0, 0), QPointF(body.width(), body.height()));
  metal.setColorAt(0, hexColour("#C9C5BF"));
  metal.setColorAt(0.45, hexColour("#8E8A85"));
  metal.setColorAt(1, hexColour("#7B7772"));
  painter.setPen(Qt::NoPen);
  painter.setBrush(metal);
  painter.drawPath(continuousRoundedRect(QRectF(QPointF(0, 0), body), R * s));

  // The bezel is the body inset by the frame width, with its radius reduced by the same amount but
  // never below zero.
  const RoundedShape bezel{QRectF(fw * s, fw * s, body.width() - 2 * fw * s, body.height() - 2 * fw * s),
                           std::max(R - fw, 0.0) * s};
  painter.setBrush(Qt::black);
  painter.drawPath(bezel.path());
  // A hairline of at least 0.5 units, inset by half its width so it stays inside the bezel's edge.
  const double bezelLine = std::max(0.5 * s, 0.5);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(whiteAt(0.16), bezelLine));
  painter.drawPath(bezel.inset(bezelLine / 2).path());

  drawBezelFeatures(painter, g, s);

}

// The body never changes for a geometry and a pixel scale, and its large gradient fills cost
// more than the screen's drawing: it is rendered once, aligned to the device's pixel grid.
void drawCachedBody(QPainter& p, const PhoneGeometry& g, double s) {
  // The padded rectangle covers the edge buttons that stick out beyond the body.
  const double pad = 3 * s;  // edge buttons stick out 2.5 points
  const QSizeF logical = g.bodySize() * s + QSizeF(2 * pad, 2 * pad);
  QByteArray key("phone-body|");
  // Every geometry value listed here and the scale go into the key, so a change to any of them
  // gives a new cached image.
  for (double v : {g.screen.width(), g.screen.height(), g.cornerRadius, g.bezelSide, g.bezelTop, g.bezelBottom,
                   g.frameWidth, double(int(g.form)), double(int(g.cutout)), s})
    appendKey(key, v);
  drawCached(p, QRectF(QPointF(-pad, -pad), logical), key, [&](QPainter& lp) { drawBody(lp, g, s); });
}

}  // namespace

// Without a home button, the body's corner follows the screen's corner out through the bezel and
// frame, keeping the curves concentric. A 47-point screen corner with a 12-point bezel and a
// 4-point frame gives 63.
double phoneBodyRadius(const PhoneGeometry& g) {
  if (g.cutout == Cutout::homeButton) return 60;
  return g.cornerRadius + g.bezelSide + g.frameWidth;
}

// Every position and radius is relative to the rect, with radii relative to its longer side, so
// the same picture comes out at any size; this lets drawCachedWallpaper render it directly at
// pixel size. The layers are a vertical base gradient, three radial glows, and a black shade
// running from 55% of the height down to 45% opacity at the bottom.
void drawWallpaper(QPainter& p, const QRectF& rect) {
  const double w = rect.width();
  const double h = rect.height();
  const double s = std::max(w, h);
  auto at = [&](double ux, double uy) { return QPointF(rect.left() + ux * w, rect.top() + uy * h); };
  p.save();
  p.setPen(Qt::NoPen);
  QLinearGradient base(rect.topLeft(), rect.bottomLeft());
  base.setColorAt(0, hexColour("#1D3A7A"));
  base.setColorAt(0.5, hexColour("#14245A"));
  base.setColorAt(1, hexColour("#070B1C"));
  p.fillRect(rect, base);
  auto glow = [&](QPointF centre, double radius, const char* colour, double alpha) {
    // A glow with a zero or negative radius is skipped.
    if (radius <= 0) return;
    QRadialGradient g(centre, radius);
    g.setColorAt(0, hexColour(colour, alpha));
    g.setColorAt(1, hexColour(colour, 0));
    p.fillRect(rect, g);
  };
  glow(at(0.82, 0.3), 0.55 * s, "#2BB3B1", 0.75);
  glow(at(0.12, 0.62), 0.5 * s, "#3E6BE0", 0.55);
  glow(at(0.55, 0.05), 0.35 * s, "#7FD6E0", 0.25);
  QLinearGradient shade(at(0.5, 0.55), at(0.5, 1));
  shade.setColorAt(0, QColor::fromRgbF(0, 0, 0, 0));
  shade.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0.45f));
  p.fillRect(rect, shade);
  p.restore();
}

void drawPhone(QPainter& painter, const PhoneGeometry& g, double s, const DrawContext& outer,
               const PhoneContent& content) {
  // Everything after this draws with the context from insidePhone, which is passed on to the glass
  // and the callbacks.
  const DrawContext ctx = outer.insidePhone();

  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);

  // The body goes first, so everything after it draws over it.
  drawCachedBody(painter, g, s);

  // The screen, in screen space times the scale.
  const QPointF origin = g.screenOrigin() * s;
  const QSizeF screen = g.screen * s;
  // The screen outline at the origin, used for the wallpaper fill, the content clip and,
  // translated back, the final hairline.
  const QPainterPath screenShape = continuousRoundedRect(QRectF(QPointF(0, 0), screen), g.cornerRadius * s);
  painter.save();
  painter.translate(origin);

  // Everything the phone itself draws stays inside the screen's shape; only the caller's content
  // needs the clip.
  drawCachedWallpaper(painter, screenShape, screen);
  if (g.form == Form::foldableOpen) {
    // The fold's crease is a faint line at least 0.5 units wide down the screen's middle.
    const double w = std::max(s, 0.5);
    painter.fillRect(QRectF(screen.width() / 2 - w / 2, 0, w, screen.height()), whiteAt(0.06));
  }
  if (content.screen) {
    painter.save();
    // The clip is saved and restored around the callback, so it does not reach the pill, dock or
    // status bar drawn after it.
    painter.setClipPath(screenShape, Qt::IntersectClip);
    content.screen(painter, ctx);
    painter.restore();
  }
  if (g.searchPill) drawSearchPill(painter, scaled(*g.searchPill, s), s, ctx, content.searchText);
  if (g.pageIndicatorY && content.spread) drawPageDots(painter, screen.width(), *g.pageIndicatorY * s, *content.spread, s);

  // The dock's size follows the caller's item count when one is given, otherwise the geometry's
  // default count.
  const QRectF dock = scaled(g.dockRect(content.dockItems.value_or(g.dockCount)), s);
  drawLiquidGlass(painter, RoundedShape{dock, g.dockRadius * s}, LiquidGlass{s, 0.2, Qt::white, false, true}, ctx);
  if (content.dock) {
    painter.save();
    // The dock callback works in the dock's own coordinates, with its origin at the dock's
    // top-left and the dock's size.
    painter.translate(dock.topLeft());
    content.dock(painter, dock.size(), ctx);
    painter.restore();
  }

  painter.setPen(Qt::white);
  drawStatusBar(painter, g, s, content.timeText);

  painter.setPen(Qt::NoPen);
  if (g.cutoutRect) {
    const QRectF c = scaled(*g.cutoutRect, s);
    painter.setBrush(Qt::black);
    // A notch hangs from the screen's top edge, so only its lower corners are rounded (20 points);
    // other cutouts are capsules.
    if (g.cutout == Cutout::notch) painter.drawPath(continuousRoundedRect(c, CornerRadii{0, 0, 20 * s, 20 * s}));
    else painter.drawPath(continuousCapsule(c));
  }
  if (g.homeIndicator) {
    painter.setBrush(whiteAt(0.6));
    painter.drawPath(continuousCapsule(scaled(*g.homeIndicator, s)));
  }
  painter.restore();

  // Clipping is not antialiased: a hairline of bezel black smooths the clipped content's edge.
  if (g.cornerRadius > 0 && content.screen) {
    // The line runs along the screen outline in body coordinates; it is at most 1 unit wide and
    // thinner when s is below 4/3.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::black, std::min(1.0, 0.75 * s)));
    painter.drawPath(screenShape.translated(origin));
  }
  painter.restore();
}

}  // namespace gridloom
