/*
 * Builds the inspector's small pieces: labels whose wrapped height matches their width, labels
 * with added line spacing, rotatable symbols, faint separator lines, and the rounded card with an
 * optional header. Colours are resolved from the scheme while painting, or reapplied through
 * styleLabel, so they follow appearance changes.
 */
#include "Gridloom/inspector/inspector_card.h"

#include <QHBoxLayout>
#include <QPainter>
#include <cmath>
#include <QVBoxLayout>

#include "Gridloom/style/continuous_corners.h"
#include "Gridloom/style/desktop_appearance.h"
#include "Gridloom/style/symbol_registry.h"
#include "Gridloom/style/text_drawing.h"

namespace gridloom {

namespace {
// A wrapping label as tall as its text at its own width: QLabel's size hint guesses a width, and the box layouts
// take that guess over the height for the real width, leaving gaps under short texts.
class WrappingLabel : public QLabel {
 public:
  using QLabel::QLabel;
  // Before the first layout the width is 0, so the label falls back on QLabel's guess; after that
  // it reports the height its text needs at the real width.
  QSize sizeHint() const override {
    const QSize hint = QLabel::sizeHint();
    return width() > 0 ? QSize(hint.width(), heightForWidth(width())) : hint;
  }
  // A minimum width of 0 lets the column shrink the label freely, while its height stays at what
  // the text needs.
  QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    // A new width can change the needed height, so the layout is asked again only when the two
    // differ; this stops a loop of resizes that change nothing.
    if (heightForWidth(width()) != height()) updateGeometry();
  }
};
// A wrapping label with extra space between its lines, laid out and drawn here: QLabel has no line spacing for
// plain text.
class SpacedLabel : public WrappingLabel {
 public:
  SpacedLabel(double spacing, QWidget* parent) : WrappingLabel(parent), spacing_(spacing) {}
  // The text wraps within the width left after the margins, and the fractional height is rounded
  // up so the last line is not clipped.
  int heightForWidth(int width) const override {
    const QMargins m = contentsMargins();
    const double h = spacedTextHeight(text(), font(), width - m.left() - m.right(), spacing_);
    return int(std::ceil(h)) + m.top() + m.bottom();
  }

 protected:
  // Drawn by hand because the spacing is applied here and not by QLabel's own painting; the pen is
  // taken from the palette that styleLabel keeps current.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    drawSpacedText(&p, contentsRect().topLeft(), text(), font(), contentsRect().width(), spacing_, alignment());
  }

 private:
  double spacing_;
};

}  // namespace

void styleLabel(QLabel* label, const FontToken& token, const AdaptiveColor& color, SchemeChoice scheme) {
  label->setFont(font(token));
  followTokenColours(label, {{QPalette::WindowText, color}, {QPalette::Text, color}}, scheme);
  label->setAutoFillBackground(false);
}

QLabel* makeTextLabel(const QString& text, const FontToken& token, const AdaptiveColor& color, SchemeChoice scheme,
                      bool wrap, QWidget* parent) {
  // Only wrapping labels need the height-for-width behaviour, so single-line labels stay plain
  // QLabels.
  auto* label = wrap ? new WrappingLabel(parent) : new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  label->setWordWrap(wrap);
  styleLabel(label, token, color, scheme);
  // A fixed vertical policy holds a wrapping label at its computed height, so extra space in the
  // column goes to the stretch and not into gaps under the text.
  if (wrap) label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  return label;
}

QLabel* makeSpacedTextLabel(const QString& text, const FontToken& token, const AdaptiveColor& color,
                            SchemeChoice scheme, double lineSpacing, QWidget* parent) {
  auto* label = new SpacedLabel(lineSpacing, parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  label->setWordWrap(true);
  styleLabel(label, token, color, scheme);
  label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  return label;
}

SymbolView::SymbolView(std::string name, double pointSize, FontWeight weight, AdaptiveColor color, SchemeChoice scheme,
                       double boxWidth, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), pointSize_(pointSize), weight_(weight), color_(color), scheme_(scheme),
      boxWidth_(boxWidth) {
  // The size is fixed once from the symbol's metrics, so a later setRotation turns the drawing
  // inside the same box without causing a new layout.
  setFixedSize(sizeHint());
}

void SymbolView::setRotation(double degrees) {
  rotation_ = degrees;
  update();
}

QSize SymbolView::sizeHint() const {
  const QSizeF s = symbolSize(name_, pointSize_);
  // A positive boxWidth gives symbols of different widths the same footprint; the header uses 15
  // so titles line up.
  return QSize(int(std::ceil(boxWidth_ > 0 ? boxWidth_ : s.width())), int(std::ceil(s.height())));
}

void SymbolView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QSizeF s = symbolSize(name_, pointSize_);
  // The painter is moved to the box's centre before rotating, so the symbol turns about its
  // middle; it is drawn centred on the origin.
  const QPointF c = QRectF(rect()).center();
  p.translate(c);
  p.rotate(rotation_);
  drawSymbol(p, name_, QRectF(-s.width() / 2, -s.height() / 2, s.width(), s.height()),
             color_.resolve(resolveScheme(scheme_)), weight_);
}

SeparatorLine::SeparatorLine(SchemeChoice scheme, QWidget* parent) : QWidget(parent), scheme_(scheme) {
  setFixedHeight(1);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SeparatorLine::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The platform's separator (the label colour, faint) at opacity 0.45.
  const ColorScheme scheme = resolveScheme(scheme_);
  QColor line = Theme::ink.resolve(scheme);
  // The dark scheme gets a slightly stronger alpha, which is then scaled by the 0.45 opacity: 0.2
  // × 0.45 = 0.09 in dark, 0.15 × 0.45 ≈ 0.07 in light.
  line.setAlphaF(scheme == ColorScheme::dark ? 0.2 : 0.15);
  p.setOpacity(0.45);
  p.fillRect(rect(), line);
}

void drawCardBackground(QPainter& painter, const QRectF& rect, ColorScheme scheme) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // Save and restore keep the antialiasing, pen and brush set here from reaching the caller's
  // painter.
  const RoundedShape shape{rect, kCardRadius};
  painter.fillPath(shape.path(), Theme::surfaceMuted.resolve(scheme));
  QPen pen(Theme::hairline.resolve(scheme), 0.5);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  // A 0.5 pen stroked on a path inset by 0.25 spans exactly from the edge inward, so the hairline
  // sits fully inside the filled shape.
  strokeOutline(painter, shape.inset(0.25).path());
  painter.restore();
}

InspectorCard::InspectorCard(std::optional<QString> title, std::optional<std::string> symbol, AdaptiveColor tint,
                             SchemeChoice scheme, QWidget* parent)
    : QWidget(parent), scheme_(scheme), layout_(new QVBoxLayout(this)) {
  // The constants are doubles and are truncated to whole pixels here: 14 and 10 are already whole,
  // so nothing is lost.
  layout_->setContentsMargins(int(kCardPadding), int(kCardPadding), int(kCardPadding), int(kCardPadding));
  layout_->setSpacing(int(kCardSpacing));
  if (title) {
    header_ = new QWidget(this);
    auto* row = new QHBoxLayout(header_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // A symbol is added only when there is also a title, because the header exists only then.
    if (symbol)
      row->addWidget(new SymbolView(*symbol, 12, FontWeight::semibold, tint, scheme, 15, header_), 0, Qt::AlignVCenter);
    // A title takes the rest of the header's width through its stretch of 1 and does not wrap.
    row->addWidget(makeTextLabel(*title, Theme::headline, Theme::ink, scheme, false, header_), 1, Qt::AlignVCenter);
    layout_->addWidget(header_);
  }
  // Minimum vertical policy lets the card grow past its hint but never squeeze its content.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}

void InspectorCard::addContent(QWidget* widget) { layout_->addWidget(widget); }
void InspectorCard::addContentLayout(QLayout* layout) { layout_->addLayout(layout); }

void InspectorCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  drawCardBackground(p, QRectF(rect()), resolveScheme(scheme_));
}

}  // namespace gridloom
