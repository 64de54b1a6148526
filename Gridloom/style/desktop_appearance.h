#pragma once
// Light or dark and reduce motion, as the desktop publishes them. The rule is a pure function of what was read (the
// settings portal's answer, the GTK settings, the environment), so it is table-tested; reading the portal lives in the
// shell (desktop_portal.h) and hands its answer to setDesktopAppearance().
#include <QByteArray>
#include <QObject>
#include <QPalette>
#include <QString>
#include <QStringView>
#include <functional>
#include <optional>
#include <vector>

#include "Gridloom/style/theme.h"

class QWidget;

namespace gridloom {

// The GTK side: the GTK_THEME environment variable ("Adwaita:dark", "Adwaita-dark") and settings.ini's keys.
struct GtkAppearance {
  QString themeEnv;                       // GTK_THEME
  QString themeName;                      // gtk-theme-name
  std::optional<bool> preferDark;         // gtk-application-prefer-dark-theme
  std::optional<bool> enableAnimations;   // gtk-enable-animations
  bool operator==(const GtkAppearance&) const = default;
};

// Everything the desktop said. Portal values are absent when there is no portal or it has no such key.
struct DesktopAppearance {
  std::optional<quint32> portalColorScheme;    // org.freedesktop.appearance color-scheme: 0 none, 1 dark, 2 light
  std::optional<bool> portalEnableAnimations;  // org.gnome.desktop.interface enable-animations
  GtkAppearance gtk;
  std::optional<quint32> portalReducedMotion;  // org.freedesktop.appearance reduced-motion: 0 no preference, 1 reduce
  bool operator==(const DesktopAppearance&) const = default;
};

// The overrides for tests and screenshots: GRIDLOOM_APPEARANCE=light|dark, GRIDLOOM_REDUCE_MOTION=1|0.
struct AppearanceOverrides {
  QByteArray appearance;
  QByteArray reduceMotion;
  static AppearanceOverrides fromEnvironment();
};

struct Appearance {
  ColorScheme scheme = ColorScheme::light;
  bool reduceMotion = false;
  bool operator==(const Appearance&) const = default;
};

// The override when set; else the portal's colour scheme when it says dark or light; else GTK (a theme name ending in
// "-dark" or a ":dark" variant, GTK_THEME before settings.ini, or prefer-dark); else light. Reduce motion: the
// override, else the portal's reduced-motion asking for it, else animations switched off in the portal, else in
// settings.ini, else off.
Appearance resolveAppearance(const DesktopAppearance& desktop, const AppearanceOverrides& overrides);

// The [Settings] group of a GTK settings.ini.
GtkAppearance parseGtkSettings(QStringView iniText);

// GTK_THEME and the first settings.ini found under $XDG_CONFIG_HOME (gtk-3.0, then gtk-4.0). `configHome` empty: the
// user's configuration folder.
GtkAppearance readGtkAppearance(const QString& configHome = {});

// The process-wide desktop answer that systemColorScheme() and reduceMotionEnabled() resolve against.
void setDesktopAppearance(const DesktopAppearance& desktop);
DesktopAppearance desktopAppearance();

// The widget palette of an appearance, from the style tokens, so dialogs, sheets and message boxes match the painted
// views in light and in dark.
QPalette appearancePalette(ColorScheme scheme);

// The application's own appearance signal: `changed` is emitted by applyAppearanceToApplication(), after the new
// palette is installed and before every widget is asked to repaint. GUI thread only.
class AppearanceSignal : public QObject {
  Q_OBJECT
 public:
  static AppearanceSignal& instance();

 signals:
  void changed();
};

// Calls `apply` with the current scheme now and again at each applyAppearanceToApplication() while `widget` lives:
// for colours a widget takes once (a label's palette, a style sheet) rather than at each paint.
void followAppearance(QWidget* widget, std::function<void(ColorScheme)> apply);

// One palette role of a widget taken from a style token.
struct TokenRole {
  QPalette::ColorRole role;
  AdaptiveColor color;
  double opacity = 1;  // times the token's own
};
// Sets these roles of `widget`'s palette from their tokens now and again at each change of appearance, in `pinned`
// when given (a view shown in one scheme whatever the desktop's), else in the desktop's scheme.
void followTokenColours(QWidget* widget, std::vector<TokenRole> roles, std::optional<ColorScheme> pinned = std::nullopt);

// Installs the palette of systemColorScheme() on the application, re-applies the followers and repaints every widget;
// call at start and after each change of the desktop's answer.
void applyAppearanceToApplication();

}  // namespace gridloom
