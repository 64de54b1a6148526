/*
 * Draws the home-screen widget tiles of a preview. For sample sources the item id chooses a
 * calendar, weather or photos mock-up, and every other item gets a generic tile with a symbol and
 * its name. All measures start from a natural tile size and are multiplied by one scale that fits
 * the tile rect. Clear and tinted appearances lay liquid glass under the content. Every tile is
 * clipped to a continuous rounded shape, rimmed and shadowed, and cached under a key built from
 * all the inputs that change its pixels.
 */
#include "Gridloom/style/widget_views.h"

#include <QDate>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QRegularExpression>
#include <QTimeZone>
#include <algorithm>

#include "Gridloom/style/continuous_corners.h"
#include "Gridloom/style/drawing_cache.h"
#include "Gridloom/style/glass.h"
#include "Gridloom/style/icon_views.h"
#include "Gridloom/style/plain_text.h"
#include "Gridloom/style/shadow.h"
#include "Gridloom/style/symbol_registry.h"

namespace gridloom {

namespace {

// Takes double channels and converts them to QColor's float form, with alpha defaulting to opaque.
QColor rgb(double r, double g, double b, double a = 1) {
  return QColor::fromRgbF(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b), static_cast<float>(a));
}

// A light font keeps the requested size but replaces the weight with QFont::Light.
QFont sysFont(const QPainter& p, double size, FontWeight weight, bool light = false) {
  QFont f = systemFont(size, weight, p.device());
  if (light) f.setWeight(QFont::Light);
  return f;
}

// One line of plain text with its top at `top`, elided to `width`; returns the line's height.
double textLine(QPainter& p, double left, double top, double width, const QString& text, const QFont& f,
                const QColor& colour) {
  // The baseline sits one ascent below top. The returned height lets callers stack lines by adding
  // it to top.
  const QFontMetricsF fm(f, p.device());
  p.save();
  p.setPen(colour);
  drawPlainText(p, QPointF(left, top + fm.ascent()), elidedPlainText(text, f, width, p.device()), f);
  p.restore();
  return fm.height();
}

double lineHeight(const QPainter& p, const QFont& f) { return QFontMetricsF(f, p.device()).height(); }

// The date and time are fixed so previews look the same each run. If they do not make a valid
// moment in the system zone, the current time is used.
QDateTime sampleDateTime(int year, int month, int day, int hour, int minute) {
  const QDateTime t(QDate(year, month, day), QTime(hour, minute), QTimeZone::systemTimeZone());
  return t.isValid() ? t : QDateTime::currentDateTime();
}

// The locale's long date pattern without the weekday and with abbreviated month names: the
// "abbreviated" date style QLocale does not offer by name.
QString abbreviatedDate(const QLocale& locale, const QDate& date) {
  QString pattern = locale.dateFormat(QLocale::LongFormat);
  // Removes the weekday and any comma or period and whitespace after it. Then the full month name
  // becomes the short one. For example, "dddd, MMMM d, yyyy" becomes "MMM d, yyyy".
  pattern.remove(QRegularExpression(QStringLiteral("dddd[,.]?\\s*")));
  pattern.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
  return locale.toString(date, pattern.trimmed());
}

void calendarPreview(QPainter& p, const QRectF& r, double s, bool wide, IconAppearance appearance,
                     const WidgetTexts& texts) {
  const bool standard = appearance == IconAppearance::standard;
  // Only standard and dark fill the tile. Clear and tinted leave the glass drawn beneath showing.
  if (standard) p.fillRect(r, Qt::white);
  else if (appearance == IconAppearance::dark) p.fillRect(r, rgb(0.11, 0.11, 0.11));
  const QColor ink = standard ? Qt::black : Qt::white;
  const QColor accent = appearance == IconAppearance::tinted ? tintAmber() : rgb(1, 0.23, 0.19);
  const QLocale locale;
  const QDateTime now = sampleDateTime(2026, 11, 22, 9, 41);
  const QRectF inner = r.adjusted(16 * s, 16 * s, -16 * s, -16 * s);

  const QFont weekdayFont = sysFont(p, 12 * s, FontWeight::semibold);
  const QFont dayFont = sysFont(p, 42 * s, FontWeight::regular, true);
  // A wide tile keeps the date in a 104-point column and puts events to its right. A small tile
  // gives the date the full inner width.
  const double columnWidth = wide ? 104 * s : inner.width();
  double y = inner.top();
  y += textLine(p, inner.left(), y, columnWidth, locale.dayName(now.date().dayOfWeek(), QLocale::LongFormat).toUpper(),
                weekdayFont, accent);
  // The day number is raised 3 points so it sits close under the weekday.
  textLine(p, inner.left(), y - 3 * s, columnWidth, locale.toString(now.date().day()), dayFont, ink);
  if (!wide) return;

  // The event column starts after the date column plus a 14-point gap, and its width never goes
  // below zero.
  const double left = inner.left() + 104 * s + 14 * s;
  const double width = std::max(0.0, inner.right() - left);
  const QFont titleFont = sysFont(p, 13 * s, FontWeight::semibold);
  const QFont timeFont = sysFont(p, 12 * s, FontWeight::regular);
  // The title is a reference into texts, which outlives the array within this call.
  struct Event {
    const QString& title;
    QTime start, end;
    QColor bar;
  };
  const Event events[] = {{texts.calendarEvent1, QTime(10, 0), QTime(11, 0), rgb(1, 0.58, 0)},
                          {texts.calendarEvent2, QTime(13, 0), QTime(14, 30), rgb(0.2, 0.6, 1)}};
  // Hours and minutes in the locale's short time pattern (the "C" locale's carries seconds).
  QString hourMinute = locale.timeFormat(QLocale::ShortFormat);
  // Removes the seconds field with its separator. For example, "HH:mm:ss" becomes "HH:mm".
  hourMinute.remove(QRegularExpression(QStringLiteral("[:.]ss")));
  y = inner.top();
  for (const Event& e : events) {
    // The coloured bar spans the row: the title line, a gap of s, and the time line.
    const double rowHeight = lineHeight(p, titleFont) + s + lineHeight(p, timeFont);
    p.setPen(Qt::NoPen);
    p.setBrush(e.bar);
    p.drawPath(continuousRoundedRect(QRectF(left, y, 3.5 * s, rowHeight), 1.5 * s));
    const double textLeft = left + 3.5 * s + 7 * s;
    // The text is narrowed by the 3.5-point bar and the 7-point gap, which make 10.5 points in
    // all.
    const double textWidth = std::max(0.0, width - 10.5 * s);
    const QString range = locale.toString(e.start, hourMinute) + QStringLiteral(" – ") + locale.toString(e.end, hourMinute);
    const double h = textLine(p, textLeft, y, textWidth, e.title, titleFont, ink);
    QColor faint = ink;
    faint.setAlphaF(0.55f);
    textLine(p, textLeft, y + h + s, textWidth, range, timeFont, faint);
    // Rows are separated by 10 points. Events that run past the tile are cut off by the tile clip.
    y += rowHeight + 10 * s;
  }
}

void weatherPreview(QPainter& p, const QRectF& r, double s, IconAppearance appearance, const WidgetTexts& texts) {
  // The standard and dark appearances paint their own sky gradient. Clear and tinted show the
  // glass instead.
  if (appearance == IconAppearance::standard) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, rgb(0.16, 0.45, 0.84));
    g.setColorAt(1, rgb(0.36, 0.64, 0.93));
    p.fillRect(r, g);
  } else if (appearance == IconAppearance::dark) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, rgb(0.05, 0.12, 0.26));
    g.setColorAt(1, rgb(0.1, 0.2, 0.38));
    p.fillRect(r, g);
  }
  const QRectF inner = r.adjusted(16 * s, 16 * s, -16 * s, -16 * s);
  const QFont cityFont = sysFont(p, 15 * s, FontWeight::semibold);
  const QFont tempFont = sysFont(p, 42 * s, FontWeight::regular, true);
  const QFont conditionFont = sysFont(p, 12 * s, FontWeight::semibold);
  const QFont rangeFont = sysFont(p, 12 * s, FontWeight::medium);

  // City row: the city, then the location arrow centred on the line.
  const QFontMetricsF cityMetrics(cityFont, p.device());
  const QSizeF pin = symbolSize("location.fill", 9 * s);
  // The city is elided so that the pin and its 3-point gap still fit within the inner width.
  const QString city = elidedPlainText(texts.weatherCity, cityFont, std::max(0.0, inner.width() - pin.width() - 3 * s),
                                       p.device());
  const double cityWidth = cityMetrics.horizontalAdvance(city);
  textLine(p, inner.left(), inner.top(), inner.width(), city, cityFont, Qt::white);
  // The pin is centred vertically on the city line's height, just after the elided city's advance.
  drawSymbol(p, "location.fill",
             QRectF(inner.left() + cityWidth + 3 * s, inner.top() + (cityMetrics.height() - pin.height()) / 2,
                    pin.width(), pin.height()),
             Qt::white, FontWeight::semibold);
  // The temperature is drawn 2 points higher than the line below the city, so the two lines sit
  // tighter.
  textLine(p, inner.left(), inner.top() + cityMetrics.height() - 2 * s, inner.width(),
           texts.weatherTemperature, tempFont, Qt::white);

  // Bottom group, laid from the bottom up.
  double y = inner.bottom() - lineHeight(p, rangeFont);
  textLine(p, inner.left(), y, inner.width(), texts.weatherRange, rangeFont, Qt::white);
  y -= lineHeight(p, conditionFont);
  textLine(p, inner.left(), y, inner.width(), texts.weatherCondition, conditionFont, Qt::white);
  y -= 3 * s;
  const QSizeF sun = symbolSize("cloud.sun.fill", 15 * s);
  y -= sun.height();
  drawSymbol(p, "cloud.sun.fill", QRectF(QPointF(inner.left(), y), sun), Qt::white, FontWeight::regular,
             SymbolRendering::multicolor);
}

void photosPreview(QPainter& p, const QRectF& r, double s, const WidgetTexts& texts) {
  const double w = r.width();
  const double h = r.height();
  // Coordinates are given relative to the tile's top-left corner, mostly as fractions of w and h.
  auto at = [&](double x, double y) { return QPointF(r.left() + x, r.top() + y); };
  QLinearGradient sky(r.topLeft(), r.bottomLeft());
  sky.setColorAt(0, rgb(0.98, 0.8, 0.62));
  sky.setColorAt(1, rgb(0.95, 0.56, 0.44));
  p.fillRect(r, sky);
  p.setPen(Qt::NoPen);
  p.setBrush(rgb(1, 0.95, 0.82, 0.9));
  // Both radii are 10% of the width, so the sun stays round on a wide tile.
  p.drawEllipse(at(0.68 * w, 0.42 * h), 0.1 * w, 0.1 * w);
  struct Hill {
    double a, b, c;
    QColor fill;
  };
  // a and b are the left and right edge heights as fractions of h, and c shifts the two control
  // points. The hills are drawn back to front, each darker than the one before.
  const Hill hills[] = {{0.62, 0.7, 0.52, rgb(0.55, 0.42, 0.48)},
                        {0.8, 0.68, 0.62, rgb(0.33, 0.3, 0.4)},
                        {0.78, 0.92, 0.8, rgb(0.17, 0.19, 0.27)}};
  for (const Hill& hill : hills) {
    QPainterPath path(at(0, hill.a * h));
    path.cubicTo(at(0.3 * w, (hill.c - 0.12) * h), at(0.65 * w, (hill.c + 0.1) * h), at(w, hill.b * h));
    path.lineTo(at(w, h));
    path.lineTo(at(0, h));
    path.closeSubpath();
    p.setBrush(hill.fill);
    p.drawPath(path);
  }
  // The gradient runs from clear at mid-height to 35% black at the bottom, under the white title
  // and date.
  QLinearGradient scrim(at(0, h / 2), at(0, h));
  scrim.setColorAt(0, blackAt(0));
  scrim.setColorAt(1, blackAt(0.35));
  p.fillRect(r, scrim);

  const QRectF inner = r.adjusted(16 * s, 16 * s, -16 * s, -16 * s);
  const QFont titleFont = sysFont(p, 15 * s, FontWeight::semibold);
  const QFont dateFont = sysFont(p, 12 * s, FontWeight::medium);
  const QDate date = sampleDateTime(2023, 11, 22, 0, 0).date();
  double y = inner.bottom() - lineHeight(p, dateFont);
  textLine(p, inner.left(), y, inner.width(), abbreviatedDate(QLocale(), date), dateFont, whiteAt(0.85));
  y -= s + lineHeight(p, titleFont);
  textLine(p, inner.left(), y, inner.width(), texts.photosTitle, titleFont, Qt::white);
}

void genericPreview(QPainter& p, const QRectF& r, double s, const HomeItem& item, const std::string* symbol,
                    const DrawContext& ctx) {
  const bool dk = ctx.scheme == ColorScheme::dark;
  // The platform's primary label colour off the wallpaper.
  const QColor fg = ctx.onWallpaper ? QColor(Qt::white) : dk ? whiteAt(0.85) : blackAt(0.85);
  p.fillRect(r, ctx.onWallpaper ? whiteAt(0.2) : dk ? whiteAt(0.08) : blackAt(0.08));
  const QRectF inner = r.adjusted(16 * s, 16 * s, -16 * s, -16 * s);
  // Without a sample symbol, a default symbol name is used.
  const std::string name = symbol ? *symbol : std::string("square.text.square.fill");
  const QSizeF box = symbolSize(name, 22 * s);
  drawSymbol(p, name, QRectF(inner.topLeft(), box), fg, FontWeight::semibold);
  const QFont nameFont = sysFont(p, 15 * s, FontWeight::semibold);
  textLine(p, inner.left(), inner.bottom() - lineHeight(p, nameFont), inner.width(), QString::fromStdString(item.name),
           nameFont, fg);
}

}  // namespace

// Only sample items get a mock-up. The substrings are tested in the order calendar, weather,
// photos, so "x.weather.calendar" yields calendar.
WidgetPreviewKind widgetPreviewKind(const ItemID& id, bool isSample) {
  if (!isSample) return WidgetPreviewKind::generic;
  const std::string& raw = id.raw();
  if (raw.find("calendar") != std::string::npos) return WidgetPreviewKind::calendar;
  if (raw.find("weather") != std::string::npos) return WidgetPreviewKind::weather;
  if (raw.find("photos") != std::string::npos) return WidgetPreviewKind::photos;
  return WidgetPreviewKind::generic;
}

// Sizes are in points at scale 1. Large and extraLarge share the 338 × 354 size.
QSizeF naturalWidgetSize(WidgetSize size) noexcept {
  switch (size) {
    case WidgetSize::small: return {158, 158};
    case WidgetSize::medium: return {338, 158};
    case WidgetSize::large:
    case WidgetSize::extraLarge: break;
  }
  return {338, 354};
}

double widgetScale(WidgetSize widgetSize, const QSizeF& size) noexcept {
  const QSizeF n = naturalWidgetSize(widgetSize);
  // The smaller ratio keeps the whole layout inside the rect. For example, a medium tile in 169 ×
  // 100 gets min(0.5, 0.63) = 0.5.
  return std::min(size.width() / n.width(), size.height() / n.height());
}

void drawWidgetTile(QPainter& painter, const QRectF& rect, const HomeItem& item, WidgetSize widgetSize,
                    const IconSource& source, const DrawContext& ctx, const WidgetTexts& texts) {
  const double s = widgetScale(widgetSize, rect.size());
  // Zero, negative and NaN scales all fail this test, so nothing is drawn for them.
  if (!(s > 0)) return;
  const WidgetPreviewKind kind = widgetPreviewKind(item.id, source.isSample());
  // Only generic tiles look up a sample symbol. The mock-ups draw fixed symbols of their own.
  const std::string* symbol = kind == WidgetPreviewKind::generic ? source.sampleSymbol(item.id.raw()) : nullptr;
  const IconAppearance appearance = ctx.iconAppearance;
  const QPainterPath tile = continuousRoundedRect(rect, 22 * s);

  // The key joins every text, the symbol or "-", the kind, the size, the appearance, the wallpaper
  // flag, the scheme and the locale name. A change in any of them draws a fresh picture.
  QByteArray key("widget|");
  for (const QString& t : {QString::fromStdString(item.name), texts.calendarEvent1, texts.calendarEvent2,
                           texts.weatherCity, texts.weatherCondition, texts.photosTitle, texts.weatherTemperature,
                           texts.weatherRange})
    key += t.toUtf8() + '|';
  key += symbol ? QByteArray::fromStdString(*symbol) : QByteArray("-");
  key += '|' + QByteArray::number(static_cast<int>(kind)) + QByteArray::number(static_cast<int>(widgetSize)) +
         QByteArray::number(static_cast<int>(appearance)) + (ctx.onWallpaper ? "w" : "-") +
         (ctx.scheme == ColorScheme::dark ? "d" : "l") + QLocale().name().toUtf8();
  // The cached area extends this margin beyond the tile so the shadow fits.
  const double margin = 4 * s + 2;
  const auto tileBody = [&](QPainter& p) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipPath(tile, Qt::IntersectClip);
    if (appearance == IconAppearance::clear || appearance == IconAppearance::tinted) {
      DrawContext glassCtx = ctx;
      // The glass is always drawn as if on the wallpaper, whatever the surrounding context says.
      glassCtx.onWallpaper = true;
      const bool clear = appearance == IconAppearance::clear;
      drawLiquidGlass(p, RoundedShape{rect, 22 * s},
                      LiquidGlass{s, clear ? 0.14 : 0.28,
                                  clear ? QColor(Qt::white) : scaledLightness(tintAmber(), 0.45), false, false},
                      glassCtx);
    }
    switch (kind) {
      case WidgetPreviewKind::calendar:
        calendarPreview(p, rect, s, widgetSize != WidgetSize::small, appearance, texts);
        break;
      case WidgetPreviewKind::weather: weatherPreview(p, rect, s, appearance, texts); break;
      case WidgetPreviewKind::photos: photosPreview(p, rect, s, texts); break;
      case WidgetPreviewKind::generic: genericPreview(p, rect, s, item, symbol, ctx); break;
    }
    // Clipping is turned off before the rim, and the path is inset by half the pen width so the
    // whole stroke lies inside the tile.
    p.setClipping(false);
    // The rim is never thinner than half a point, even at small scales.
    const double width = std::max(s, 0.5);
    QPen pen(QBrush(glassRimGradient(rect)), width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(10);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(RoundedShape{rect, 22 * s}.inset(width / 2).path());
    p.restore();
  };
  drawCached(painter, rect.adjusted(-margin, -margin, margin, margin), key, [&](QPainter& outer) {
    // The cached drawing casts a 16% black shadow under the tile, its offset and size scaled by s,
    // and then paints the tile body.
    drawWithLayerShadow(outer, rect, {blackAt(0.16), 2 * s, QPointF(0, s)}, tileBody);
  });
}

}  // namespace gridloom
