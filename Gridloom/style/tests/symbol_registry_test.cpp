#include "Gridloom/style/symbol_registry.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <set>

using namespace gridloom;

namespace {

int inkPixels(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += qAlpha(image.pixel(x, y)) > 40;
  return n;
}

}  // namespace

TEST(SymbolRegistry, EveryNameTheCodeDrawsIsMapped) {
  std::set<std::string> used;
  for (std::string_view n : symbolNamesUsedByStyle()) used.emplace(n);
  // Literal names handed to the symbol functions anywhere in the application's sources.
  const QRegularExpression call(R"re((?:drawSymbol\s*\([^,]+,|symbolSize\s*\(|symbolAspect\s*\()\s*"([^"]+)")re");
  QDirIterator it(QStringLiteral(GRIDLOOM_SOURCE_DIR "/Gridloom"), {"*.cpp", "*.h"}, QDir::Files,
                  QDirIterator::Subdirectories);
  int files = 0;
  while (it.hasNext()) {
    const QString path = it.next();
    if (path.contains("/tests/")) continue;
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    ++files;
    auto matches = call.globalMatch(QString::fromUtf8(f.readAll()));
    while (matches.hasNext()) used.insert(matches.next().captured(1).toStdString());
  }
  EXPECT_GT(files, 0);
  EXPECT_TRUE(used.count("magnifyingglass"));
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
    EXPECT_GT(inkPixels(image), 30);
    bool onlyRed = true;
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 48; ++x) {
        const QRgb px = image.pixel(x, y);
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
  EXPECT_GT(ink(FontWeight::bold), ink(FontWeight::regular));
}

TEST(SymbolRegistry, AnUnmappedNameDrawsAVisiblePlaceholder) {
  EXPECT_FALSE(isSymbolMapped("no.such.symbol"));
  QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  EXPECT_FALSE(drawSymbol(p, "no.such.symbol", QRectF(0, 0, 32, 32), Qt::black));
  p.end();
  EXPECT_GT(inkPixels(image), 20);
}
