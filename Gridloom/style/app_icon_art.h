#pragma once
// The application's own icon, drawn in code at any size: a blue body holding a two-by-two grid of
// tiles, one slot empty and an orange tile lifted over it. Proportions follow a 1024-unit grid.
#include <QImage>
#include <QString>
#include <QStringList>
#include <span>

class QPainter;

namespace gridloom {

// Draws the icon into the square (0, 0, size, size) of the painter. Looks the same in every
// appearance.
void drawAppIconArt(QPainter& painter, double size);

// The icon as an image of exactly `pixels` pixels on each side.
QImage renderAppIconImage(int pixels);

struct IconFile {
  const char* name;  // without ".png"
  int pixels;
};

// The icon set's ten files, in writing order.
std::span<const IconFile> appIconSetFiles();
// The sizes a Linux desktop entry's hicolor theme uses.
std::span<const int> hicolorIconSizes();

struct IconWriteResult {
  QStringList written;   // paths written
  QStringList failures;  // one line per file that could not be written
  bool ok() const { return failures.isEmpty(); }
};

// Writes the ten icon-set PNGs into `folder` (which must exist; it is not created) and the
// 1024-pixel PNG to `path` (its folder is created). A file that fails is reported and the others
// are still written: the caller exits non-zero when anything failed.
IconWriteResult renderAppIcon(const QString& folder, const QString& path);

// Writes <root>/<n>x<n>/apps/<name>.png for every hicolor size, creating the folders.
IconWriteResult renderHicolorIcons(const QString& root, const QString& name = QStringLiteral("gridloom"));

}  // namespace gridloom
