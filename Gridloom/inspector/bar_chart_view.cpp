/*
 * Draws the inspector's two charts with QPainter and wraps each in a fixed-height widget. The
 * height functions use the same fonts, gaps and bar heights as the draw functions, so a widget
 * sized by one fits what the other paints. BeforeAfterBars holds two animated values whose every
 * change repaints it, and two mouse-transparent child widgets that carry the figures for assistive
 * technology. ReachStrip only keeps its heading and rows and paints them.
 */
#include "Gridloom/inspector/bar_chart_view.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

#include "Gridloom/model/text_catalogue.h"
#include "Gridloom/style/continuous_corners.h"
#include "Gridloom/style/text_drawing.h"

namespace gridloom {

namespace {

// Space between a row's text line and its bar.
constexpr double kRowGap = 6;
// Space between the bottom of the before bar and the after row's text.
constexpr double kRowsApart = 12;
// Used both as the gap between reach rows and as the space beside the bar column.
constexpr double kStripRowsApart = 8;

// The primary label colour: black in light, white in dark.
QColor primaryLabel(ColorScheme scheme, double opacity) {
  QColor c = scheme == ColorScheme::dark ? QColor(Qt::white) : QColor(Qt::black);
  c.setAlphaF(opacity);
  return c;
}

// Measured from the resolved font, so heights follow whatever size the theme gives the token.
double lineHeight(const FontToken& token) { return QFontMetricsF(font(token)).height(); }

void drawCapsule(QPainter& p, const QRectF& r, const QColor& c) { p.fillPath(continuousCapsule(r), c); }

}  // namespace

double beforeAfterBarsHeight() {
  const double line = std::max(lineHeight(Theme::callout), lineHeight(Theme::metric));
  // Each row takes the taller of the two fonts, as drawing does, and the 12-point gap is counted
  // once, between the two rows.
  return 2 * (line + kRowGap + kBeforeAfterBarHeight) + kRowsApart;
}

void drawBeforeAfterBars(QPainter& p, const QRectF& rect, double before, double after, ColorScheme scheme,
                         const QLocale& locale) {
  // Saving and restoring keeps the antialias hint and pens from reaching the caller's painter.
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // One scale for both rows, so the bars compare: before 40 and after 20 give scale 40 and an
  // after bar half the track.
  const double scale = beforeAfterScale(before, after);
  const QFont labelFont = font(Theme::callout);
  const QFont valueFont = font(Theme::metric);
  const QFontMetricsF labelMetrics(labelFont), valueMetrics(valueFont);
  const double line = std::max(labelMetrics.height(), valueMetrics.height());
  // Label and value share one baseline, placed by the taller ascent so neither is cut at the top.
  const double baselineOffset = std::max(labelMetrics.ascent(), valueMetrics.ascent());
  struct Row {
    double value;
    const char* key;
    AdaptiveColor number, bar;
  };
  const Row rows[] = {{before, "swipes.before", Theme::ink, Theme::inkTertiary},
                      {after, "swipes.after", Theme::accent, Theme::accent}};
  double y = rect.top();
  for (const Row& row : rows) {
    const double baseline = y + baselineOffset;
    p.setPen(Theme::inkSecondary.resolve(scheme));
    drawTextRun(p, QPointF(rect.left(), baseline), catalogue::text(row.key), labelFont, false);
    const QString value = wholeNumberText(row.value, locale);
    p.setPen(row.number.resolve(scheme));
    // The value is measured with the same font and flag it is drawn with, so it ends exactly at
    // the right edge.
    const double w = textWidth(p, value, valueFont, true);
    drawTextRun(p, QPointF(rect.right() - w, baseline), value, valueFont, true);
    const QRectF track(rect.left(), y + line + kRowGap, rect.width(), kBeforeAfterBarHeight);
    // The faint full-width track is drawn first and the filled bar over it from the left.
    drawCapsule(p, track, primaryLabel(scheme, 0.07));
    drawCapsule(p, QRectF(track.topLeft(), QSizeF(beforeAfterBarWidth(row.value, scale, track.width()), track.height())),
                row.bar.resolve(scheme));
    y = track.bottom() + kRowsApart;
  }
  p.restore();
}

// Drawing puts one gap under the heading and one after each row but the last, so this total of
// heading plus each row with its gap matches it.
double reachStripHeight(std::size_t rowCount) {
  const double row = std::max(lineHeight(Theme::callout), kReachBarHeight);
  return lineHeight(Theme::captionMedium) + double(rowCount) * (row + kStripRowsApart);
}

void drawReachStrip(QPainter& p, const QRectF& rect, const QString& heading, const std::vector<ReachRow>& rows,
                    ColorScheme scheme, const QLocale& locale) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const QFont headingFont = font(Theme::captionMedium);
  const QFont rowFont = font(Theme::callout);
  const QFontMetricsF headingMetrics(headingFont), rowMetrics(rowFont);
  p.setPen(Theme::inkSecondary.resolve(scheme));
  drawTextRun(p, QPointF(rect.left(), rect.top() + headingMetrics.ascent()), heading, headingFont, false);
  const double rowHeight = std::max(rowMetrics.height(), kReachBarHeight);
  const double scale = reachScale(rows);
  // Bars sit between a fixed label column and a fixed percent column with a gap on each side; a
  // rect too narrow for those columns leaves zero-width tracks, though each fill keeps its 4-point
  // minimum.
  const double barLeft = rect.left() + kReachLabelWidth + kStripRowsApart;
  const double barWidth = std::max(0.0, rect.width() - kReachLabelWidth - kReachPercentWidth - 2 * kStripRowsApart);
  double y = rect.top() + headingMetrics.height() + kStripRowsApart;
  for (const ReachRow& row : rows) {
    // Text is centred vertically in the row height, which is at least the bar height.
    const double baseline = y + (rowHeight - rowMetrics.height()) / 2 + rowMetrics.ascent();
    p.setPen(Theme::ink.resolve(scheme));
    // Labels wider than the label column are cut with an ellipsis so they never run under the bar.
    drawTextRun(p, QPointF(rect.left(), baseline), rowMetrics.elidedText(row.label, Qt::ElideRight, kReachLabelWidth),
                rowFont, false);
    const QRectF track(barLeft, y + (rowHeight - kReachBarHeight) / 2, barWidth, kReachBarHeight);
    drawCapsule(p, track, primaryLabel(scheme, 0.06));
    QColor fill = Theme::accent.resolve(scheme);
    // The alpha is multiplied, not set, so an accent that already has transparency stays
    // proportionally fainter.
    fill.setAlphaF(fill.alphaF() * reachBarOpacity(row.share, scale));
    drawCapsule(p, QRectF(track.topLeft(), QSizeF(reachBarWidth(row.share, scale, barWidth), kReachBarHeight)), fill);
    const QString percent = percentText(row.share, locale);
    p.setPen(Theme::inkSecondary.resolve(scheme));
    const double w = textWidth(p, percent, rowFont, true);
    drawTextRun(p, QPointF(rect.right() - w, baseline), percent, rowFont, true);
    y += rowHeight + kStripRowsApart;
  }
  p.restore();
}

BeforeAfterBars::BeforeAfterBars(double before, double after, SchemeChoice scheme, QWidget* parent,
                                 AnimationDriver& driver)
    : QWidget(parent), before_(driver, before), after_(driver, after), scheme_(scheme) {
  // Each animation step repaints; paintEvent reads the current values.
  before_.setOnChange([this] { update(); });
  after_.setOnChange([this] { update(); });
  // Each row is one element for assistive technology: the bars are drawn, so these stand in for them.
  for (QWidget*& row : rows_) {
    // Mouse-transparent, so hover and clicks reach the bars widget beneath these rows.
    row = new QWidget(this);
    row->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  rows_[0]->setAccessibleName(catalogue::text("inspector.before"));
  rows_[1]->setAccessibleName(catalogue::text("inspector.after"));
  describeRows();
  // Rounded up so fractional font metrics never cut off the second bar.
  setFixedHeight(int(std::ceil(beforeAfterBarsHeight())));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void BeforeAfterBars::describeRows() {
  // The figures the rows settle on, as their labels and values read.
  const QLocale locale;
  rows_[0]->setAccessibleDescription(catalogue::text("swipes.before") + ": " + wholeNumberText(before_.target(), locale));
  rows_[1]->setAccessibleDescription(catalogue::text("swipes.after") + ": " + wholeNumberText(after_.target(), locale));
}

void BeforeAfterBars::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Splits the height into the two rows with the 12-point gap between them: height 100 gives half
  // 56, row 0 from 0 to 44 and row 1 from 56 to 100.
  const int half = (height() + int(kRowsApart)) / 2;
  rows_[0]->setGeometry(0, 0, width(), half - int(kRowsApart));
  rows_[1]->setGeometry(0, half, width(), height() - half);
}

void BeforeAfterBars::animateFrom(double before, double after) {
  // The targets are read before the jump and animated back to, so the descriptions made from them
  // still hold and describeRows need not run again.
  const double toBefore = before_.target(), toAfter = after_.target();
  const bool reduce = reduceMotionEnabled();
  const auto animation = motion(Spring{0.5, 0.74}, reduce);
  before_.jumpTo(before);
  after_.jumpTo(after);
  before_.animateTo(toBefore, animation);
  after_.animateTo(toAfter, animation);
}

// Width 240 is only a hint; the Expanding policy lets layouts stretch it.
QSize BeforeAfterBars::sizeHint() const { return {240, int(std::ceil(beforeAfterBarsHeight()))}; }

void BeforeAfterBars::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Paints the current animated values rather than the targets, resolving the scheme at each
  // paint.
  drawBeforeAfterBars(p, QRectF(rect()), before_.value(), after_.value(), resolveScheme(scheme_));
}

ReachStrip::ReachStrip(QString heading, std::vector<ReachRow> rows, SchemeChoice scheme, QWidget* parent)
    : QWidget(parent), heading_(std::move(heading)), rows_(std::move(rows)), scheme_(scheme) {
  // The row count is fixed at construction, so the height is set once here.
  setFixedHeight(int(std::ceil(reachStripHeight(rows_.size()))));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize ReachStrip::sizeHint() const { return {240, int(std::ceil(reachStripHeight(rows_.size())))}; }

void ReachStrip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  drawReachStrip(p, QRectF(rect()), heading_, rows_, resolveScheme(scheme_));
}

}  // namespace gridloom
