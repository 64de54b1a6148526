/*
 * Renders widget tiles with drawWidgetTile into images and checks pixel colours in known regions.
 * It covers preview kinds chosen by identifier only on the sample phone, scaling from natural
 * sizes, calendar events only on wide tiles, clear and tinted appearances, and texts taken from
 * the translation catalogue. A gallery of every preview at every size and appearance on the
 * wallpaper is saved as image artifacts.
 */
#include "Gridloom/style/widget_views.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>

#include "Gridloom/style/icon_views.h"
#include "Gridloom/model/tests/fake_translator.h"
#include "Gridloom/style/iphone_view.h"

using namespace gridloom;

namespace {

// The item's kind carries only the size. The preview is chosen from the identifier.
HomeItem widgetItem(const std::string& id, WidgetSize size, const std::string& name = "Widget") {
  return HomeItem{ItemID(id), kind::Widget{size}, name, {}};
}

// The image is 20 pixels larger than the tile each way, with the tile at (10, 10), so test regions
// add 10 to tile coordinates. onWallpaper is always set, over the given background.
QImage render(const HomeItem& item, WidgetSize size, QSizeF at, IconAppearance appearance, bool sample = true,
              QColor background = QColor(40, 40, 40)) {
  IconSourceMaps source;
  source.sample = sample;
  QImage image(static_cast<int>(at.width()) + 20, static_cast<int>(at.height()) + 20,
               QImage::Format_ARGB32_Premultiplied);
  image.fill(background);
  QPainter p(&image);
  DrawContext ctx;
  ctx.iconAppearance = appearance;
  ctx.onWallpaper = true;
  drawWidgetTile(p, QRectF(QPointF(10, 10), at), item, size, source, ctx);
  return image;
}

// Pixels close to `colour` inside a region.
int count(const QImage& image, const QRect& region, const QColor& colour, int tolerance = 30) {
  // A pixel counts when the summed absolute red, green and blue differences from `colour` are
  // below the tolerance, and alpha is ignored. With the default of 30, a difference of 10 in each
  // channel (sum 30) does not count.
  int n = 0;
  for (int y = region.top(); y <= region.bottom(); ++y)
    for (int x = region.left(); x <= region.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      n += std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
               std::abs(c.blue() - colour.blue()) <
           tolerance;
    }
  return n;
}

}  // namespace

TEST(WidgetViews, PreviewKindByIdentifierOnTheSamplePhoneOnly) {
  struct Case {
    const char* id;
    bool sample;
    WidgetPreviewKind kind;
  };
  // The weather preview appears only when the sample flag is set. "photos.calendar" gives a
  // calendar, not photos, while "widget.Calendar" with a capital C stays generic.
  const Case cases[] = {{"com.apple.widget.weather", false, WidgetPreviewKind::generic},
                        {"com.apple.widget.weather", true, WidgetPreviewKind::weather},
                        {"photos.calendar", true, WidgetPreviewKind::calendar},
                        {"widget.Calendar", true, WidgetPreviewKind::generic},
                        {"com.apple.widget.photos", true, WidgetPreviewKind::photos},
                        {"com.example.notes", true, WidgetPreviewKind::generic}};
  for (const Case& c : cases) EXPECT_EQ(widgetPreviewKind(ItemID(c.id), c.sample), c.kind) << c.id;
}

TEST(WidgetViews, ScaleComesFromTheTighterDimension) {
  EXPECT_EQ(naturalWidgetSize(WidgetSize::small), QSizeF(158, 158));
  EXPECT_EQ(naturalWidgetSize(WidgetSize::medium), QSizeF(338, 158));
  EXPECT_EQ(naturalWidgetSize(WidgetSize::extraLarge), QSizeF(338, 354));
  // The scale is the smaller of the width and height ratios. 169 / 338 = 0.5 against 158 / 158 = 1
  // gives 0.5. For small, 316 / 158 = 2 against 79 / 158 = 0.5 also gives 0.5.
  EXPECT_DOUBLE_EQ(widgetScale(WidgetSize::medium, QSizeF(338, 158)), 1);
  EXPECT_DOUBLE_EQ(widgetScale(WidgetSize::medium, QSizeF(169, 158)), 0.5);
  EXPECT_DOUBLE_EQ(widgetScale(WidgetSize::small, QSizeF(316, 79)), 0.5);
}

TEST(WidgetViews, CalendarShowsEventsBesideTheDateOnlyWhenWide) {
  const QColor orange = QColor::fromRgbF(1, 0.58f, 0);
  const QImage small = render(widgetItem("sample.widget.calendar", WidgetSize::small), WidgetSize::small, {158, 158},
                              IconAppearance::standard);
  const QImage medium = render(widgetItem("sample.widget.calendar", WidgetSize::medium), WidgetSize::medium, {338, 158},
                               IconAppearance::standard);
  // The small calendar tile has no orange pixel anywhere, so it draws no event bar.
  EXPECT_EQ(count(small, QRect(10, 10, 158, 158), orange), 0);
  // The first event's bar: 16 + 104 + 14 points in, from the top padding down.
  EXPECT_GT(count(medium, QRect(10 + 134, 26, 4, 20), orange), 20);
  // The weekday is red, or amber in the tinted appearance.
  const QColor red = QColor::fromRgbF(1, 0.23f, 0.19f);
  // The region starts at 26, which is the 10 pixel margin plus 16 of padding.
  EXPECT_GT(count(medium, QRect(26, 26, 100, 16), red), 10);
  const QImage tinted = render(widgetItem("sample.widget.calendar", WidgetSize::medium), WidgetSize::medium, {338, 158},
                               IconAppearance::tinted);
  EXPECT_EQ(count(tinted, QRect(26, 26, 100, 16), red), 0);
  EXPECT_GT(count(tinted, QRect(26, 26, 100, 16), tintAmber()), 10);
}

TEST(WidgetViews, ClearAndTintedLetTheGlassShowThrough) {
  const HomeItem weather = widgetItem("sample.widget.weather", WidgetSize::small);
  const QImage standard = render(weather, WidgetSize::small, {158, 158}, IconAppearance::standard);
  const QImage clear = render(weather, WidgetSize::small, {158, 158}, IconAppearance::clear);
  // Pixel (130, 100) lies inside the tile, which spans 10 to 167.
  const QColor sky = standard.pixelColor(130, 100);
  EXPECT_GT(sky.blue(), sky.red() + 80) << "the standard weather gradient";
  const QColor glass = clear.pixelColor(130, 100);
  EXPECT_LT(std::abs(glass.red() - glass.blue()), 12) << "white glass over the grey wallpaper stand-in";
  // A real phone's weather widget is generic, whatever its name says.
  const QImage real = render(weather, WidgetSize::small, {158, 158}, IconAppearance::standard, false);
  // With the sample flag off, the same identifier draws the generic preview, so no pixel comes
  // within 20 of the standard sky.
  EXPECT_EQ(count(real, QRect(10, 10, 158, 158), sky, 20), 0);
}

// The four previews at every size in the four appearances, on the wallpaper.
TEST(WidgetViews, GalleryRender) {
  IconSourceMaps source;
  source.sample = true;
  source.symbols["sample.widget.notes"] = "note.text";
  const HomeItem items[] = {widgetItem("sample.widget.calendar", WidgetSize::small, "Calendar"),
                            widgetItem("sample.widget.weather", WidgetSize::small, "Weather"),
                            widgetItem("sample.widget.photos", WidgetSize::small, "Photos"),
                            widgetItem("sample.widget.notes", WidgetSize::small, "Notes <b>bold</b>"),
                            widgetItem("sample.widget.other", WidgetSize::small, "Batteries")};
  // Gallery tiles are drawn at half their natural size. Each appearance row is 354 × 0.5 + 20 =
  // 197 tall, enough for the tallest size.
  const double scale = 0.5;
  const int width = 3200;
  QImage image(width, 1180, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // The wallpaper fills the whole image, so nothing else clears it first.
  drawWallpaper(p, QRectF(0, 0, width, 1180));
  double y = 10;
  for (IconAppearance a : allIconAppearances) {
    DrawContext ctx;
    ctx.iconAppearance = a;
    ctx.onWallpaper = true;
    double x = 10;
    // For each size, the five items sit side by side 12 apart, with 12 more between sizes.
    for (WidgetSize size : kAllWidgetSizes) {
      const QSizeF s = naturalWidgetSize(size) * scale;
      for (const HomeItem& item : items) {
        drawWidgetTile(p, QRectF(QPointF(x, y), s), item, size, source, ctx);
        x += s.width() + 12;
        if (size != WidgetSize::small && size != WidgetSize::medium) continue;
      }
      x += 12;
    }
    y += 354 * scale + 20;
  }
  // Full size on the reference phone, and off the wallpaper in light and dark.
  const double naturalTop = y - 10;
  double x = 10;
  // Full-size medium tiles use a default DrawContext, so they are drawn off the wallpaper flag,
  // 338 + 16 apart.
  for (const HomeItem& item : items) {
    DrawContext ctx;
    drawWidgetTile(p, QRectF(QPointF(x, y), naturalWidgetSize(WidgetSize::medium)), item, WidgetSize::medium, source,
                   ctx);
    x += 338 + 16;
  }
  y += 158 + 20;
  x = 10;
  for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
    // The backdrop extends 5 pixels around the two small tiles: 170 × 2 + 10 wide.
    p.fillRect(QRectF(x - 5, y - 5, 170 * 2 + 10, 168), scheme == ColorScheme::dark ? QColor("#10131B") : Qt::white);
    DrawContext ctx;
    ctx.scheme = scheme;
    drawWidgetTile(p, QRectF(QPointF(x, y), naturalWidgetSize(WidgetSize::small)), items[3], WidgetSize::small,
                   source, ctx);
    x += 170;
    drawWidgetTile(p, QRectF(QPointF(x, y), naturalWidgetSize(WidgetSize::small)), items[4], WidgetSize::small,
                   source, ctx);
    // The step of 190 after the second tile leaves a gap before the dark pair.
    x += 190;
  }
  p.end();
  EXPECT_TRUE(image.save(QDir(GRIDLOOM_TEST_ARTIFACTS).filePath(QStringLiteral("widget-gallery.png"))));
  // The first row's small weather widget (standard appearance) shows its sky.
  const QSizeF small = naturalWidgetSize(WidgetSize::small) * scale;
  // The sample point is in the second tile of the first row: x = 10 + one small width + 12, then
  // 82% across and 63% down.
  const QColor sky = image.pixelColor(QPointF(10 + small.width() + 12 + 0.82 * small.width(), 10 + 0.63 * small.height())
                                          .toPoint());
  EXPECT_GT(sky.blue(), sky.red() + 80);
  // The copy takes 1800 by 380 pixels from naturalTop, covering the full-size rows.
  EXPECT_TRUE(image.copy(0, static_cast<int>(naturalTop), 1800, 380)
                  .save(QDir(GRIDLOOM_TEST_ARTIFACTS).filePath(QStringLiteral("widget-gallery-natural.png"))));
}

// The previews' and the drawn phone's texts are the catalogue's, so a translation reaches them.
TEST(WidgetViews, PreviewAndPhoneTextsComeFromTheCatalogue) {
  const QImage english = render(widgetItem("sample.widget.weather", WidgetSize::small), WidgetSize::small, {158, 158},
                                IconAppearance::standard);
  // Without a translator, the defaults are the English texts with their numbers filled in.
  EXPECT_EQ(WidgetTexts{}.weatherTemperature, QStringLiteral("18°"));
  EXPECT_EQ(WidgetTexts{}.weatherRange, QStringLiteral("H:21° L:12°"));
  EXPECT_EQ(PhoneContent{}.timeText, QStringLiteral("9:41"));
  gridloom::testing::FakeTranslator german;
  // The temperature and range entries carry %lld placeholders, which the texts fill with 18, and
  // with 21 and 12, as the expectations below show.
  german.table = {{"widget.weather.city", QStringLiteral("Lissabon")},
                  {"widget.weather.condition", QStringLiteral("Teils bewölkt")},
                  {"widget.weather.temp", QStringLiteral("%lld °C")},
                  {"widget.weather.range", QStringLiteral("H: %lld° T: %lld°")},
                  {"widget.calendar.event1", QStringLiteral("Designprüfung")},
                  {"widget.calendar.event2", QStringLiteral("Mittagessen mit Quilla")},
                  {"widget.photos.title", QStringLiteral("An diesem Tag")},
                  {"phone.time", QStringLiteral("09:41")},
                  {"phone.search", QStringLiteral("Suchen")}};
  // Texts built after the translator is installed read the translated catalogue, so `texts` and
  // the second render must come after this line.
  ASSERT_TRUE(QCoreApplication::installTranslator(&german));
  const WidgetTexts texts;
  EXPECT_EQ(texts.weatherCity, QStringLiteral("Lissabon"));
  EXPECT_EQ(texts.weatherCondition, QStringLiteral("Teils bewölkt"));
  EXPECT_EQ(texts.weatherTemperature, QStringLiteral("18 °C"));
  EXPECT_EQ(texts.weatherRange, QStringLiteral("H: 21° T: 12°"));
  EXPECT_EQ(texts.calendarEvent1, QStringLiteral("Designprüfung"));
  EXPECT_EQ(texts.calendarEvent2, QStringLiteral("Mittagessen mit Quilla"));
  EXPECT_EQ(texts.photosTitle, QStringLiteral("An diesem Tag"));
  EXPECT_EQ(PhoneContent{}.timeText, QStringLiteral("09:41"));
  EXPECT_EQ(PhoneContent{}.searchText, QStringLiteral("Suchen"));
  // The tile drawn without texts of its own shows the translation.
  const QImage german_ = render(widgetItem("sample.widget.weather", WidgetSize::small), WidgetSize::small, {158, 158},
                                IconAppearance::standard);
  // The translator is removed before comparing, so later tests see English again. The translated
  // tile must differ from the English one.
  QCoreApplication::removeTranslator(&german);
  EXPECT_NE(english, german_);
}
