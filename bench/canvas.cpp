// Paint cost of the editor canvas in the row arrangement at 2x: a full repaint of the sample phone and of a full
// 15-page phone, and the repaint of only the region a moving tile dirties (its old and new place).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>
#include <memory>

#include <qcoro/qcorotask.h>

#include "Gridloom/canvas/canvas_view.h"
#include "Gridloom/model/app_model.h"
#include "Gridloom/model/scheduler.h"
#include "Gridloom/style/theme.h"
#include "layout/icon_state_codec.h"

using namespace gridloom;

namespace {

struct Stage {
  QTemporaryDir dir;
  std::unique_ptr<AppModel> model;
  DropRegistry registry;
  double clock = 0;
  AnimationDriver driver{[this] { return clock; }, nullptr};
  std::unique_ptr<CanvasView> view;
  QImage image{QSize(1400, 900) * 2, QImage::Format_ARGB32_Premultiplied};

  explicit Stage(bool samplePhone) {
    AppModelContext c;
    c.scheduler = std::make_shared<FakeScheduler>();
    c.settings = std::make_shared<QSettings>(dir.filePath("bench.ini"), QSettings::IniFormat);
    c.appFolder = dir.path().toStdString();
    model = std::make_unique<AppModel>(c);
    if (samplePhone) {
      QCoro::waitFor(model->openSample(std::chrono::milliseconds{0}));
      for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    } else {
      Layout layout;
      std::vector<InstalledApp> installed;
      auto app = [&](const std::string& id) {
        installed.push_back(InstalledApp{id, id});
        HomeItem item = IconStateCodec::appItem(InstalledApp{id, id});
        item.name = "App " + id.substr(id.size() - 3);
        return item;
      };
      for (int d = 0; d < 4; ++d) layout.dock.push_back(app("bench.dock." + std::to_string(100 + d)));
      for (int p = 0; p < 15; ++p) {
        Page page;
        for (int i = 0; i < 24; ++i) page.push_back(app("bench.app." + std::to_string(100 + p * 24 + i)));
        layout.pages.push_back(std::move(page));
      }
      Snapshot snapshot{DeviceInfo{"BENCH", "Phone", "iPhone17,1", "27.2", "iPhone"}, {}, installed,
                        DeviceProfile::phone("iPhone17,1"), {}, "fp"};
      model->adoptRead(snapshot, layout);
    }
    view = std::make_unique<CanvasView>(*model, registry, driver);
    view->setReduceMotion(true);
    view->resize(1400, 900);
    view->show();
    QCoreApplication::processEvents();
    image.setDevicePixelRatio(2);
  }

  void paint(const QRegion& region = {}) {
    image.fill(Qt::transparent);
    view->render(&image, QPoint(), region, QWidget::DrawChildren);
  }
};

void fullRepaint(benchmark::State& state, bool samplePhone) {
  Stage stage(samplePhone);
  stage.paint();  // warm the icon and shadow caches: a live canvas repaints warm
  for (auto _ : state) {
    stage.paint();
    benchmark::DoNotOptimize(stage.image.constBits());
  }
}

void movingTile(benchmark::State& state) {
  Stage stage(true);
  stage.paint();
  const TileLayout& tile = stage.view->stageLayout().tiles.front();
  const QRectF bounds = stage.view->stageToWidget(tile.bounds());
  int step = 0;
  for (auto _ : state) {
    // A tile moving 6 points a frame dirties its old and new place (rings and shadows included).
    const QRectF from = bounds.translated(step * 6 % 120, 0), to = from.translated(6, 0);
    const QRect dirty = from.united(to).adjusted(-12, -12, 12, 12).toAlignedRect();
    stage.paint(QRegion(dirty));
    benchmark::DoNotOptimize(stage.image.constBits());
    ++step;
  }
}

}  // namespace

BENCHMARK_CAPTURE(fullRepaint, sample, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(fullRepaint, fifteen_pages, false)->Unit(benchmark::kMillisecond);
BENCHMARK(movingTile)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  registerFonts();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
