// Icon colour extraction for the icon sizes a phone hands over, and the OKLab colour text round trip.
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <vector>

#include "layout/ok_color.h"
#include "usage/icon_colors.h"

namespace {

std::vector<std::uint8_t> iconPNG(int size) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      image.setPixel(x, y, qRgba((x * 255) / size, (y * 255) / size, 128, x > size / 8 ? 255 : 0));
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return {data.begin(), data.end()};
}

void IconColorFromPNG(benchmark::State& state) {
  const auto png = iconPNG(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(gridloom::IconColors::hex(png));
}
BENCHMARK(IconColorFromPNG)->Arg(60)->Arg(180)->Arg(1024)->Unit(benchmark::kMicrosecond);

// The decoding share of the above: the bytes to a QImage, nothing else.
void DecodePNGOnly(benchmark::State& state) {
  const auto png = iconPNG(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(QImage::fromData(png.data(), static_cast<int>(png.size()), "PNG"));
  }
}
BENCHMARK(DecodePNGOnly)->Arg(180)->Arg(1024)->Unit(benchmark::kMicrosecond);

void OKLabRoundTrip(benchmark::State& state) {
  int v = 0;
  for (auto _ : state) {
    const auto lab = gridloom::OKColor::lab((v & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, 0.5);
    benchmark::DoNotOptimize(gridloom::OKColor::hex(lab));
    v = (v + 7919) & 0xFFFF;
  }
}
BENCHMARK(OKLabRoundTrip);

}  // namespace

BENCHMARK_MAIN();
