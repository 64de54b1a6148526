#pragma once
// Symbols by name. The views name symbols the way the design does ("wifi", "magnifyingglass");
// one table maps each name to an SVG of the bundled open icon set, drawn with QtSvg in any colour
// and stroke weight. An unmapped name draws a visible placeholder, never nothing.
#include <QColor>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <span>
#include <string_view>

#include "Gridloom/style/theme.h"

class QPainter;

namespace gridloom {

struct SymbolEntry {
  std::string_view name;  // the name views use
  std::string_view file;  // the SVG under :/symbols/, without extension
  double aspect = 1;      // drawn width / height: wide symbols (the battery) get a wider box
  std::string_view badge = {};     // a character set inside the drawing (numbered circles)
  bool quarterTurn = false;        // drawn turned a quarter clockwise (landscape devices)
  int multicolorStrokes = 0;       // multicolour rendering: the first strokes take multicolor
  std::uint32_t multicolor = 0;    // 0xRRGGBB of those strokes
  int paletteBody = -1;            // palette rendering: the shape (by position) filled in the second colour
};

// Monochrome draws every stroke in the colour given; multicolour gives a symbol's designated
// strokes their own colour (the sun of "cloud.sun.fill") and the rest the colour given; palette
// fills a filled symbol's body (the disc of "checkmark.circle.fill") with the second colour and
// draws the rest on it in the first. Symbols without a body draw monochrome in the first colour.
// Hierarchical draws as monochrome: the icon set's drawings have no layers to set apart.
enum class SymbolRendering { monochrome, multicolor, palette, hierarchical };

// The whole table, for tests and for the developers who extend it.
std::span<const SymbolEntry> symbolTable();
// Every symbol name the style code itself draws; each must be in the table.
std::span<const std::string_view> symbolNamesUsedByStyle();
// Every symbol name the application's views name, literal or chosen from a table of states, besides
// the sample phone's own names (read from its resource); each must be in the table.
std::span<const std::string_view> symbolNamesUsedByApplication();

bool isSymbolMapped(std::string_view name);
// Width / height of the symbol's box (1 for unmapped names).
double symbolAspect(std::string_view name);

// Draws the symbol fitted into `rect` (keeping its aspect, centred) in `color`, its strokes as
// heavy as `weight` asks. Returns false when the name is unmapped (the placeholder was drawn).
// Safe from any thread; each symbol is rendered once per colour, weight and pixel size.
bool drawSymbol(QPainter& painter, std::string_view name, const QRectF& rect, const QColor& color,
                FontWeight weight = FontWeight::regular, SymbolRendering rendering = SymbolRendering::monochrome,
                const QColor& secondary = {});

// The box a symbol takes at a font size: as tall as the size, as wide as its aspect says.
QSizeF symbolSize(std::string_view name, double fontSize);

}  // namespace gridloom
