#include "bench/bench_support.h"

#include <QApplication>
#include <QSettings>
#include <algorithm>
#include <cmath>
#include <ctime>

#include <qcoro/qcorotask.h>

#include "Gridloom/style/theme.h"
#include "layout/icon_state_codec.h"

namespace gridloom::bench {

BenchModel::BenchModel() {
  AppModelContext c;
  c.scheduler = scheduler;
  c.settings = std::make_shared<QSettings>(dir.filePath("bench.ini"), QSettings::IniFormat);
  c.appFolder = dir.path().toStdString();
  model = std::make_unique<AppModel>(c);
}

void adoptFifteenPagePhone(AppModel& model) {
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
  model.adoptRead(snapshot, layout);
}

CanvasBench::CanvasBench(Phone phone, bool reduceMotion)
    : model(*bench.model), image(QSize(1400, 900) * 2, QImage::Format_ARGB32_Premultiplied) {
  if (phone == Phone::sample) {
    QCoro::waitFor(model.openSample(std::chrono::milliseconds{0}));
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  } else {
    adoptFifteenPagePhone(model);
  }
  view = std::make_unique<CanvasView>(model, registry, driver);
  view->setReduceMotion(reduceMotion);
  view->resize(1400, 900);
  view->show();
  QCoreApplication::processEvents();
  image.setDevicePixelRatio(2);
  image.fill(Qt::transparent);
}

CanvasBench::~CanvasBench() = default;

void CanvasBench::paint(const QRegion& region) { view->render(&image, QPoint(), region, QWidget::DrawChildren); }

double percentile(std::vector<double> samples, double q) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  const auto rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(samples.size())));
  return samples[std::clamp<std::size_t>(rank, 1, samples.size()) - 1];
}

void reportFramePercentiles(benchmark::State& state, const std::vector<double>& frameMs, const std::string& prefix) {
  state.counters[prefix + "p50_ms"] = percentile(frameMs, 0.50);
  state.counters[prefix + "p95_ms"] = percentile(frameMs, 0.95);
  state.counters[prefix + "p99_ms"] = percentile(frameMs, 0.99);
}

double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

int runDrawingBenchmarks(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  registerFonts();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace gridloom::bench
