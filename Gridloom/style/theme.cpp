/*
 * Turns the theme's tokens into Qt values: it resolves adaptive colours for a scheme, parses
 * strict six-digit hex colours, picks springs or ease curves by the reduce-motion setting, and
 * builds fonts sized in logical pixels. Fonts go through one process-wide FontFaces: registerFonts
 * waits for any configuration read that prepareFonts started, registers the bundled files, and
 * after that face() settles each weight once, either on its bundled face or on the system font.
 * Every access to the FontFaces tables is guarded by its mutex. font() and systemFont() turn a
 * size in points into a QFont point size that gives that many logical pixels on the target device.
 */
#include "Gridloom/style/theme.h"

#include "Gridloom/style/desktop_appearance.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <future>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QResource>
#include <QScreen>

// Resources of a static library are not registered by themselves.
static void initStyleResources() { Q_INIT_RESOURCE(style); }

namespace gridloom {

// The opacity is taken separately from the 0xRRGGBB value. For example, 0x336699 gives red 0x33 =
// 51, so 51 / 255.
QColor AdaptiveColor::resolve(ColorScheme scheme) const {
  const bool dk = scheme == ColorScheme::dark;
  const std::uint32_t v = dk ? dark : light;
  QColor c = QColor::fromRgbF(((v >> 16) & 0xFF) / 255.0f, ((v >> 8) & 0xFF) / 255.0f, (v & 0xFF) / 255.0f);
  c.setAlphaF(static_cast<float>(dk ? darkOpacity : lightOpacity));
  return c;
}

// Opacities often come from springs, which overshoot their rest values a little: keep them in range.
QColor whiteAt(double opacity) { return QColor::fromRgbF(1, 1, 1, static_cast<float>(std::clamp(opacity, 0.0, 1.0))); }
// Opacities are clamped to 0..1, so an overshooting spring value still yields a valid alpha.
QColor blackAt(double opacity) { return QColor::fromRgbF(0, 0, 0, static_cast<float>(std::clamp(opacity, 0.0, 1.0))); }
QColor greyLevel(double level) {
  const auto l = static_cast<float>(level);
  return QColor::fromRgbF(l, l, l);
}
QColor withAlpha(QColor color, double alpha) {
  color.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
  return color;
}

// This opaque grey is what colorFromHex returns for any input it rejects.
QColor hexFallbackGrey() { return QColor::fromRgbF(0.56f, 0.56f, 0.58f, 1.0f); }

namespace {

// Spaces and tabs as the desktop's whitespace set has them: every space separator and the tab,
// never a line break.
bool isBlank(QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; }

// Returns the value of one hexadecimal digit in either case, or -1 for any other character.
int hexDigit(QChar c) {
  const char16_t u = c.unicode();
  if (u >= u'0' && u <= u'9') return u - u'0';
  if (u >= u'a' && u <= u'f') return u - u'a' + 10;
  if (u >= u'A' && u <= u'F') return u - u'A' + 10;
  return -1;
}

}  // namespace

// For example, " #1A2b3C\t" is trimmed to "#1A2b3C", loses its '#', and its six digits build v =
// 0x1A2B3C. A line break at either end is not trimmed, so it fails the length or digit check.
QColor colorFromHex(QStringView text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && isBlank(text[begin])) ++begin;
  while (end > begin && isBlank(text[end - 1])) --end;
  QStringView t = text.sliced(begin, end - begin);
  // Only one leading '#' is dropped; "##123456" keeps a '#' and is rejected by the digit check.
  if (t.startsWith(u'#')) t = t.sliced(1);
  // The length test rejects three-digit, eight-digit and empty forms before any digit is read.
  if (t.size() != 6) return hexFallbackGrey();
  std::uint32_t v = 0;
  for (QChar c : t) {
    const int d = hexDigit(c);
    if (d < 0) return hexFallbackGrey();  // also rejects a sign
    v = v * 16 + static_cast<std::uint32_t>(d);
  }
  return QColor::fromRgbF(((v >> 16) & 0xFF) / 255.0f, ((v >> 8) & 0xFF) / 255.0f, (v & 0xFF) / 255.0f, 1.0f);
}

QColor hexColour(const char* text, double alpha) {
  QColor c = colorFromHex(QString::fromLatin1(text));
  c.setAlphaF(static_cast<float>(alpha));
  return c;
}

namespace Theme {

// With reduce motion on, a 0.1 s ease-out replaces the spring, so press feedback stays visible but
// brief.
Animation press(bool reduceMotion) {
  if (reduceMotion) return EaseCurve{EaseCurve::Kind::easeOut, 0.1};
  return Spring{0.24, 0.86};
}

Animation stateChange(bool reduceMotion) {
  if (reduceMotion) return EaseCurve{EaseCurve::Kind::easeInOut, 0.16};
  return Spring{0.42, 0.88};
}

// These overloads read the desktop and the environment at each call, so they pick up a change in
// the setting.
Animation press() { return press(reduceMotionEnabled()); }
Animation stateChange() { return stateChange(reduceMotionEnabled()); }

}  // namespace Theme

// An empty result means the value change is applied at once, without any animation.
std::optional<Animation> motion(const Animation& animation, bool reduceMotion) {
  if (reduceMotion) return std::nullopt;
  return animation;
}

bool reduceMotionEnabled() {
  return resolveAppearance(desktopAppearance(), AppearanceOverrides::fromEnvironment()).reduceMotion;
}

ColorScheme systemColorScheme() {
  return resolveAppearance(desktopAppearance(), AppearanceOverrides::fromEnvironment()).scheme;
}

namespace {

// The enum order regular, medium, semibold, bold gives indices 0 to 3 into the four-slot tables.
int index(FontWeight w) { return static_cast<int>(w); }

QFont::Weight qtWeight(FontWeight w) {
  switch (w) {
    case FontWeight::regular: return QFont::Normal;
    case FontWeight::medium: return QFont::Medium;
    case FontWeight::semibold: return QFont::DemiBold;
    case FontWeight::bold: return QFont::Bold;
  }
  // This is reached only for a value outside the four enumerators.
  return QFont::Normal;
}

// The DPI comes from the device if there is one, then from the primary screen, and finally from
// 72, which makes points equal pixels.
double logicalDpi(const QPaintDevice* device) {
  if (device) return device->logicalDpiY();
  if (qGuiApp && QGuiApplication::primaryScreen()) return QGuiApplication::primaryScreen()->logicalDotsPerInchY();
  return 72;
}

QFont sized(QFont f, double pixels, const QPaintDevice* device) {
  // Pixels become points at the device's DPI. For example, 13 px at 96 DPI gives 13 × 72 / 96 =
  // 9.75 pt. Sizes are kept at 0.01 or more so that zero and negative sizes still yield a valid
  // font.
  f.setPointSizeF(std::max(pixels, 0.01) * 72.0 / logicalDpi(device));
  return f;
}

QFont systemFace(FontWeight weight) {
  QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  // Clearing the style name lets setWeight pick the weight; otherwise a named style of the system
  // font would take precedence.
  f.setStyleName(QString());
  f.setWeight(qtWeight(weight));
  return f;
}

}  // namespace

QString fontResourceName(FontWeight weight) {
  switch (weight) {
    case FontWeight::regular: return QStringLiteral("Geist-Regular");
    case FontWeight::medium: return QStringLiteral("Geist-Medium");
    case FontWeight::semibold: return QStringLiteral("Geist-SemiBold");
    case FontWeight::bold: return QStringLiteral("Geist-Bold");
  }
  return {};
}

// The lock is held for the whole loop. A weight whose file fails to load or reports no family
// keeps its previous entry in registered_.
void FontFaces::registerFrom(const QString& folder) {
  std::lock_guard lock(mutex_);
  for (FontWeight w : {FontWeight::regular, FontWeight::medium, FontWeight::semibold, FontWeight::bold}) {
    const QString path = QStringLiteral("%1/%2.ttf").arg(folder, fontResourceName(w));
    // A face built into the program is read where it lies rather than copied (four faces at every start).
    const QResource resource(path);
    // An uncompressed built-in resource is registered from its mapped bytes. A compressed resource
    // or a plain file goes through the path instead.
    const int id = resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression
                       ? QFontDatabase::addApplicationFontFromData(QByteArray::fromRawData(
                             reinterpret_cast<const char*>(resource.data()), static_cast<qsizetype>(resource.size())))
                       : QFontDatabase::addApplicationFont(path);
    if (id < 0) continue;
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) continue;
    // A static face file holds one style; its name tells the face apart within the family.
    const QStringList styles = QFontDatabase::styles(families.first());
    QString style;
    // The wanted style is the part of the resource name after the '-', for example "SemiBold". It
    // is compared without regard to case, and the last matching style wins.
    const QString wanted = fontResourceName(w).section(u'-', 1);
    for (const QString& s : styles)
      if (s.compare(wanted, Qt::CaseInsensitive) == 0) style = s;
    // With no match, a family that lists exactly one style uses that style.
    if (style.isEmpty() && styles.size() == 1) style = styles.first();
    registered_[index(w)] = Face{families.first(), style};
  }
}

// Callers must hold mutex_. An empty outer optional means the weight is not yet decided, and an
// empty inner one means it uses the system font. Once a weight is decided it stays decided, so a
// registration after the first use of that weight does not change it.
const std::optional<FontFaces::Face>& FontFaces::decide(FontWeight weight) {
  auto& d = decided_[index(weight)];
  if (!d) {
    std::optional<Face> choice = registered_[index(weight)];
    // A registered family that the font database no longer lists falls back to the system font.
    if (choice && !QFontDatabase::families().contains(choice->family)) choice.reset();
    d = choice;
  }
  return *d;
}

bool FontFaces::usesBundledFace(FontWeight weight) {
  std::lock_guard lock(mutex_);
  return decide(weight).has_value();
}

// The choice is copied under the lock and the QFont is built after the lock is released.
QFont FontFaces::face(FontWeight weight) {
  std::optional<Face> chosen;
  {
    std::lock_guard lock(mutex_);
    chosen = decide(weight);
  }
  if (!chosen) return systemFace(weight);
  QFont f(chosen->family);
  f.setWeight(qtWeight(weight));
  if (!chosen->style.isEmpty()) f.setStyleName(chosen->style);
  return f;
}

// The instance is allocated once and never deleted, so it outlives every static object that might
// still ask for a font during shutdown.
FontFaces& FontFaces::shared() {
  static FontFaces* faces = new FontFaces();
  return *faces;
}

namespace {
std::future<FcBool>& fontConfiguration() {
  static std::future<FcBool> reading;
  return reading;
}
}  // namespace

void prepareFonts() {
  // The read starts only once: a second call finds the future already valid and does nothing.
  if (!fontConfiguration().valid()) fontConfiguration() = std::async(std::launch::async, [] { return FcInit(); });
}

void registerFonts() {
  // Qt's first font call would read the configuration itself; waiting here keeps it from being read twice at once.
  if (fontConfiguration().valid()) fontConfiguration().wait();
  // The resources are registered before registerFrom so that the ":/fonts" paths resolve.
  initStyleResources();
  FontFaces::shared().registerFrom(QStringLiteral(":/fonts"));
}

QFont appFont(double size, FontWeight weight) {
  QFont f = FontFaces::shared().face(weight);
  // The size set here is in points as given. font() then replaces it with a size derived from
  // logical pixels.
  f.setPointSizeF(size);
  f.setHintingPreference(QFont::PreferNoHinting);
  return f;
}

QFont font(const FontToken& token, const QPaintDevice* device, double scale) {
  // The size is set in logical pixels (token size × scale), so the point size set by appFont is
  // overwritten.
  return sized(appFont(token.size, token.weight), token.size * scale, device);
}

QFont systemFont(double size, FontWeight weight, const QPaintDevice* device, double scale) {
  return sized(systemFace(weight), size * scale, device);
}

}  // namespace gridloom
