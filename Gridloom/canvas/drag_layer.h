#pragma once
// The drag layer: a window-wide overlay that draws the carried icon over everything, following the pointer with
// its grab offset, lifted (1.12, deep shadow), tilting with horizontal motion and straightening 0.09 s after the
// pointer stops; when the engine sets a flight it glides to the flight's centre, scale and opacity. It takes no
// mouse input (clicks and scrolls reach the views below) and is hidden from accessibility.
//
// drawCarriedIcon is the pure drawing: the item with its pile plate and count badge, an App Library app's icon,
// or a page's thumbnail.
#include <QWidget>
#include <functional>
#include <optional>

#include "Gridloom/canvas/drag_rules.h"
#include "Gridloom/model/scheduler.h"
#include "Gridloom/style/animation_driver.h"
#include "Gridloom/style/draw_context.h"
#include "Gridloom/style/model_icon_source.h"

namespace gridloom {

class DragEngine;

// How the picture is transformed about its centre.
struct CarriedLook {
  double scale = 1;
  double tilt = 0;      // degrees, clockwise
  double shadow = 0;    // 0: the faint resting shadow, 1: lifted (black 0.34, radius 18, offset 0,12)
  double opacity = 1;
};

inline constexpr double kLiftScale = 1.12;
inline constexpr double kMaxTilt = 7;
// Tilt for a horizontal move from `previousX` to `x`.
double carriedTilt(double previousX, double x);

void drawCarriedIcon(QPainter& painter, const DragVisual& visual, const QPointF& centre, const CarriedLook& look,
                     const IconSource& icons, const DrawContext& ctx, const Layout* draft);

// drawCarriedIcon through pictures kept between frames: the carried icon's artwork (with its pile plate and badge)
// is drawn once upright at the lifted scale, with its shadow once at rest, on the device's pixel grid; a frame that
// only moves or tilts the icon blits that, turned through the painter when tilted. While the icon lifts or lands the
// artwork is scaled from its picture and the changing shadow is drawn at half the pixels. A blur and an icon drawn
// afresh per frame is what a tilting, lifting icon would otherwise cost. Drawn again when what is
// carried or the context changes; drawn directly (nothing kept) during a fade, where the parts' own opacities combine
// differently from one faded picture, and under a turning or shearing painter. The owner clears it when the icons or
// the draft change.
class CarriedPictureCache {
 public:
  void draw(QPainter& painter, const DragVisual& visual, const QPointF& centre, const CarriedLook& look,
            const IconSource& icons, const DrawContext& ctx, const Layout* draft);
  void clear() {
    body_ = {};
    shadow_ = {};
    whole_ = {};
  }
  // Pictures (artwork or shadow) drawn so far (tests).
  int renders() const { return renders_; }

 private:
  struct Key {
    DragVisual visual;
    double scale = 0;
    double shadow = 0;
    double unit = 0;     // device pixels per point
    double dpr = 1;
    QPointF fraction;    // the centre's place within its device pixel, to a quarter pixel
    DrawContext ctx;
  };
  struct Piece {
    QImage image;
    QPointF centrePx;  // where the centre lies in the image, device pixels
    Key key;
    // Whether it shows `k`; `placed`: blitted one to one, so the centre's place in its pixel counts too.
    bool keeps(const Key& k, bool placed) const;
    void make(const Key& k, const QRectF& reach, const std::function<void(QPainter&)>& paint);
  };
  Piece body_;    // the artwork, pile and badge at the lifted scale
  Piece shadow_;  // the shadow while it changes, at half the pixels
  Piece whole_;   // both at rest
  int renders_ = 0;
};

class DragLayer : public QWidget {
  Q_OBJECT

 public:
  DragLayer(DragEngine& engine, AnimationDriver& driver, QWidget* parent);
  ~DragLayer() override;

  void setReduceMotion(bool reduceMotion) { reduceMotion_ = reduceMotion; }
  // Where the picture is drawn now (window coordinates) and how: for tests and the probe.
  QPointF pictureCentre() const;
  CarriedLook look() const;
  bool pictureShown() const { return shown_; }
  const CarriedPictureCache& pictureCache() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void sync();
  // Where the picture reaches now (layer coordinates), and asking for a repaint of that and its last place.
  QRect pictureRect() const;
  void updatePicture();

  DragEngine& engine_;
  AnimationDriver& driver_;
  ModelIconSource icons_;
  bool reduceMotion_ = false;
  bool shown_ = false;
  std::optional<DragFlight> flight_;
  std::optional<double> lastX_;
  QPointF lastPoint_;
  AnimatedValue lift_;
  AnimatedValue tilt_;
  AnimatedValue centreX_;
  AnimatedValue centreY_;
  AnimatedValue flightScale_;
  AnimatedValue opacity_;
  AnimatedValue shadow_;
  TimerHandle settle_;
  CarriedPictureCache picture_;
  QRect painted_;  // the picture's reach at the last repaint asked for
};

}  // namespace gridloom
