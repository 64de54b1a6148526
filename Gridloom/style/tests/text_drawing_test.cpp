/*
 * Tests spacedTextHeight and drawSpacedText, which wrap text at a width and add spacing between
 * lines. The height must grow by the spacing once per line break. The drawing must stay inside the
 * measured height and the given width, whether left-aligned or centred.
 */
#include "Gridloom/style/text_drawing.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>

using namespace gridloom;

namespace {

const QString kText = QStringLiteral("Drag apps around, keep your favourites within easy reach, then send the new layout.");

// Bounds of the drawn pixels; null when nothing was drawn.
QRect inkBounds(const QImage& image) {
  // A default QRect is null, and uniting 1 by 1 rects grows it to cover every pixel with any
  // alpha.
  QRect r;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) > 0) r |= QRect(x, y, 1, 1);
  return r;
}

}  // namespace

TEST(SpacedText, EachLineBreakAddsTheSpacing) {
  QFont font;
  font.setPixelSize(14);
  // One word at width 400 fits on one line, so this is one line's height, and the spacing of 5
  // adds nothing without a break.
  const double single = spacedTextHeight(QStringLiteral("Drag"), font, 400, 5);
  for (double width : {120.0, 200.0, 2000.0}) {
    const double plain = spacedTextHeight(kText, font, width, 0);
    // The line count is derived from the unspaced height. For example, 51 over 17 gives 3 lines,
    // so a spacing of 2 must add 2 × 2 = 4.
    const int lines = int(std::lround(plain / single));
    ASSERT_GE(lines, 1);
    EXPECT_DOUBLE_EQ(plain, lines * single) << width;
    for (double s : {2.0, 3.5})
      EXPECT_DOUBLE_EQ(spacedTextHeight(kText, font, width, s), plain + (lines - 1) * s) << width << " " << s;
  }
  EXPECT_GE(std::lround(spacedTextHeight(kText, font, 120, 0) / single), 3);
  // Empty text has no line breaks, so the spacing changes nothing.
  EXPECT_EQ(spacedTextHeight(QString(), font, 100, 4), spacedTextHeight(QString(), font, 100, 0));
}

TEST(SpacedText, DrawsWithinItsHeightAndAligned) {
  QFont font;
  font.setPixelSize(14);
  const double width = 160;
  for (Qt::Alignment align : {Qt::AlignLeft, Qt::AlignHCenter}) {
    QImage image(240, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    double h = 0;
    {
      QPainter p(&image);
      p.setPen(Qt::black);
      h = drawSpacedText(&p, QPointF(40, 10), kText, font, width, 6, align);
    }
    const QRect ink = inkBounds(image);
    ASSERT_FALSE(ink.isNull());
    EXPECT_EQ(h, spacedTextHeight(kText, font, width, 6));
    EXPECT_GE(ink.top(), 10);
    EXPECT_LE(ink.bottom(), 10 + h);
    EXPECT_GE(ink.left(), 40);
    EXPECT_LE(ink.right(), 40 + width);
    // Left-aligned ink must start within 2 pixels of x 40. Centred ink must have its midpoint
    // within 2 pixels of 40 + 80 = 120.
    if (align == Qt::AlignLeft) EXPECT_LE(ink.left(), 42);
    else EXPECT_NEAR((ink.left() + ink.right()) / 2.0, 40 + width / 2, 2);
  }
}
