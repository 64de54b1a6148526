#include "Gridloom/style/symbol_registry.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>
#include <memory>

#include "Gridloom/style/continuous_corners.h"

static void initSymbolResources() { Q_INIT_RESOURCE(style); }

namespace gridloom {

namespace {

constexpr SymbolEntry table[] = {
    {"cellularbars", "signal", 1.0},
    {"wifi", "wifi", 1.0},
    {"battery.100percent", "battery-full", 1.75},
    {"magnifyingglass", "search", 1.0},
};

constexpr std::string_view usedByStyle[] = {"cellularbars", "wifi", "battery.100percent", "magnifyingglass"};

const SymbolEntry* find(std::string_view name) {
  for (const SymbolEntry& e : table)
    if (e.name == name) return &e;
  return nullptr;
}

double strokeWidth(FontWeight weight) {
  switch (weight) {
    case FontWeight::regular: return 2.0;
    case FontWeight::medium: return 2.25;
    case FontWeight::semibold: return 2.5;
    case FontWeight::bold: return 2.75;
  }
  return 2.0;
}

// Lucide icons draw in "currentColor" with stroke-width 2; both are substituted per use. Renderers
// are kept per (file, colour, weight): the phone draws the same few symbols on every frame.
QSvgRenderer* renderer(const SymbolEntry& entry, const QColor& color, FontWeight weight) {
  static QHash<QString, QByteArray> sources;
  static QHash<QString, std::shared_ptr<QSvgRenderer>> renderers;
  const QString file = QString::fromUtf8(entry.file.data(), static_cast<qsizetype>(entry.file.size()));
  const QString rgb = color.name(QColor::HexRgb);
  const QString key = file + u'|' + rgb + u'|' + QString::number(static_cast<int>(weight));
  if (auto it = renderers.find(key); it != renderers.end()) return it->get();
  if (!sources.contains(file)) {
    initSymbolResources();
    QFile f(QStringLiteral(":/symbols/%1.svg").arg(file));
    sources.insert(file, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
  }
  QByteArray svg = sources.value(file);
  if (svg.isEmpty()) return nullptr;
  svg.replace("currentColor", rgb.toLatin1());
  svg.replace("stroke-width=\"2\"", QByteArray("stroke-width=\"") + QByteArray::number(strokeWidth(weight)) + '"');
  auto r = std::make_shared<QSvgRenderer>(svg);
  if (!r->isValid()) return nullptr;
  if (renderers.size() > 256) renderers.clear();
  renderers.insert(key, r);
  return r.get();
}

QRectF fitted(const QRectF& rect, double aspect) {
  QSizeF s(rect.height() * aspect, rect.height());
  if (s.width() > rect.width()) s = QSizeF(rect.width(), rect.width() / aspect);
  return QRectF(rect.center().x() - s.width() / 2, rect.center().y() - s.height() / 2, s.width(), s.height());
}

// A dashed square with a cross: plainly a missing symbol, in the colour asked for.
void drawPlaceholder(QPainter& painter, const QRectF& rect, const QColor& color) {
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
  painter.drawLine(r.topLeft() + QPointF(r.width() * 0.3, r.height() * 0.3),
                   r.bottomRight() - QPointF(r.width() * 0.3, r.height() * 0.3));
  painter.drawLine(r.topRight() + QPointF(-r.width() * 0.3, r.height() * 0.3),
                   r.bottomLeft() + QPointF(r.width() * 0.3, -r.height() * 0.3));
  painter.restore();
}

}  // namespace

std::span<const SymbolEntry> symbolTable() { return table; }
std::span<const std::string_view> symbolNamesUsedByStyle() { return usedByStyle; }

bool isSymbolMapped(std::string_view name) { return find(name) != nullptr; }

double symbolAspect(std::string_view name) {
  const SymbolEntry* e = find(name);
  return e ? e->aspect : 1.0;
}

QSizeF symbolSize(std::string_view name, double fontSize) { return {fontSize * symbolAspect(name), fontSize}; }

bool drawSymbol(QPainter& painter, std::string_view name, const QRectF& rect, const QColor& color,
                FontWeight weight) {
  const SymbolEntry* e = find(name);
  QSvgRenderer* r = e ? renderer(*e, color, weight) : nullptr;
  if (!r) {
    drawPlaceholder(painter, rect, color);
    return false;
  }
  // The view box is square; a wide symbol's drawing spans about 22 of its 24 units across, so the
  // square is sized for the drawing to fill the wide box.
  const QRectF box = fitted(rect, e->aspect);
  const double side = e->aspect > 1 ? box.width() * 24.0 / 22.0 : box.height();
  QRectF square(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
  painter.save();
  painter.setOpacity(painter.opacity() * color.alphaF());
  r->render(&painter, square);
  painter.restore();
  return true;
}

}  // namespace gridloom
