/*
 * Checks makeApplicationStyle: it returns a QProxyStyle over the style it is given, draws two
 * standard icons itself in palette colours, and leaves the other icons to the base style. Two
 * helpers render an icon at 16 by 16 and either count its non-transparent pixels or pick its most
 * opaque pixel, which stands for the icon's ink colour.
 */
#include "Gridloom/style/application_style.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QProxyStyle>
#include <QStyle>
#include <cstdlib>
#include <memory>
#include <utility>

using namespace gridloom;

namespace {

// Pixels the icon paints at 16 by 16.
int paintedPixels(const QIcon& icon) {
  // Converting to ARGB32 lets qAlpha read any source format the same way.
  const QImage image = icon.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
  int painted = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) painted += qAlpha(image.pixel(x, y)) > 0;
  return painted;
}

// The colour of the icon's most opaque pixel.
QColor strongest(const QIcon& icon) {
  const QImage image = icon.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
  // best starts at alpha 0, so a fully transparent icon leaves it at 0; with ties the first pixel
  // scanned stays, since the comparison is strict.
  QRgb best = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) > qAlpha(best)) best = image.pixel(x, y);
  return QColor::fromRgb(best);
}

}  // namespace

TEST(ApplicationStyleTest, DrawsTheStartUpStockIconsAndLeavesTheRestToItsBase) {
  const QString base = QApplication::style()->name();
  const std::unique_ptr<QStyle> style(makeApplicationStyle(base));
  const auto* proxy = qobject_cast<QProxyStyle*>(style.get());
  ASSERT_NE(proxy, nullptr);
  EXPECT_EQ(proxy->baseStyle()->name(), base) << "the style asked for stays underneath";
  // Each icon the style draws itself, paired with the palette role whose colour its ink must take.
  const std::pair<QStyle::StandardPixmap, QPalette::ColorRole> drawnIcons[] = {
      {QStyle::SP_ToolBarHorizontalExtensionButton, QPalette::ButtonText},
      {QStyle::SP_LineEditClearButton, QPalette::PlaceholderText}};
  for (const auto& [drawn, role] : drawnIcons) {
    const QIcon icon = style->standardIcon(drawn);
    ASSERT_FALSE(icon.isNull()) << drawn;
    const int painted = paintedPixels(icon);
    EXPECT_GT(painted, 10) << drawn;
    // Fewer than all 256 pixels painted: a drawn symbol and not a filled square.
    EXPECT_LT(painted, 16 * 16) << drawn << ": a symbol, not a filled square";
    // Drawn from the application's symbol in the palette's colour, not the base style's stock picture.
    const QColor expected = QApplication::palette().color(role);
    const QColor seen = strongest(icon);
    // The channel distance may be up to 12, which leaves room for antialiasing and rounding.
    EXPECT_LE(std::abs(seen.red() - expected.red()) + std::abs(seen.green() - expected.green()) +
                  std::abs(seen.blue() - expected.blue()), 12)
        << drawn << " " << seen.name().toStdString() << " against " << expected.name().toStdString();
  }
  // For icons the style does not draw, the painted pixel count must match the base style's own
  // icon.
  for (const QStyle::StandardPixmap other : {QStyle::SP_DialogOkButton, QStyle::SP_ArrowBack})
    EXPECT_EQ(paintedPixels(style->standardIcon(other)), paintedPixels(proxy->baseStyle()->standardIcon(other))) << other;
}
