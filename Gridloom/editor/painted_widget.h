#pragma once
// A widget that draws itself with a function, and the small pieces of the editor's panels drawn with the style's
// tokens: symbol badges, count pills, one-line plain texts.
#include <QWidget>
#include <functional>

#include "Gridloom/style/numeric_text.h"
#include "Gridloom/style/theme.h"

namespace gridloom {

class PaintedWidget : public QWidget {
 public:
  using Painter = std::function<void(QPainter&, const QRectF&, ColorScheme)>;
  explicit PaintedWidget(Painter painter, QWidget* parent = nullptr) : QWidget(parent), painter_(std::move(painter)) {}
  void setPainter(Painter painter) {
    painter_ = std::move(painter);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  Painter painter_;
};

// One line of plain text, elided to the width, vertically centred in `rect`.
void drawLine(QPainter& painter, const QRectF& rect, const QString& text, const FontToken& font, const QColor& color,
              Qt::Alignment align = Qt::AlignLeft);
// A symbol at a font size, centred in `rect`.
void drawSymbolAt(QPainter& painter, const QRectF& rect, std::string_view symbol, double size, FontWeight weight,
                  const QColor& color);
// The 30-point square badge: the symbol on the tint at 0.11 with a 0.5 border at 0.18.
void drawSymbolBadge(QPainter& painter, const QRectF& rect, std::string_view symbol, const QColor& tint);
// The count pill: white on warning when highlighted, else secondary ink on the muted fill with a hairline.
QSizeF countPillSize(std::int64_t count);
// The count's figure rolls from `roll.from` while the roll is active.
void drawCountPill(QPainter& painter, const QRectF& rect, std::int64_t count, bool highlighted, ColorScheme scheme,
                   const TextRoll& roll = {});
// The dashed inner border of an empty card.
void drawDashedCard(QPainter& painter, const QRectF& rect, bool hot, double mutedOpacity, ColorScheme scheme);

}  // namespace gridloom
