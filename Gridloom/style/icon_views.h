#pragma once
// Every Home Screen item drawn at a size: app, web app and web clip icons (the phone's own image,
// else a sample image, else an icon drawn from a colour and a symbol), folder icons, widget tiles
// and the locked placeholder, in the four icon appearances.
//
// Drawing is safe from any thread: the process-wide caches (sample images, treated foregrounds,
// finished icons) are guarded. Finished icons are kept as images per pixel size, so a warm page
// of icons costs one image blit each.
#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "Gridloom/style/continuous_corners.h"
#include "Gridloom/style/draw_context.h"
#include "layout/model.h"

class QPainter;

namespace gridloom {

// What the icon views read of the application model: the icons fetched from the phone, the
// sample phone's colours and symbols, and whether the sample phone is shown. The model implements
// it; sample drawings and tests use IconSourceMaps.
class IconSource {
 public:
  virtual ~IconSource() = default;
  // The phone's icon for a bundle or item identifier, or none.
  virtual const QImage* phoneIcon(const std::string& id) const = 0;
  // Sample colour text ("#RRGGBB") and symbol name for an identifier, or none.
  virtual const std::string* sampleColor(const std::string& id) const = 0;
  virtual const std::string* sampleSymbol(const std::string& id) const = 0;
  virtual bool isSample() const = 0;
  // Asks for the phone's icon (the model fetches each at most once). Never called for the sample.
  virtual void requestIcon(const std::string& id) const { (void)id; }
};

struct IconSourceMaps final : IconSource {
  std::unordered_map<std::string, QImage> icons;
  std::unordered_map<std::string, std::string> colors;
  std::unordered_map<std::string, std::string> symbols;
  bool sample = false;
  std::function<void(const std::string&)> onRequest;

  const QImage* phoneIcon(const std::string& id) const override;
  const std::string* sampleColor(const std::string& id) const override;
  const std::string* sampleSymbol(const std::string& id) const override;
  bool isSample() const override { return sample; }
  void requestIcon(const std::string& id) const override;
};

// The icon shape: continuous corners of 0.2237 x the side.
inline constexpr double iconCornerRatio = 0.2237;
RoundedShape iconShape(const QRectF& square);

// The square of side `side` centred in `rect`.
QRectF centredSquare(const QRectF& rect, double side);

// One item drawn in `rect` (its size is the item's size in points): widgets take the whole rect,
// every other kind a square of the rect's width, centred.
void drawItemArtwork(QPainter& painter, const HomeItem& item, const QRectF& rect, const IconSource& source,
                     const DrawContext& ctx);

// The icon of an app (bundle identifier) or web item (item identifier) filling the square
// `rect`, with its soft shadow. Asks the source for the phone's icon when not the sample.
void drawAppIcon(QPainter& painter, const QRectF& rect, const std::string& id, bool isWeb, const IconSource& source,
                 const DrawContext& ctx);

// A sample image in an appearance: the base image for standard, otherwise a plate and the treated
// foreground layer.
void drawSampleIcon(QPainter& painter, const QRectF& rect, const std::string& id, IconAppearance appearance);

// The icon drawn in code: plate by appearance, the symbol's glyph (from 8 points up), sheen,
// lower glow, link badge for web items, rim and edge.
void drawDrawnIcon(QPainter& painter, const QRectF& rect, const QColor& color, std::string_view symbol, bool isWeb,
                   IconAppearance appearance);

// A folder: a glass plate with the first nine items (reading order) as mini glyphs on a 3 x 3 grid.
void drawFolderIcon(QPainter& painter, const QRectF& rect, std::span<const HomeItem> items, const IconSource& source,
                    const DrawContext& ctx);

// The small icon of an item inside a folder icon: no shadow, and it never asks for an icon.
void drawMiniGlyph(QPainter& painter, const QRectF& rect, const HomeItem& item, const IconSource& source,
                   const DrawContext& ctx);

// The placeholder of an item the system does not interpret: glass with a lock.
void drawLockedIcon(QPainter& painter, const QRectF& rect, const DrawContext& ctx);

// A sample image from the application's resources ("<id>.png", or "<id>.fg.png" for the
// foreground layer), looked up once per name, found or not.
std::optional<QImage> sampleImage(const std::string& id, bool foreground);
// Where sample images are looked up; ":/sample-icons" unless changed (tests, developer tools).
void setSampleImageFolder(const QString& folder);

// The foreground layer treated for `dark`, `clear` or `tinted` (standard gives none), cached per
// identifier and appearance; a failed treatment is not cached.
std::optional<QImage> treatedForeground(const std::string& id, IconAppearance appearance);
// The per-pixel treatment itself on a foreground image (identifiers the caller marks `invert`
// have their lightness mirrored). Returns a null image for `standard` or a null input.
QImage treatForeground(const QImage& foreground, IconAppearance appearance, bool invert);
// Whether an identifier's foreground is drawn with mirrored lightness ("sample.calendar").
bool isInvertedSampleID(std::string_view id) noexcept;

// The stable colour of an identifier without a sample colour: hue from a 64-bit hash of its
// UTF-8 bytes, saturation 0.25, brightness 0.7.
QColor placeholderColor(std::string_view id);
double placeholderHue(std::string_view id) noexcept;  // 0 ≤ hue < 1

// The symbol an app icon draws: the sample symbol, else "globe" for web items, else "app.dashed".
std::string drawnIconSymbol(const std::string* sampleSymbol, bool isWeb);

// Line widths of the icon borders (for tests of their thresholds).
double sampleIconRimWidth(double side) noexcept;
double drawnIconRimWidth(double side) noexcept;
double iconEdgeWidth(double side) noexcept;
// Whether a drawn icon of this side shows its glyph (from 8 points up).
bool drawnIconHasGlyph(double side) noexcept;

// Entries in the process-wide icon caches (for the benchmark's cold runs and for tests).
void clearIconCaches();

}  // namespace gridloom
