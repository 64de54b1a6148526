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

// A chevron drawn when the button paints, in the button text's colour.
class OverflowIconEngine final : public QIconEngine {
 public:
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    const QPalette palette = QApplication::palette();
    const QColor colour = palette.color(mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active,
                                        QPalette::ButtonText);
    const double side = std::min(rect.width(), rect.height()) * 0.75;
    const QRectF box(QPointF(rect.center()) - QPointF(side, side) / 2, QSizeF(side, side));
    drawSymbol(*painter, "chevron.right", box, colour, FontWeight::semibold);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    QPixmap out(size);
    out.fill(Qt::transparent);
    QPainter p(&out);
    paint(&p, QRect(QPoint(), size), mode, state);
    return out;
  }
  QIconEngine* clone() const override { return new OverflowIconEngine; }
};

class ApplicationStyle final : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  QIcon standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override {
    if (icon == SP_ToolBarHorizontalExtensionButton) return QIcon(new OverflowIconEngine);
    return QProxyStyle::standardIcon(icon, option, widget);
  }
};

}  // namespace

void installApplicationStyle() {
  static bool installed = false;
  if (installed || !qApp) return;
  installed = true;
  // Over the style the application would have used: a style asked for with -style or QT_STYLE_OVERRIDE stays.
  QApplication::setStyle(new ApplicationStyle(QApplication::style()->name()));
}

}  // namespace gridloom
