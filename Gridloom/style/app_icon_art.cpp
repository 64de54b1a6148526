/*
 * Draws the application icon with QPainter on a 1024-unit grid scaled to the requested size, and
 * writes it out as PNG files. drawAppIconArt first paints the body's drop shadow. It then has
 * drawBodyStack paint the body and its tiles into an offscreen layer at device resolution, masks
 * that layer with the rounded body shape and draws it back. renderAppIconImage wraps this for one
 * square image. renderAppIcon and renderHicolorIcons loop over fixed size tables and call write
 * for each file; write adds the path or a failure line to a shared IconWriteResult, so one failure
 * does not stop the rest.
 */
#include "Gridloom/style/app_icon_art.h"

#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QSaveFile>
#include <cmath>

#include "Gridloom/style/continuous_corners.h"
#include "Gridloom/style/shadow.h"
#include "Gridloom/style/theme.h"

namespace gridloom {

namespace {

// Each entry pairs a file name with its side in pixels. An "@2x" entry doubles the size in its
// name, so "icon_32x32@2x" is 64 px. renderAppIcon writes the files in this order.
constexpr IconFile iconSet[] = {
    {"icon_16x16", 16},      {"icon_16x16@2x", 32},   {"icon_32x32", 32},   {"icon_32x32@2x", 64},
    {"icon_128x128", 128},   {"icon_128x128@2x", 256}, {"icon_256x256", 256}, {"icon_256x256@2x", 512},
    {"icon_512x512", 512},   {"icon_512x512@2x", 1024},
};

// Pixel sides for the hicolor tree; renderHicolorIcons makes one "<n>x<n>/apps" folder per entry.
constexpr int hicolor[] = {16, 22, 24, 32, 48, 64, 128, 256, 512};

// A gradient from the middle of the top edge to the middle of the bottom edge of `r`.
QLinearGradient vertical(const QRectF& r, std::initializer_list<QColor> colours) {
  QLinearGradient g(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
  const int n = static_cast<int>(colours.size());
  int i = 0;
  // Stops are spread evenly, so three colours sit at 0, 0.5 and 1, and a single colour sits at 0.
  // An empty list sets no stops, which lets the rim gradient below place its own.
  for (const QColor& c : colours) g.setColorAt(n > 1 ? double(i++) / (n - 1) : 0, c);
  return g;
}

// Draws in layer coordinates, with the body's corner at the origin and c as pixels per grid unit.
// Tile centres such as (270, 270) are therefore measured from the body's corner, not the icon's.
void drawBodyStack(QPainter& p, double c) {
  const double side = 824 * c;
  const QRectF bodyRect(0, 0, side, side);
  const QPainterPath body = continuousRoundedRect(bodyRect, 185 * c);
  p.setPen(Qt::NoPen);
  p.setBrush(vertical(bodyRect, {hexColour("#5A8DFF"), hexColour("#2B4FD6"), hexColour("#1B2F8F")}));
  p.drawPath(body);
  // A cyan highlight centred near the top-right corner that fades to transparent at 0.7 of the
  // side, painted over the blue gradient with the same body path.
  QRadialGradient glow(QPointF(0.85 * side, 0.12 * side), 0.7 * side);
  glow.setColorAt(0, hexColour("#5FE3E0", 0.55));
  glow.setColorAt(1, hexColour("#5FE3E0", 0));
  p.setBrush(glow);
  p.drawPath(body);

  const double t = 236 * c;
  // Turns a centre in grid units into a 236-unit square with 62-unit corners. Centre (270, 270)
  // spans 152 to 388 units on each axis, which leaves a 48-unit gap to the tile centred at 554.
  auto tileAt = [&](double cx, double cy) { return RoundedShape{QRectF(cx * c - t / 2, cy * c - t / 2, t, t), 62 * c}; };

  for (QPointF centre : {QPointF(270, 270), QPointF(554, 270), QPointF(270, 554)}) {
    const RoundedShape tile = tileAt(centre.x(), centre.y());
    // The tile's fill averages about 0.77 opacity, and so does its shadow's silhouette.
    drawShadow(p, tile.path(), {hexColour("#0B1660", 0.3), 10 * c, QPointF(0, 8 * c)}, 0.77);
    // The shadow is drawn before the fill, so the tile covers the shadow's inner part and only the
    // spill around it shows.
    p.setPen(Qt::NoPen);
    p.setBrush(vertical(tile.rect, {whiteAt(0.92), whiteAt(0.62)}));
    p.drawPath(tile.path());
    strokeInside(p, tile, 5 * c, vertical(tile.rect, {whiteAt(1), whiteAt(0.15), whiteAt(0.4)}));
  }

  const double slotLine = 7 * c;
  // The fourth position, (554, 554), gets only a dashed outline, marking the empty slot. Both
  // pattern lengths are divided by the 7-unit line width, so they are given in line widths.
  strokeInside(p, tileAt(554, 554), slotLine, whiteAt(0.35), {22 * c / slotLine, 16 * c / slotLine});

  // The lifted tile: rotated 9° counter-clockwise about its centre, its shadow falling straight down.
  const QPointF lifted(496 * c, 490 * c);
  // Translate, rotate, translate back: the -9° rotation pivots about the lifted tile's centre,
  // which sits up and left of the empty slot's centre (554, 554).
  QTransform turn;
  turn.translate(lifted.x(), lifted.y());
  turn.rotate(-9);
  turn.translate(-lifted.x(), -lifted.y());
  const RoundedShape tile = tileAt(496, 490);
  // The path is mapped through turn here instead of drawing under the rotated painter, so the
  // shadow's offset of (0, 22c) points straight down on screen rather than turning with the tile.
  drawShadow(p, turn.map(tile.path()), {hexColour("#0B1660", 0.45), 28 * c, QPointF(0, 22 * c)});
  // save/restore confines the rotation to this tile's fill and stroke; the rim drawn afterwards is
  // not rotated.
  p.save();
  p.setTransform(turn, true);
  p.setPen(Qt::NoPen);
  p.setBrush(vertical(tile.rect, {hexColour("#FFC861"), hexColour("#FF7A45")}));
  p.drawPath(tile.path());
  strokeInside(p, tile, 5 * c, vertical(tile.rect, {whiteAt(0.85), whiteAt(0.1), whiteAt(0.35)}));
  p.restore();

  // The rim is inset 3 units and is brightest at the top and brighter again at the bottom. A thin
  // dark line then follows the body's outer edge.
  const RoundedShape rimShape{bodyRect.adjusted(3 * c, 3 * c, -3 * c, -3 * c), 185 * c};
  QLinearGradient rim = vertical(rimShape.rect, {});
  rim.setColorAt(0, whiteAt(0.8));
  rim.setColorAt(0.2, whiteAt(0.08));
  rim.setColorAt(0.8, whiteAt(0.05));
  rim.setColorAt(1, whiteAt(0.4));
  strokeInside(p, rimShape, 6 * c, rim);
  strokeInside(p, RoundedShape{bodyRect, 185 * c}, 2 * c, QColor::fromRgbF(0, 0, 0, 0.25f));
}

// QSaveFile writes to a temporary file and replaces the target only on commit. A failed image
// write therefore cancels and leaves any existing file untouched. error must be non-null and is
// set only on failure.
bool writePng(const QImage& image, const QString& target, QString* error) {
  QSaveFile file(target);
  if (!file.open(QIODevice::WriteOnly)) {
    *error = QStringLiteral("%1: %2").arg(target, file.errorString());
    return false;
  }
  QImageWriter writer(&file, "png");
  if (!writer.write(image)) {
    *error = QStringLiteral("%1: %2").arg(target, writer.errorString());
    file.cancelWriting();
    return false;
  }
  if (!file.commit()) {
    *error = QStringLiteral("%1: %2").arg(target, file.errorString());
    return false;
  }
  return true;
}

// Each call adds exactly one entry, either to written or to failures. A null image is reported
// without opening the file.
void write(IconWriteResult& result, int pixels, const QString& target) {
  const QImage image = renderAppIconImage(pixels);
  QString error;
  if (image.isNull()) result.failures << QStringLiteral("%1: could not render %2 px").arg(target).arg(pixels);
  else if (writePng(image, target, &error)) result.written << target;
  else result.failures << error;
}

}  // namespace

void drawAppIconArt(QPainter& painter, double size) {
  // c scales the 1024-unit grid to size. At size 512, c is 0.5 and the body is a 412-px square at
  // (50, 50); the 100-unit margin leaves room for the shadow.
  const double c = size / 1024;
  const double side = 824 * c;
  const QPainterPath body = continuousRoundedRect(QRectF(100 * c, 100 * c, side, side), 185 * c);

  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  drawShadow(painter, body, {QColor::fromRgbF(0, 0, 0, 0.3f), 18 * c, QPointF(0, 12 * c)});

  // The stack is clipped to the body. Qt's clipping is aliased, so the stack is drawn into a
  // layer at device resolution and masked with the antialiased body shape.
  const QTransform device = painter.deviceTransform();
  // Device pixels per painter unit, as the square root of the transform's area scale. A 2× device
  // transform has determinant 4 and gives unit 2, so a 412-unit body gets an 824-px layer.
  const double unit = std::sqrt(std::abs(device.determinant()));
  // Rounded up and kept at least 1, so even a tiny icon gets a valid layer image.
  const int px = std::max(1, static_cast<int>(std::ceil(side * unit)));
  QImage layer(px, px, QImage::Format_ARGB32_Premultiplied);
  layer.fill(Qt::transparent);
  {
    QPainter lp(&layer);
    lp.setRenderHint(QPainter::Antialiasing);
    // Maps the body's 0…side units onto the layer's 0…px pixels.
    lp.scale(px / side, px / side);
    drawBodyStack(lp, c);
    // DestinationIn keeps layer pixels only where the body shape is drawn, scaled by its
    // antialiased coverage. This trims the tiles and shadows to the rounded body with smooth
    // edges.
    lp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    lp.setPen(Qt::NoPen);
    lp.setBrush(Qt::black);
    lp.drawPath(continuousRoundedRect(QRectF(0, 0, side, side), 185 * c));
  }
  // The layer is filtered when drawn into a rectangle that does not land on whole device pixels.
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRectF(100 * c, 100 * c, side, side), layer);
  painter.restore();
}

QImage renderAppIconImage(int pixels) {
  // A non-positive size yields a null image, which write reports as a render failure.
  if (pixels <= 0) return {};
  QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  drawAppIconArt(p, pixels);
  // The painter is ended before the image is returned, so all drawing is finished.
  p.end();
  return image;
}

std::span<const IconFile> appIconSetFiles() { return iconSet; }
std::span<const int> hicolorIconSizes() { return hicolor; }

IconWriteResult renderAppIcon(const QString& folder, const QString& path) {
  IconWriteResult result;
  // The folder is not created here; if it is missing, each icon-set file fails in writePng and is
  // reported.
  for (const IconFile& f : iconSet)
    write(result, f.pixels, QDir(folder).filePath(QString::fromLatin1(f.name) + QStringLiteral(".png")));
  const QString parent = QFileInfo(path).absolutePath();
  // A failed mkpath is recorded, but the 1024-px write is still tried, and its own failure line is
  // added as well.
  if (!QDir().mkpath(parent)) result.failures << QStringLiteral("%1: could not create the folder").arg(parent);
  write(result, 1024, path);
  return result;
}

IconWriteResult renderHicolorIcons(const QString& root, const QString& name) {
  IconWriteResult result;
  for (int n : hicolor) {
    // For root "/r" and n 48, this gives "/r/48x48/apps"; a folder that cannot be made skips only
    // that size.
    const QString dir = QDir(root).filePath(QStringLiteral("%1x%1/apps").arg(n));
    if (!QDir().mkpath(dir)) {
      result.failures << QStringLiteral("%1: could not create the folder").arg(dir);
      continue;
    }
    write(result, n, QDir(dir).filePath(name + QStringLiteral(".png")));
  }
  return result;
}

}  // namespace gridloom
