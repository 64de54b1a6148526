/*
 * Picks one representative colour of an app icon. The byte overload decodes through QImageReader
 * after checking the header's size against maxDecodedPixels, then hands the image to the QImage
 * overload. That overload reduces the image with sampleBitmap to 16 × 16 premultiplied RGBA in
 * sRGB and un-premultiplies each pixel that is opaque enough. It drops near-white and near-black
 * pixels and converts the rest to OKLab. It then averages twice: first over all kept colours, then
 * over the half nearest that first mean.
 */
#include "usage/icon_colors.h"

#include <QBuffer>
#include <QByteArray>
#include <QColorSpace>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <vector>

#include "layout/ok_color.h"

namespace gridloom {

namespace {

constexpr int kSampleSize = 16;
// A pixel counts at alpha 128/255 (about 0.502) and above, while 127/255 is skipped, so
// un-premultiplying never divides by an alpha below one half.
constexpr double kAlphaThreshold = 0.5;
// A pixel is near-white when all three channels exceed 0.94, and near-black when all three stay
// below 0.06; mixed pixels are kept.
constexpr double kNearWhite = 0.94;
constexpr double kNearBlack = 0.06;

OKColor::Lab mean(const std::vector<OKColor::Lab>& colours, std::size_t count) {
  OKColor::Lab sum;
  for (std::size_t i = 0; i < count; ++i) {
    sum.l += colours[i].l;
    sum.a += colours[i].a;
    sum.b += colours[i].b;
  }
  const double n = static_cast<double>(count);
  return {sum.l / n, sum.a / n, sum.b / n};
}

double distanceSquared(const OKColor::Lab& x, const OKColor::Lab& y) {
  const double dl = x.l - y.l, da = x.a - y.a, db = x.b - y.b;
  return dl * dl + da * da + db * db;
}

// The icon scaled into a 16 × 16 sRGB bitmap, RGBA bytes with premultiplied alpha.
QImage sampleBitmap(const QImage& image) {
  QImage source = image;
  const QColorSpace space = source.colorSpace();
  // Only images that declare a valid colour space other than sRGB are converted; images without a
  // valid space are taken as sRGB, and a failed conversion keeps the original pixels.
  if (space.isValid() && space != QColorSpace(QColorSpace::SRgb)) {
    QImage converted = source.convertedToColorSpace(QColorSpace::SRgb);
    if (!converted.isNull()) source = std::move(converted);
  }
  // Area-averaging downscale of premultiplied pixels, so transparent edges do not bleed colour.
  source = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (source.isNull()) return {};
  QImage scaled = source.size() == QSize(kSampleSize, kSampleSize)
                      ? source
                      : source.scaled(kSampleSize, kSampleSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  if (scaled.isNull()) return {};
  return scaled.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
}

}  // namespace

std::optional<std::string> IconColors::hex(std::span<const std::uint8_t> imageData) {
  if (imageData.empty()) return std::nullopt;
  // fromRawData wraps the span without copying, so the span must outlive buffer and reader, which
  // it does because both are local to this call.
  QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(imageData.data()),
                                             static_cast<qsizetype>(imageData.size()));
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::ReadOnly)) return std::nullopt;
  QImageReader reader(&buffer);
  if (!reader.canRead()) return std::nullopt;
  const QSize size = reader.size();  // from the header, before any pixel is allocated
  // The product is formed in 64 bits, so a claimed 100000 × 100000 cannot overflow int; a size the
  // header does not give is invalid and skips the check.
  if (size.isValid() && static_cast<std::int64_t>(size.width()) * size.height() > maxDecodedPixels) {
    return std::nullopt;
  }
  QImage image;
  if (!reader.read(&image)) return std::nullopt;
  return hex(image);
}

std::optional<std::string> IconColors::hex(const QImage& image) {
  if (image.isNull()) return std::nullopt;
  const QImage bitmap = sampleBitmap(image);
  if (bitmap.isNull() || bitmap.width() != kSampleSize || bitmap.height() != kSampleSize) return std::nullopt;

  std::vector<OKColor::Lab> colours;
  colours.reserve(kSampleSize * kSampleSize);
  for (int y = 0; y < kSampleSize; ++y) {
    const uchar* px = bitmap.constScanLine(y);
    for (int x = 0; x < kSampleSize; ++x, px += 4) {
      const double alpha = px[3] / 255.0;
      if (alpha < kAlphaThreshold) continue;
      // Rounding in the downscale can leave a channel above its alpha; for example 200 over alpha
      // 190 gives about 1.05, which is clamped to 1.0.
      const double r = std::min(px[0] / 255.0 / alpha, 1.0);
      const double g = std::min(px[1] / 255.0 / alpha, 1.0);
      const double b = std::min(px[2] / 255.0 / alpha, 1.0);
      if (std::min({r, g, b}) > kNearWhite || std::max({r, g, b}) < kNearBlack) continue;
      colours.push_back(OKColor::lab(r, g, b));
    }
  }
  if (colours.empty()) return std::nullopt;

  const OKColor::Lab first = mean(colours, colours.size());
  // stable_sort keeps colours at equal distance in scan order, so the chosen half does not vary
  // between runs.
  std::stable_sort(colours.begin(), colours.end(), [&](const OKColor::Lab& x, const OKColor::Lab& y) {
    return distanceSquared(x, first) < distanceSquared(y, first);
  });
  // Rounding up keeps the second mean non-empty: 7 colours give 4 and 1 colour gives 1.
  const OKColor::Lab second = mean(colours, (colours.size() + 1) / 2);
  return OKColor::hex(second.l, second.a, second.b);
}

}  // namespace gridloom
