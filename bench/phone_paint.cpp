// Paint cost of the drawn phone and the app icon, rendered into images as a view would.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "Gridloom/style/app_icon_art.h"
#include "Gridloom/style/glass.h"
#include "Gridloom/style/iphone_view.h"
#include "Gridloom/style/sample_device.h"
#include "Gridloom/style/symbol_registry.h"
#include "Gridloom/style/theme.h"

using namespace gridloom;

namespace {

void phone(benchmark::State& state, SampleDevice device, double scale) {
  const PhoneGeometry g(sampleDeviceProfile(device));
  const QSizeF body = g.bodySize() * scale;
  QImage image(static_cast<int>(body.width()) + 8, static_cast<int>(body.height()) + 8,
               QImage::Format_ARGB32_Premultiplied);
  PhoneContent content;
  content.spread = PhoneSpread{0, 3};
  for (auto _ : state) {
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.translate(4, 4);
    drawPhone(p, g, scale, DrawContext{}, content);
    p.end();
    benchmark::DoNotOptimize(image.constBits());
  }
}

void stage(benchmark::State& state) {
  QImage image(1320, 860, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter p(&image);
    drawStageBackdrop(p, QRectF(0, 0, 1320, 860), ColorScheme::dark);
    p.end();
    benchmark::DoNotOptimize(image.constBits());
  }
}

void icon(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(renderAppIconImage(static_cast<int>(state.range(0))));
}

// The phone's pieces on their own: the wallpaper's five gradients uncached, the dock's glass
// with its (cached) shadow, one status-bar symbol.
void wallpaper(benchmark::State& state) {
  QImage image(402, 874, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter p(&image);
    drawWallpaper(p, QRectF(0, 0, 402, 874));
  }
}

void dockGlass(benchmark::State& state) {
  QImage image(402, 874, QImage::Format_ARGB32_Premultiplied);
  DrawContext ctx;
  ctx.onWallpaper = true;
  for (auto _ : state) {
    QPainter p(&image);
    drawLiquidGlass(p, RoundedShape{QRectF(14, 747, 374, 92), 34}, LiquidGlass{1, 0.2, Qt::white, false, true}, ctx);
  }
}

void symbol(benchmark::State& state) {
  QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter p(&image);
    drawSymbol(p, "wifi", QRectF(0, 0, 14, 14), Qt::white);
  }
}

}  // namespace

BENCHMARK(wallpaper)->Unit(benchmark::kMicrosecond);
BENCHMARK(dockGlass)->Unit(benchmark::kMicrosecond);
BENCHMARK(symbol)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(phone, iPhone17Pro_full, SampleDevice::iPhone17Pro, 1.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(phone, iPhone17Pro_thumbnail, SampleDevice::iPhone17Pro, 0.25)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(phone, iPadAir11_full, SampleDevice::iPadAir11, 1.0)->Unit(benchmark::kMillisecond);
BENCHMARK(stage)->Unit(benchmark::kMillisecond);
BENCHMARK(icon)->Arg(64)->Arg(1024)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  registerFonts();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
