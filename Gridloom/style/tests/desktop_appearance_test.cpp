/*
 * Checks how the desktop's published appearance becomes a colour scheme and a reduce-motion flag.
 * resolveAppearance ranks the environment overrides first, then the portal's answer, then GTK, and
 * parseGtkSettings and readGtkAppearance supply the GTK part. setDesktopAppearance stores a
 * process-wide answer that systemColorScheme, reduceMotionEnabled and applyAppearanceToApplication
 * read back. The fixture saves and restores that stored answer and clears both override variables,
 * so a test's changes don't leak into the next one.
 */
#include "Gridloom/style/desktop_appearance.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPalette>
#include <QMessageBox>
#include <QTemporaryDir>

#include "Gridloom/style/tests/appearance_checks.h"

namespace gridloom {
namespace {

// Restores the process-wide desktop answer and the overrides a test changed.
class DesktopAppearanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The stored answer is process-wide, so it is captured here for TearDown, and the overrides
    // are cleared so a value set in the shell cannot decide a test's result.
    saved_ = desktopAppearance();
    qunsetenv("GRIDLOOM_APPEARANCE");
    qunsetenv("GRIDLOOM_REDUCE_MOTION");
  }
  void TearDown() override {
    setDesktopAppearance(saved_);
    qunsetenv("GRIDLOOM_APPEARANCE");
    qunsetenv("GRIDLOOM_REDUCE_MOTION");
  }

 private:
  // Whatever answer was stored before the test, put back by TearDown.
  DesktopAppearance saved_;
};

// The portal value 1 means dark and 2 means light, while 0 and unknown values such as 7 fall
// through to GTK. GTK_THEME outranks the settings file. A theme name counts as dark only when it
// ends in "-dark" (case-insensitive), so "Darkly" stays light. Overrides are trimmed and
// case-insensitive (" Light\n" reads as light), and an unknown one such as "sepia" is ignored.
TEST(DesktopAppearanceRule, PortalThenGtkThenLightWithOverridesFirst) {
  using S = ColorScheme;
  struct Case {
    const char* name;
    std::optional<quint32> portal;
    GtkAppearance gtk;
    AppearanceOverrides overrides;
    S scheme;
  };
  // Brace order follows GtkAppearance as these cases use it: themeEnv (the GTK_THEME value),
  // themeName, preferDark, enableAnimations.
  const GtkAppearance darkName{{}, "Adwaita-dark", {}, {}};
  const Case cases[] = {
      {"nothing published", {}, {}, {}, S::light},
      {"portal dark", 1u, {}, {}, S::dark},
      {"portal light beats a dark GTK theme", 2u, darkName, {}, S::light},
      {"portal without preference falls to GTK", 0u, darkName, {}, S::dark},
      {"portal with an unknown value falls to GTK", 7u, darkName, {}, S::dark},
      {"GTK theme name ending in -dark", {}, darkName, {}, S::dark},
      {"GTK theme name in capitals", {}, {{}, "Yaru-Dark", {}, {}}, {}, S::dark},
      {"a name merely containing dark", {}, {{}, "Darkly", {}, {}}, {}, S::light},
      {"GTK prefers dark", {}, {{}, "Adwaita", true, {}}, {}, S::dark},
      {"GTK_THEME variant form", {}, {"Adwaita:dark", {}, {}, {}}, {}, S::dark},
      {"GTK_THEME light beats the settings file", {}, {"Adwaita", "Adwaita-dark", true, {}}, {}, S::light},
      {"override dark beats portal light", 2u, {}, {"dark", {}}, S::dark},
      {"override light beats portal dark", 1u, {}, {" Light\n", {}}, S::light},
      {"unknown override is ignored", 1u, {}, {"sepia", {}}, S::dark},
  };
  // Each case starts from a default DesktopAppearance so that only the fields under test are set.
  for (const Case& c : cases) {
    DesktopAppearance desktop;
    desktop.portalColorScheme = c.portal;
    desktop.gtk = c.gtk;
    EXPECT_EQ(resolveAppearance(desktop, c.overrides).scheme, c.scheme) << c.name;
  }
}

// The override wins when it is "1", "true" or "0", and "maybe" is ignored. Next, a portal
// reduced-motion value of 1 forces reduce, while 0 means no preference and falls through to the
// portal's animations flag, then GTK's. Animations off, from either source, means reduce.
TEST(DesktopAppearanceRule, ReduceMotionFromOverrideThenPortalThenGtk) {
  struct Case {
    const char* name;
    std::optional<bool> portalAnimations;
    std::optional<bool> gtkAnimations;
    QByteArray reduceOverride;
    bool reduce;
    // Given a default and placed last so that most cases can leave it out.
    std::optional<quint32> portalReducedMotion = {};
  };
  const Case cases[] = {
      {"nothing published", {}, {}, {}, false},
      {"portal animations off", false, {}, {}, true},
      {"portal animations on beat GTK off", true, false, {}, false},
      {"GTK animations off", {}, false, {}, true},
      {"override on", true, {}, "1", true},
      {"override true", true, {}, "true", true},
      {"override off beats the portal", false, {}, "0", false},
      {"unknown override is ignored", false, {}, "maybe", true},
      {"portal reduced motion beats animations on", true, {}, {}, true, 1u},
      {"portal without a reduced-motion preference falls to animations off", false, {}, {}, true, 0u},
      {"portal without a reduced-motion preference alone", {}, {}, {}, false, 0u},
      {"override off beats portal reduced motion", {}, {}, "0", false, 1u},
  };
  for (const Case& c : cases) {
    DesktopAppearance desktop;
    desktop.portalReducedMotion = c.portalReducedMotion;
    desktop.portalEnableAnimations = c.portalAnimations;
    desktop.gtk.enableAnimations = c.gtkAnimations;
    // The overrides hold an empty scheme override and the case's reduce-motion override.
    EXPECT_EQ(resolveAppearance(desktop, {{}, c.reduceOverride}).reduceMotion, c.reduce) << c.name;
  }
}

// Only keys under [Settings] count, and keys before any group header are dropped. Keys and values
// are trimmed of spaces, quotes and a trailing \r. "1"/"0" and "false" become booleans.
TEST(GtkSettings, ReadsTheSettingsGroupOnly) {
  const GtkAppearance gtk = parseGtkSettings(
      u"# comment\n[Other]\ngtk-theme-name=Nope-dark\n[Settings]\n gtk-theme-name = \"Adwaita-dark\" \r\n"
      u"gtk-application-prefer-dark-theme=1\ngtk-enable-animations=false\ngtk-font-name=Cantarell 11\n");
  EXPECT_EQ(gtk.themeName, QStringLiteral("Adwaita-dark"));
  EXPECT_EQ(gtk.preferDark, true);
  EXPECT_EQ(gtk.enableAnimations, false);
  EXPECT_EQ(parseGtkSettings(u"[Settings]\ngtk-application-prefer-dark-theme=0\n").preferDark, false);
  EXPECT_EQ(parseGtkSettings(u"gtk-theme-name=Adwaita-dark\n").themeName, QString());  // outside any group
}

// The file is looked up at gtk-4.0/settings.ini under the given folder, and GTK_THEME is read
// separately into themeEnv rather than replacing themeName.
TEST(GtkSettings, FileUnderTheConfigFolderAndTheEnvironment) {
  QTemporaryDir home;
  ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("gtk-4.0")));
  QFile file(home.filePath(QStringLiteral("gtk-4.0/settings.ini")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("[Settings]\ngtk-theme-name=Materia-dark\n");
  file.close();
  const QByteArray savedTheme = qgetenv("GTK_THEME");
  qputenv("GTK_THEME", "Adwaita:dark");
  const GtkAppearance gtk = readGtkAppearance(home.path());
  EXPECT_EQ(gtk.themeName, QStringLiteral("Materia-dark"));
  EXPECT_EQ(gtk.themeEnv, QStringLiteral("Adwaita:dark"));
  // isNull tells an unset GTK_THEME from an empty one, so the variable goes back to exactly its
  // earlier state.
  savedTheme.isNull() ? qunsetenv("GTK_THEME") : qputenv("GTK_THEME", savedTheme);
  QTemporaryDir empty;
  // A folder with no settings file yields an empty theme name instead of a failure.
  EXPECT_EQ(readGtkAppearance(empty.path()).themeName, QString());
}

TEST_F(DesktopAppearanceTest, SystemSchemeFollowsTheStoredAnswerUntilOverridden) {
  // Portal scheme 1 (dark) and portal animations off, which means reduce motion.
  setDesktopAppearance({1u, false, {}});
  EXPECT_EQ(systemColorScheme(), ColorScheme::dark);
  EXPECT_TRUE(reduceMotionEnabled());
  // The overrides are read at each call and outrank the stored answer without restoring it.
  qputenv("GRIDLOOM_APPEARANCE", "light");
  qputenv("GRIDLOOM_REDUCE_MOTION", "0");
  EXPECT_EQ(systemColorScheme(), ColorScheme::light);
  EXPECT_FALSE(reduceMotionEnabled());
}

// Main text pairs must reach a 7:1 contrast ratio, while placeholder and highlighted text need
// only 4.5:1, checked in both schemes.
TEST(AppearancePalette, DarkSurfacesWithReadableTextInBothSchemes) {
  const QPalette dark = appearancePalette(ColorScheme::dark);
  EXPECT_LT(dark.color(QPalette::Window).lightnessF(), 0.2);
  EXPECT_LT(dark.color(QPalette::Base).lightnessF(), 0.2);
  EXPECT_LT(dark.color(QPalette::Button).lightnessF(), 0.25);
  EXPECT_GT(appearancePalette(ColorScheme::light).color(QPalette::Window).lightnessF(), 0.8);
  for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
    const QPalette p = appearancePalette(scheme);
    EXPECT_GE(testing::contrastRatio(p.color(QPalette::WindowText), p.color(QPalette::Window)), 7.0);
    EXPECT_GE(testing::contrastRatio(p.color(QPalette::Text), p.color(QPalette::Base)), 7.0);
    EXPECT_GE(testing::contrastRatio(p.color(QPalette::ButtonText), p.color(QPalette::Button)), 7.0);
    EXPECT_GE(testing::contrastRatio(p.color(QPalette::PlaceholderText), p.color(QPalette::Window)), 4.5);
    EXPECT_GE(testing::contrastRatio(p.color(QPalette::HighlightedText), p.color(QPalette::Highlight)), 4.5);
  }
}

// followAppearance calls the callback at once with the current scheme and again on each
// applyAppearanceToApplication. The application palette is process-wide, so it is put back at the
// end.
TEST_F(DesktopAppearanceTest, ALiveChangeRepaletsTheApplicationAndItsFollowers) {
  const QPalette before = QApplication::palette();
  QLabel label;
  int calls = 0;
  ColorScheme seen = ColorScheme::light;
  followAppearance(&label, [&](ColorScheme s) {
    ++calls;
    seen = s;
  });
  EXPECT_EQ(calls, 1);  // applied at once

  setDesktopAppearance({1u, {}, {}});
  applyAppearanceToApplication();
  EXPECT_LT(QApplication::palette().color(QPalette::Window).lightnessF(), 0.2);
  EXPECT_EQ(seen, ColorScheme::dark);

  setDesktopAppearance({2u, {}, {}});
  applyAppearanceToApplication();
  EXPECT_GT(QApplication::palette().color(QPalette::Window).lightnessF(), 0.8);
  EXPECT_EQ(seen, ColorScheme::light);
  QApplication::setPalette(before);
}

// The override variable drives the scheme here, and the fixture clears it afterwards. Each grab is
// saved under the test artifacts folder for inspection.
TEST_F(DesktopAppearanceTest, ConfirmationDialogsFollowTheAppearance) {
  const QPalette before = QApplication::palette();
  for (const char* scheme : {"dark", "light"}) {
    qputenv("GRIDLOOM_APPEARANCE", scheme);
    applyAppearanceToApplication();
    QMessageBox box(QMessageBox::Question, QStringLiteral("Read the iPhone again?"),
                    QStringLiteral("Your changes stay in the draft."), QMessageBox::Cancel | QMessageBox::Ok);
    box.adjustSize();
    const QImage image = box.grab().toImage();
    image.save(QDir(GRIDLOOM_TEST_ARTIFACTS).filePath(QStringLiteral("message-box-%1.png").arg(QLatin1String(scheme))));
    const bool dark = QByteArray(scheme) == "dark";
    const QColor background = testing::dominantColour(image, image.rect());
    EXPECT_EQ(background.lightnessF() < 0.25, dark) << scheme;
    const QLabel* text = nullptr;
    // The informative-text label is found by its text, so the dialog's other labels are skipped.
    for (const QLabel* l : box.findChildren<QLabel*>())
      if (l->text() == QStringLiteral("Your changes stay in the draft.")) text = l;
    ASSERT_NE(text, nullptr);
    // Widget coordinates are scaled into the grabbed image's pixels, for example a label at (60,
    // 20) sized 200×16 at ratio 2 becomes the rectangle (120, 40, 400, 32).
    const QRect area(text->mapTo(&box, QPoint(0, 0)) * image.devicePixelRatio(), text->size() * image.devicePixelRatio());
    EXPECT_GE(testing::textContrast(image, area), 7.0) << scheme;
  }
  QApplication::setPalette(before);
}

}  // namespace
}  // namespace gridloom
