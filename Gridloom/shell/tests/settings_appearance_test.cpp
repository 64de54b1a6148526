// The Settings window in light and dark: every pane's cards follow the appearance and their text stays readable.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTabWidget>

#include "Gridloom/style/desktop_appearance.h"
#include "Gridloom/style/tests/appearance_checks.h"
#include "Gridloom/style/tests/appearance_switch.h"
#include "Gridloom/window/settings_window.h"

namespace gridloom {
namespace {

class SettingsAppearanceTest : public ::testing::Test {
 protected:
  void SetUp() override { palette_ = QApplication::palette(); }
  void TearDown() override {
    qunsetenv("GRIDLOOM_APPEARANCE");
    QApplication::setPalette(palette_);
  }

 private:
  QPalette palette_;
};

TEST_F(SettingsAppearanceTest, EveryPaneFollowsLightAndDark) {
  for (const bool dark : {true, false}) {
    qputenv("GRIDLOOM_APPEARANCE", dark ? "dark" : "light");
    applyAppearanceToApplication();
    SettingsActions actions;
    actions.helperPath = QStringLiteral("/opt/gridloom/bin/gridloom-mcp");
    actions.version = QStringLiteral("1.0.0");
    SettingsWindow window(actions);
    window.show();
    QTabWidget* tabs = window.tabs();
    for (int i = 0; i < tabs->count(); ++i) {
      tabs->setCurrentIndex(i);
      QCoreApplication::processEvents();
      const QImage image = window.grab().toImage();
      const QString name = QStringLiteral("settings-%1-%2.png").arg(tabs->widget(i)->objectName(), dark ? "dark" : "light");
      image.save(QDir(GRIDLOOM_TEST_ARTIFACTS).filePath(name));
      EXPECT_EQ(testing::dominantColour(image, image.rect()).lightnessF() < 0.25, dark) << name.toStdString();
      const double ratio = image.devicePixelRatio();
      QList<QWidget*> texts;
      for (QLabel* l : tabs->widget(i)->findChildren<QLabel*>())
        if (!l->text().isEmpty()) texts << l;
      for (QAbstractButton* b : tabs->widget(i)->findChildren<QAbstractButton*>()) texts << b;
      ASSERT_FALSE(texts.isEmpty()) << name.toStdString();
      for (QWidget* w : texts) {
        if (!w->isVisibleTo(&window)) continue;
        const QRect area(w->mapTo(&window, QPoint(0, 0)) * ratio, w->size() * ratio);
        const QColor under = testing::dominantColour(image, area);
        const std::string what = name.toStdString() + ": " + w->metaObject()->className() + " " +
                                 (qobject_cast<QLabel*>(w) ? qobject_cast<QLabel*>(w)->text().left(30).toStdString() : "");
        // Secondary buttons and cards take the surface colour; primary buttons keep the accent in both.
        if (w->property("primary").toBool() == false) {
          EXPECT_EQ(under.lightnessF() < 0.3, dark) << what;
        }
        // Disabled controls (Screen Time, a missing region program) are dimmed on purpose.
        if (w->isEnabled()) {
          EXPECT_GE(testing::textContrast(image, area), 4.5) << what;
        }
      }
    }
  }
}

// Every pane, shown while the desktop switches between light and dark, draws what a fresh window draws.
TEST(SettingsAppearanceFollows, EveryPaneFollowsAChangeOfAppearance) {
  SettingsActions actions;
  actions.helperPath = QStringLiteral("/opt/gridloom/bin/gridloom-mcp");
  actions.version = QStringLiteral("1.0.0");
  for (int tab = 0; tab < SettingsWindow(actions).tabs()->count(); ++tab)
    testing::expectFollowsAppearance(
        [&]() -> std::unique_ptr<QWidget> {
          auto window = std::make_unique<SettingsWindow>(actions);
          window->tabs()->setCurrentIndex(tab);
          window->show();
          return window;
        },
        QStringLiteral("settings-%1").arg(tab));
}

}  // namespace
}  // namespace gridloom
