#include "Gridloom/style/numeric_text.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace gridloom {
namespace {

// Rows holding ink in the image.
std::pair<int, int> inkRows(const QImage& image) {
  int top = image.height(), bottom = -1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) > 40) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  return {top, bottom};
}

QImage drawn(const QString& to, const TextRoll& roll) {
  QImage image(80, 60, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setPen(Qt::black);
  QFont f;
  f.setPixelSize(20);
  drawRollingText(p, QPointF(10, 40), to, roll, f, true);
  return image;
}

// Mid-roll the leaving figure sits above the arriving one (it grew), so together they reach higher and lower than
// either alone; settled, only the new figure stands; the width moves between the two texts'.
TEST(NumericText, RollDrawsBothFiguresMidway) {
  const auto settled = inkRows(drawn("8", {}));
  const auto grewMid = inkRows(drawn("8", {"1", 0.5, true}));
  EXPECT_LT(grewMid.first, settled.first - 2);
  EXPECT_GT(grewMid.second, settled.second + 2);
  EXPECT_EQ(inkRows(drawn("8", {"1", 1, true})), settled);

  QImage probe(10, 10, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&probe);
  QFont f;
  f.setPixelSize(20);
  const double one = rollingTextWidth(p, "8", {}, f, true), two = rollingTextWidth(p, "88", {}, f, true);
  EXPECT_NEAR(rollingTextWidth(p, "88", {"8", 0.5, true}, f, true), (one + two) / 2, 0.01);
}

}  // namespace
}  // namespace gridloom
