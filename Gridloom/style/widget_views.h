#pragma once
// Home Screen widgets as rounded tiles with a small preview drawn entirely in code. On the sample
// phone a widget named for a calendar, the weather or photos gets a realistic preview of that
// kind; every other widget, and every widget of a real phone, is a generic tile with a symbol and
// the widget's name (plain text).
#include <QRectF>
#include <QSizeF>
#include <QString>

#include "Gridloom/model/text_catalogue.h"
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

// The texts of the previews, from the text catalogue in the current language.
struct WidgetTexts {
  QString calendarEvent1 = catalogue::text("widget.calendar.event1");
  QString calendarEvent2 = catalogue::text("widget.calendar.event2");
  QString weatherCity = catalogue::text("widget.weather.city");
  QString weatherCondition = catalogue::text("widget.weather.condition");
  QString photosTitle = catalogue::text("widget.photos.title");
  QString weatherTemperature = catalogue::weatherTemperatureText(18);
  QString weatherRange = catalogue::weatherRangeText(21, 12);
};

// The whole tile of a widget item filling `rect`: preview, glass for clear and tinted, clip, rim
// and shadow.
void drawWidgetTile(QPainter& painter, const QRectF& rect, const HomeItem& item, WidgetSize widgetSize,
                    const IconSource& source, const DrawContext& ctx, const WidgetTexts& texts = {});

}  // namespace gridloom
