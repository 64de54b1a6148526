#pragma once
// The section card the inspector's panes set out their content in, and the small pieces the panes build from:
// plain-text labels in a font token and colour, a symbol, a separator line.
#include <QLabel>
#include <QWidget>
#include <optional>
#include <string>

#include "Gridloom/style/theme.h"

class QVBoxLayout;

namespace gridloom {

// Plain text (outside names are never read as markup) in a token's font and a colour of the scheme, taken again at
// each change of appearance.
QLabel* makeTextLabel(const QString& text, const FontToken& font, const AdaptiveColor& color, SchemeChoice scheme,
                      bool wrap = true, QWidget* parent = nullptr);
// The same, wrapping, with `lineSpacing` points added between its lines.
QLabel* makeSpacedTextLabel(const QString& text, const FontToken& font, const AdaptiveColor& color,
                            SchemeChoice scheme, double lineSpacing, QWidget* parent = nullptr);
// Gives a plain-text label a token's font and a colour of the scheme, taken again at each change of appearance.
void styleLabel(QLabel* label, const FontToken& font, const AdaptiveColor& color, SchemeChoice scheme);
// The line spacing of the overview's explanatory texts.
inline constexpr double kTextLineSpacing = 1.5;

// A system symbol drawn at a point size, centred in a box `boxWidth` wide (0: the symbol's own width).
class SymbolView : public QWidget {
  Q_OBJECT
 public:
  SymbolView(std::string name, double pointSize, FontWeight weight, AdaptiveColor color, SchemeChoice scheme,
             double boxWidth = 0, QWidget* parent = nullptr);
  void setRotation(double degrees);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string name_;
  double pointSize_;
  FontWeight weight_;
  AdaptiveColor color_;
  SchemeChoice scheme_;
  double boxWidth_;
  double rotation_ = 0;
};

// The standard separator line at opacity 0.45.
class SeparatorLine : public QWidget {
  Q_OBJECT
 public:
  explicit SeparatorLine(SchemeChoice scheme, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {1, 1}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  SchemeChoice scheme_;
};

inline constexpr double kCardRadius = 12;
inline constexpr double kCardPadding = 14;
inline constexpr double kCardSpacing = 10;

// The rounded card: an optional header (symbol only beside a title), then the content, padded 14 on every edge,
// on the muted surface with a hairline inside its edge.
class InspectorCard : public QWidget {
  Q_OBJECT
 public:
  InspectorCard(std::optional<QString> title, std::optional<std::string> symbol, AdaptiveColor tint,
                SchemeChoice scheme, QWidget* parent = nullptr);
  // Adds a row of content (the card takes ownership).
  void addContent(QWidget* widget);
  void addContentLayout(QLayout* layout);
  bool hasHeader() const { return header_ != nullptr; }
  QWidget* header() const { return header_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  SchemeChoice scheme_;
  QVBoxLayout* layout_;
  QWidget* header_ = nullptr;
};

// Fills the card shape (radius 12, continuous corners) and strokes the hairline inside its edge.
void drawCardBackground(QPainter& painter, const QRectF& rect, ColorScheme scheme);

}  // namespace gridloom
