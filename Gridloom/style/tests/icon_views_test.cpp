/*
 * Paints icons into small images and reads back pixels to pin down the icon drawing rules. It
 * covers which identifier drawItemArtwork asks the icon source for, the precedence of a phone's
 * own icon, and the caching of sample images and treated foregrounds. It also covers the per-pixel
 * foreground treatment, placeholder hues, size thresholds, link badges, folder previews and plates
 * that follow the colour scheme. Tests that point setSampleImageFolder at a temporary directory
 * set it back to ":/sample-icons" at their end, so later tests see the bundled samples again. The
 * gallery test saves its pictures to the test artifact folder.
 */
#include "Gridloom/style/icon_views.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <cmath>

#include "Gridloom/style/iphone_view.h"
#include "sample_icon_source.h"

using namespace gridloom;
using gridloom::styletest::appItem;

namespace {

// Premultiplied canvas; with the default transparent fill, only what the icon code paints has any
// alpha.
QImage iconCanvas(int w, int h, QColor background = Qt::transparent) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(background);
  return image;
}

// Only appearance, wallpaper flag and scheme are set; every other DrawContext field keeps its
// default.
DrawContext context(IconAppearance appearance, bool onWallpaper, ColorScheme scheme = ColorScheme::light) {
  DrawContext ctx;
  ctx.iconAppearance = appearance;
  ctx.onWallpaper = onWallpaper;
  ctx.scheme = scheme;
  return ctx;
}

// A base image (orange plate, white ring) and its foreground layer (the ring alone), as a sample
// icon's two resources.
void writeSampleImages(const QString& folder, const QString& id) {
  QImage base(120, 120, QImage::Format_ARGB32);
  base.fill(QColor("#F28C28"));
  QImage fg(120, 120, QImage::Format_ARGB32);
  fg.fill(Qt::transparent);
  // Both images get a 14-wide white ring of radius 30 and a dark disc of radius 10 at the centre;
  // only the base has the orange fill behind them.
  for (QImage* image : {&base, &fg}) {
    QPainter p(image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 14));
    p.drawEllipse(QPointF(60, 60), 30, 30);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 30, 30));
    p.drawEllipse(QPointF(60, 60), 10, 10);
  }
  // A failed ASSERT here returns from this helper only; the calling test carries on with whatever
  // files exist.
  ASSERT_TRUE(base.save(folder + "/" + id + ".png"));
  ASSERT_TRUE(fg.save(folder + "/" + id + ".fg.png"));
}

HomeItem webClip(const std::string& id) { return HomeItem{ItemID(id), kind::WebClip{}, "Clip", {}}; }
HomeItem webApp(const std::string& id, const std::string& bundle) {
  return HomeItem{ItemID(id), kind::WebApp{bundle}, "Web App", {}};
}
// With withPage false the folder has no pages at all, which the folder test draws as an empty
// plate.
HomeItem folder(const std::vector<HomeItem>& items, bool withPage = true) {
  kind::Folder f{"Folder", {}};
  if (withPage) f.pages.push_back(items);
  return HomeItem{ItemID("folder.id"), f, "Folder", {}};
}
HomeItem unknownItem() { return HomeItem{ItemID("unknown.id"), kind::Unknown{}, "", {}}; }

// Hues wrap at 1, so the distance is the shorter way round: 0.95 and 0.05 give fmod 0.9, and
// min(0.9, 0.1) is 0.1.
double hueDistance(double a, double b) {
  const double d = std::fmod(std::abs(a - b), 1.0);
  return std::min(d, 1 - d);
}

}  // namespace

// A web app is asked for by its item identifier ("webapp.item"), not by its bundle. A folder, its
// inner items and an unknown item request nothing, and the expected list also fixes the order of
// requests.
TEST(IconViews, ArtworkPicksTheIdentifierByKindAndAsksOnlyARealPhone) {
  IconSourceMaps source;
  std::vector<std::string> requested;
  source.onRequest = [&](const std::string& id) { requested.push_back(id); };
  QImage image = iconCanvas(64, 64);
  QPainter p(&image);
  const DrawContext ctx;
  drawItemArtwork(p, appItem("com.example.app"), QRectF(0, 0, 60, 60), source, ctx);
  drawItemArtwork(p, webApp("webapp.item", "com.example.webapp"), QRectF(0, 0, 60, 60), source, ctx);
  drawItemArtwork(p, webClip("webclip.item"), QRectF(0, 0, 60, 60), source, ctx);
  drawItemArtwork(p, folder({appItem("inside.folder")}), QRectF(0, 0, 60, 60), source, ctx);
  drawItemArtwork(p, unknownItem(), QRectF(0, 0, 60, 60), source, ctx);
  EXPECT_EQ(requested, (std::vector<std::string>{"com.example.app", "webapp.item", "webclip.item"}));

  // With the sample flag set, drawing uses sample artwork only and the source sees no request.
  source.sample = true;
  requested.clear();
  drawItemArtwork(p, appItem("com.example.app"), QRectF(0, 0, 60, 60), source, ctx);
  EXPECT_TRUE(requested.empty());
}

TEST(IconViews, ThePhonesIconWinsOverSampleAndDrawnArtwork) {
  QTemporaryDir dir;
  writeSampleImages(dir.path(), "com.example.both");
  setSampleImageFolder(dir.path());
  IconSourceMaps source;
  QImage magenta(60, 60, QImage::Format_ARGB32);
  magenta.fill(Qt::magenta);
  source.icons["com.example.both"] = magenta;
  source.colors["com.example.both"] = "#00FF00";
  QImage image = iconCanvas(80, 80);
  QPainter p(&image);
  // The source supplies both an image and a colour for an identifier that also has sample files;
  // the magenta image must be what shows at the centre.
  drawAppIcon(p, QRectF(10, 10, 60, 60), "com.example.both", false, source, DrawContext{});
  p.end();
  EXPECT_EQ(image.pixelColor(40, 40), QColor(Qt::magenta));
  // Clipped to the icon shape: the corner stays clear of the image.
  EXPECT_LT(image.pixelColor(11, 11).alpha(), 60);
  // Restores the bundled sample folder for the tests that follow.
  setSampleImageFolder(":/sample-icons");
}

TEST(IconViews, SampleImagesAreLookedUpOnceFoundOrNot) {
  QTemporaryDir dir;
  setSampleImageFolder(dir.path());
  // A name not found is remembered as missing, so writing its files afterwards still gives no
  // image.
  EXPECT_FALSE(sampleImage("late.arrival", false));
  writeSampleImages(dir.path(), "late.arrival");
  EXPECT_FALSE(sampleImage("late.arrival", false)) << "a missing name is never looked up again";

  writeSampleImages(dir.path(), "early.bird");
  // Once found, the image is kept: deleting its file leaves the same image (equal cacheKey) on the
  // next lookup.
  const auto first = sampleImage("early.bird", false);
  ASSERT_TRUE(first);
  ASSERT_TRUE(QFile::remove(dir.path() + "/early.bird.png"));
  const auto again = sampleImage("early.bird", false);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->cacheKey(), first->cacheKey());

  // A treated foreground is cached per appearance; a sample without a foreground layer has none.
  const auto dark = treatedForeground("early.bird", IconAppearance::dark);
  ASSERT_TRUE(dark);
  ASSERT_TRUE(QFile::remove(dir.path() + "/early.bird.fg.png"));
  EXPECT_EQ(treatedForeground("early.bird", IconAppearance::dark)->cacheKey(), dark->cacheKey());
  EXPECT_FALSE(treatedForeground("never.there", IconAppearance::clear));
  EXPECT_FALSE(treatedForeground("early.bird", IconAppearance::standard));
  setSampleImageFolder(":/sample-icons");
}

TEST(IconViews, ForegroundTreatmentArithmetic) {
  struct Case {
    const char* what;
    IconAppearance appearance;
    bool invert;
    QRgb in;  // premultiplied bytes A, R, G, B as qRgba(R, G, B, A)
    std::array<int, 4> out;  // R, G, B, A
  };
  // Each case is one premultiplied pixel in and its expected bytes out; qRgba serves only as a
  // container for the four input bytes.
  const Case cases[] = {
      {"clear black", IconAppearance::clear, false, qRgba(0, 0, 0, 255), {158, 158, 158, 255}},
      {"clear white", IconAppearance::clear, false, qRgba(255, 255, 255, 255), {255, 255, 255, 255}},
      {"clear half-alpha white", IconAppearance::clear, false, qRgba(128, 128, 128, 128), {128, 128, 128, 128}},
      {"dark keeps colours", IconAppearance::dark, false, qRgba(200, 100, 50, 255), {200, 100, 50, 255}},
      {"tinted white", IconAppearance::tinted, false, qRgba(255, 255, 255, 255), {249, 188, 102, 255}},
      {"tinted black", IconAppearance::tinted, false, qRgba(0, 0, 0, 255), {74, 56, 30, 255}},
      {"inverted white in dark", IconAppearance::dark, true, qRgba(255, 255, 255, 255), {0, 0, 0, 255}},
      {"inverted black in dark", IconAppearance::dark, true, qRgba(0, 0, 0, 255), {255, 255, 255, 255}},
      {"inverted white in clear", IconAppearance::clear, true, qRgba(255, 255, 255, 255), {158, 158, 158, 255}},
      {"inverted white in tinted", IconAppearance::tinted, true, qRgba(255, 255, 255, 255), {74, 56, 30, 255}},
      {"transparent keeps its bytes", IconAppearance::tinted, true, qRgba(0, 0, 0, 0), {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // RGBA8888 is a byte-ordered format, so scanLine bytes 0 to 3 are R, G, B, A in memory on any
    // platform.
    QImage in(1, 1, QImage::Format_RGBA8888_Premultiplied);
    uchar* px = in.scanLine(0);
    px[0] = static_cast<uchar>(qRed(c.in));
    px[1] = static_cast<uchar>(qGreen(c.in));
    px[2] = static_cast<uchar>(qBlue(c.in));
    px[3] = static_cast<uchar>(qAlpha(c.in));
    const QImage out = treatForeground(in, c.appearance, c.invert);
    ASSERT_FALSE(out.isNull());
    const uchar* o = out.constScanLine(0);
    // The output is read in the same R, G, B, A byte order, so treatForeground's result is
    // expected in that layout.
    EXPECT_EQ((std::array<int, 4>{o[0], o[1], o[2], o[3]}), c.out);
  }
  // The standard appearance has no treatment, so treatForeground returns a null image.
  EXPECT_TRUE(treatForeground(QImage(4, 4, QImage::Format_ARGB32), IconAppearance::standard, false).isNull());
  // The inverted-sample check compares identifiers with exact case.
  EXPECT_TRUE(isInvertedSampleID("sample.calendar"));
  EXPECT_FALSE(isInvertedSampleID("sample.Calendar"));
}

TEST(IconViews, PlaceholderColourIsStablePerIdentifier) {
  // The empty identifier maps to a hue of 43/360.
  EXPECT_DOUBLE_EQ(placeholderHue(""), 43.0 / 360);
  // A fixed identifier keeps its hue across runs and builds.
  EXPECT_DOUBLE_EQ(placeholderHue("com.example.app"), placeholderHue(std::string("com.example.") + "app"));
  EXPECT_NE(placeholderHue("com.example.app"), placeholderHue("com.example.ap"));
  // The placeholder colour uses that hue with saturation 0.25, value 0.7 and full opacity.
  const QColor c = placeholderColor("");
  EXPECT_NEAR(c.hsvHueF(), 43.0 / 360, 1e-3);
  EXPECT_NEAR(c.hsvSaturationF(), 0.25, 1e-3);
  EXPECT_NEAR(c.valueF(), 0.7, 1e-3);
  EXPECT_EQ(c.alpha(), 255);
}

TEST(IconViews, SizeThresholdsOfGlyphAndBorders) {
  // Each boundary is pinned from both sides. The glyph appears from 8 points, the sample rim stays
  // 0.5 up to 32 inclusive, the drawn rim is 0.5 at 29 and wider by 29.2, and the edge is 0.35 at
  // 44.8.
  EXPECT_TRUE(drawnIconHasGlyph(8));
  EXPECT_FALSE(drawnIconHasGlyph(7.9));
  EXPECT_DOUBLE_EQ(sampleIconRimWidth(31.9), 0.5);
  EXPECT_DOUBLE_EQ(sampleIconRimWidth(32), 0.5);
  EXPECT_GT(sampleIconRimWidth(32.1), 0.5);
  EXPECT_DOUBLE_EQ(drawnIconRimWidth(29), 0.5);
  EXPECT_GT(drawnIconRimWidth(29.2), 0.5);
  EXPECT_DOUBLE_EQ(iconEdgeWidth(44.8), 0.35);
  EXPECT_GT(iconEdgeWidth(44.9), 0.35);

  // Below 8 points the glyph is gone: the icon's centre shows only the plate.
  auto centreSpread = [](double side) {
    QImage image = iconCanvas(40, 40);
    QPainter p(&image);
    // At 4x an icon of side 8 at (1, 1) covers device pixels 4 to 36, and the counted square 8 to
    // 28 lies inside it. The blue plate's grey level is about 100, so any pixel above 200 there is
    // glyph.
    p.scale(4, 4);
    drawDrawnIcon(p, QRectF(1, 1, side, side), QColor("#3366CC"), "heart.fill", false, IconAppearance::standard);
    p.end();
    int bright = 0;
    for (int y = 8; y < 28; ++y)
      for (int x = 8; x < 28; ++x) bright += qGray(image.pixel(x, y)) > 200;
    return bright;
  };
  EXPECT_GT(centreSpread(8), 0);
  EXPECT_EQ(centreSpread(7.9), 0);
}

TEST(IconViews, WebItemsGetALinkBadgeOnlyWithASampleSymbol) {
  IconSourceMaps source;
  // Both identifiers share a colour, and only one has a symbol, so any badge difference comes from
  // the symbol alone.
  source.colors["web.with"] = source.colors["web.without"] = "#203040";
  source.symbols["web.with"] = "star.fill";
  auto badgeInk = [&](const std::string& id) {
    QImage image = iconCanvas(128, 128);
    QPainter p(&image);
    drawAppIcon(p, QRectF(0, 0, 128, 128), id, true, source, DrawContext{});
    p.end();
    int ink = 0;  // bright pixels in the bottom-trailing corner where the badge sits
    for (int y = 92; y < 116; ++y)
      for (int x = 92; x < 116; ++x) ink += qGray(image.pixel(x, y)) > 180;
    return ink;
  };
  EXPECT_GT(badgeInk("web.with"), 20);
  EXPECT_EQ(badgeInk("web.without"), 0);
  // With no symbol, web items fall back to "globe" and other items to "app.dashed".
  EXPECT_EQ(drawnIconSymbol(nullptr, true), "globe");
  EXPECT_EQ(drawnIconSymbol(nullptr, false), "app.dashed");
}

TEST(IconViews, FolderShowsTheFirstNineItemsInReadingOrder) {
  IconSourceMaps source;
  std::vector<HomeItem> items;
  for (int i = 0; i < 12; ++i) {
    const std::string id = "app." + std::to_string(i);
    // Item i gets hue i * 30 degrees, so each of the twelve cells can be told apart by hue.
    source.colors[id] = QColor::fromHsv(i * 30, 255, 230).name().toStdString();
    items.push_back(appItem(id));
  }
  const double side = 192;  // u = 3: cells of 42, 12 apart, the grid 150 square
  auto cellColour = [&](const QImage& image, int index) {
    // Origin is 96 - 75 = 21 and the cell pitch is 42 + 12 = 54. Each sample point sits 6 in and
    // 36 down inside its cell, so index 4 (column 1, row 1) reads pixel (81, 111).
    const double origin = side / 2 - 75;
    const double x = origin + (index % 3) * 54 + 6;
    const double y = origin + (index / 3) * 54 + 36;
    return image.pixelColor(static_cast<int>(x), static_cast<int>(y));
  };
  QImage image = iconCanvas(192, 192, QColor(40, 40, 40));
  {
    QPainter p(&image);
    drawFolderIcon(p, QRectF(0, 0, side, side), items, source, context(IconAppearance::standard, true));
  }
  // Only the first nine items appear, row by row; items 9 to 11 have no cell.
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    const QColor c = cellColour(image, i);
    EXPECT_GT(c.hsvSaturationF(), 0.3);
    EXPECT_LT(hueDistance(c.hsvHueF(), i * 30 / 360.0), 12 / 360.0);
  }
  // Two items: the top row's first two cells, the others empty glass.
  QImage two = iconCanvas(192, 192, QColor(40, 40, 40));
  {
    QPainter p(&two);
    drawFolderIcon(p, QRectF(0, 0, side, side), std::span(items).first(2), source,
                   context(IconAppearance::standard, true));
  }
  // The second cell holds the second item, while cells 2 to 8 show only unsaturated glass.
  EXPECT_GT(cellColour(two, 1).hsvSaturationF(), 0.3);
  for (int i = 2; i < 9; ++i) EXPECT_LT(cellColour(two, i).hsvSaturationF(), 0.1) << i;

  // A folder without pages is an empty plate, drawn through ItemArtwork.
  QImage empty = iconCanvas(192, 192, QColor(40, 40, 40));
  {
    QPainter p(&empty);
    // drawItemArtwork must handle a folder with no pages and leave all nine cells empty.
    drawItemArtwork(p, folder({}, false), QRectF(0, 0, side, side), source, context(IconAppearance::standard, true));
  }
  for (int i = 0; i < 9; ++i) EXPECT_LT(cellColour(empty, i).hsvSaturationF(), 0.1) << i;
}

// Off the wallpaper the folder and locked plates take the scheme's primary foreground at 8 %: lighter than a dark
// background in dark, darker than a light one in light, never black glass on dark.
TEST(IconViews, FolderAndLockedPlatesOffTheWallpaperFollowTheScheme) {
  IconSourceMaps source;
  for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
    const bool dark = scheme == ColorScheme::dark;
    // The background is the scheme's stage colour, which the plate is compared against.
    const QColor background = Theme::stageTop.resolve(scheme);
    DrawContext ctx = context(IconAppearance::standard, false);
    ctx.scheme = scheme;
    for (const bool locked : {false, true}) {
      QImage image = iconCanvas(128, 128, background);
      {
        QPainter p(&image);
        if (locked) drawLockedIcon(p, QRectF(0, 0, 128, 128), ctx);
        else drawFolderIcon(p, QRectF(0, 0, 128, 128), {}, source, ctx);
      }
      const QColor plate = image.pixelColor(20, 64);  // inside the plate, clear of the glyph
      SCOPED_TRACE(std::string(dark ? "dark " : "light ") + (locked ? "locked" : "folder"));
      // Dark needs the plate at least 0.02 lighter than the background, and light needs it at
      // least 0.02 darker.
      if (dark) EXPECT_GT(plate.lightnessF(), background.lightnessF() + 0.02);
      else EXPECT_LT(plate.lightnessF(), background.lightnessF() - 0.02);
    }
  }
}

TEST(IconViews, SampleIconWithoutForegroundShowsOnlyThePlateInOtherAppearances) {
  QTemporaryDir dir;
  writeSampleImages(dir.path(), "with.layer");
  writeSampleImages(dir.path(), "no.layer");
  ASSERT_TRUE(QFile::remove(dir.path() + "/no.layer.fg.png"));
  setSampleImageFolder(dir.path());
  auto centre = [](const std::string& id, IconAppearance a) {
    QImage image = iconCanvas(120, 120);
    QPainter p(&image);
    drawSampleIcon(p, QRectF(0, 0, 120, 120), id, a);
    p.end();
    // The ring has centre (60, 60) and radius 30, so (60, 30) is its top.
    return image.pixelColor(60, 30);  // on the ring
  };
  // Without a foreground layer the white ring shows only in the standard appearance; in dark it is
  // gone and the plate alone shows.
  EXPECT_GT(centre("no.layer", IconAppearance::standard).lightness(), 200);
  EXPECT_LT(centre("no.layer", IconAppearance::dark).lightness(), 80);
  // With a layer, the ring is drawn over the dark plate and, when tinted, turns amber.
  EXPECT_GT(centre("with.layer", IconAppearance::dark).lightness(), 200);
  const QColor tinted = centre("with.layer", IconAppearance::tinted);
  EXPECT_GT(tinted.red(), tinted.blue() + 60) << "an amber ring";
  setSampleImageFolder(":/sample-icons");
}

// Every kind of item in the four appearances, off and on the wallpaper, at two sizes, for a
// reviewer to look at.
TEST(IconViews, GalleryRender) {
  QTemporaryDir dir;
  writeSampleImages(dir.path(), "sample.gallery");
  // The identifier "sample.calendar" makes this sample go through the inverted foreground path.
  writeSampleImages(dir.path(), "sample.calendar");
  setSampleImageFolder(dir.path());
  IconSourceMaps source;
  const auto sample = gridloom::styletest::loadSampleIcons(source);
  // The folder items below come from the returned entries.
  ASSERT_FALSE(sample.empty());
  QImage phoneIcon(120, 120, QImage::Format_ARGB32);
  {
    phoneIcon.fill(QColor("#5B3DF5"));
    QPainter p(&phoneIcon);
    p.setBrush(QColor("#FFD60A"));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(60, 60), 34, 34);
  }
  source.icons["com.example.real"] = phoneIcon;
  source.symbols["web.clip.symbol"] = "book.fill";
  source.colors["web.clip.symbol"] = "#0A84FF";

  std::vector<HomeItem> folderItems;
  for (std::size_t i = 0; i < 12 && i < sample.size(); ++i) folderItems.push_back(appItem(sample[i].id));
  // Later code picks items by index: 0 an app, 4 the sample icon, 7 the web clip with a symbol, 9
  // the full folder and 11 the unknown item.
  const std::vector<HomeItem> items = {
      appItem("com.apple.mobilesafari"), appItem("com.apple.mobilecal"), appItem("com.apple.Health"),
      appItem("com.example.real"),       appItem("sample.gallery"),      appItem("sample.calendar"),
      appItem("com.example.unstyled"),   webClip("web.clip.symbol"),     webClip("web.clip.plain"),
      folder(folderItems),               folder({folderItems[0], folderItems[1]}), unknownItem()};
  const double side = 60;
  const double gap = 16;
  const int columns = static_cast<int>(items.size());
  const int rowHeight = 76;
  // Twelve columns of 76 plus a trailing gap and a 140-wide label column give 912 + 16 + 140 =
  // 1068 pixels.
  const int width = static_cast<int>(columns * (side + gap) + gap) + 140;
  QImage image = iconCanvas(width, 8 * rowHeight + 40 + 120, QColor("#F3F5F8"));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // The wallpaper band starts at 4 * 76 = 304, under the four on-wallpaper rows that follow the
  // four rows off it.
  drawWallpaper(p, QRectF(0, 4 * rowHeight, width, 4 * rowHeight + 20));
  int row = 0;
  for (bool onWallpaper : {false, true}) {
    for (IconAppearance a : allIconAppearances) {
      // Rows on the wallpaper sit 10 lower so they start inside the band.
      const double y = row * rowHeight + 8 + (onWallpaper ? 10 : 0);
      p.setPen(onWallpaper ? Qt::white : Qt::black);
      p.drawText(QPointF(8, y + side / 2 + 4),
                 QString::fromLatin1(toString(a).data()) + (onWallpaper ? " / wallpaper" : ""));
      for (int i = 0; i < columns; ++i)
        drawItemArtwork(p, items[static_cast<std::size_t>(i)], QRectF(140 + gap + i * (side + gap), y, side, side),
                        source, context(a, onWallpaper));
      ++row;
    }
  }
  // Small sizes: 29, 20, 8 and 7.9 points, the glyph thresholds.
  double x = 140 + gap;
  const double y = 8 * rowHeight + 40;
  for (double s : {29.0, 20.0, 8.0, 7.9, 120.0}) {
    drawItemArtwork(p, items[0], QRectF(x, y, s, s), source, context(IconAppearance::standard, false));
    // Below 100 points the sample icon goes 40 lower, in a second row beneath the app icon.
    drawItemArtwork(p, items[4], QRectF(x, y + (s > 100 ? 0 : 40), s, s), source,
                    context(IconAppearance::standard, false));
    x += s + gap;
  }
  // The full folder follows the size row at 120 points.
  drawItemArtwork(p, items[9], QRectF(x, y, 120, 120), source, context(IconAppearance::standard, false));
  p.end();
  EXPECT_TRUE(image.save(QDir(GRIDLOOM_TEST_ARTIFACTS).filePath(QStringLiteral("icon-gallery.png"))));
  // The phone's own icon (a yellow disc on violet) in the first row, standard appearance.
  const QColor disc = image.pixelColor(int(140 + gap + 3 * (side + gap) + side / 2), int(8 + side / 2));
  EXPECT_GT(disc.red(), 200);
  EXPECT_LT(disc.blue(), 100);

  // Large, at 2x: a drawn web icon, a sample icon, a folder and the lock in every appearance.
  QImage large(2 * 1150, 2 * 160, QImage::Format_ARGB32_Premultiplied);
  // At a device pixel ratio of 2 the 2300 x 320 image is drawn in 1150 x 160 points, and the
  // wallpaper band spans y 75 to 165.
  large.setDevicePixelRatio(2);
  large.fill(QColor("#F3F5F8"));
  QPainter lp(&large);
  lp.setRenderHint(QPainter::Antialiasing);
  drawWallpaper(lp, QRectF(0, 75, large.width() / 2.0, 90));
  double lx = 10;
  for (IconAppearance a : allIconAppearances) {
    // Each appearance gets four items, each drawn off the wallpaper at y 10 and on it at y 90.
    // That is 68 points per item plus 8 between groups, so four groups of 280 fit in the
    // 1150-point width.
    for (std::size_t i : {std::size_t{7}, std::size_t{4}, std::size_t{9}, std::size_t{11}}) {
      drawItemArtwork(lp, items[i], QRectF(lx, 10, 60, 60), source, context(a, false));
      drawItemArtwork(lp, items[i], QRectF(lx, 90, 60, 60), source, context(a, true));
      lx += 68;
    }
    lx += 8;
  }
  lp.end();
  EXPECT_TRUE(large.save(QDir(GRIDLOOM_TEST_ARTIFACTS).filePath(QStringLiteral("icon-gallery-2x.png"))));
  setSampleImageFolder(":/sample-icons");
}
