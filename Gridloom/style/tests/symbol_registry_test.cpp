/*
 * Checks the symbol registry by rendering into transparent images and counting pixels. Every name
 * used by the style, by the application's sources and by the sample file must be mapped, and each
 * mapped symbol must draw in the colour it is given. Heavier weights must thicken strokes, and
 * unknown names must still draw a placeholder. Multicolour, palette, numbered and turned variants
 * must differ as the tests expect. A gallery image of every entry is also saved for inspection.
 */
#include "Gridloom/style/symbol_registry.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <set>

using namespace gridloom;

namespace {

// Counts pixels whose alpha exceeds 40, so faint antialiased fringes do not count as ink.
int inkPixels(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += qAlpha(image.pixel(x, y)) > 40;
  return n;
}

}  // namespace

TEST(SymbolRegistry, EveryNameTheApplicationDrawsIsMapped) {
  // The set gathers names from four sources: the style's and the application's declared lists, the
  // sample file's "sf" values, and the literal names found in source files. Duplicates collapse.
  std::set<std::string> used;
  for (std::string_view n : symbolNamesUsedByStyle()) used.emplace(n);
  for (std::string_view n : symbolNamesUsedByApplication()) used.emplace(n);
  // The sample phone's own names, apps and widgets alike.
  QFile sample(QString::fromUtf8(GRIDLOOM_SOURCE_DIR) + QStringLiteral("/Gridloom/resources/sample-layout.json"));
  ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
  const QJsonObject root = QJsonDocument::fromJson(sample.readAll()).object();
  int sampleNames = 0;
  for (const char* list : {"apps", "widgets"})
    for (const QJsonValue& v : root.value(QLatin1String(list)).toArray())
      if (v.toObject().value("sf").isString()) {
        used.insert(v.toObject().value("sf").toString().toStdString());
        ++sampleNames;
      }
  // Requiring more than 40 sample names means a file that opens but yields empty lists fails here,
  // instead of passing the mapping check with nothing to check.
  EXPECT_GT(sampleNames, 40);
  // Literal names handed to the symbol functions or to a control's symbol anywhere in the
  // application's sources.
  const QRegularExpression call(
      R"re((?:drawSymbol\s*\([^,]+,|symbolSize\s*\(|symbolAspect\s*\(|setSymbol\s*\(|symbol\s*=\s*|ControlLabel\s*\{[^,{}]*,)\s*"([^"]+)")re");
  QDirIterator it(QString::fromUtf8(GRIDLOOM_SOURCE_DIR) + QStringLiteral("/Gridloom"), {"*.cpp", "*.h"}, QDir::Files,
                  QDirIterator::Subdirectories);
  int files = 0;
  while (it.hasNext()) {
    const QString path = it.next();
    // Test sources are skipped, so names such as "no.such.symbol" below never count as used.
    if (path.contains("/tests/")) continue;
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    ++files;
    auto matches = call.globalMatch(QString::fromUtf8(f.readAll()));
    while (matches.hasNext()) used.insert(matches.next().captured(1).toStdString());
  }
  // At least one scanned file and the presence of "magnifyingglass" show that the directory walk
  // and the pattern actually found something.
  EXPECT_GT(files, 0);
  EXPECT_TRUE(used.count("magnifyingglass"));
  // Each unmapped name fails on its own, with the name in the message.
  for (const std::string& name : used) EXPECT_TRUE(isSymbolMapped(name)) << "unmapped symbol \"" << name << '"';
}

TEST(SymbolRegistry, EveryMappedSymbolRendersInItsColour) {
  for (const SymbolEntry& e : symbolTable()) {
    SCOPED_TRACE(std::string(e.name));
    QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    EXPECT_TRUE(drawSymbol(p, e.name, QRectF(0, 0, 48, 48), Qt::red, FontWeight::semibold));
    p.end();
    // More than 30 ink pixels out of the 48 by 48 = 2304 must be drawn.
    EXPECT_GT(inkPixels(image), 30);
    bool onlyRed = true;
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 48; ++x) {
        const QRgb px = image.pixel(x, y);
        // Edge pixels below alpha 200 are ignored. Any solid pixel with green or blue above 10
        // means the symbol drew in a colour other than the red it was given.
        if (qAlpha(px) > 200 && (qGreen(px) > 10 || qBlue(px) > 10)) onlyRed = false;
      }
    EXPECT_TRUE(onlyRed);
  }
}

TEST(SymbolRegistry, HeavierWeightsDrawThickerStrokes) {
  auto ink = [](FontWeight w) {
    QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    drawSymbol(p, "wifi", QRectF(0, 0, 48, 48), Qt::white, w);
    p.end();
    return inkPixels(image);
  };
  // Symbol, size and colour are the same in both calls, so only the weight can change the ink
  // count.
  EXPECT_GT(ink(FontWeight::bold), ink(FontWeight::regular));
}

TEST(SymbolRegistry, AnUnmappedNameDrawsAVisiblePlaceholder) {
  EXPECT_FALSE(isSymbolMapped("no.such.symbol"));
  QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  // drawSymbol returns false for an unmapped name but still paints. More than 20 ink pixels shows
  // the placeholder can be seen.
  EXPECT_FALSE(drawSymbol(p, "no.such.symbol", QRectF(0, 0, 32, 32), Qt::black));
  p.end();
  EXPECT_GT(inkPixels(image), 20);
}

TEST(SymbolRegistry, MulticolourBadgesAndTurnsAreDrawn) {
  auto render = [](std::string_view name, SymbolRendering rendering) {
    QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    drawSymbol(p, name, QRectF(0, 0, 48, 48), Qt::white, FontWeight::semibold, rendering);
    p.end();
    return image;
  };
  auto yellow = [](const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        n += c.alpha() > 200 && c.red() > 200 && c.blue() < 120;
      }
    return n;
  };
  // The yellow count wants opaque pixels with red above 200 and blue below 120. White ink has blue
  // 255 and never passes, so only the multicolour sun counts and monochrome must give zero.
  EXPECT_GT(yellow(render("cloud.sun.fill", SymbolRendering::multicolor)), 10) << "the sun";
  EXPECT_EQ(yellow(render("cloud.sun.fill", SymbolRendering::monochrome)), 0);
  // Palette: the disc in the second colour, the check on it in the first.
  QImage palette(48, 48, QImage::Format_ARGB32_Premultiplied);
  palette.fill(Qt::transparent);
  {
    QPainter p(&palette);
    drawSymbol(p, "checkmark.circle.fill", QRectF(0, 0, 48, 48), Qt::white, FontWeight::semibold,
               SymbolRendering::palette, QColor(0, 0, 255));
  }
  EXPECT_EQ(palette.pixelColor(12, 24), QColor(0, 0, 255)) << "inside the disc, off the check";
  int whiteInk = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 48; ++x) whiteInk += palette.pixelColor(x, y) == QColor(Qt::white);
  EXPECT_GT(whiteInk, 20) << "the check";
  // The numbered circles carry their digit: "1" and "2" differ inside the same circle.
  EXPECT_NE(render("1.circle.fill", SymbolRendering::monochrome), render("2.circle.fill", SymbolRendering::monochrome));
  EXPECT_GT(inkPixels(render("1.circle.fill", SymbolRendering::monochrome)),
            inkPixels(render("circle", SymbolRendering::monochrome)));
  // A landscape device is the portrait one turned a quarter.
  const QImage portrait = render("iphone", SymbolRendering::monochrome);
  const QImage landscape = render("iphone.landscape", SymbolRendering::monochrome);
  // Turning a 48 by 48 image a quarter keeps it square, and the size assert guards the per-pixel
  // loop below.
  const QImage turned = portrait.transformed(QTransform().rotate(90));
  ASSERT_EQ(turned.size(), landscape.size());
  int differing = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 48; ++x) differing += std::abs(qAlpha(turned.pixel(x, y)) - qAlpha(landscape.pixel(x, y))) > 60;
  // A pixel differs when the alphas differ by more than 60. Fewer than 20 such pixels allows for
  // antialiasing, and more than 100 ink pixels stops an empty drawing from matching an empty turn.
  EXPECT_LT(differing, 20);
  EXPECT_GT(inkPixels(landscape), 100);
}

// Every mapped name beside its drawing, for a reviewer to judge the choices.
TEST(SymbolRegistry, GalleryRender) {
  const auto table = symbolTable();
  const int columns = 6;
  // Ceiling division: for example, 13 entries in 6 columns give 3 rows.
  const int rows = static_cast<int>((table.size() + columns - 1) / columns);
  // Each cell is 260 wide and 40 tall, plus a 10 pixel margin.
  QImage image(columns * 260, rows * 40 + 10, QImage::Format_ARGB32_Premultiplied);
  image.fill(QColor("#F3F5F8"));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QFont f = p.font();
  f.setPixelSize(11);
  p.setFont(f);
  for (std::size_t i = 0; i < table.size(); ++i) {
    const double x = 10 + static_cast<double>(i % columns) * 260;
    const double y = 10 + static_cast<double>(i / columns) * 40;
    // Entries with a non-negative paletteBody draw in palette rendering. The others draw
    // multicolour, at a width of 28 times their aspect.
    if (table[i].paletteBody >= 0)
      drawSymbol(p, table[i].name, QRectF(x, y, 28, 28), Qt::white, FontWeight::medium, SymbolRendering::palette,
                 QColor("#0B63CE"));
    else
      drawSymbol(p, table[i].name, QRectF(x, y, 28 * table[i].aspect, 28), QColor("#11141C"), FontWeight::medium,
                 SymbolRendering::multicolor);
    p.setPen(QColor("#525968"));
    // The QString is built from the string_view's data and size, since the view need not end in a
    // null.
    p.drawText(QPointF(x + 54, y + 18), QString::fromUtf8(table[i].name.data(), static_cast<qsizetype>(table[i].name.size())));
  }
  p.end();
  // A failed save fails the test.
  EXPECT_TRUE(image.save(QDir(GRIDLOOM_TEST_ARTIFACTS).filePath(QStringLiteral("symbol-gallery.png"))));
  // Every mapped name draws something in its cell.
  const QRgb background = QColor("#F3F5F8").rgb();
  for (std::size_t i = 0; i < table.size(); ++i) {
    // The 50 by 30 check region ends before the label, which starts 54 pixels in, so only the
    // symbol's own pixels count.
    const QRect cell(10 + int(i % columns) * 260, 10 + int(i / columns) * 40, 50, 30);
    int ink = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
      for (int x = cell.left(); x <= cell.right(); ++x) ink += image.pixel(x, y) != background;
    EXPECT_GT(ink, 10) << table[i].name;
  }
}
