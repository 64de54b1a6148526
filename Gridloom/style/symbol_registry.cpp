/*
 * Maps the symbol names views use to SVG files in the bundled resources and draws them. drawSymbol
 * looks the name up in a linear table and reads the file's source once into a shared map.
 * documentFor then rewrites a copy for the requested colour, stroke weight and rendering mode,
 * adding the entry's badge, palette body, accent strokes and quarter turn. QSvgRenderer paints the
 * result through drawCached under a key of those choices. Names without an entry or a readable
 * file get a dashed placeholder.
 */
#include "Gridloom/style/symbol_registry.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <memory>
#include <mutex>

#include "Gridloom/style/drawing_cache.h"

#include "Gridloom/style/continuous_corners.h"

// Q_INIT_RESOURCE must be called outside any namespace, so this wrapper stays at file scope.
// source() calls it before each uncached read.
static void initSymbolResources() { Q_INIT_RESOURCE(style); }

namespace gridloom {

namespace {

// Names as the views write them, each on the nearest drawing of the open icon set. The icon set
// draws outlines only: ".fill" names share their outline with the plain name.
constexpr SymbolEntry table[] = {
    // Status bar, search and the icon views.
    {"cellularbars", "signal", 1.0},
    {"wifi", "wifi", 1.0},
    {"battery.100percent", "battery-full", 1.75},
    {"magnifyingglass", "search"},
    {"app.dashed", "square-dashed"},
    {"globe", "globe"},
    {"link", "link"},
    {"lock.fill", "lock"},
    {"lock.slash.fill", "lock-open"},
    {"location.fill", "navigation"},
    {"cloud.sun.fill", "cloud-sun", 1.0, {}, false, 5, 0xFFC53D},
    {"square.text.square.fill", "square-menu"},
    // Chrome: toolbar, sidebar, inspector, palette, sheets and flows.
    {"1.circle.fill", "circle", 1.0, "1", false, 0, 0, 0},
    {"2.circle.fill", "circle", 1.0, "2", false, 0, 0, 0},
    {"3.circle.fill", "circle", 1.0, "3", false, 0, 0, 0},
    {"a.circle.fill", "circle", 1.0, "A", false, 0, 0, 0},
    {"arrow.clockwise", "rotate-cw"},
    {"arrow.down.circle", "circle-arrow-down"},
    {"arrow.left.arrow.right", "arrow-left-right"},
    {"arrow.right", "arrow-right"},
    {"arrow.uturn.backward", "undo-2"},
    {"arrow.uturn.forward", "redo-2"},
    {"bolt.horizontal", "zap", 1.0, {}, true},
    {"bolt.slash.fill", "zap-off"},
    {"cable.connector", "cable"},
    {"chart.bar.doc.horizontal", "file-chart-column"},
    {"checkmark", "check"},
    {"checkmark.circle", "circle-check"},
    {"checkmark.circle.fill", "circle-check", 1.0, {}, false, 0, 0, 0},
    {"checkmark.seal.fill", "badge-check"},
    {"chevron.down", "chevron-down"},
    {"chevron.left", "chevron-left"},
    {"chevron.right", "chevron-right"},
    {"chevron.up", "chevron-up"},
    {"circle", "circle"},
    {"circle.dotted.circle", "circle-dot-dashed"},
    {"clock.arrow.circlepath", "history"},
    {"clock.arrow.trianglehead.counterclockwise.rotate.90", "history"},
    {"command", "command"},
    {"doc.on.doc", "copy"},
    {"doc.text", "file-text"},
    {"ellipsis.circle", "circle-ellipsis"},
    {"exclamationmark.circle.fill", "circle-alert", 1.0, {}, false, 0, 0, 0},
    {"exclamationmark.triangle.fill", "triangle-alert"},
    {"externaldrive.badge.checkmark", "hard-drive"},
    {"externaldrive.fill.badge.checkmark", "hard-drive"},
    {"eye.fill", "eye"},
    {"flame.fill", "flame"},
    {"folder", "folder"},
    {"folder.fill", "folder"},
    {"folder.fill.badge.plus", "folder-plus"},
    {"hand.point.up.left", "pointer"},
    {"hand.tap.fill", "hand"},
    {"info.circle", "info"},
    {"ipad.landscape", "tablet", 1.0, {}, true},
    {"iphone", "smartphone"},
    {"iphone.gen3", "smartphone"},
    {"iphone.landscape", "smartphone", 1.0, {}, true},
    {"minus.magnifyingglass", "zoom-out"},
    {"plus", "plus"},
    {"plus.circle.fill", "circle-plus", 1.0, {}, false, 0, 0, 0},
    {"plus.magnifyingglass", "zoom-in"},
    {"plus.rectangle.on.rectangle", "copy-plus"},
    {"rectangle.on.rectangle", "copy"},
    {"rectangle.split.3x1", "columns-3"},
    {"rectangle.stack", "layers"},
    {"return", "corner-down-left"},
    {"sidebar.left", "panel-left"},
    {"sidebar.right", "panel-right"},
    {"smallcircle.filled.circle", "circle-dot"},
    {"space", "space"},
    {"square.grid.3x3.square", "grid-3x3"},
    {"square.stack.3d.up", "library-big"},
    {"star.fill", "star"},
    {"text.bubble", "message-square-text"},
    {"textformat.abc", "a-large-small"},
    {"tray", "inbox"},
    {"tray.and.arrow.down", "arrow-down-to-line"},
    {"tray.and.arrow.down.fill", "arrow-down-to-line"},
    {"wand.and.sparkles", "wand-sparkles"},
    {"xmark", "x"},
    {"xmark.circle.fill", "circle-x", 1.0, {}, false, 0, 0, 0},
    {"xmark.octagon.fill", "octagon-x", 1.0, {}, false, 0, 0, 1},
    // The sample phone's apps and widgets.
    {"antenna.radiowaves.left.and.right", "radio-tower"},
    {"bed.double.fill", "bed-double"},
    {"book.fill", "book"},
    {"bubble.left.fill", "message-square"},
    {"calendar", "calendar"},
    {"camera.fill", "camera"},
    {"character.bubble", "languages"},
    {"chart.line.uptrend.xyaxis", "chart-line"},
    {"chart.pie.fill", "chart-pie"},
    {"checklist", "list-checks"},
    {"clock.fill", "clock"},
    {"creditcard.fill", "credit-card"},
    {"divide.circle.fill", "circle-divide"},
    {"dollarsign.circle.fill", "circle-dollar-sign"},
    {"envelope.fill", "mail"},
    {"figure.run", "person-standing"},
    {"figure.walk", "footprints"},
    {"film", "film"},
    {"gearshape.fill", "settings"},
    {"heart.fill", "heart"},
    {"lightbulb.fill", "lightbulb"},
    {"map.fill", "map"},
    {"message.fill", "message-circle"},
    {"music.note", "music"},
    {"note.text", "sticky-note"},
    {"person.3.fill", "users"},
    {"person.crop.circle", "circle-user"},
    {"phone.fill", "phone"},
    {"photo.fill", "image"},
    {"photo.on.rectangle", "images"},
    {"play.rectangle.fill", "square-play"},
    {"plus.forwardslash.minus", "calculator"},
    {"radio.fill", "radio"},
    {"ruler.fill", "ruler"},
    {"safari.fill", "compass"},
    {"square.grid.2x2.fill", "layout-grid"},
    {"tv.fill", "tv"},
    {"video.fill", "video"},
    {"wand.and.stars", "wand-sparkles"},
    {"waveform", "audio-waveform"},
    {"wind", "wind"},
};

// These are names this style layer requests itself, returned by symbolNamesUsedByStyle; each one
// has an entry in the table.
constexpr std::string_view usedByStyle[] = {
    "cellularbars", "wifi", "battery.100percent", "magnifyingglass", "app.dashed", "globe", "link", "lock.fill",
    "location.fill", "cloud.sun.fill", "square.text.square.fill"};

// Names the views choose through variables (state tables, command rows, cards, chips), which a
// scan of the sources for literal calls cannot see.
constexpr std::string_view usedByApplication[] = {
    "1.circle.fill", "2.circle.fill", "3.circle.fill", "app.dashed", "arrow.clockwise", "arrow.down.circle",
    "arrow.left.arrow.right", "arrow.right", "arrow.uturn.backward", "arrow.uturn.forward", "battery.100percent",
    "bolt.horizontal", "bolt.slash.fill", "cable.connector", "cellularbars", "chart.bar.doc.horizontal", "checkmark",
    "checkmark.circle", "checkmark.circle.fill", "checkmark.seal.fill", "chevron.down", "chevron.left",
    "chevron.right", "chevron.up", "circle", "circle.dotted.circle", "clock.arrow.circlepath",
    "clock.arrow.trianglehead.counterclockwise.rotate.90", "cloud.sun.fill", "command", "doc.on.doc", "doc.text",
    "ellipsis.circle", "exclamationmark.circle.fill", "exclamationmark.triangle.fill",
    "externaldrive.badge.checkmark", "externaldrive.fill.badge.checkmark", "eye.fill", "flame.fill", "folder",
    "folder.fill.badge.plus", "globe", "hand.point.up.left", "hand.tap.fill", "info.circle", "ipad.landscape",
    "iphone", "iphone.gen3", "iphone.landscape", "link", "location.fill", "lock.fill", "lock.slash.fill",
    "magnifyingglass", "minus.magnifyingglass", "plus", "plus.circle.fill", "plus.magnifyingglass",
    "plus.rectangle.on.rectangle", "rectangle.on.rectangle", "rectangle.split.3x1", "rectangle.stack", "return",
    "sidebar.left", "sidebar.right", "smallcircle.filled.circle", "space", "square.grid.3x3.square",
    "square.stack.3d.up", "square.text.square.fill", "star.fill", "text.bubble", "textformat.abc", "tray",
    "tray.and.arrow.down", "tray.and.arrow.down.fill", "wand.and.sparkles", "wifi", "xmark", "xmark.circle.fill",
    "xmark.octagon.fill"};

// Scans the table linearly in order; the first entry with an equal name wins. An unknown name
// gives nullptr, which each caller here turns into aspect 1, false, or the placeholder.
const SymbolEntry* find(std::string_view name) {
  for (const SymbolEntry& e : table)
    if (e.name == name) return &e;
  return nullptr;
}

// Each weight maps to the stroke width written over the icons' stroke-width 2. The trailing return
// covers a value outside the four cases.
double strokeWidth(FontWeight weight) {
  switch (weight) {
    case FontWeight::regular: return 2.0;
    case FontWeight::medium: return 2.25;
    case FontWeight::semibold: return 2.5;
    case FontWeight::bold: return 2.75;
  }
  return 2.0;
}

// The SVG sources, read once each. Guarded: drawing may run on any thread.
QByteArray source(std::string_view file) {
  static std::mutex mutex;
  static auto* sources = new QHash<QString, QByteArray>();
  const QString name = QString::fromUtf8(file.data(), static_cast<qsizetype>(file.size()));
  std::lock_guard lock(mutex);
  // A file that failed to open is stored as empty bytes too, so it is not tried again; callers
  // treat an empty source as missing.
  if (auto it = sources->constFind(name); it != sources->constEnd()) return *it;
  initSymbolResources();
  QFile f(QStringLiteral(":/symbols/%1.svg").arg(name));
  const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  sources->insert(name, bytes);
  return bytes;
}

// Lucide icons draw in "currentColor" with stroke-width 2; colour and weight are substituted per
// use, and the entry's badge, turn and multicolour strokes written into the document.
// The position of the `index`-th shape element of the document, and its length, or -1.
std::pair<qsizetype, qsizetype> shapeElement(const QByteArray& svg, int index) {
  // Only self-closing shape elements are counted, in document order, so index 0 is the first such
  // element.
  const QRegularExpression shape(QStringLiteral("<(path|circle|rect|line|polyline|polygon|ellipse)\\b[^>]*/>"));
  // Latin-1 maps each byte to one character, so match positions are also byte offsets into svg.
  const QString text = QString::fromLatin1(svg);
  auto it = shape.globalMatch(text);
  for (int i = 0; it.hasNext(); ++i) {
    const QRegularExpressionMatch m = it.next();
    if (i == index) return {m.capturedStart(), m.capturedLength()};
  }
  // When there are fewer matching elements than index + 1, the position is -1.
  return {-1, 0};
}

// The edits run in an order that keeps later searches valid. The palette body moves first, then
// the colour and weight substitutions, then the accent strokes, and last the badge and rotation
// group around the content.
QByteArray documentFor(const SymbolEntry& entry, const QColor& color, FontWeight weight, SymbolRendering rendering,
                       const QColor& secondary) {
  QByteArray svg = source(entry.file);
  if (svg.isEmpty()) return {};
  // Palette rendering needs an entry naming a body element (paletteBody ≥ 0) and a valid secondary
  // colour; otherwise the symbol stays in one colour.
  if (rendering == SymbolRendering::palette && entry.paletteBody >= 0 && secondary.isValid()) {
    // The body moves to the front (drawn first, under the rest) and is filled and stroked in the
    // second colour.
    const auto [at, length] = shapeElement(svg, entry.paletteBody);
    if (at >= 0) {
      QByteArray body = svg.mid(at, length);
      svg.remove(at, length);
      const QByteArray second = secondary.name(QColor::HexRgb).toLatin1();
      // The colour attributes go in at the first space, right after the element name, so a body
      // starting <circle cx=... becomes <circle fill=... stroke=... cx=....
      const qsizetype space = body.indexOf(' ');
      body.insert(space, " fill=\"" + second + "\" stroke=\"" + second + '"');
      // Reinserted just after the opening <svg ...> tag, the body becomes the first shape drawn,
      // under the others.
      const qsizetype open = svg.indexOf('>', svg.indexOf("<svg"));
      svg.insert(open + 1, body);
    }
  }
  const QByteArray rgb = color.name(QColor::HexRgb).toLatin1();
  svg.replace("currentColor", rgb);
  // Only the exact attribute stroke-width="2" is rewritten, for example to 2.5 for semibold.
  svg.replace("stroke-width=\"2\"", QByteArray("stroke-width=\"") + QByteArray::number(strokeWidth(weight)) + '"');
  // Multicolour rendering gives the first multicolorStrokes <path elements the entry's accent as
  // their own stroke. With 5 strokes, paths from the sixth onward keep the primary colour.
  if (rendering == SymbolRendering::multicolor && entry.multicolorStrokes > 0) {
    const QByteArray accent = "<path stroke=\"" + QColor::fromRgb(entry.multicolor).name(QColor::HexRgb).toLatin1() + '"';
    qsizetype at = 0;
    for (int i = 0; i < entry.multicolorStrokes; ++i) {
      at = svg.indexOf("<path", at);
      if (at < 0) break;
      svg.replace(at, 5, accent);
      // The search resumes after the inserted text, so the same element is never matched twice.
      at += accent.size();
    }
  }
  // Positions are found again because the edits above shifted the text.
  const qsizetype open = svg.indexOf('>', svg.indexOf("<svg"));
  const qsizetype close = svg.lastIndexOf("</svg>");
  // A document missing its <svg> opening or closing tag is returned without badge or rotation.
  if (open < 0 || close < 0) return svg;
  QByteArray inner;
  // The badge is bold 11-unit text centred at x = 12 with its baseline at 16 in the 24-unit view
  // box. It is filled in the primary colour with no stroke.
  if (!entry.badge.empty())
    inner = "<text x=\"12\" y=\"16\" text-anchor=\"middle\" font-family=\"sans-serif\" font-size=\"11\" "
            "font-weight=\"bold\" stroke=\"none\" fill=\"" + rgb + "\">" +
            QByteArray(entry.badge.data(), static_cast<qsizetype>(entry.badge.size())) + "</text>";
  // The closing tag is edited before the opening one, because inserting at open + 1 first would
  // shift close. The group turns all content 90 degrees about (12, 12).
  svg.insert(close, inner + (entry.quarterTurn ? "</g>" : ""));
  if (entry.quarterTurn) svg.insert(open + 1, "<g transform=\"rotate(90 12 12)\">");
  return svg;
}

// Returns the largest rectangle of width/height aspect that fits inside rect, centred. A 30 × 20
// rect with aspect 1 gives 20 × 20, starting 5 in from the left.
QRectF fitted(const QRectF& rect, double aspect) {
  QSizeF s(rect.height() * aspect, rect.height());
  if (s.width() > rect.width()) s = QSizeF(rect.width(), rect.width() / aspect);
  return QRectF(rect.center().x() - s.width() / 2, rect.center().y() - s.height() / 2, s.width(), s.height());
}

// A dashed square with a cross: plainly a missing symbol, in the colour asked for.
void drawPlaceholder(QPainter& painter, const QRectF& rect, const QColor& color) {
  // The placeholder is a square inset by a tenth of the rect's height on each side, drawn with a
  // pen a tenth of its width and at least 1.
  const QRectF r = fitted(rect, 1).adjusted(rect.height() * 0.1, rect.height() * 0.1, -rect.height() * 0.1,
                                            -rect.height() * 0.1);
  QPen pen(color, std::max(1.0, r.width() / 10));
  pen.setStyle(Qt::DashLine);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(continuousRoundedRect(r, r.width() * 0.2));
  pen.setStyle(Qt::SolidLine);
  painter.setPen(pen);
  // Two solid diagonals are drawn, each inset 30% from the square's corners.
  painter.drawLine(r.topLeft() + QPointF(r.width() * 0.3, r.height() * 0.3),
                   r.bottomRight() - QPointF(r.width() * 0.3, r.height() * 0.3));
  painter.drawLine(r.topRight() + QPointF(-r.width() * 0.3, r.height() * 0.3),
                   r.bottomLeft() + QPointF(r.width() * 0.3, -r.height() * 0.3));
  painter.restore();
}

}  // namespace

// These are spans over static arrays, so they stay valid for the program's lifetime.
std::span<const SymbolEntry> symbolTable() { return table; }
std::span<const std::string_view> symbolNamesUsedByStyle() { return usedByStyle; }
std::span<const std::string_view> symbolNamesUsedByApplication() { return usedByApplication; }

bool isSymbolMapped(std::string_view name) { return find(name) != nullptr; }

// Unmapped names measure as square.
double symbolAspect(std::string_view name) {
  const SymbolEntry* e = find(name);
  return e ? e->aspect : 1.0;
}

// The height is the font size and the width follows the entry's aspect, for example 1.75 × 20 =
// 35.
QSizeF symbolSize(std::string_view name, double fontSize) { return {fontSize * symbolAspect(name), fontSize}; }

bool drawSymbol(QPainter& painter, std::string_view name, const QRectF& rect, const QColor& color,
                FontWeight weight, SymbolRendering rendering, const QColor& secondary) {
  // Hierarchical rendering is drawn as monochrome.
  if (rendering == SymbolRendering::hierarchical) rendering = SymbolRendering::monochrome;
  const SymbolEntry* e = find(name);
  // A missing entry or an unreadable file draws the placeholder in the requested colour and
  // returns false.
  if (!e || source(e->file).isEmpty()) {
    drawPlaceholder(painter, rect, color);
    return false;
  }
  // The view box is square; a wide symbol's drawing spans about 22 of its 24 units across, so the
  // square is sized for the drawing to fill the wide box.
  const QRectF box = fitted(rect, e->aspect);
  // For aspect 1.75 in a 35 × 20 rect, the box is 35 × 20 and the square is 35 × 24 / 22 ≈ 38.2,
  // so the drawing's 22 units span the box. Other symbols use the box height.
  const double side = e->aspect > 1 ? box.width() * 24.0 / 22.0 : box.height();
  const QRectF square(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
  // The key holds the name, the colour without alpha, the weight and the mode. The secondary
  // colour is added only for palette rendering, so an unused secondary does not split the cache.
  QByteArray key("symbol|");
  key += QByteArray(e->name.data(), static_cast<qsizetype>(e->name.size())) + '|' +
         color.name(QColor::HexRgb).toLatin1() + QByteArray::number(static_cast<int>(weight)) +
         QByteArray::number(static_cast<int>(rendering)) +
         (rendering == SymbolRendering::palette ? secondary.name(QColor::HexArgb).toLatin1() : QByteArray());
  painter.save();
  // The documents carry colour as #RRGGBB without alpha, so the colour's alpha is applied as
  // painter opacity and stays out of the key.
  painter.setOpacity(painter.opacity() * color.alphaF());
  // Strokes reach 1.5 units past the view box at the heaviest weight.
  const double pad = side / 24 * 1.5;
  // drawCached gets the padded rectangle, while the callback renders the rewritten document into
  // the unpadded square.
  drawCached(painter, square.adjusted(-pad, -pad, pad, pad), key, [&](QPainter& p) {
    QSvgRenderer renderer(documentFor(*e, color, weight, rendering, secondary));
    // An invalid document draws nothing, yet drawSymbol still returns true.
    if (renderer.isValid()) renderer.render(&p, square);
  });
  painter.restore();
  return true;
}

}  // namespace gridloom
