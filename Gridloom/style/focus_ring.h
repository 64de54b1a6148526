#pragma once
// The keyboard focus ring: when it shows, how it is drawn, and the ring the application draws around every widget
// that takes focus from the keyboard and draws none of its own.
#include "Gridloom/style/theme.h"

class QFocusEvent;
class QKeyEvent;
class QPainter;
class QPainterPath;
class QWidget;

namespace gridloom {

// The ring marks keyboard navigation only, as on the Mac: focus from a click or from code shows none; focus that
// comes back with the window or after a popup keeps what it was (`before`).
bool keyboardFocusAfter(const QFocusEvent* event, bool before);
// Return or Enter (the keypad's too) with no modifier: the keys that choose a focused control as Space does; with a
// modifier they stay the window's shortcuts.
bool isPlainReturn(const QKeyEvent* event);
// The ring drawn around `shape` (outside it by `outset`), in the accent colour.
void drawFocusRing(QPainter& painter, const QPainterPath& shape, ColorScheme scheme, double width = 2);

// Widgets that draw their own ring tell the application-wide one to stay away.
void markDrawsOwnFocusRing(QWidget* widget);
bool drawsOwnFocusRing(const QWidget* widget);
// The corner radius of the ring drawn around a widget that does not draw its own (default 6); a radius beyond half
// the widget's height gives a capsule.
void setFocusRingRadius(QWidget* widget, double radius);
// Draws a ring just outside any widget that takes focus from the keyboard and does not draw its own, so every Tab
// stop of the application shows where the keyboard is. Installed once on the application.
void installFocusRings();
// Whether the focus widget got the focus from the keyboard (Tab, a shortcut), as the rings installed above follow
// it; false while they are not installed.
bool focusCameFromKeyboard();

}  // namespace gridloom
