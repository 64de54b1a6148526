#pragma once
// The first screen: the pitch, the two choices (connect a phone, try the sample) with a privacy footnote, and the
// welcome illustration beside them.
#include <QAbstractButton>
#include <QRectF>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "Gridloom/style/animation_driver.h"
#include "Gridloom/style/phone_geometry.h"
#include "Gridloom/style/theme.h"

namespace gridloom {

class AppModel;

// The large two-line choice button: a symbol tile, title and detail, and a chevron.
struct ChoiceButtonLook {
  std::string symbol;
  QString title;
  QString detail;
  bool prominent = false;
};
// Height of the button at a width (the detail wraps).
double choiceButtonHeight(const ChoiceButtonLook& look, double width);
// `hover` and `press` 0…1 (animated). The rectangle is the button's; its shadow and hover scale spill outside.
void drawChoiceButton(QPainter& painter, const QRectF& rect, const ChoiceButtonLook& look, double hover, double press,
                      ColorScheme scheme, bool reduceMotion);
// The scale of a hovered button: 1.01, or 1 with reduce motion on.
double choiceButtonHoverScale(double hover, bool reduceMotion);

// The button's widget reaches beyond its drawn rectangle by these margins, so that its shadow and its hover growth are
// drawn whole; the pointer and the focus act on the drawn rectangle only.
inline constexpr int kChoiceMarginX = 18;
inline constexpr int kChoiceMarginTop = 14;
inline constexpr int kChoiceMarginBottom = 22;

class ChoiceButton : public QAbstractButton {
  Q_OBJECT
 public:
  ChoiceButton(ChoiceButtonLook look, QWidget* parent = nullptr);
  // The drawn button, widget coordinates.
  QRectF buttonRect() const;
  // Places the drawn button at `rect` (parent coordinates); the widget takes its margins around it.
  void setButtonGeometry(const QRectF& rect);
  const ChoiceButtonLook& look() const { return look_; }
  bool isHovered() const { return hover_; }
  void setHovered(bool hover);  // what entering and leaving do
  void setColorScheme(std::optional<ColorScheme> scheme);
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  bool hitButton(const QPoint& pos) const override;

 private:
  ColorScheme scheme() const;
  ChoiceButtonLook look_;
  bool hover_ = false;
  bool keyboardFocus_ = false;
  std::optional<ColorScheme> scheme_;
  AnimatedValue hoverValue_;
  AnimatedValue pressValue_;
};

// Where the welcome screen's parts go in a window of `size`.
struct WelcomeLayout {
  QRectF column;  // the left column's content box (at most 424 wide)
  QRectF icon;    // the app icon art's 66 × 66 layout box (drawn at 88, 11 beyond it on every side)
  QRectF title, body;
  QRectF connect, sample;
  QRectF footnoteSymbol, footnote;
  QRectF illustration;
};
WelcomeLayout welcomeLayout(const QSizeF& size);

class WelcomeView : public QWidget {
  Q_OBJECT
 public:
  explicit WelcomeView(AppModel& model, QWidget* parent = nullptr);
  void setColorScheme(std::optional<ColorScheme> scheme);
  ChoiceButton* connectButton() const { return connect_; }
  ChoiceButton* sampleButton() const { return sample_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  ColorScheme scheme() const;
  AppModel& model_;
  std::optional<ColorScheme> scheme_;
  PhoneGeometry geometry_;
  ChoiceButton* connect_;
  ChoiceButton* sample_;
};

}  // namespace gridloom
