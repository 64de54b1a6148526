#pragma once
// Symbols by name. The views name symbols the way the design does ("wifi", "magnifyingglass");
// one table maps each name to an SVG of the bundled open icon set, drawn with QtSvg in any colour
// and stroke weight. An unmapped name draws a visible placeholder, never nothing.
#include <QColor>
#include <QRectF>
#include <QString>
#include <span>
#include <string_view>

#include "Gridloom/style/theme.h"

class QPainter;

namespace gridloom {

struct SymbolEntry {
  std::string_view name;  // the name views use
  std::string_view file;  // the SVG under :/symbols/, without extension
  double aspect = 1;      // drawn width / height: wide symbols (the battery) get a wider box
};

// The whole table, for tests and for the developers who extend it.
std::span<const SymbolEntry> symbolTable();
// Every symbol name the style code itself draws; each must be in the table.
std::span<const std::string_view> symbolNamesUsedByStyle();

bool isSymbolMapped(std::string_view name);
// Width / height of the symbol's box (1 for unmapped names).
double symbolAspect(std::string_view name);

// Draws the symbol fitted into `rect` (keeping its aspect, centred) in `color`, its strokes as
// heavy as `weight` asks. Returns false when the name is unmapped (the placeholder was drawn).
bool drawSymbol(QPainter& painter, std::string_view name, const QRectF& rect, const QColor& color,
                FontWeight weight = FontWeight::regular);

// The box a symbol takes at a font size: as tall as the size, as wide as its aspect says.
QSizeF symbolSize(std::string_view name, double fontSize);

}  // namespace gridloom
