/*
 * Paints a rounded panel in three layers: the background (optional shadows, then the fill),
 * content clipped to the shape, and an overlay of a top-lit rim and a hairline outline.
 * PanelSurfaceWidget paints the background itself. A PanelOverlay child, raised above every other
 * child, paints the overlay, so child widgets sit between the two layers. The widget masks its
 * children to the panel's shape. It masks them again when they move or resize, when it resizes and
 * when the radius changes. The shape is the contents rect, so the margins leave room for the
 * shadow.
 */
#include "Gridloom/style/panel_surface.h"

#include <QChildEvent>
#include <QFocusFrame>
#include <QLinearGradient>
#include <QPainter>
#include <QResizeEvent>

#include "Gridloom/style/continuous_corners.h"
#include "Gridloom/style/shadow.h"

namespace gridloom {

void drawPanelBackground(QPainter& painter, const PanelSurface& panel, ColorScheme scheme) {
  const bool dk = scheme == ColorScheme::dark;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  if (panel.shadow) {
    // A tight shadow (1.5 blur, 1 down) and a deep one (20 blur, 9 down), both far stronger in the
    // dark scheme.
    drawShadow(painter, panel.shape, {QColor::fromRgbF(0.04f, 0.06f, 0.12f, dk ? 0.42f : 0.05f), 1.5, QPointF(0, 1)});
    drawShadow(painter, panel.shape, {QColor::fromRgbF(0.05f, 0.08f, 0.16f, dk ? 0.48f : 0.08f), 20, QPointF(0, 9)});
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(panel.fill);
  painter.drawPath(panel.shape);
  painter.restore();
}

void drawPanelOverlay(QPainter& painter, const PanelSurface& panel, ColorScheme scheme) {
  const bool dk = scheme == ColorScheme::dark;
  const QRectF r = panel.shape.boundingRect();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::NoBrush);
  {
    painter.save();
    // Clipping to the shape keeps only the inner half of the rim's stroke.
    painter.setClipPath(panel.shape, Qt::IntersectClip);
    // The gradient is brightest at the top edge and gone by the middle, so the rim lights only the
    // upper part of the outline.
    QLinearGradient rim(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
    rim.setColorAt(0, whiteAt(dk ? 0.13 : 0.92));
    rim.setColorAt(0.2, whiteAt(dk ? 0.03 : 0.18));
    rim.setColorAt(0.5, whiteAt(0));
    rim.setColorAt(1, whiteAt(0));
    painter.setPen(QPen(QBrush(rim), 1));
    strokeOutline(painter, panel.shape);
    painter.restore();
  }
  // The hairline is drawn unclipped over the rim, thicker in the dark scheme.
  painter.setPen(QPen(Theme::hairline.resolve(scheme), dk ? 0.75 : 0.5));
  strokeOutline(painter, panel.shape);
  painter.restore();
}

void drawPanelSurface(QPainter& painter, const PanelSurface& panel, ColorScheme scheme,
                      const std::function<void(QPainter&)>& content) {
  drawPanelBackground(painter, panel, scheme);
  if (content) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip = panel.shape;
    clip.setFillRule(Qt::WindingFill);
    painter.setClipPath(clip, Qt::IntersectClip);
    content(painter);
    painter.restore();
  }
  drawPanelOverlay(painter, panel, scheme);
}

namespace {

class PanelOverlay : public QWidget {
 public:
  explicit PanelOverlay(PanelSurfaceWidget* panel) : QWidget(panel), panel_(panel) {
    // Clicks pass to the children below, and the missing background lets them show through
    // everywhere but the strokes.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    drawPanelOverlay(p, panel_->panel(), panel_->scheme());
  }

 private:
  PanelSurfaceWidget* panel_;
};

}  // namespace

// Room for the panel's deep shadow (20 blur, 9 down) around the drawn shape.
constexpr int panelPadX = 12;
constexpr int panelPadTop = 6;
// The bottom gets the most room because the deep shadow sits 9 down.
constexpr int panelPadBottom = 22;

PanelSurfaceWidget::PanelSurfaceWidget(double cornerRadius, QWidget* parent) : QWidget(parent), radius_(cornerRadius) {
  setContentsMargins(panelPadX, panelPadTop, panelPadX, panelPadBottom);
  overlay_ = new PanelOverlay(this);
  // Covers the whole widget, margins included, so the overlay's strokes are never cut off.
  overlay_->setGeometry(rect());
}

void PanelSurfaceWidget::setFill(std::optional<QColor> fill) {
  fill_ = fill;
  update();
}

void PanelSurfaceWidget::setShadow(bool shadow) {
  shadow_ = shadow;
  update();
}

void PanelSurfaceWidget::setCornerRadius(double radius) {
  radius_ = radius;
  // A new radius changes the shape, so every child's mask is recomputed.
  clipChildren();
  update();
  overlay_->update();
}

void PanelSurfaceWidget::clipChild(QWidget* child) {
  // The focus ring keeps its own mask, the band around the widget it marks.
  if (child == overlay_ || child->isWindow() || qobject_cast<QFocusFrame*>(child)) return;
  // Moves the shape into the child's coordinates.
  const QPainterPath shape = panel().shape.translated(-QPointF(child->pos()));
  const QRectF area(child->rect());
  // A child lying wholly inside the shape, or an empty child, gets no mask.
  if (area.isEmpty() || shape.contains(area)) {
    child->clearMask();
    return;
  }
  // The mask approximates the shape as a polygon, limited to the child's rectangle.
  child->setMask(QRegion(shape.toFillPolygon().toPolygon()) & QRegion(child->rect()));
}

void PanelSurfaceWidget::clipChildren() {
  for (QObject* o : children())
    if (o->isWidgetType()) clipChild(static_cast<QWidget*>(o));
}

bool PanelSurfaceWidget::eventFilter(QObject* watched, QEvent* event) {
  // Only direct children carry this filter; each one installed in childEvent.
  if ((event->type() == QEvent::Resize || event->type() == QEvent::Move) && watched->isWidgetType() &&
      watched->parent() == this)
    clipChild(static_cast<QWidget*>(watched));
  return QWidget::eventFilter(watched, event);
}

void PanelSurfaceWidget::setColorScheme(std::optional<ColorScheme> scheme) {
  scheme_ = scheme;
  update();
  overlay_->update();
}

// Without a scheme set, the panel follows the system's.
ColorScheme PanelSurfaceWidget::scheme() const { return scheme_ ? *scheme_ : systemColorScheme(); }

PanelSurface PanelSurfaceWidget::panel() const {
  // Without its own fill, the panel uses the surface colour of the current scheme.
  return {continuousRoundedRect(QRectF(contentsRect()), radius_), fill_ ? *fill_ : Theme::surface.resolve(scheme()),
          shadow_};
}

void PanelSurfaceWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Only the background is painted here; the overlay child paints the rim and hairline above the
  // children.
  drawPanelBackground(p, panel(), scheme());
}

void PanelSurfaceWidget::resizeEvent(QResizeEvent* event) {
  overlay_->setGeometry(rect());
  // Keeps the overlay above every child after the resize.
  overlay_->raise();
  clipChildren();
  QWidget::resizeEvent(event);
}

void PanelSurfaceWidget::childEvent(QChildEvent* event) {
  QWidget::childEvent(event);
  QObject* child = event->child();
  // Skips events that arrive before the overlay exists and the overlay's own events, and
  // non-widget children.
  if (!overlay_ || child == overlay_ || !child->isWidgetType()) return;
  if (event->type() == QEvent::ChildAdded) {
    // Each new child goes under the overlay, and its moves and resizes from now on re-mask it.
    overlay_->raise();
    child->installEventFilter(this);
  }
}

}  // namespace gridloom
