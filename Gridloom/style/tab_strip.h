#pragma once
// The segmented control with a sliding selection pill: its pure layout, hit testing, hover rule and drawing, and
// the widget.
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QStringList>
#include <QWidget>
#include <optional>
#include <vector>

#include "Gridloom/style/animation_driver.h"
#include "Gridloom/style/theme.h"

class QPainter;
class QPaintDevice;

namespace gridloom {

struct TabStripLayout {
  QRectF track;              // the whole strip
  std::vector<QRectF> tabs;  // equal shares of the track less its 3-point padding, 2 apart
};
TabStripLayout tabStripLayout(const QRectF& rect, int count);
// The tab under `point` (half-open rectangles), or none.
std::optional<int> tabAt(const TabStripLayout& layout, const QPointF& point);
QSizeF tabStripSize(const QStringList& titles, const QPaintDevice* device = nullptr);

// Hover of a strip whose tabs report entering and leaving one at a time: entering sets the tab,
// leaving clears only the tab that is still recorded (the neighbour's entry may come first).
std::optional<int> tabHoverAfterEnter(std::optional<int> hovered, int tab) noexcept;
std::optional<int> tabHoverAfterLeave(std::optional<int> hovered, int tab) noexcept;

// Draws the track, the pill at `pillPosition` (a tab index, fractional while it slides; none
// draws no pill) and the titles. `selected` picks the title font and colour; the `pressed` tab's
// title is drawn with the pressable look.
void drawTabStrip(QPainter& painter, const QRectF& rect, const QStringList& titles, std::optional<int> selected,
                  std::optional<double> pillPosition, std::optional<int> hovered, ColorScheme scheme,
                  std::optional<int> pressed = std::nullopt);

// The segmented control with a sliding selection pill. Items are titles (plain text); the caller
// maps indexes to its own values. It takes keyboard focus; the arrow keys (and Home, End) pick the neighbouring
// tab as a click does. To assistive technology the strip is a page-tab list of page tabs, the selected one carrying the
// selected state.
class TabStrip : public QWidget {
  Q_OBJECT
 public:
  explicit TabStrip(QWidget* parent = nullptr);
  void setItems(const QStringList& titles);
  const QStringList& items() const { return titles_; }
  // Selects without emitting (the owner's value changed); the pill slides there.
  void setSelectedIndex(std::optional<int> index);
  std::optional<int> selectedIndex() const { return selected_; }
  std::optional<int> hoveredIndex() const { return hovered_; }
  std::optional<double> pillPosition() const;
  void setColorScheme(std::optional<ColorScheme> scheme);

  // The per-tab hover rule, for the widget's own pointer tracking and for tests.
  void tabEntered(int tab);
  void tabLeft(int tab);
  // Picks a tab as the user does: selects it and emits selectedIndexChanged when it was not selected.
  void activateTab(int tab);
  // Where a tab lies, widget coordinates.
  QRectF tabRect(int tab) const;

  QSize sizeHint() const override;

 signals:
  // The user picked a tab.
  void selectedIndexChanged(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  ColorScheme scheme() const;

  bool keyboardFocus_ = false;
  QStringList titles_;
  std::optional<int> selected_;
  std::optional<int> hovered_;
  std::optional<int> pressedTab_;
  std::optional<ColorScheme> scheme_;
  AnimatedValue pill_;
  bool pillShown_ = false;
};

}  // namespace gridloom
