/*
 * Measures and draws a section heading in the theme's section font tracked by 0.2, and wraps both
 * in a widget whose size hint is the measured box.
 */
#include "Gridloom/style/section_label.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "Gridloom/style/plain_text.h"

namespace gridloom {

QSizeF sectionLabelSize(const QString& title, const QPaintDevice* device) {
  QFont f = font(Theme::sectionLabel, device);
  // This uses the same 0.2 tracking that drawSectionLabel passes to drawPlainText, so the measured
  // width matches the drawn run. Both sides are rounded up.
  f.setLetterSpacing(QFont::AbsoluteSpacing, 0.2);
  const QFontMetricsF fm(f, device);
  return {std::ceil(fm.horizontalAdvance(title)), std::ceil(fm.height())};
}

void drawSectionLabel(QPainter& painter, const QPointF& topLeft, const QString& title, ColorScheme scheme) {
  const QFont f = font(Theme::sectionLabel, painter.device());
  const QFontMetricsF fm(f, painter.device());
  painter.save();
  painter.setPen(Theme::inkSecondary.resolve(scheme));
  // The baseline sits one ascent below topLeft, so the text starts at the top of the box.
  drawPlainText(painter, QPointF(topLeft.x(), topLeft.y() + fm.ascent()), title, f, 0.2);
  painter.restore();
}

SectionLabel::SectionLabel(const QString& title, QWidget* parent) : QWidget(parent), title_(title) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void SectionLabel::setTitle(const QString& title) {
  // An unchanged title skips relayout. A new one calls updateGeometry because sizeHint depends on
  // the title.
  if (title_ == title) return;
  title_ = title;
  updateGeometry();
  update();
}

void SectionLabel::setColorScheme(std::optional<ColorScheme> scheme) {
  scheme_ = scheme;
  update();
}

QSize SectionLabel::sizeHint() const {
  const QSizeF s = sectionLabelSize(title_, this);
  return QSize(static_cast<int>(std::ceil(s.width())), static_cast<int>(std::ceil(s.height())));
}

void SectionLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // With no scheme set, the system scheme is read on each paint.
  drawSectionLabel(p, QPointF(0, 0), title_, scheme_ ? *scheme_ : systemColorScheme());
}

}  // namespace gridloom
