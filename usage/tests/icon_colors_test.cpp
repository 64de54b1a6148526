/*
 * Tests IconColors::hex, which picks one hex colour for an icon from encoded image bytes or from a
 * QImage. Test icons are drawn pixel by pixel into a QImage and saved as PNG in memory, so every
 * case goes through decoding. Cases cover pixels that never qualify, exact single colours, a
 * majority colour winning, sparse pixels and scaling of a large icon. They also cover conversion
 * from Display P3 to sRGB, undecodable input, and a forged header claiming a huge image.
 */
#include "usage/icon_colors.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImage>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "layout/ok_color.h"

using namespace gridloom;

namespace {

using Bytes = std::vector<std::uint8_t>;

// QBuffer writes the encoded PNG into data, whose bytes are then copied into the returned vector.
Bytes png(const QImage& image) {
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, "PNG"));
  return Bytes(data.begin(), data.end());
}

// A 16 × 16 icon whose pixel at (x, y) is given by `colour` (non-premultiplied ARGB).
Bytes icon(const std::function<QRgb(int x, int y)>& colour, int size = 16) {
  // Format_ARGB32 is not premultiplied, so setPixel stores the given alpha and colour as they are.
  QImage image(size, size, QImage::Format_ARGB32);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) image.setPixel(x, y, colour(x, y));
  return png(image);
}

Bytes solid(QRgb colour) {
  return icon([=](int, int) { return colour; });
}

// Fully transparent black, used for background pixels that should not count.
constexpr QRgb kClear = qRgba(0, 0, 0, 0);

}  // namespace

// Together with the next test this sets the limits: all components 240 or above is near-white, all
// 15 or below is near-black, and alpha 127 is too transparent while 128 passes.
TEST(IconColorsTest, PixelsThatNeverQualify) {
  const struct {
    const char* what;
    QRgb colour;
  } cases[] = {
      {"transparent", kClear},
      {"white", qRgb(255, 255, 255)},
      {"black", qRgb(0, 0, 0)},
      {"every component 240", qRgb(240, 240, 240)},
      {"every component 15", qRgb(15, 15, 15)},
      {"alpha 127", qRgba(255, 0, 0, 127)},
  };
  for (const auto& c : cases) EXPECT_EQ(IconColors::hex(solid(c.colour)), std::nullopt) << c.what;
}

// A single qualifying colour filling the icon comes back exactly, as "#" plus two upper-case hex
// digits per component.
TEST(IconColorsTest, OneColourComesBackUnchanged) {
  const struct {
    QRgb colour;
    const char* expected;
  } cases[] = {
      {qRgb(255, 0, 0), "#FF0000"},
      {qRgb(255, 255, 239), "#FFFFEF"},  // one component below the near-white limit
      {qRgb(16, 0, 0), "#100000"},       // one component above the near-black limit
      {qRgb(0x3A, 0x7B, 0xD5), "#3A7BD5"},
      {qRgba(255, 0, 0, 128), "#FF0000"},  // alpha 128/255 passes; premultiplication is undone
  };
  for (const auto& c : cases) EXPECT_EQ(IconColors::hex(solid(c.colour)), c.expected) << c.expected;
}

TEST(IconColorsTest, TheMajorityWinsAndOutliersAreDiscarded) {
  const QRgb blue = qRgb(0x20, 0x60, 0xE0), orange = qRgb(0xF0, 0x90, 0x20);
  // Pixels are numbered row by row, so indices 0 to 199 (200 of 256) are blue and the other 56 are
  // orange. Blue wins, and orange leaves no trace in the result.
  const auto result = IconColors::hex(icon([&](int x, int y) { return y * 16 + x < 200 ? blue : orange; }));
  EXPECT_EQ(result, "#2060E0");
}

TEST(IconColorsTest, FewQualifyingPixelsGiveOneOfThemNeverAMixture) {
  const QRgb green = qRgb(0x10, 0xC0, 0x40), purple = qRgb(0x80, 0x20, 0xA0);
  // One green pixel among transparent ones still gives its exact colour.
  EXPECT_EQ(IconColors::hex(icon([&](int x, int y) { return x == 5 && y == 9 ? green : kClear; })), "#10C040");

  const auto two = IconColors::hex(icon([&](int x, int y) {
    if (x == 1 && y == 1) return green;
    if (x == 14 && y == 14) return purple;
    // White fills the rest but never qualifies, leaving two candidate pixels.
    return qRgb(255, 255, 255);
  }));
  ASSERT_TRUE(two);
  // With one pixel each, neither colour is a majority. Either answer is accepted, but a blend of
  // the two is not.
  EXPECT_TRUE(*two == "#10C040" || *two == "#8020A0") << *two;
}

TEST(IconColorsTest, LargeIconsAreScaledDown) {
  // A 512-pixel icon: a transparent frame around a solid teal square.
  const auto result = IconColors::hex(icon(
      [](int x, int y) { return x >= 64 && x < 448 && y >= 64 && y < 448 ? qRgb(0, 0x80, 0x80) : kClear; }, 512));
  // The answer must be exact teal, so any blending with the transparent frame at the square's edge
  // during scaling must not shift it.
  EXPECT_EQ(result, "#008080");
}

TEST(IconColorsTest, PixelsAreReadInSRGB) {
  // The same bytes tagged Display P3 are a more saturated colour than in sRGB.
  QImage image(16, 16, QImage::Format_ARGB32);
  image.fill(qRgb(0x40, 0xA0, 0x60));
  // setColorSpace only tags the image; its stored bytes stay 0x40, 0xA0, 0x60, and the PNG is
  // saved with that colour space.
  image.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
  const auto result = IconColors::hex(png(image));
  ASSERT_TRUE(result);
  // The reference is Qt's own conversion of the pixel to sRGB. A tolerance of 1 out of 255 per
  // component allows for rounding.
  const auto expected = image.convertedToColorSpace(QColorSpace::SRgb).pixel(0, 0);
  const auto rgb = OKColor::rgb(*result);
  ASSERT_TRUE(rgb);
  EXPECT_NEAR(rgb->r * 255, qRed(expected), 1.0);
  EXPECT_NEAR(rgb->g * 255, qGreen(expected), 1.0);
  EXPECT_NEAR(rgb->b * 255, qBlue(expected), 1.0);
  // Shows a conversion took place rather than the raw bytes being read.
  EXPECT_NE(*result, "#40A060");
}

TEST(IconColorsTest, BytesThatAreNotAnImageGiveNone) {
  const Bytes good = solid(qRgb(255, 0, 0));
  // Half of a valid PNG: the header parses but the image data is cut short.
  const Bytes truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
  const std::string text = "definitely not a picture";
  EXPECT_EQ(IconColors::hex(Bytes{}), std::nullopt);
  EXPECT_EQ(IconColors::hex(Bytes(text.begin(), text.end())), std::nullopt);
  // The first 40 bytes hold the signature and the whole IHDR chunk, but no complete image data.
  EXPECT_EQ(IconColors::hex(Bytes(good.begin(), good.begin() + 40)), std::nullopt);
  EXPECT_EQ(IconColors::hex(truncated), std::nullopt);
  // The QImage overload gives no colour for a null image.
  EXPECT_EQ(IconColors::hex(QImage()), std::nullopt);
}

TEST(IconColorsTest, AHeaderClaimingAHugeImageIsRefusedBeforeDecoding) {
  // Rewrite the IHDR of a real PNG to claim 60000 × 60000 pixels (the CRC is fixed up too).
  Bytes data = solid(qRgb(255, 0, 0));
  // Bytes 16 to 32 must exist: the width, the height and the CRC of the IHDR chunk.
  ASSERT_GT(data.size(), 33u);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    // Writes v big-endian, most significant byte first, as PNG stores its integers.
    for (int i = 0; i < 4; ++i) data[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
  };
  // Width at byte 16 and height at byte 20, after the 8-byte signature, the 4-byte length and the
  // 4-byte chunk type.
  put32(16, 60000);
  put32(20, 60000);
  std::uint32_t crc = 0xFFFFFFFFu;
  // PNG's CRC-32, computed bit by bit over the chunk type and its 13 data bytes (bytes 12 to 28).
  for (std::size_t i = 12; i < 29; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  // The final inversion gives the stored CRC at byte 29, so the chunk passes its check and only
  // the claimed size can lead to refusal.
  put32(29, ~crc);
  // 60000 × 60000 is 3.6 billion pixels, which must be refused without decoding.
  EXPECT_EQ(IconColors::hex(data), std::nullopt);
}
