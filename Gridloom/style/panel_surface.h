#pragma once
// The raised panel: a shape filled over two shadows, with a rim and a hairline drawn over its content; as a drawing
// function and as a widget that holds child widgets.
#include <QColor>
#include <QPainterPath>
#include <QWidget>
#include <functional>
#include <optional>

#include "Gridloom/style/theme.h"

class QPainter;

namespace gridloom {

struct PanelSurface {
  QPainterPath shape;
  QColor fill;
  bool shadow = true;  // without it the two shadows are not drawn; rim and hairline stay
};
// The panel's shape filled with its two shadows behind the content.
void drawPanelBackground(QPainter& painter, const PanelSurface& panel, ColorScheme scheme);
// The rim (inner half of a white gradient stroke) and the hairline, over the content.
void drawPanelOverlay(QPainter& painter, const PanelSurface& panel, ColorScheme scheme);
// Background, `content` clipped to the shape, overlay.
void drawPanelSurface(QPainter& painter, const PanelSurface& panel, ColorScheme scheme,
                      const std::function<void(QPainter&)>& content = {});

// A raised panel behind its child widgets. The shape is a continuous rounded rectangle of the
// widget's size with the given radius; the rim and hairline are drawn by an overlay child kept
// on top of the others. Child widgets that reach into the rounded corners are masked to the shape
// (a widget mask has no soft edge; the hairline drawn over it hides the step).
class PanelSurfaceWidget : public QWidget {
  Q_OBJECT
 public:
  explicit PanelSurfaceWidget(double cornerRadius = 16, QWidget* parent = nullptr);
  void setFill(std::optional<QColor> fill);  // none: Theme::surface
  void setShadow(bool shadow);
  void setCornerRadius(double radius);
  void setColorScheme(std::optional<ColorScheme> scheme);
  PanelSurface panel() const;
  ColorScheme scheme() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void childEvent(QChildEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void clipChild(QWidget* child);
  void clipChildren();
  double radius_;
  std::optional<QColor> fill_;
  bool shadow_ = true;
  std::optional<ColorScheme> scheme_;
  QWidget* overlay_ = nullptr;
};

}  // namespace gridloom
