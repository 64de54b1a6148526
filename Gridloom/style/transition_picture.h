#pragma once
// Transitions that scale or fade a whole view: Qt Widgets cannot transform a live widget, so the view is rendered to
// a picture at the screen's pixel density and the picture is drawn scaled and faded in its place. The apply sheet's
// scene changes and the guided tour's popovers share this; a view that stays live while it comes and goes (the
// command palette keeps the keyboard) wears a TransitionEffect, which draws its picture each frame.
#include <QGraphicsEffect>
#include <QPixmap>
#include <QPointF>
#include <QWidget>

class QPainter;

namespace gridloom {

// `widget` and its children as they look now, at `devicePixelRatio`, on a transparent ground. Works for a widget
// that is hidden or parked outside its parent.
QPixmap widgetPicture(QWidget& widget, double devicePixelRatio);

// Draws `picture` with its top-left corner at `topLeft`, scaled by `scale` about `anchor` (both in the painter's
// coordinates) at `opacity`. Nothing is drawn at opacity 0.
void drawTransitionPicture(QPainter& painter, const QPixmap& picture, const QPointF& topLeft, const QPointF& anchor,
                           double scale, double opacity);

// Draws its widget scaled by `scale` about `anchor` (widget coordinates) at `opacity`. Install it only while the
// widget moves: an effect renders the widget through a picture.
class TransitionEffect : public QGraphicsEffect {
 public:
  using QGraphicsEffect::QGraphicsEffect;
  void setLook(double scale, const QPointF& anchor, double opacity);
  double scale() const { return scale_; }
  double opacity() const { return opacity_; }

 protected:
  void draw(QPainter* painter) override;

 private:
  double scale_ = 1;
  QPointF anchor_;
  double opacity_ = 1;
};

// Fades a widget and its children: an opacity effect while below 1, none at 1 (effects render through a pixmap).
void setWidgetOpacity(QWidget* widget, double opacity);

}  // namespace gridloom
