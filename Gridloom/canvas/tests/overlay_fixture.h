#pragma once
// A canvas on the sample phone or a hand-built layout, shown and at rest, with an injected animation clock, mouse
// helpers and a render to build/test-artifacts/ over the stage backdrop in light or dark.
#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <memory>
#include <stdexcept>

#include "Gridloom/canvas/canvas_view.h"
#include "Gridloom/canvas/drag_engine.h"
#include "Gridloom/canvas/drag_layer.h"
#include "Gridloom/model/tests/model_fixture.h"
#include "Gridloom/style/glass.h"

namespace gridloom::testing {

class CanvasFixture : public ModelTest {
 protected:
  ~CanvasFixture() override {
    view.reset();  // the layers go with the canvas, before the registry
    qunsetenv("GRIDLOOM_APPEARANCE");
  }

  AppModel& sample(SampleDevice device = SampleDevice::iPhone17Pro) {
    AppModel& m = model();
    m.setSampleDevice(device);
    QCoro::waitFor(m.openSample(std::chrono::milliseconds{0}));
    pump();
    return m;
  }

  CanvasView& canvas(QSize size = QSize(1400, 900)) {
    view = std::make_unique<CanvasView>(model(), registry, driver);
    view->setReduceMotion(false);
    view->resize(size);
    view->show();
    QCoreApplication::processEvents();
    settle();
    return *view;
  }

  void advance(double seconds) {
    clock += seconds;
    driver.tick();
  }
  void settle() {
    for (int i = 0; i < 200 && driver.isRunning(); ++i) advance(1.0 / 60);
  }

  // The bare stage backdrop at 2x: what a render shows where the canvas draws nothing.
  static QImage backdrop(QSize size, ColorScheme scheme = ColorScheme::light) {
    QImage image(size * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    {
      QPainter p(&image);
      drawStageBackdrop(p, QRectF(QPointF(), size), scheme);
    }
    return image;
  }
  // The canvas and its child widgets over the backdrop, left in build/test-artifacts/<name>-<light|dark>.png.
  QImage render(const QString& name, ColorScheme scheme = ColorScheme::light) {
    qputenv("GRIDLOOM_APPEARANCE", scheme == ColorScheme::dark ? "dark" : "light");
    QImage image = backdrop(view->size(), scheme);
    view->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    QDir().mkpath(GRIDLOOM_TEST_ARTIFACTS);
    image.save(QDir(GRIDLOOM_TEST_ARTIFACTS)
                   .filePath(name + (scheme == ColorScheme::dark ? "-dark" : "-light") + ".png"));
    qunsetenv("GRIDLOOM_APPEARANCE");
    return image;
  }
  // A close-up of a widget rect of a render, left beside it as <name>.png.
  static void saveCrop(const QImage& image, const QRectF& widgetRect, const QString& name) {
    image.copy(QRectF(widgetRect.topLeft() * 2, widgetRect.size() * 2).toAlignedRect())
        .save(QDir(GRIDLOOM_TEST_ARTIFACTS).filePath(name + ".png"));
  }
  static QColor at(const QImage& image, QPointF p) { return image.pixelColor((p * 2).toPoint()); }

  // Mouse events in canvas widget coordinates. `button` is the one pressed or released, or the one held during a
  // move (Qt::NoButton: a move with none held); as Qt sends them, a move itself names no button.
  void mouse(QEvent::Type type, QPointF p, Qt::MouseButton button = Qt::LeftButton,
             Qt::KeyboardModifiers modifiers = {}) {
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, p, view->mapToGlobal(p), type == QEvent::MouseMove ? Qt::NoButton : button, buttons,
                  modifiers);
    QApplication::sendEvent(view.get(), &e);
  }
  void click(QPointF p, Qt::KeyboardModifiers modifiers = {}) {
    mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, modifiers);
    mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton, modifiers);
  }
  // A click followed by the double-click press and its release, as Qt delivers a double click.
  void doubleClick(QPointF p, Qt::KeyboardModifiers modifiers = {}) {
    click(p, modifiers);
    mouse(QEvent::MouseButtonDblClick, p, Qt::LeftButton, modifiers);
    mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton, modifiers);
  }
  QPointF widgetPoint(const QRectF& stageRect) const { return view->stageToWidget(stageRect.center()); }

  double clock = 0;
  AnimationDriver driver{[this] { return clock; }, nullptr};
  DropRegistry registry;
  std::unique_ptr<CanvasView> view;
};

// The sample phone on a canvas with the drag engine attached and the drag layer over it, as the editor stacks them.
class DragCanvasFixture : public CanvasFixture {
 protected:
  void SetUp() override {
    sample();
    canvas();
    engine = std::make_unique<DragEngine>(model(), registry);
    engine->attach(*view);
    layer = new DragLayer(*engine, driver, view.get());
    layer->show();  // a child added to a shown canvas shows only when told
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    delete layer;  // it lets go of the engine
    layer = nullptr;
    engine.reset();
  }
  const TileLayout& tileOnPage0(int index) {
    int seen = 0;
    for (const TileLayout& t : view->stageLayout().tiles)
      if (t.page == 0 && seen++ == index) return t;
    throw std::runtime_error("no tile");
  }

  std::unique_ptr<DragEngine> engine;
  DragLayer* layer = nullptr;
};

}  // namespace gridloom::testing
