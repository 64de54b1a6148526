#pragma once
// The shared visual vocabulary: adaptive colours, fonts and animations. Chrome views take their
// values from here instead of writing literals; the drawn phone and the icon art keep fixed
// colours of their own and read them through colorFromHex.
#include <QColor>
#include <QFont>
#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <variant>

class QPaintDevice;

namespace gridloom {

enum class ColorScheme { light, dark };

// One colour with a value per appearance: 0xRRGGBB channels and an opacity each.
struct AdaptiveColor {
  std::uint32_t light = 0;
  std::uint32_t dark = 0;
  double lightOpacity = 1;
  double darkOpacity = 1;

  QColor resolve(ColorScheme scheme) const;
  bool operator==(const AdaptiveColor&) const = default;
};

// Six hexadecimal digits after one optional "#", spaces and tabs trimmed at both ends (line
// breaks are not). Anything else gives hexFallbackGrey(). Deliberately not QColor's parser, which
// accepts names, three-digit and alpha forms.
QColor colorFromHex(QStringView text);
// A colour written in the code as "#rrggbb", with an opacity.
QColor hexColour(const char* text, double alpha = 1);
QColor hexFallbackGrey();

// Literal colours the drawings fix rather than take from tokens: white or black at an opacity, an
// opaque grey of one level, a colour with its alpha replaced.
QColor whiteAt(double opacity);
QColor blackAt(double opacity);
QColor greyLevel(double level);
QColor withAlpha(QColor color, double alpha);

enum class FontWeight { regular, medium, semibold, bold };

// A font by size (points, one point per logical pixel as on the desktop the design was made on)
// and weight. Sizes are fixed: they never follow a desktop text-size setting.
struct FontToken {
  double size = 13;
  FontWeight weight = FontWeight::regular;
  bool monospacedDigits = false;
  bool operator==(const FontToken&) const = default;
};

// Springs are given the way designers tune them: response (seconds for one oscillation of the
// undamped spring) and damping fraction (1 = critically damped).
struct Spring {
  double response = 0.5;
  double dampingFraction = 0.825;
  bool operator==(const Spring&) const = default;
};

struct EaseCurve {
  enum class Kind { easeOut, easeInOut };
  Kind kind = Kind::easeInOut;
  double duration = 0.25;  // seconds
  bool operator==(const EaseCurve&) const = default;
};

using Animation = std::variant<Spring, EaseCurve>;

namespace Theme {

inline constexpr AdaptiveColor accent{0x0B63CE, 0x4DA3FF};
inline constexpr AdaptiveColor accentTop{0x3B7BFF, 0x4DA3FF};
inline constexpr AdaptiveColor accentBottom{0x0B63CE, 0x166AD6};
inline constexpr AdaptiveColor stageTop{0xF3F5F8, 0x10131B};
inline constexpr AdaptiveColor stageBottom{0xE5E9F1, 0x090B10};
inline constexpr AdaptiveColor surface{0xFFFFFF, 0x161A24};
inline constexpr AdaptiveColor surfaceMuted{0xF4F6F9, 0x1E2330};
inline constexpr AdaptiveColor surfaceHover{0xEAEEF5, 0x272D3D};
inline constexpr AdaptiveColor hairline{0x0D1526, 0xEBF2FF, 0.08, 0.09};
inline constexpr AdaptiveColor ink{0x11141C, 0xF3F5F9};
inline constexpr AdaptiveColor inkSecondary{0x525968, 0x9BA3B5};
inline constexpr AdaptiveColor inkTertiary{0x8E96A6, 0x677084};
inline constexpr AdaptiveColor fillSubtle{0x0D1526, 0xEBF2FF, 0.045, 0.06};
inline constexpr AdaptiveColor success{0x1F9D57, 0x3DD68C};
inline constexpr AdaptiveColor warning{0xE8850C, 0xFFA940};
inline constexpr AdaptiveColor danger{0xE5484D, 0xFF6369};
inline constexpr AdaptiveColor heatRing{0xFF8A3D, 0xFF9A52};

inline constexpr FontToken display{30, FontWeight::bold};
inline constexpr FontToken title{20, FontWeight::semibold};
inline constexpr FontToken bodyLarge{15, FontWeight::regular};
inline constexpr FontToken headline{13, FontWeight::semibold};
inline constexpr FontToken body{13, FontWeight::regular};
inline constexpr FontToken bodyMedium{13, FontWeight::medium};
inline constexpr FontToken callout{12, FontWeight::regular};
inline constexpr FontToken caption{11, FontWeight::regular};
inline constexpr FontToken captionMedium{11, FontWeight::medium};
inline constexpr FontToken sectionLabel{11, FontWeight::semibold};
inline constexpr FontToken button{13, FontWeight::medium};
inline constexpr FontToken buttonSmall{11.5, FontWeight::medium};
inline constexpr FontToken buttonLarge{14, FontWeight::semibold};
inline constexpr FontToken metric{15, FontWeight::semibold, true};

// Drag-and-drop springs: used only while reduce motion is off; with it on the change is applied
// at once (see motion()).
inline constexpr Spring reflow{0.36, 0.8};
inline constexpr Spring lift{0.26, 0.62};
inline constexpr Spring flight{0.3, 0.84};

// Feedback stays visible with reduce motion on, as short ease curves instead of springs. The
// overloads without an argument read the process-wide setting at each call.
Animation press(bool reduceMotion);
Animation stateChange(bool reduceMotion);
Animation press();
Animation stateChange();

}  // namespace Theme

// The motion rule for animations attached to a value change: none (apply at once) with reduce
// motion on, else the animation.
std::optional<Animation> motion(const Animation& animation, bool reduceMotion);

// Reduce motion and the colour scheme as the desktop publishes them (see desktop_appearance.h), the environment
// variables GRIDLOOM_REDUCE_MOTION=1|0 and GRIDLOOM_APPEARANCE=light|dark overriding. Read at each call, so a change
// of the desktop's setting shows at the next frame.
bool reduceMotionEnabled();
ColorScheme systemColorScheme();

// A view's scheme: pinned to one (a preview, a test), or none for the desktop's, resolved at each use so that the view
// follows a change while it is shown.
using SchemeChoice = std::optional<ColorScheme>;
inline ColorScheme resolveScheme(SchemeChoice choice) { return choice ? *choice : systemColorScheme(); }

// The bundled faces of the application's font family, one file per weight.
class FontFaces {
 public:
  // Registers "<folder>/<name>.ttf" for each weight's resource name, for this process only. A
  // missing or broken file is skipped: that weight falls back to the system font.
  void registerFrom(const QString& folder);
  // The face a weight uses: the registered one when it opens, else the system font of that
  // weight. Decided once per weight, on first use.
  QFont face(FontWeight weight);
  bool usesBundledFace(FontWeight weight);

  // The application's faces, registered from its resources by registerFonts().
  static FontFaces& shared();

 private:
  struct Face {
    QString family;
    QString style;
  };
  const std::optional<Face>& decide(FontWeight weight);

  std::mutex mutex_;
  std::array<std::optional<Face>, 4> registered_;
  std::array<std::optional<std::optional<Face>>, 4> decided_;
};

// A font of the application's family at `size` points: the bundled face of that weight, else
// the system font. Fonts must be registered before the first call.
QFont appFont(double size, FontWeight weight);

// A font token as a QFont sized in logical pixels of `device` (times `scale`): one token point
// is one logical pixel whatever the device's dots per inch. A null device means the primary
// screen. Monospaced digits are a drawing concern (see drawText in text_drawing.h).
QFont font(const FontToken& token, const QPaintDevice* device = nullptr, double scale = 1);

// The same, for a system-font size and weight (the drawn phone's status bar and search pill).
QFont systemFont(double size, FontWeight weight, const QPaintDevice* device = nullptr, double scale = 1);

// Starts reading the desktop's font configuration (some hundreds of small files) on a thread of its own, so that it
// runs while the application object is made rather than after. Optional; call first thing, before any Qt object.
void prepareFonts();
// Registers the four bundled font files for this process (after prepareFonts' reading, if it was started). A missing
// or broken file is skipped: its weight falls back to the system font. Call once at start, before any view reads a
// font.
void registerFonts();

// The font resource name of each weight ("Geist-Regular" …).
QString fontResourceName(FontWeight weight);

}  // namespace gridloom
