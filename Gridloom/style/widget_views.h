#pragma once
// Home Screen widgets as rounded tiles with a small preview drawn entirely in code. On the sample
// phone a widget named for a calendar, the weather or photos gets a realistic preview of that
// kind; every other widget, and every widget of a real phone, is a generic tile with a symbol and
// the widget's name (plain text).
#include <QRectF>
#include <QSizeF>
#include <QString>

#include "Gridloom/style/draw_context.h"
#include "layout/model.h"

class QPainter;

namespace gridloom {

class IconSource;

enum class WidgetPreviewKind { calendar, weather, photos, generic };

// Only the sample phone gets the realistic previews; the test is a case-sensitive substring of
// the identifier ("calendar" before "weather" before "photos").
WidgetPreviewKind widgetPreviewKind(const ItemID& id, bool isSample);

// 158 x 158 small, 338 x 158 medium, 338 x 354 large and extra large.
QSizeF naturalWidgetSize(WidgetSize size) noexcept;
// The preview's scale: the tighter of the two ratios of `size` to the natural size.
double widgetScale(WidgetSize widgetSize, const QSizeF& size) noexcept;

// The texts of the previews, English unless the caller passes the catalogue's.
struct WidgetTexts {
  QString calendarEvent1 = QStringLiteral("Design review");
  QString calendarEvent2 = QStringLiteral("Lunch with Quilla");
  QString weatherCity = QStringLiteral("Lisbon");
  QString weatherCondition = QStringLiteral("Partly Cloudy");
  QString photosTitle = QStringLiteral("On This Day");
  QString weatherTemperature = QStringLiteral("%1°");     // %1: degrees
  QString weatherRange = QStringLiteral("H:%1° L:%2°");  // %1: high, %2: low
};
const WidgetTexts& defaultWidgetTexts();

// The whole tile of a widget item filling `rect`: preview, glass for clear and tinted, clip, rim
// and shadow.
void drawWidgetTile(QPainter& painter, const QRectF& rect, const HomeItem& item, WidgetSize widgetSize,
                    const IconSource& source, const DrawContext& ctx, const WidgetTexts& texts = defaultWidgetTexts());

}  // namespace gridloom
