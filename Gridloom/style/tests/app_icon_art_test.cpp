/*
 * Checks the icon renderer by writing into temporary folders and reading the PNGs back.
 * renderAppIcon fills an icon-set folder and writes one large image, and its IconWriteResult lists
 * written paths and failures; the tests compare those counts with appIconSetFiles and check image
 * sizes and sampled pixels of the 1024-pixel art. Further cases cover a second run giving
 * identical bytes, a missing icon-set folder, an unwritable large path, and the hicolor size tree.
 */
#include "Gridloom/style/app_icon_art.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

using namespace gridloom;

namespace {

// Converting after loading gives every image one pixel format, so pixel reads and whole-image
// comparisons do not depend on how each PNG decoded.
QImage load(const QString& path) { return QImage(path).convertToFormat(QImage::Format_ARGB32); }

}  // namespace

TEST(AppIconArt, WritesTheIconSetAndTheLargeImage) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  const QString set = tmp.filePath("Gridloom.iconset");
  ASSERT_TRUE(QDir().mkpath(set));
  // The large image's parent folders are missing, so the renderer must create them itself.
  const QString large = tmp.filePath("nested/deeper/icon-1024.png");  // its folders do not exist yet

  const IconWriteResult result = renderAppIcon(set, large);
  EXPECT_TRUE(result.ok()) << result.failures.join('\n').toStdString();
  // 11 paths: the 10 icon-set files plus the large image.
  EXPECT_EQ(result.written.size(), 11);
  ASSERT_EQ(appIconSetFiles().size(), 10u);
  for (const IconFile& f : appIconSetFiles()) {
    const QImage image = load(QDir(set).filePath(QString::fromLatin1(f.name) + ".png"));
    EXPECT_EQ(image.size(), QSize(f.pixels, f.pixels)) << f.name;
  }
  const QImage big = load(large);
  ASSERT_EQ(big.size(), QSize(1024, 1024));

  // Equal pixel counts give identical images.
  EXPECT_EQ(load(QDir(set).filePath("icon_32x32.png")), load(QDir(set).filePath("icon_16x16@2x.png")));
  EXPECT_EQ(load(QDir(set).filePath("icon_512x512@2x.png")), big);

  // The art: transparent margin, blue body, white tile, orange lifted tile, dashed slot edge.
  EXPECT_EQ(qAlpha(big.pixel(20, 20)), 0);
  // Sample coordinates are written as 100 plus an offset, with the points chosen to land on the
  // body, the white tile and the lifted tile.
  const QColor body = big.pixelColor(100 + 40, 100 + 412);
  EXPECT_GT(body.blue(), body.red() + 60);
  const QColor tile = big.pixelColor(100 + 270, 100 + 270);
  EXPECT_GT(tile.red(), 200);
  EXPECT_GT(tile.green(), 200);
  const QColor lifted = big.pixelColor(100 + 496, 100 + 490);
  EXPECT_GT(lifted.red(), 230);
  EXPECT_LT(lifted.blue(), 140);
  // The body's shadow falls within the margin below it.
  EXPECT_GT(qAlpha(big.pixel(512, 100 + 824 + 10)), 0);
  EXPECT_EQ(qAlpha(big.pixel(512, 1023)), 0);

  // Saved only for inspection; the test asserts the save works.
  EXPECT_TRUE(big.save(QDir(GRIDLOOM_TEST_ARTIFACTS).filePath("app-icon.png")));

  // A second run replaces every file with the same content.
  const QByteArray before = [&] {
    QFile f(large);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }();
  EXPECT_TRUE(renderAppIcon(set, large).ok());
  QFile again(large);
  ASSERT_TRUE(again.open(QIODevice::ReadOnly));
  EXPECT_EQ(again.readAll(), before);
}

TEST(AppIconArt, AMissingIconSetFolderIsAnErrorButTheLargeImageIsStillWritten) {
  QTemporaryDir tmp;
  const QString set = tmp.filePath("missing.iconset");
  const QString large = tmp.filePath("out/icon.png");
  const IconWriteResult result = renderAppIcon(set, large);
  EXPECT_FALSE(result.ok());
  // One failure for each of the 10 icon-set files, while the large image is still written.
  EXPECT_EQ(result.failures.size(), 10);
  EXPECT_FALSE(QDir(set).exists());  // not created
  EXPECT_EQ(result.written, QStringList{large});
  EXPECT_EQ(QImage(large).size(), QSize(1024, 1024));
}

TEST(AppIconArt, AnUnwritableLargeImageIsAnError) {
  QTemporaryDir tmp;
  // A plain file named "file" makes "file/icon.png" impossible to create, because its parent is a
  // file and not a folder.
  QFile blocker(tmp.filePath("file"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  ASSERT_TRUE(QDir().mkpath(tmp.filePath("set")));
  const IconWriteResult result = renderAppIcon(tmp.filePath("set"), tmp.filePath("file/icon.png"));
  EXPECT_FALSE(result.ok());
  // The icon set is still written in full, 10 files.
  EXPECT_EQ(result.written.size(), 10);
}

TEST(AppIconArt, HicolorSizes) {
  QTemporaryDir tmp;
  const IconWriteResult result = renderHicolorIcons(tmp.path());
  EXPECT_TRUE(result.ok());
  for (int n : hicolorIconSizes()) {
    // Each size goes under NxN/apps/gridloom.png.
    const QImage image(QDir(tmp.path()).filePath(QStringLiteral("%1x%1/apps/gridloom.png").arg(n)));
    EXPECT_EQ(image.size(), QSize(n, n)) << n;
  }
  // Small sizes keep their proportions: the body still fills the middle.
  const QImage tiny = renderAppIconImage(16);
  // At 16 pixels the centre is still nearly opaque and the corner transparent.
  EXPECT_GT(qAlpha(tiny.pixel(8, 8)), 200);
  EXPECT_EQ(qAlpha(tiny.pixel(0, 0)), 0);
}
