/*
 * Turns one application view into one PNG at scale 2. renderScene applies the "--only" filter
 * through sceneWanted, then switches the appearance through an AppearanceOverride that the caller
 * keeps across scenes. It then builds the view, parents it into an off-screen window of the
 * content size, and waits for it to settle. captureScene fills the background, paints the optional
 * title bar and renders the window below it. saveDefaultSwitches and restoreDefaultSwitches
 * bracket a run's settings changes.
 */
#include "Gridloom/devtools/scene_renderer.h"

#include <qcoro/qcorotimer.h>

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSettings>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

#include "Gridloom/style/desktop_appearance.h"
#include "Gridloom/style/text_drawing.h"

namespace gridloom {

bool sceneWanted(const QString& name, const QStringList& arguments) {
  // indexOf finds only the first "--only". A missing value after it means no filter. With "--only
  // 01,2", "01-welcome" and "20-sidebar-light" are wanted but "02-connect-no-device" is not.
  const qsizetype at = arguments.indexOf(QStringLiteral("--only"));
  if (at < 0 || at + 1 >= arguments.size()) return true;
  const QStringList parts = arguments.at(at + 1).split(QLatin1Char(','), Qt::SkipEmptyParts);
  for (const QString& part : parts)
    if (name.startsWith(part, Qt::CaseSensitive)) return true;
  return false;
}

QColor sceneBackground(ColorScheme scheme) { return Theme::stageTop.resolve(scheme); }

void AppearanceOverride::set(ColorScheme scheme) {
  // Only the first set after a reset records the pre-run state. Later sets between scenes then
  // cannot overwrite it with an earlier scene's override.
  if (!saved_) {
    saved_ = true;
    // environment_ stays empty when the variable was unset. reset then removes the variable
    // instead of setting it to an empty value.
    if (qEnvironmentVariableIsSet("GRIDLOOM_APPEARANCE")) environment_ = qgetenv("GRIDLOOM_APPEARANCE");
    palette_ = QApplication::palette();
  }
  qputenv("GRIDLOOM_APPEARANCE", scheme == ColorScheme::dark ? "dark" : "light");
  QApplication::setPalette(appearancePalette(scheme));
}

void AppearanceOverride::reset() {
  // A reset with nothing saved does nothing. A later destructor call after an explicit reset is
  // therefore harmless.
  if (!saved_) return;
  saved_ = false;
  if (environment_)
    qputenv("GRIDLOOM_APPEARANCE", *environment_);
  else
    qunsetenv("GRIDLOOM_APPEARANCE");
  // Cleared so the next set records a fresh state.
  environment_.reset();
  QApplication::setPalette(palette_);
}

void drawSceneTitleBar(QPainter& painter, double width, const QString& title, ColorScheme scheme) {
  const bool dark = scheme == ColorScheme::dark;
  const QRectF bar(0, 0, width, kSceneTitleBarHeight);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(bar, dark ? QColor(0x22, 0x25, 0x2D) : QColor(0xE9, 0xEB, 0xEF));
  // A half-point hairline along the bar's bottom edge separates it from the content.
  painter.fillRect(QRectF(0, kSceneTitleBarHeight - 0.5, width, 0.5), Theme::hairline.resolve(scheme));
  // Close, minimise, zoom.
  const QColor buttons[] = {QColor(0xFF, 0x5F, 0x57), QColor(0xFE, 0xBC, 0x2E), QColor(0x28, 0xC8, 0x40)};
  for (int i = 0; i < 3; ++i) {
    // Buttons sit 20 points apart, starting 20 points in and vertically centred. Their centres are
    // (20, 14), (40, 14) and (60, 14).
    const QPointF centre(20 + 20 * i, kSceneTitleBarHeight / 2);
    painter.setPen(QPen(buttons[i].darker(dark ? 130 : 115), 0.5));
    painter.setBrush(buttons[i]);
    painter.drawEllipse(centre, 6, 6);
  }
  painter.setPen(Theme::inkSecondary.resolve(scheme));
  const QFont font = gridloom::font(Theme::headline, painter.device());
  drawTextCentred(painter, bar.center(), title, font, false);
  painter.restore();
}

QImage captureScene(QWidget& content, const SceneRequest& request) {
  const ColorScheme scheme = request.dark ? ColorScheme::dark : ColorScheme::light;
  const double top = request.chrome ? kSceneTitleBarHeight : 0;
  // Sizes are truncated after doubling. A width of 300.7 gives 601 pixels. A height of 400 with
  // chrome gives 2 × 428 = 856 pixels.
  const int pixelsWide = static_cast<int>(std::trunc(2 * request.width));
  const int pixelsHigh = static_cast<int>(std::trunc(2 * (request.height + top)));
  // A zero or negative size, or a failed allocation, returns a null image, which renderScene
  // counts as a failure.
  if (pixelsWide <= 0 || pixelsHigh <= 0) return {};
  QImage image(pixelsWide, pixelsHigh, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return {};
  // With a ratio of 2, the painter works in points, and everything drawn in point coordinates
  // lands at double resolution.
  image.setDevicePixelRatio(2);
  // render is called with DrawChildren only, so the window's own background is never painted. This
  // fill supplies it.
  image.fill(sceneBackground(scheme));
  QPainter painter(&image);
  if (request.chrome) drawSceneTitleBar(painter, request.width, request.title, scheme);
  // Content starts below the title bar when there is one. An empty region means the whole widget
  // is drawn.
  content.render(&painter, QPoint(0, static_cast<int>(top)), QRegion(), QWidget::DrawChildren);
  painter.end();
  return image;
}

namespace {

// The scene's window: the content at its size, never on a screen. Deleting it lets the view and its children go.
std::unique_ptr<QWidget> makeSceneWindow(QWidget* view, const SceneRequest& request) {
  auto window = std::make_unique<QWidget>();
  // The window can be shown, so layouts and polish run, without ever appearing on a screen.
  window->setAttribute(Qt::WA_DontShowOnScreen);
  window->setWindowTitle(request.title);
  window->setAutoFillBackground(true);
  QPalette palette = window->palette();
  palette.setColor(QPalette::Window, sceneBackground(request.dark ? ColorScheme::dark : ColorScheme::light));
  window->setPalette(palette);
  auto* layout = new QVBoxLayout(window.get());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The window now owns the view, so destroying the window deletes the view too.
  view->setParent(window.get());
  layout->addWidget(view);
  // Fractional sizes are rounded up here but truncated in captureScene. The window is never
  // smaller than the captured area.
  const QSize size(static_cast<int>(std::ceil(request.width)), static_cast<int>(std::ceil(request.height)));
  // A root view's minimum size must not push the window past the scene's size.
  view->setMinimumSize(0, 0);
  window->setFixedSize(size);
  window->move(-40000, -40000);
  return window;
}

}  // namespace

QCoro::Task<bool> renderScene(SceneView view, SceneRequest request, QString directory, QStringList arguments,
                              AppearanceOverride& appearance, std::chrono::milliseconds settle) {
  // A filtered-out scene counts as written, and its view is never built.
  if (!sceneWanted(request.name, arguments)) co_return true;
  // The appearance is set before view() runs, so the view is built under the scene's scheme.
  appearance.set(request.dark ? ColorScheme::dark : ColorScheme::light);
  QWidget* root = view();
  // A null view fails the scene without making a window or a file.
  if (!root) co_return false;
  std::unique_ptr<QWidget> window = makeSceneWindow(root, request);
  window->show();
  // The wait lets the event loop run layout, icon loading and animations before capture.
  co_await QCoro::sleepFor(settle);
  const QImage image = captureScene(*window, request);
  // The window, and with it the view, is destroyed when the coroutine ends.
  window->hide();
  // The && stops a null image from being saved. QImage::save replaces any file of the same name.
  co_return !image.isNull() && image.save(QDir(directory).filePath(request.name + QStringLiteral(".png")), "PNG");
}

SavedSwitches saveDefaultSwitches(QSettings& settings) {
  SavedSwitches saved;
  for (const DefaultSwitch& s : kDefaultSwitches) {
    const QString key = QString::fromLatin1(s.key);
    // contains separates a key with no value from one that holds a value. Restoring can then
    // remove the key instead of writing a value it never had.
    saved.emplace_back(key, settings.contains(key) ? std::optional<QVariant>(settings.value(key)) : std::nullopt);
  }
  return saved;
}

void restoreDefaultSwitches(QSettings& settings, const SavedSwitches& saved) {
  for (const auto& [key, value] : saved) {
    if (value)
      settings.setValue(key, *value);
    else
      settings.remove(key);
  }
  // Syncs so both the writes and the removals reach storage.
  settings.sync();
}

}  // namespace gridloom
