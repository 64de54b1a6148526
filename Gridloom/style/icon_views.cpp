/*
 * Draws Home Screen icons in four appearances, choosing for each app or web item the phone's
 * image, else a sample PNG, else a plate-and-glyph icon built from a colour and a symbol. Finished
 * app, sample and drawn icons go through drawCached under keys that record everything that changes
 * their look, so a repeat draw at the same size reuses one image. Sample PNGs and their treated
 * foregrounds share one mutex-guarded table, which also remembers names that failed to load.
 * setSampleImageFolder and clearIconCaches empty that table together with the drawing cache.
 * Folder icons make the same choice per item through drawMiniGlyph, without a shadow or an icon
 * request.
 */
#include "Gridloom/style/icon_views.h"

#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <mutex>

#include "Gridloom/style/drawing_cache.h"
#include "Gridloom/style/glass.h"
#include "Gridloom/style/shadow.h"
#include "Gridloom/style/symbol_registry.h"
#include "Gridloom/style/widget_views.h"

namespace gridloom {

namespace {

// Scales the colour's existing alpha rather than replacing it: a colour at alpha 0.8 given opacity
// 0.5 comes back at 0.4.
QColor withOpacity(QColor c, double opacity) {
  c.setAlphaF(static_cast<float>(c.alphaF() * opacity));
  return c;
}

// The exact tint of the tinted appearance (QColor keeps 16 bits a channel; the treatment's
// arithmetic wants the decimal values).
constexpr double amberR = 0.98;
constexpr double amberG = 0.74;
constexpr double amberB = 0.40;

// Runs down the rect's centre column from its top edge to its bottom edge, so the colour changes
// only with height.
QLinearGradient vertical(const QRectF& r, const QColor& top, const QColor& bottom) {
  QLinearGradient g(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
  g.setColorAt(0, top);
  g.setColorAt(1, bottom);
  return g;
}


// Sets no pen, so the path is filled without an outline; the painter keeps the changed pen and
// brush afterwards.
void fill(QPainter& p, const QPainterPath& path, const QBrush& brush) {
  p.setPen(Qt::NoPen);
  p.setBrush(brush);
  p.drawPath(path);
}

// `unitCentre` is in fractions of the shape's rect: (0.2, 0) puts the highlight 20% across the top
// edge. White at `opacity` fades to clear at `radius`, and it is filled through the shape's path,
// so it never spills past the rounded outline.
void sheen(QPainter& p, const RoundedShape& shape, QPointF unitCentre, double radius, double opacity) {
  const QRectF& r = shape.rect;
  QRadialGradient g(QPointF(r.left() + unitCentre.x() * r.width(), r.top() + unitCentre.y() * r.height()), radius);
  g.setColorAt(0, whiteAt(opacity));
  g.setColorAt(1, whiteAt(0));
  fill(p, shape.path(), g);
}

// Off the wallpaper the plate takes the surroundings' primary foreground, so `scheme` matters there.
void glassPlate(QPainter& p, const RoundedShape& shape, double u, double density, const QColor& tint,
                bool onWallpaper, ColorScheme scheme = ColorScheme::light) {
  // Wraps drawLiquidGlass in a fresh context that carries only the wallpaper flag and the scheme;
  // density and tint set how strong the glass is and what colour it reads.
  DrawContext ctx;
  ctx.onWallpaper = onWallpaper;
  ctx.scheme = scheme;
  drawLiquidGlass(p, shape, LiquidGlass{u, density, tint, false, false}, ctx);
}

// The drawn icon's glyph: a blurred shadow copy, a white highlight copy and the gradient-filled
// main copy, stacked in `frame`. The copies are composed on the device's pixel grid and blitted
// once; offsets are whole pixels (the blur hides the rest).
void glyphStack(QPainter& p, const QRectF& frame, std::string_view symbol, double fontSize, const QColor& shadowColour,
                double blurRadius, double shadowDy, double highlightDy, const QColor& top, const QColor& bottom) {
  // The glyph's own box is centred in `frame`; `frame` itself only sets that centre and, once
  // padded, the layer's extent.
  const QSizeF box = symbolSize(symbol, fontSize);
  const QRectF glyph(frame.center().x() - box.width() / 2, frame.center().y() - box.height() / 2, box.width(),
                     box.height());
  // The padding must cover how far the blur spreads and both vertical offsets, or the shadow and
  // highlight would be cut at the layer's edge. With blur 1.6, shadow 1.6 and highlight -0.6 it
  // comes to 2.4 + 1.6 + 0.6 + 1 = 5.6 points each way.
  const double pad = blurRadius * 1.5 + std::abs(shadowDy) + std::abs(highlightDy) + 1;
  const std::optional<PixelLayer> grid = PixelLayer::under(p, frame.adjusted(-pad, -pad, pad, pad));
  if (!grid) {
    drawSymbol(p, symbol, glyph, top, FontWeight::semibold);  // rotated or sheared: the main copy alone
    return;
  }
  // Converts points to the layer's pixels, so the blur and offsets below are given in pixels.
  const double unit = grid->unit();
  // One white mask of the glyph serves all three copies; each copy is recoloured from it.
  const QImage mask = grid->paint([&](QPainter& m) { drawSymbol(m, symbol, glyph, Qt::white, FontWeight::semibold); });
  // Takes the image by value, so the shared mask stays untouched. SourceIn keeps each pixel's
  // coverage and replaces its colour with the brush.
  auto coloured = [&](QImage image, const QBrush& brush) {
    QPainter c(&image);
    c.setCompositionMode(QPainter::CompositionMode_SourceIn);
    c.fillRect(image.rect(), brush);
    return image;
  };
  QImage shadow = mask;
  // Only the shadow copy is blurred; the highlight and the main copy keep the sharp mask.
  blurAlpha(shadow, blurRadius * unit / 2);
  const double areaTop = frame.top() - pad;
  // Places the gradient's ends in the layer's pixel space: the glyph's distance below the padded
  // top, in pixels, plus the layer's fractional offset. This makes the colour ramp start and end
  // exactly on the glyph.
  const double glyphTop = grid->fraction().y() + (glyph.top() - areaTop) * unit;
  const double glyphBottom = grid->fraction().y() + (glyph.bottom() - areaTop) * unit;
  QLinearGradient g(QPointF(0, glyphTop), QPointF(0, glyphBottom));
  g.setColorAt(0, top);
  g.setColorAt(1, bottom);
  QImage stack(grid->size(), QImage::Format_ARGB32_Premultiplied);
  stack.fill(Qt::transparent);
  {
    QPainter s(&stack);
    // The drawing order sets the stacking. The blurred shadow goes lowest, shifted down by
    // shadowDy, then the white highlight shifted by highlightDy (negative means up), then the
    // gradient copy on top.
    s.drawImage(QPoint(0, static_cast<int>(std::lround(shadowDy * unit))), coloured(shadow, shadowColour));
    s.drawImage(QPoint(0, static_cast<int>(std::lround(highlightDy * unit))), coloured(mask, QBrush(Qt::white)));
    s.drawImage(QPoint(0, 0), coloured(mask, QBrush(g)));
  }
  grid->blit(p, stack);
}

// --- Sample images -------------------------------------------------------------------------

struct SampleImages {
  // Guards every field; callers hold it only around lookups and inserts, never while reading a
  // file.
  std::mutex mutex;
  QString folder = QStringLiteral(":/sample-icons");
  // Keys are sample names such as "id" or "id.fg", and "id.<appearance>" for treated layers.
  QHash<QString, QImage> images;  // loaded images and treated foregrounds
  // Names that failed to load, so a missing file is looked for only once until the folder changes
  // or the caches are cleared.
  QSet<QString> missing;
};

// Allocated once and never freed, so no destructor runs for it at exit.
SampleImages& samples() {
  static SampleImages* s = new SampleImages();
  return *s;
}

// Checks the cache under the lock, then reads the file with the lock released, so a slow decode
// does not block other threads. Two threads asking for the same new name may both read it; the
// later insert replaces the earlier one.
std::optional<QImage> loadSampleImage(const QString& name) {
  SampleImages& s = samples();
  QString path;
  {
    std::lock_guard lock(s.mutex);
    if (auto it = s.images.constFind(name); it != s.images.constEnd()) return *it;
    if (s.missing.contains(name)) return std::nullopt;
    // The path is built while locked because setSampleImageFolder may change the folder at the
    // same time.
    path = s.folder + u'/' + name + QStringLiteral(".png");
  }
  QImage image;
  if (QFile::exists(path)) {
    QImageReader reader(path, "png");
    // QImageReader refuses a decode that needs more than this many megabytes, and the image then
    // comes back null.
    reader.setAllocationLimit(64);
    image = reader.read();
  }
  std::lock_guard lock(s.mutex);
  // A nonexistent file, an undecodable one and one over the limit all end here and are remembered
  // as missing.
  if (image.isNull()) {
    s.missing.insert(name);
    return std::nullopt;
  }
  s.images.insert(name, image);
  return image;
}

// Produces "kind|text|". The kind prefix keeps app, sample and drawn entries apart in the shared
// drawing cache, and the trailing bar separates the text from what callers append.
QByteArray keyOf(const char* kind, std::string_view text) {
  QByteArray k(kind);
  k.append('|');
  k.append(text.data(), static_cast<qsizetype>(text.size()));
  k.append('|');
  return k;
}

// u is the side in 64ths, the unit all sizes here scale by. Standard shows the sample's base image
// directly. The other appearances paint their own plate first and then the treated foreground
// layer; when that layer is absent, only the plate shows.
void drawSampleIconUncached(QPainter& p, const QRectF& rect, const std::string& id, IconAppearance appearance) {
  const double side = rect.width();
  const double u = side / 64;
  const RoundedShape shape = iconShape(rect);
  const bool standard = appearance == IconAppearance::standard;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.save();
  // Clips the plate and foreground to the icon's outline; the restore after them drops this clip
  // before the sheen and strokes.
  p.setClipPath(shape.path(), Qt::IntersectClip);
  std::optional<QImage> foreground;
  double foregroundOpacity = 1;
  switch (appearance) {
    case IconAppearance::standard: foreground = sampleImage(id, false); break;
    case IconAppearance::dark:
      fill(p, shape.path(), vertical(rect, greyLevel(0.19), greyLevel(0.05)));
      foreground = treatedForeground(id, appearance);
      break;
    case IconAppearance::clear:
      glassPlate(p, shape, u, 0.14, Qt::white, true);
      foreground = treatedForeground(id, appearance);
      foregroundOpacity = 0.94;
      break;
    case IconAppearance::tinted:
      fill(p, shape.path(), vertical(rect, greyLevel(0.16), greyLevel(0.04)));
      foreground = treatedForeground(id, appearance);
      break;
  }
  if (foreground) {
    // Multiplies into the painter's current opacity, so an outer fade still applies; only clear
    // lowers it, to 0.94.
    p.setOpacity(p.opacity() * foregroundOpacity);
    p.drawImage(rect, *foreground);
  }
  p.restore();
  // Sheen and rim are stronger on standard icons, while the dark edge is stronger on the plated
  // appearances.
  sheen(p, shape, QPointF(0.2, 0), 0.8 * side, standard ? 0.16 : 0.07);
  p.save();
  p.setOpacity(p.opacity() * (standard ? 0.75 : 1));
  strokeInside(p, shape, sampleIconRimWidth(side), glassRimGradient(rect));
  p.restore();
  strokeInside(p, shape, iconEdgeWidth(side), blackAt(standard ? 0.08 : 0.2));
  p.restore();
}

// Builds the icon in layers, each painted over the last: the plate for the appearance, the glyph,
// the top sheen, the lower glow, an optional link badge, a light rim and a dark edge. L(k) is the
// base colour with its lightness scaled by k.
void drawDrawnIconUncached(QPainter& p, const QRectF& rect, const QColor& color, std::string_view symbol, bool isWeb,
                           IconAppearance appearance) {
  const double side = rect.width();
  const double u = side / 64;
  const RoundedShape shape = iconShape(rect);
  const bool standard = appearance == IconAppearance::standard;
  const QColor amber = tintAmber();
  auto L = [&](double k) { return scaledLightness(color, k); };
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  switch (appearance) {
    case IconAppearance::standard:
      fill(p, shape.path(), vertical(rect, withOpacity(L(1.22), 0.95), withOpacity(L(0.9), 0.88)));
      break;
    case IconAppearance::dark: fill(p, shape.path(), vertical(rect, L(0.32), greyLevel(0.06))); break;
    case IconAppearance::clear: glassPlate(p, shape, u, 0.14, Qt::white, true); break;
    // Tinted uses a darkened amber glass plate instead of the plain white glass that clear uses.
    case IconAppearance::tinted: glassPlate(p, shape, u, 0.3, scaledLightness(amber, 0.45), true); break;
  }
  // Below 8 points the glyph is skipped entirely.
  if (drawnIconHasGlyph(side)) {
    QColor top, bottom;
    switch (appearance) {
      case IconAppearance::standard: top = whiteAt(0.98), bottom = whiteAt(0.66); break;
      case IconAppearance::dark: top = L(1.18), bottom = L(1.0); break;
      case IconAppearance::clear: top = whiteAt(0.95), bottom = whiteAt(0.78); break;
      case IconAppearance::tinted: top = scaledLightness(amber, 1.12), bottom = amber; break;
    }
    const QColor shadow = standard ? withOpacity(L(0.45), 0.55) : blackAt(0.24);
    const QRectF frame = centredSquare(rect, 0.62 * side);
    // At a 64-point side (u = 1) the glyph frame is 39.68, the font 28.16, the shadow blurred 1.6
    // and dropped 1.6, and the highlight raised 0.6.
    glyphStack(p, frame, symbol, 0.44 * side, shadow, 1.6 * u, 1.6 * u, -0.6 * u, top, bottom);
  }
  sheen(p, shape, QPointF(0.22, 0), 0.85 * side, standard ? 0.34 : 0.10);
  {
    // Runs from 70% of the way down the rect to its bottom. Only standard gets a visible white
    // lift (12%); the other appearances fade from clear to clear.
    QLinearGradient glow(QPointF(rect.left() + 0.5 * side, rect.top() + 0.7 * rect.height()),
                         QPointF(rect.center().x(), rect.bottom()));
    glow.setColorAt(0, whiteAt(0));
    glow.setColorAt(1, whiteAt(standard ? 0.12 : 0));
    fill(p, shape.path(), glow);
  }
  // The link badge sits in the bottom-right corner, inset by 9% of the side.
  if (isWeb) {
    const QSizeF s = symbolSize("link", 0.18 * side);
    const double pad = 0.09 * side;
    drawSymbol(p, "link", QRectF(rect.right() - pad - s.width(), rect.bottom() - pad - s.height(), s.width(), s.height()),
               whiteAt(0.9), FontWeight::bold);
  }
  strokeInside(p, shape, drawnIconRimWidth(side), glassRimGradient(rect));
  strokeInside(p, shape, iconEdgeWidth(side), blackAt(standard ? 0.06 : 0.18));
  p.restore();
}

// Packs all 16 bits per channel into one 64-bit number written in hex, so colours that differ
// below 8-bit precision get different keys.
QByteArray colourKey(const QColor& c) {
  const QRgba64 v = c.rgba64();
  return QByteArray::number(static_cast<qulonglong>(quint64(v)), 16);
}

// `smooth` selects smooth scaling; mini glyphs pass false.
void drawPhoneImage(QPainter& p, const QRectF& rect, const QImage& image, bool smooth) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
  // Clips to the icon outline, so a square phone image gets the icon's corners.
  p.setClipPath(iconShape(rect).path(), Qt::IntersectClip);
  p.drawImage(rect, image);
  p.restore();
}

// Apps are keyed by bundle identifier and every other kind by item identifier, matching the ids
// drawAppIcon receives from drawItemArtwork.
std::string artworkKey(const HomeItem& item) {
  if (const auto* app = std::get_if<kind::App>(&item.kind)) return app->bundleID;
  return item.id.raw();
}

// Without a sample colour, the colour comes from a hash of the identifier, so it stays the same
// between runs.
QColor sampleOrPlaceholderColour(const std::string& key, const IconSource& source) {
  if (const std::string* hex = source.sampleColor(key)) return colorFromHex(QString::fromStdString(*hex));
  return placeholderColor(key);
}

// The icon's content without the shadow: phone image, sample image or drawn icon.
void drawAppIconContent(QPainter& p, const QRectF& square, const std::string& id, bool isWeb, const IconSource& source,
                        IconAppearance appearance) {
  // Tries the phone image, then the sample image, then a drawn icon; a null phone image counts as
  // none. drawAppIcon's cache key follows the same order, recording either the phone image or the
  // colour and symbol.
  if (const QImage* image = source.phoneIcon(id); image && !image->isNull()) {
    drawPhoneImage(p, square, *image, true);
  } else if (sampleImage(id, false)) {
    drawSampleIconUncached(p, square, id, appearance);
  } else {
    const std::string* symbol = source.sampleSymbol(id);
    // The badge is asked for only when a sample symbol exists; a web item without one already
    // draws "globe".
    drawDrawnIconUncached(p, square, sampleOrPlaceholderColour(id, source), drawnIconSymbol(symbol, isWeb),
                  isWeb && symbol != nullptr, appearance);
  }
}

}  // namespace

// The returned pointers point into the maps and stay valid only while those maps are not changed.
const QImage* IconSourceMaps::phoneIcon(const std::string& id) const {
  auto it = icons.find(id);
  return it == icons.end() ? nullptr : &it->second;
}

const std::string* IconSourceMaps::sampleColor(const std::string& id) const {
  auto it = colors.find(id);
  return it == colors.end() ? nullptr : &it->second;
}

const std::string* IconSourceMaps::sampleSymbol(const std::string& id) const {
  auto it = symbols.find(id);
  return it == symbols.end() ? nullptr : &it->second;
}

// Does nothing when no callback is set.
void IconSourceMaps::requestIcon(const std::string& id) const {
  if (onRequest) onRequest(id);
}

// The corner radius scales with the width: a 60-point square gets about 13.4.
RoundedShape iconShape(const QRectF& square) { return RoundedShape{square, iconCornerRatio * square.width()}; }

QRectF centredSquare(const QRectF& rect, double side) {
  return QRectF(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
}

// Each width scales with the side but has a floor, so tiny icons keep a visible line. For example,
// a side of 20 gives 0.3125 for the sample rim, which is raised to 0.5.
double sampleIconRimWidth(double side) noexcept { return std::max(side / 64, 0.5); }
double drawnIconRimWidth(double side) noexcept { return std::max(1.1 * side / 64, 0.5); }
// Half the sample rim's unit, with a lower floor; a side of 64 gives 0.5.
double iconEdgeWidth(double side) noexcept { return std::max(side / 64 / 2, 0.35); }
bool drawnIconHasGlyph(double side) noexcept { return side >= 8; }

std::string drawnIconSymbol(const std::string* sampleSymbol, bool isWeb) {
  if (sampleSymbol) return *sampleSymbol;
  return isWeb ? "globe" : "app.dashed";
}

void drawItemArtwork(QPainter& painter, const HomeItem& item, const QRectF& rect, const IconSource& source,
                     const DrawContext& ctx) {
  // Uses a square of the rect's width, centred. In a taller rect it sits at mid-height; in a wider
  // one it overflows vertically.
  const QRectF square = centredSquare(rect, rect.width());
  std::visit(
      [&](const auto& k) {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, kind::App>) {
          drawAppIcon(painter, square, k.bundleID, false, source, ctx);
        } else if constexpr (std::is_same_v<K, kind::WebApp> || std::is_same_v<K, kind::WebClip>) {
          drawAppIcon(painter, square, item.id.raw(), true, source, ctx);
        } else if constexpr (std::is_same_v<K, kind::Folder>) {
          // A folder shows only its first page; an empty folder gets the plain plate.
          if (k.pages.empty()) drawFolderIcon(painter, square, {}, source, ctx);
          else drawFolderIcon(painter, square, k.pages.front(), source, ctx);
        } else if constexpr (std::is_same_v<K, kind::Widget>) {
          drawWidgetTile(painter, rect, item, k.size, source, ctx);
        } else {
          // Any kind not named above gets the locked placeholder.
          drawLockedIcon(painter, square, ctx);
        }
      },
      item.kind);
}

// Outside the sample it asks for the phone icon on every draw; the source is what limits fetching.
// The key holds the id, appearance and web flag. When a phone image exists, the key adds its
// cacheKey, so a newly fetched image replaces the cached icon. With neither a phone nor a sample
// image, the key adds the colour and symbol, writing "-" for absent ones.
void drawAppIcon(QPainter& painter, const QRectF& rect, const std::string& id, bool isWeb, const IconSource& source,
                 const DrawContext& ctx) {
  if (!source.isSample()) source.requestIcon(id);
  const double side = rect.width();
  const double u = side / 64;
  const QImage* phone = source.phoneIcon(id);
  // The finished icon with its shadow, cached by what decides its look.
  QByteArray key = keyOf("app", id);
  key += QByteArray::number(static_cast<int>(ctx.iconAppearance));
  key += isWeb ? "w|" : "a|";
  if (phone && !phone->isNull()) {
    key += "img" + QByteArray::number(phone->cacheKey());
  } else if (!sampleImage(id, false)) {
    const std::string* colour = source.sampleColor(id);
    const std::string* symbol = source.sampleSymbol(id);
    key += colour ? QByteArray::fromStdString(*colour) : QByteArray("-");
    key += '|';
    key += symbol ? QByteArray::fromStdString(*symbol) : QByteArray("-");
  }
  // The cached area extends past the square by this margin so the shadow around the icon is not
  // cut off; at u = 1 the margin is 5 points.
  const double margin = 3 * u + 2;
  drawCached(painter, rect.adjusted(-margin, -margin, margin, margin), key, [&](QPainter& p) {
    drawWithLayerShadow(p, rect, {blackAt(0.18), u, QPointF(0, u)},
                        [&](QPainter& lp) { drawAppIconContent(lp, rect, id, isWeb, source, ctx.iconAppearance); });
  });
}

// Keyed by id and appearance only, since the sample images it reads are fixed per id until the
// caches are cleared.
void drawSampleIcon(QPainter& painter, const QRectF& rect, const std::string& id, IconAppearance appearance) {
  QByteArray key = keyOf("sample", id);
  key += QByteArray::number(static_cast<int>(appearance));
  drawCached(painter, rect, key, [&](QPainter& p) { drawSampleIconUncached(p, rect, id, appearance); });
}

void drawDrawnIcon(QPainter& painter, const QRectF& rect, const QColor& color, std::string_view symbol, bool isWeb,
                   IconAppearance appearance) {
  // The key covers the symbol, the full-precision colour, the web flag and the appearance:
  // everything drawDrawnIconUncached reads apart from the rect.
  QByteArray key = keyOf("drawn", symbol);
  key += colourKey(color);
  key += isWeb ? "|w|" : "|a|";
  key += QByteArray::number(static_cast<int>(appearance));
  drawCached(painter, rect, key,
             [&](QPainter& p) { drawDrawnIconUncached(p, rect, color, symbol, isWeb, appearance); });
}

// The plate follows the context's wallpaper flag and scheme, whereas app icon plates always take
// the wallpaper look.
void drawFolderIcon(QPainter& painter, const QRectF& rect, std::span<const HomeItem> items, const IconSource& source,
                    const DrawContext& ctx) {
  const double side = rect.width();
  const double u = side / 64;
  const RoundedShape shape = iconShape(rect);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  glassPlate(painter, shape, u, 0.22, Qt::white, ctx.onWallpaper, ctx.scheme);
  // The clip is set after the plate, so the plate draws its full outline and only the mini glyphs
  // are trimmed to it.
  painter.setClipPath(shape.path(), Qt::IntersectClip);
  const double cell = 14 * u;
  const double gap = 4 * u;
  // Three 14u cells and two 4u gaps span 50u, so starting 25u left of and above the centre centres
  // the grid. At a side of 64 the cells start 7, 25 and 43 points in.
  const QPointF origin(rect.center().x() - 25 * u, rect.center().y() - 25 * u);
  // Items past the ninth are not drawn.
  const std::size_t shown = std::min<std::size_t>(items.size(), 9);
  for (std::size_t i = 0; i < shown; ++i) {
    // Maps the index to reading order: i = 4 lands in row 1, column 1, which is the centre cell.
    const auto r = static_cast<double>(i / 3);
    const auto c = static_cast<double>(i % 3);
    drawMiniGlyph(painter, QRectF(origin.x() + c * (cell + gap), origin.y() + r * (cell + gap), cell, cell), items[i],
                  source, ctx);
  }
  painter.restore();
}

// Makes the same choice as drawAppIconContent, but through the separately cached sample and drawn
// icons. It draws no shadow, uses no smooth scaling and makes no icon request, and a missing
// symbol falls back to "app.dashed" even for web items.
void drawMiniGlyph(QPainter& painter, const QRectF& rect, const HomeItem& item, const IconSource& source,
                   const DrawContext& ctx) {
  const std::string key = artworkKey(item);
  if (const QImage* image = source.phoneIcon(key); image && !image->isNull()) {
    drawPhoneImage(painter, rect, *image, false);
  } else if (sampleImage(key, false)) {
    drawSampleIcon(painter, rect, key, ctx.iconAppearance);
  } else {
    const std::string* symbol = source.sampleSymbol(key);
    drawDrawnIcon(painter, rect, sampleOrPlaceholderColour(key, source), symbol ? *symbol : std::string("app.dashed"),
                  false, ctx.iconAppearance);
  }
}

void drawLockedIcon(QPainter& painter, const QRectF& rect, const DrawContext& ctx) {
  const double side = rect.width();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  glassPlate(painter, iconShape(rect), side / 64, 0.18, Qt::white, ctx.onWallpaper, ctx.scheme);
  // The platform's secondary label colour off the wallpaper.
  const QColor colour = ctx.onWallpaper ? whiteAt(0.85)
                        : ctx.scheme == ColorScheme::dark ? whiteAt(0.55)
                                                          : blackAt(0.5);
  // The lock glyph's font is 30% of the side, and its box is centred in the icon.
  const QSizeF s = symbolSize("lock.fill", 0.3 * side);
  drawSymbol(painter, "lock.fill",
             QRectF(rect.center().x() - s.width() / 2, rect.center().y() - s.height() / 2, s.width(), s.height()),
             colour, FontWeight::semibold);
  painter.restore();
}

// The foreground variant appends ".fg" before the extension, so "x" reads "x.fg.png".
std::optional<QImage> sampleImage(const std::string& id, bool foreground) {
  QString name = QString::fromStdString(id);
  if (foreground) name += QStringLiteral(".fg");
  return loadSampleImage(name);
}

void setSampleImageFolder(const QString& folder) {
  clearDrawingCache();  // finished icons drawn from the old folder's images
  SampleImages& s = samples();
  // Drops loaded images, treated layers and the missing list alike, so every name is looked up
  // afresh in the new folder.
  std::lock_guard lock(s.mutex);
  s.folder = folder;
  s.images.clear();
  s.missing.clear();
}

bool isInvertedSampleID(std::string_view id) noexcept { return id == "sample.calendar"; }

// Works on unpremultiplied colour: each pixel is divided by its alpha, changed, clamped to 0–1 and
// multiplied back. Alpha itself never changes, and fully transparent pixels are skipped. Dark only
// un-premultiplies and re-premultiplies, apart from the optional invert.
QImage treatForeground(const QImage& foreground, IconAppearance appearance, bool invert) {
  if (appearance == IconAppearance::standard || foreground.isNull()) return {};
  // Bytes R, G, B, A with premultiplied alpha, as the treatment's arithmetic expects.
  QImage image = foreground.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  if (image.isNull()) return {};
  const bool clear = appearance == IconAppearance::clear;
  const bool tinted = appearance == IconAppearance::tinted;
  for (int y = 0; y < image.height(); ++y) {
    uchar* px = image.scanLine(y);
    for (int x = 0; x < image.width(); ++x, px += 4) {
      if (px[3] == 0) continue;
      const double a = px[3] / 255.0;
      double r = px[0] / 255.0 / a;
      double g = px[1] / 255.0 / a;
      double b = px[2] / 255.0 / a;
      if (invert) {
        // Adding d to every channel mirrors lightness, so (max + min) / 2 becomes one minus
        // itself, while keeping hue. Grey 0.2 gets d = 0.6 and becomes 0.8; (0.9, 0.5, 0.1) has d
        // = 0 and stays as it is.
        const double d = 1 - std::max({r, g, b}) - std::min({r, g, b});
        r += d;
        g += d;
        b += d;
      }
      if (clear || tinted) {
        // Computes luminance from the channels weighted 0.2126, 0.7152 and 0.0722. Clear maps it
        // to a grey running from 0.62 for black to 1.0 for white. Tinted scales the amber by 0.3
        // to 1.0, so black becomes (0.294, 0.222, 0.12).
        const double Y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
        if (clear) {
          r = g = b = 0.62 + 0.38 * Y;
        } else {
          const double k = 0.3 + 0.7 * Y;
          r = amberR * k;
          g = amberG * k;
          b = amberB * k;
        }
      }
      // The cast truncates, so 0.5 at full alpha writes 127, not 128.
      px[0] = static_cast<uchar>(std::clamp(r, 0.0, 1.0) * a * 255);
      px[1] = static_cast<uchar>(std::clamp(g, 0.0, 1.0) * a * 255);
      px[2] = static_cast<uchar>(std::clamp(b, 0.0, 1.0) * a * 255);
    }
  }
  return image;
}

// Treated layers live in the same table as loaded images, under "id.<appearance>". Only the
// treated result is stored here; the raw ".fg" layer, or the fact that it is missing, is kept by
// sampleImage.
std::optional<QImage> treatedForeground(const std::string& id, IconAppearance appearance) {
  if (appearance == IconAppearance::standard) return std::nullopt;
  const QString key = QString::fromStdString(id) + u'.' + QString::fromLatin1(toString(appearance).data());
  SampleImages& s = samples();
  {
    std::lock_guard lock(s.mutex);
    if (auto it = s.images.constFind(key); it != s.images.constEnd()) return *it;
  }
  // The lock is released before loading and treating, so two threads may both treat the same
  // layer; the later insert wins.
  const std::optional<QImage> layer = sampleImage(id, true);
  if (!layer) return std::nullopt;
  QImage treated = treatForeground(*layer, appearance, isInvertedSampleID(id));
  if (treated.isNull()) return std::nullopt;  // not remembered: tried again next time
  std::lock_guard lock(s.mutex);
  s.images.insert(key, treated);
  return treated;
}

// Xors each UTF-8 byte into a 64-bit value and multiplies, then takes the remainder mod 360. The
// hue therefore falls on one of 360 steps in [0, 1), and the same id always gives the same hue.
double placeholderHue(std::string_view id) noexcept {
  std::uint64_t h = 0x14650FB0739D0383ULL;
  for (unsigned char byte : id) h = (h ^ byte) * 0x100000001B3ULL;
  return static_cast<double>(h % 360) / 360.0;
}

QColor placeholderColor(std::string_view id) {
  return QColor::fromHsvF(static_cast<float>(placeholderHue(id)), 0.25f, 0.7f, 1.0f);
}

// Empties the finished-drawing cache and the sample table, including treated layers and the
// missing list.
void clearIconCaches() {
  clearDrawingCache();
  SampleImages& s = samples();
  std::lock_guard lock(s.mutex);
  s.images.clear();
  s.missing.clear();
}

}  // namespace gridloom
