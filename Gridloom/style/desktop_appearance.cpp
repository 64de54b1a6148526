/*
 * Decides light or dark and reduce motion from what the desktop published, and carries the result
 * onto Qt widgets. resolveAppearance applies a fixed precedence (override, then portal, then GTK)
 * to a DesktopAppearance. readGtkAppearance and parseGtkSettings fill the GTK side of that record
 * from GTK's files, and setDesktopAppearance stores it process-wide under a mutex.
 * applyAppearanceToApplication installs the palette built by appearancePalette and emits
 * AppearanceSignal::changed, so followers registered through followAppearance or
 * followTokenColours recolour; it then asks every widget to repaint.
 */
#include "Gridloom/style/desktop_appearance.h"

#include <QApplication>
#include <QFile>
#include <QPalette>
#include <QStandardPaths>
#include <QWidget>
#include <mutex>

namespace gridloom {

namespace {

// Reads a boolean setting case-insensitively with surrounding blanks ignored: " TRUE " gives true,
// "0" or "false" give false, and anything else, empty included, gives no value, so the caller
// falls through to its next source.
std::optional<bool> flag(QByteArrayView value) {
  const QByteArray v = value.trimmed().toByteArray().toLower();
  if (v == "1" || v == "true") return true;
  if (v == "0" || v == "false") return false;
  return std::nullopt;
}

// "Adwaita-dark", "Adwaita:dark" (GTK_THEME's variant form) and "Yaru-Dark" are dark; "Darkly" is not.
bool isDarkThemeName(const QString& name) {
  const QString n = name.trimmed();
  return n.endsWith(QLatin1String("-dark"), Qt::CaseInsensitive) ||
         n.endsWith(QLatin1String(":dark"), Qt::CaseInsensitive);
}

// A non-blank GTK_THEME decides alone, light included: "Adwaita" gives light even when
// settings.ini prefers dark. Otherwise prefer-dark or a dark theme name gives dark, and no value
// leaves the light default to the caller.
std::optional<ColorScheme> gtkScheme(const GtkAppearance& gtk) {
  if (!gtk.themeEnv.trimmed().isEmpty()) return isDarkThemeName(gtk.themeEnv) ? ColorScheme::dark : ColorScheme::light;
  if (gtk.preferDark.value_or(false) || isDarkThemeName(gtk.themeName)) return ColorScheme::dark;
  return std::nullopt;
}

// Guards the process-wide DesktopAppearance so setDesktopAppearance and desktopAppearance can run
// on different threads; readers always get a copy.
std::mutex stateMutex;
DesktopAppearance& state() {
  static DesktopAppearance desktop;
  return desktop;
}

}  // namespace

AppearanceOverrides AppearanceOverrides::fromEnvironment() {
  return {qgetenv("GRIDLOOM_APPEARANCE"), qgetenv("GRIDLOOM_REDUCE_MOTION")};
}

Appearance resolveAppearance(const DesktopAppearance& desktop, const AppearanceOverrides& overrides) {
  Appearance a;
  // A forced value other than dark or light, such as empty or "auto", is ignored; a portal answer
  // of 0 or any number besides 1 and 2 also falls through to GTK.
  const QByteArray forced = overrides.appearance.trimmed().toLower();
  if (forced == "dark") a.scheme = ColorScheme::dark;
  else if (forced == "light") a.scheme = ColorScheme::light;
  else if (desktop.portalColorScheme == 1u) a.scheme = ColorScheme::dark;
  else if (desktop.portalColorScheme == 2u) a.scheme = ColorScheme::light;
  else a.scheme = gtkScheme(desktop.gtk).value_or(ColorScheme::light);

  // Each reduce-motion source is consulted only when the one before gives nothing: an override of
  // "0" keeps motion on even when the portal asks to reduce, and a portal reduced-motion of 0
  // falls through to enable-animations rather than deciding.
  if (const auto reduce = flag(overrides.reduceMotion)) a.reduceMotion = *reduce;
  else if (desktop.portalReducedMotion == 1u) a.reduceMotion = true;
  else if (desktop.portalEnableAnimations) a.reduceMotion = !*desktop.portalEnableAnimations;
  else if (desktop.gtk.enableAnimations) a.reduceMotion = !*desktop.gtk.enableAnimations;
  return a;
}

GtkAppearance parseGtkSettings(QStringView iniText) {
  GtkAppearance gtk;
  // Keys count only inside the [Settings] group; any other header stops reading until [Settings]
  // appears again.
  bool inSettings = false;
  for (QStringView line : iniText.split(u'\n')) {
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u';')) continue;
    if (line.startsWith(u'[')) {
      inSettings = line == u"[Settings]";
      continue;
    }
    const qsizetype eq = line.indexOf(u'=');
    if (!inSettings || eq < 0) continue;
    const QStringView key = line.first(eq).trimmed();
    QString value = line.sliced(eq + 1).trimmed().toString();
    // One pair of surrounding double quotes is removed, so gtk-theme-name = "Adwaita-dark" yields
    // Adwaita-dark; a lone quote stays.
    if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"')) value = value.mid(1, value.size() - 2);
    // A repeated key overwrites the earlier value, and an unrecognised flag value stores an empty
    // optional, clearing an earlier one.
    if (key == u"gtk-theme-name") gtk.themeName = value;
    else if (key == u"gtk-application-prefer-dark-theme") gtk.preferDark = flag(value.toUtf8());
    else if (key == u"gtk-enable-animations") gtk.enableAnimations = flag(value.toUtf8());
  }
  return gtk;
}

GtkAppearance readGtkAppearance(const QString& configHome) {
  const QString home =
      configHome.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) : configHome;
  GtkAppearance gtk;
  // gtk-3.0 is tried first; the first file that opens is parsed and the loop stops, so gtk-4.0 is
  // read only when gtk-3.0's file can't be.
  for (const char* folder : {"gtk-3.0", "gtk-4.0"}) {
    QFile file(QStringLiteral("%1/%2/settings.ini").arg(home, QLatin1String(folder)));
    // A settings file is a few hundred bytes; refuse to read anything absurd.
    if (file.size() > 64 * 1024 || !file.open(QIODevice::ReadOnly)) continue;
    gtk = parseGtkSettings(QString::fromUtf8(file.readAll()));
    break;
  }
  // Filled whether or not either file was found, so GTK_THEME still decides when no settings.ini
  // exists.
  gtk.themeEnv = qEnvironmentVariable("GTK_THEME");
  return gtk;
}

void setDesktopAppearance(const DesktopAppearance& desktop) {
  std::lock_guard lock(stateMutex);
  state() = desktop;
}

DesktopAppearance desktopAppearance() {
  std::lock_guard lock(stateMutex);
  return state();
}

QPalette appearancePalette(ColorScheme scheme) {
  // Every role comes from a theme token resolved for this scheme, except the fixed white texts and
  // the shadow.
  const auto c = [scheme](const AdaptiveColor& token) { return token.resolve(scheme); };
  QPalette p;
  p.setColor(QPalette::Window, c(Theme::stageTop));
  p.setColor(QPalette::WindowText, c(Theme::ink));
  p.setColor(QPalette::Base, c(Theme::surface));
  p.setColor(QPalette::AlternateBase, c(Theme::surfaceMuted));
  p.setColor(QPalette::Text, c(Theme::ink));
  p.setColor(QPalette::PlaceholderText, c(Theme::inkSecondary));
  p.setColor(QPalette::Button, c(Theme::surfaceMuted));
  p.setColor(QPalette::ButtonText, c(Theme::ink));
  p.setColor(QPalette::BrightText, Qt::white);
  p.setColor(QPalette::ToolTipBase, c(Theme::surface));
  p.setColor(QPalette::ToolTipText, c(Theme::ink));
  // White on the deeper accent keeps selected text readable in both schemes.
  p.setColor(QPalette::Highlight, c(Theme::accentBottom));
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::Link, c(Theme::accent));
  p.setColor(QPalette::LinkVisited, c(Theme::accent));
  p.setColor(QPalette::Light, c(Theme::surfaceHover));
  p.setColor(QPalette::Midlight, c(Theme::surfaceHover));
  p.setColor(QPalette::Mid, c(Theme::inkTertiary));
  p.setColor(QPalette::Dark, c(Theme::inkSecondary));
  p.setColor(QPalette::Shadow, scheme == ColorScheme::dark ? Qt::black : QColor(0x8E, 0x96, 0xA6));
  // Overrides, for the Disabled group only, the all-group colours set above; other disabled roles
  // keep their active colours.
  for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, c(Theme::inkTertiary));
  return p;
}

AppearanceSignal& AppearanceSignal::instance() {
  static AppearanceSignal* signal = new AppearanceSignal;  // never destroyed: widgets may outlive static teardown
  return *signal;
}

void followAppearance(QWidget* widget, std::function<void(ColorScheme)> apply) {
  // Runs once synchronously, so the widget has its colours before its first paint; the lambda then
  // owns apply and reruns it at each changed signal.
  apply(systemColorScheme());
  // The widget is the connection's context: the follower goes with it.
  QObject::connect(&AppearanceSignal::instance(), &AppearanceSignal::changed, widget,
                   [apply = std::move(apply)] { apply(systemColorScheme()); });
}

void followTokenColours(QWidget* widget, std::vector<TokenRole> roles, std::optional<ColorScheme> pinned) {
  // Edits the widget's current palette, so unlisted roles keep their values. Opacity multiplies
  // the token's alpha: alpha 0.8 with opacity 0.5 gives 0.4. A pinned scheme ignores the
  // desktop's.
  followAppearance(widget, [widget, roles = std::move(roles), pinned](ColorScheme desktop) {
    const ColorScheme scheme = pinned.value_or(desktop);
    QPalette palette = widget->palette();
    for (const TokenRole& r : roles) {
      QColor c = r.color.resolve(scheme);
      c.setAlphaF(float(c.alphaF() * r.opacity));
      palette.setColor(r.role, c);
    }
    widget->setPalette(palette);
  });
}

void applyAppearanceToApplication() {
  // Without a QApplication, such as in a QCoreApplication-only process, nothing happens and no
  // signal fires.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  const QPalette wanted = appearancePalette(systemColorScheme());
  // The palette is installed only when it differs, but changed is emitted and widgets repainted
  // regardless, so followers and painted views update even when the palette is equal.
  if (QApplication::palette() != wanted) QApplication::setPalette(wanted);
  emit AppearanceSignal::instance().changed();
  // Painted views resolve their colours while painting: ask each one for a new frame.
  for (QWidget* w : QApplication::allWidgets()) w->update();
}

}  // namespace gridloom
