// Paint cost of the drawn phone, a page of icons and the app icon, rendered into images as a view
// would.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QImage>
#include <QPainter>

#include "Gridloom/style/app_icon_art.h"
#include "Gridloom/style/glass.h"
#include "Gridloom/style/icon_views.h"
#include "Gridloom/style/iphone_view.h"
#include "Gridloom/style/sample_device.h"
#include "Gridloom/style/symbol_registry.h"
#include "Gridloom/style/theme.h"
#include "bench/bench_support.h"

using namespace gridloom;

namespace {

// The image is the scaled body plus 8 pixels each way, with the size truncated to whole pixels.
// The translate by 4, 4 then leaves a 4-pixel margin on every side of the drawn phone.
void phone(benchmark::State& state, SampleDevice device, double scale) {
  const PhoneGeometry g(sampleDeviceProfile(device));
  const QSizeF body = g.bodySize() * scale;
  QImage image(static_cast<int>(body.width()) + 8, static_cast<int>(body.height()) + 8,
               QImage::Format_ARGB32_Premultiplied);
  PhoneContent content;
  content.spread = PhoneSpread{0, 3};
  for (auto _ : state) {
    // The fill clears the image each iteration, so every timed paint starts from the same
    // transparent pixels.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.translate(4, 4);
    drawPhone(p, g, scale, DrawContext{}, content);
    p.end();
    // Reading the pixel pointer through DoNotOptimize keeps the painting from being treated as
    // unused work.
    benchmark::DoNotOptimize(image.constBits());
  }
}

void stage(benchmark::State& state) {
  QImage image(1320, 860, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter p(&image);
    // Nothing clears the image between iterations; each one draws the dark-scheme backdrop over
    // the full 1320 x 860 rectangle.
    drawStageBackdrop(p, QRectF(0, 0, 1320, 860), ColorScheme::dark);
    p.end();
    benchmark::DoNotOptimize(image.constBits());
  }
}

void icon(benchmark::State& state) {
  // range(0) is the icon's pixel size, registered below as 64 and 1024.
  for (auto _ : state) benchmark::DoNotOptimize(renderAppIconImage(static_cast<int>(state.range(0))));
}

// The phone's pieces on their own: the wallpaper's five gradients uncached, the dock's glass
// with its (cached) shadow, one status-bar symbol.
void wallpaper(benchmark::State& state) {
  QImage image(402, 874, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter p(&image);
    // The painter is destroyed at the end of each iteration, which ends painting. Each iteration
    // therefore includes the painter's setup and teardown.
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
    // Draws one symbol into a 14 x 14 corner of a 32 x 32 image.
    drawSymbol(p, "wifi", QRectF(0, 0, 14, 14), Qt::white);
  }
}

// A phone page of 24 sample apps, drawn as the canvas draws them: colours and symbols from the
// sample resource, the icons on a 4 x 6 grid at the reference phone's icon size.
struct SamplePage {
  IconSourceMaps source;
  std::vector<HomeItem> items;
};

// Loaded once, by the static. If the file cannot be opened, an empty page comes back, and iconPage
// catches this through its item count.
const SamplePage& samplePage() {
  static const SamplePage page = [] {
    SamplePage s;
    s.source.sample = true;
    QFile f(QString::fromUtf8(GRIDLOOM_SOURCE_DIR) + QStringLiteral("/Gridloom/resources/sample-layout.json"));
    if (!f.open(QIODevice::ReadOnly)) return s;
    for (const QJsonValue& v : QJsonDocument::fromJson(f.readAll()).object().value("apps").toArray()) {
      const QJsonObject o = v.toObject();
      const std::string id = o.value("id").toString().toStdString();
      s.source.colors[id] = o.value("color").toString().toStdString();
      // A symbol is recorded only when "sf" is a string. Colours and symbols are kept for every
      // app in the file, but only the first 24 become items.
      if (o.value("sf").isString()) s.source.symbols[id] = o.value("sf").toString().toStdString();
      if (s.items.size() < 24) s.items.push_back(HomeItem{ItemID(id), kind::App{id}, id, {}});
    }
    return s;
  }();
  return page;
}

// cold: every cache emptied before each page; warm: the page as the canvas repaints it.
void iconPage(benchmark::State& state, IconAppearance appearance, bool cold) {
  const SamplePage& page = samplePage();
  const PhoneGeometry g(sampleDeviceProfile(SampleDevice::iPhone17Pro));
  const double dpr = 2;
  QImage image(static_cast<int>(g.screen.width() * dpr), static_cast<int>(g.screen.height() * dpr),
               QImage::Format_ARGB32_Premultiplied);
  // The image holds twice the screen's size in pixels. With the device pixel ratio set to 2, the
  // painter still works in the geometry's own units.
  image.setDevicePixelRatio(dpr);
  DrawContext ctx;
  ctx.iconAppearance = appearance;
  ctx = ctx.insidePhone();
  auto draw = [&] {
    QPainter p(&image);
    const QRectF grid = g.pageRects.front();
    // Item i goes to column i % 4 and row i / 4, so 24 items fill six rows. For example, item 9
    // sits at column 1, row 2, offset by one colPitch and two rowPitch from the first page rect's
    // top-left corner.
    for (std::size_t i = 0; i < page.items.size(); ++i) {
      const auto c = static_cast<double>(i % 4);
      const auto r = static_cast<double>(i / 4);
      drawItemArtwork(p, page.items[i], QRectF(grid.left() + c * g.colPitch, grid.top() + r * g.rowPitch, g.icon, g.icon),
                      page.source, ctx);
    }
  };
  // After SkipWithError the timed loop runs no iterations, so a missing resource reports an error
  // instead of timing a short page.
  if (page.items.size() != 24) state.SkipWithError("sample resource not found");
  // The warm case draws once before timing. That fills the caches, so the first timed iteration
  // costs the same as the later ones.
  if (!cold) draw();
  for (auto _ : state) {
    if (cold) {
      // Cache clearing happens with the timer paused, so only the redraw of the page is counted.
      state.PauseTiming();
      clearIconCaches();
      state.ResumeTiming();
    }
    image.fill(Qt::transparent);
    draw();
    benchmark::DoNotOptimize(image.constBits());
  }
}

}  // namespace

// The cold variants report in milliseconds and the warm ones in microseconds.
BENCHMARK_CAPTURE(iconPage, standard_cold, IconAppearance::standard, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(iconPage, dark_cold, IconAppearance::dark, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(iconPage, clear_cold, IconAppearance::clear, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(iconPage, tinted_cold, IconAppearance::tinted, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(iconPage, standard_warm, IconAppearance::standard, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(iconPage, dark_warm, IconAppearance::dark, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(iconPage, clear_warm, IconAppearance::clear, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(iconPage, tinted_warm, IconAppearance::tinted, false)->Unit(benchmark::kMicrosecond);
BENCHMARK(wallpaper)->Unit(benchmark::kMicrosecond);
BENCHMARK(dockGlass)->Unit(benchmark::kMicrosecond);
BENCHMARK(symbol)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(phone, iPhone17Pro_full, SampleDevice::iPhone17Pro, 1.0)->Unit(benchmark::kMillisecond);
// The thumbnail draws the same phone at a quarter of its size.
BENCHMARK_CAPTURE(phone, iPhone17Pro_thumbnail, SampleDevice::iPhone17Pro, 0.25)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(phone, iPadAir11_full, SampleDevice::iPadAir11, 1.0)->Unit(benchmark::kMillisecond);
BENCHMARK(stage)->Unit(benchmark::kMillisecond);
BENCHMARK(icon)->Arg(64)->Arg(1024)->Unit(benchmark::kMillisecond);

// Hands argument handling and the running of every benchmark registered above to the shared bench
// support.
int main(int argc, char** argv) { return bench::runDrawingBenchmarks(argc, argv); }
