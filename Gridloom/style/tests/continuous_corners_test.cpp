#include "Gridloom/style/continuous_corners.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

using namespace gridloom;

TEST(ContinuousCorners, ShapeStaysInItsRectangleAndTouchesEveryEdge) {
  for (const QRectF& r : {QRectF(0, 0, 200, 100), QRectF(10, 20, 60, 60), QRectF(0, 0, 300, 20)}) {
    for (double radius : {0.0, 8.0, 20.0, 45.0, 1000.0}) {
      SCOPED_TRACE(radius);
      const QPainterPath path = continuousRoundedRect(r, radius);
      const QRectF b = path.boundingRect();
      EXPECT_NEAR(b.left(), r.left(), 1e-6);
      EXPECT_NEAR(b.top(), r.top(), 1e-6);
      EXPECT_NEAR(b.right(), r.right(), 1e-6);
      EXPECT_NEAR(b.bottom(), r.bottom(), 1e-6);
      EXPECT_TRUE(path.contains(r.center()));
      if (radius > 0) {
        EXPECT_FALSE(path.contains(r.topLeft() + QPointF(0.5, 0.5)));
      }
    }
  }
}

TEST(ContinuousCorners, CornerStartsFurtherAlongTheEdgeThanACircle) {
  const QRectF r(0, 0, 400, 400);
  const QPainterPath path = continuousRoundedRect(r, 40);
  // The top edge is straight up to 1.528 × radius from the corner, and curving after it.
  EXPECT_TRUE(path.contains(QPointF(400 - 62, 0.05)));
  EXPECT_FALSE(path.contains(QPointF(400 - 40, 0.2)));  // a circular corner would still be straight here
  // On the diagonal it sits close to where a circular corner would.
  const double circle = 40 - 40 / std::sqrt(2.0);
  EXPECT_TRUE(path.contains(QPointF(circle + 0.6, circle + 0.6)));
  EXPECT_FALSE(path.contains(QPointF(circle - 1, circle - 1)));
}

TEST(ContinuousCorners, PerCornerRadiiAndCapsules) {
  const QRectF r(0, 0, 200, 30);
  const QPainterPath notch = continuousRoundedRect(r, CornerRadii{0, 0, 20, 20});
  EXPECT_TRUE(notch.contains(QPointF(0.2, 0.2)));       // square top corners
  EXPECT_TRUE(notch.contains(QPointF(199.8, 0.2)));
  EXPECT_FALSE(notch.contains(QPointF(0.5, 29.5)));     // rounded bottom ones
  const QPainterPath capsule = continuousCapsule(r);
  EXPECT_FALSE(capsule.contains(QPointF(1, 2)));
  EXPECT_TRUE(capsule.contains(QPointF(1, 15)));        // the round end reaches the side
  EXPECT_TRUE(continuousRoundedRect(QRectF(), 10).isEmpty());
}

TEST(RoundedShape, InsetShrinksRectAndRadius) {
  const RoundedShape s{QRectF(0, 0, 100, 50), 12};
  const RoundedShape in = s.inset(2);
  EXPECT_EQ(in.rect, QRectF(2, 2, 96, 46));
  EXPECT_EQ(in.radius, 10);
  EXPECT_EQ(s.inset(20).radius, 0);
  EXPECT_EQ(RoundedShape::capsule(QRectF(0, 0, 100, 50)).inset(5).effectiveRadius(), 20);
  EXPECT_EQ(s.inset(40).rect.size(), QSizeF(0, 0));  // never inside out
}

// An outline drawn the fast way is the same outline: nothing of it clipped off, whatever the pen and the painter's
// own clip and transform, within a level or two of antialiasing.
TEST(StrokeOutline, DrawsWhatDrawPathDraws) {
  struct Case {
    const char* name;
    double width;
    QTransform transform;
    QRectF clip;  // empty: none
  };
  const Case cases[] = {{"hairline", 0.5, {}, {}},
                        {"one pixel", 1, {}, {}},
                        {"thick, drawn as before", 2.5, {}, {}},
                        {"scaled up", 0.5, QTransform::fromScale(2, 2), {}},
                        {"inside a clip", 0.5, {}, QRectF(30, 0, 200, 120)}};
  const QPainterPath path = continuousRoundedRect(QRectF(10.5, 8.25, 180, 90), 16);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QImage plain(420, 240, QImage::Format_ARGB32_Premultiplied);
    plain.fill(Qt::white);
    QImage fast = plain;
    for (QImage* image : {&plain, &fast}) {
      QPainter p(image);
      p.setRenderHint(QPainter::Antialiasing);
      p.setTransform(c.transform);
      if (!c.clip.isEmpty()) p.setClipRect(c.clip);
      p.setPen(QPen(QColor(20, 40, 90, 200), c.width));
      if (image == &plain) {
        p.drawPath(path);
      } else {
        strokeOutline(p, path);
      }
    }
    int inked = 0, worst = 0;
    for (int y = 0; y < plain.height(); ++y)
      for (int x = 0; x < plain.width(); ++x) {
        const QRgb a = plain.pixel(x, y), b = fast.pixel(x, y);
        if (a != qRgb(255, 255, 255)) ++inked;
        worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                          std::abs(qBlue(a) - qBlue(b))});
      }
    EXPECT_GT(inked, 300);
    EXPECT_LE(worst, 3);
  }
}
