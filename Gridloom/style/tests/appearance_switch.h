#pragma once
// A change of appearance while a view shows, as the desktop makes it: the stored desktop answer changes and the
// application re-themes. The check every widget family runs: a view built in one appearance and switched to the other
// draws exactly what a view built fresh in the other draws.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPalette>
#include <QWidget>
#include <functional>
#include <memory>

#include "Gridloom/style/animation_driver.h"
#include "Gridloom/style/desktop_appearance.h"
#include "Gridloom/style/tests/shared_animations.h"

namespace gridloom::testing {

// Holds the process's appearance for one test: the overrides are cleared (the desktop's answer decides), and the
// answer, the overrides and the palette are put back at the end.
class AppearanceSwitch {
 public:
  AppearanceSwitch()
      : saved_(desktopAppearance()), palette_(QApplication::palette()), forced_(qgetenv("GRIDLOOM_APPEARANCE")),
        motion_(qgetenv("GRIDLOOM_REDUCE_MOTION")), flash_(QApplication::cursorFlashTime()) {
    qunsetenv("GRIDLOOM_APPEARANCE");
    qunsetenv("GRIDLOOM_REDUCE_MOTION");
    QApplication::setCursorFlashTime(0);  // a steady caret: two pictures never catch it in different phases
  }
  ~AppearanceSwitch() {
    QApplication::setCursorFlashTime(flash_);
    restore("GRIDLOOM_APPEARANCE", forced_);
    restore("GRIDLOOM_REDUCE_MOTION", motion_);
    setDesktopAppearance(saved_);
    applyAppearanceToApplication();
    QApplication::setPalette(palette_);
  }
  AppearanceSwitch(const AppearanceSwitch&) = delete;
  AppearanceSwitch& operator=(const AppearanceSwitch&) = delete;

  // The desktop now says `scheme` (and, when given, animations on or off), as its change signal would.
  void to(ColorScheme scheme, std::optional<bool> reduceMotion = std::nullopt) {
    DesktopAppearance desktop = desktopAppearance();
    desktop.portalColorScheme = scheme == ColorScheme::dark ? 1u : 2u;
    if (reduceMotion) desktop.portalEnableAnimations = !*reduceMotion;
    setDesktopAppearance(desktop);
    applyAppearanceToApplication();
  }

 private:
  static void restore(const char* name, const QByteArray& value) {
    if (value.isNull()) qunsetenv(name);
    else qputenv(name, value);
  }
  DesktopAppearance saved_;
  QPalette palette_;
  QByteArray forced_, motion_;
  int flash_;
};

// What `widget` shows once the events waiting now (layout, deferred updates) are handled and the controls' feedback
// on the application's own animation driver (a new chip's selection, a button's press) has come to rest.
inline QImage settledPicture(QWidget& widget) {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  settleSharedAnimations();
  QCoreApplication::processEvents();
  return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Pixel for pixel. The switched picture is left in the test artifacts under `name`; on a difference the fresh one and
// a map of the differing pixels too, and the message gives the box they lie in.
inline ::testing::AssertionResult samePicture(const QImage& shown, const QImage& fresh, const QString& name) {
  const QDir dir(QString::fromUtf8(GRIDLOOM_TEST_ARTIFACTS));
  shown.save(dir.filePath(name + QStringLiteral("-switched.png")));
  if (shown.size() != fresh.size()) {
    fresh.save(dir.filePath(name + QStringLiteral("-fresh.png")));
    return ::testing::AssertionFailure() << name.toStdString() << ": sizes differ";
  }
  QImage map(shown.size(), QImage::Format_ARGB32);
  map.fill(Qt::white);
  QRect box;
  int count = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x)
      if (shown.pixel(x, y) != fresh.pixel(x, y)) {
        map.setPixel(x, y, qRgb(255, 0, 0));
        box |= QRect(x, y, 1, 1);
        ++count;
      }
  if (count == 0) return ::testing::AssertionSuccess();
  fresh.save(dir.filePath(name + QStringLiteral("-fresh.png")));
  map.save(dir.filePath(name + QStringLiteral("-difference.png")));
  return ::testing::AssertionFailure() << name.toStdString() << ": " << count << " pixels differ within (" << box.x()
                                       << ", " << box.y() << ") " << box.width() << " x " << box.height();
}

// For each direction (light to dark, dark to light): `make` builds the view in the first appearance, which then
// changes; its picture must equal that of a view `make` builds in the second. `make` shows and sizes the view.
inline void expectFollowsAppearance(const std::function<std::unique_ptr<QWidget>()>& make, const QString& name) {
  AppearanceSwitch appearance;
  for (const ColorScheme from : {ColorScheme::light, ColorScheme::dark}) {
    const ColorScheme to = from == ColorScheme::light ? ColorScheme::dark : ColorScheme::light;
    const QString label = name + (to == ColorScheme::dark ? QStringLiteral("-to-dark") : QStringLiteral("-to-light"));
    appearance.to(from);
    const std::unique_ptr<QWidget> shown = make();
    const QImage before = settledPicture(*shown);
    appearance.to(to);
    const QImage switched = settledPicture(*shown);
    const std::unique_ptr<QWidget> fresh = make();
    const QImage expected = settledPicture(*fresh);
    EXPECT_NE(before, expected) << label.toStdString() << ": the two appearances look the same";
    EXPECT_TRUE(samePicture(switched, expected, label));
  }
}

}  // namespace gridloom::testing
