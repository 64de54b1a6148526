#pragma once
// The drawn pieces of the connect screen: the numbered step pill, the laptop (also drawn by the apply progress),
// the cable with its idle, flowing and connected looks, and the small activity spinner of its capsules. Pure
// drawings of their arguments and the colour scheme.
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QColor>
#include <cstdint>
#include <optional>
#include <string>

#include "Gridloom/style/theme.h"

class QPainter;

namespace gridloom {

// ---- Step pill ----
// The pill's size for a text, the label wrapping to at most two lines within `maxWidth`.
QSizeF stepChipSize(const QString& text, double maxWidth = 1e6);
// `wasDone` and `t` (0…1): the pill on its way from its old state, its badge swapped with the replace transition.
void drawStepChip(QPainter& painter, const QRectF& rect, std::int64_t n, const QString& text, bool done,
                  ColorScheme scheme, std::optional<bool> wasDone = std::nullopt, double t = 1);
// The badge's symbol: "checkmark.circle.fill" when done, else "<n>.circle.fill".
std::string stepChipSymbol(std::int64_t n, bool done);

// ---- Symbol replace transition ----
// One symbol giving way to another in `box` at progress t (0…1): the old one shrinks and fades out while the new one
// grows and fades in. At t ≥ 1, or when nothing changed, only the new one is drawn.
struct SymbolLook {
  std::string name;
  QColor color;
  bool operator==(const SymbolLook&) const = default;
};
void drawReplacingSymbol(QPainter& painter, const QRectF& box, const SymbolLook& from, const SymbolLook& to, double t,
                         FontWeight weight);

// ---- Laptop ----
struct MacBookMetrics {
  QSizeF lid;         // 0.88 w × 0.9 h
  QSizeF base;        // w × max(0.085 h, 8)
  double displayInset = 0;  // max(0.025 × lid width, 4)
  QSizeF window;      // each of the three windows on the display
  QSizeF cameraNotch;
  QSizeF thumbNotch;
  double height() const { return lid.height() + base.height(); }
};
MacBookMetrics macBookMetrics(const QSizeF& size);
// Draws the laptop centred across `size`'s width with its lid's top at the origin.
void drawMacBookArt(QPainter& painter, const QSizeF& size, ColorScheme scheme);

// ---- Cable ----
// The open curve in `rect`: from the left edge 14 below the middle to the right edge at the same height.
QPainterPath cablePath(const QRectF& rect);
// The flowing dashes' phase at time t (seconds since 2001-01-01 00:00 UTC): -30 × (t mod 4), the remainder taking
// t's sign.
double cableDashPhase(double t);
// Seconds since 2001-01-01 00:00 UTC now.
double secondsSinceReferenceDate();

struct CableLook {
  double connected = 0;  // 0…1: the connected stroke's presence while `paired` animates
  double pulse = 0;      // 0…1: the glow's flare (1: opacity 0.9 and radius 14; 0: 0.35 and 6)
  bool flowing = false;  // the moving dashes
  double dashPhase = 0;
};
// Glow opacity and blur radius of the connected cable at a pulse value.
double cableGlowOpacity(double pulse);
double cableGlowRadius(double pulse);
void drawCable(QPainter& painter, const QRectF& rect, const CableLook& look, ColorScheme scheme);

// ---- Activity spinner ----
// A small indeterminate progress indicator; `turn` 0…1 is its rotation.
void drawSpinner(QPainter& painter, const QRectF& rect, double turn, ColorScheme scheme);

}  // namespace gridloom
