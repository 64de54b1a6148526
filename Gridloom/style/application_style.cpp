/*
 * Replaces two stock icons of the base Qt style with the application's own symbols, drawn on
 * demand. ApplicationStyle is a QProxyStyle: for the toolbar extension button and the line-edit
 * clear button, it returns a QIcon backed by SymbolIconEngine, and it forwards every other
 * standard icon to the base style. The engine reads its colour from the application palette each
 * time it paints, so the icons follow palette changes without being rebuilt.
 */
#include "Gridloom/style/application_style.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QStyle>
#include <algorithm>

#include "Gridloom/style/symbol_registry.h"

namespace gridloom {

namespace {

// One of the application's symbols, drawn when the button paints, in a colour of the palette.
class SymbolIconEngine final : public QIconEngine {
 public:
  // symbol_ is kept as a raw pointer; both uses below pass string literals, which outlive the
  // engine.
  SymbolIconEngine(const char* symbol, QPalette::ColorRole role, double scale)
      : symbol_(symbol), role_(role), scale_(scale) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    const QPalette palette = QApplication::palette();
    // Only the Disabled mode takes the disabled colour group; Normal, Active and Selected all use
    // Active.
    const QColor colour = palette.color(mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active, role_);
    // The symbol is a square on the shorter side, shrunk by scale and centred. A 16×20 rect at
    // 0.75 gives a 12×12 box in the middle.
    const double side = std::min(rect.width(), rect.height()) * scale_;
    const QRectF box(QRectF(rect).center() - QPointF(side, side) / 2, QSizeF(side, side));
    drawSymbol(*painter, symbol_, box, colour, FontWeight::semibold);
  }
  // A pixmap request is served by painting into a transparent pixmap of the asked size, so both
  // routes draw the same way.
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    QPixmap out(size);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    paint(&p, QRect(QPoint(), size), mode, state);
    return out;
  }
  // QIcon copies its engine through clone, so the copy must carry the same symbol, role and scale.
  QIconEngine* clone() const override { return new SymbolIconEngine(symbol_, role_, scale_); }

 private:
  const char* symbol_;
  QPalette::ColorRole role_;
  double scale_;
};

class ApplicationStyle final : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  QIcon standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override {
    switch (icon) {
      case SP_ToolBarHorizontalExtensionButton:
        return QIcon(new SymbolIconEngine("chevron.right", QPalette::ButtonText, 0.75));
      case SP_LineEditClearButton:
        return QIcon(new SymbolIconEngine("xmark.circle.fill", QPalette::PlaceholderText, 0.9));
      default:
        return QProxyStyle::standardIcon(icon, option, widget);
    }
  }
};

}  // namespace

// QApplication::setStyle takes ownership of the style when it is installed.
QStyle* makeApplicationStyle(const QString& baseStyle) { return new ApplicationStyle(baseStyle); }

void installApplicationStyle() {
  static bool installed = false;
  // Without a QApplication, this returns before setting installed, so a later call can still
  // install the style.
  if (installed || !qApp) return;
  installed = true;
  // Over the style the application would have used: a style asked for with -style or QT_STYLE_OVERRIDE stays.
  QApplication::setStyle(makeApplicationStyle(QApplication::style()->name()));
}

}  // namespace gridloom
