#pragma once
// The buttons every screen uses: push buttons in four kinds and three size classes, capsule chips and pressable
// content. Each look is a pure drawing function over a label, a state and a colour scheme; the widgets only track
// hover, press and animation and call them.
//
// Titles are outside text as often as not (profile names, folder names): they are always drawn as plain text.
#include <QAbstractButton>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "Gridloom/style/animation_driver.h"
#include "Gridloom/style/numeric_text.h"
#include "Gridloom/style/theme.h"

class QPainter;
class QPaintDevice;

namespace gridloom {

enum class AppButtonKind { primary, secondary, quiet, destructive };

// Qt has no control-size setting in the widget tree: the view that makes a button passes it.
enum class ControlSize { mini, small, regular, large, extraLarge };
enum class ButtonSizeClass { small, regular, large };
ButtonSizeClass buttonSizeClass(ControlSize size) noexcept;

struct ButtonMetrics {
  FontToken font;
  double horizontalPadding = 0;  // each side
  double minimumHeight = 0;
};
ButtonMetrics buttonMetrics(ButtonSizeClass sizeClass) noexcept;

// What a control shows: an optional symbol before an optional title.
struct ControlLabel {
  QString title;
  std::string symbol;  // a symbol name; empty for none
  TextRoll roll;       // the title rolling from an earlier one
  bool operator==(const ControlLabel&) const = default;
};

// The drawn state of a control, each value from 0 to 1 so that a drawing halfway through an
// animation is the blend of its two ends.
struct ControlState {
  double hover = 0;     // 1: hovered
  double press = 0;     // 1: pressed
  double enabled = 1;   // 1: enabled, 0: disabled
  double selected = 0;  // chips: 1 when on
  bool operator==(const ControlState&) const = default;
};

// The size a button takes: its label plus the class's padding, at least the class's height.
QSizeF chromeButtonSize(const ControlLabel& label, ButtonSizeClass sizeClass, const QPaintDevice* device = nullptr);
// Draws the button filling `rect` (the capsule), glow and shadows spilling outside it.
void drawChromeButton(QPainter& painter, const QRectF& rect, const ControlLabel& label, AppButtonKind kind,
                      ButtonSizeClass sizeClass, const ControlState& state, ColorScheme scheme);
// The scale of a pressed button (1 at rest, 0.97 pressed) and of a pressed chip (0.96).
double buttonPressScale(double press) noexcept;
double chipPressScale(double press) noexcept;

QSizeF chipSize(const ControlLabel& label, const QPaintDevice* device = nullptr);
// Hover shows only on an unselected chip; a selected chip keeps its gradient and has no border.
void drawChip(QPainter& painter, const QRectF& rect, const ControlLabel& label, const ControlState& state,
              ColorScheme scheme);

// Applies the pressable look to the painter before the content draws itself: scaled to 0.96
// about the centre of `rect` and at opacity 0.85 while pressed. Call inside save()/restore().
void applyPressableStyle(QPainter& painter, const QRectF& rect, double press);

// A self-painting push button in one of the four kinds. Hover follows the rule of the design:
// it changes only when the pointer enters or leaves, becoming (inside and enabled), so a button
// enabled under a resting pointer shows no hover until the pointer leaves and comes back.
class ChromeButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit ChromeButton(AppButtonKind kind, const QString& title = {}, QWidget* parent = nullptr);

  AppButtonKind kind() const { return kind_; }
  void setKind(AppButtonKind kind);
  ControlSize controlSize() const { return controlSize_; }
  void setControlSize(ControlSize size);
  const std::string& symbol() const { return symbol_; }
  void setSymbol(std::string symbol);
  // Light or dark; none follows systemColorScheme().
  void setColorScheme(std::optional<ColorScheme> scheme);
  // Changes kind, title and symbol together, the old look fading into the new one by `animation` (none: at once).
  void changeLook(AppButtonKind kind, const QString& title, std::string symbol,
                  const std::optional<Animation>& animation);
  // How far a look change has come, 0 (the old look) to 1 (the new one, also at rest).
  double lookChange() const;
  // The title rolling from an earlier one (a count that moved); whoever rolls it sets each step.
  void setTitleRoll(TextRoll roll);

  bool isHovered() const { return hover_; }
  // The state as drawn now (animations included).
  ControlState drawnState() const;
  // The capsule as drawn, in the button's coordinates: the widget keeps room around it for its ring and shadow.
  QRectF drawnRect() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  bool hitButton(const QPoint& pos) const override;

 private:
  void setHover(bool hover);
  ColorScheme scheme() const;
  // The label as drawn now, its title rolling when it does.
  ControlLabel drawnLabel() const { return {text(), symbol_, titleRoll_}; }

  AppButtonKind kind_;
  ControlSize controlSize_ = ControlSize::regular;
  std::string symbol_;
  TextRoll titleRoll_;
  std::optional<ColorScheme> scheme_;
  bool hover_ = false;
  bool keyboardFocus_ = false;  // the focus came by Tab or a shortcut: the ring shows
  AnimatedValue hoverValue_;
  AnimatedValue pressValue_;
  AnimatedValue enabledValue_;
  AppButtonKind fromKind_;
  ControlLabel fromLabel_;
  AnimatedValue lookValue_;
};

// A capsule toggle: the view passes whether it is on (setSelected); clicking only emits clicked().
class ChipButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit ChipButton(const QString& title = {}, QWidget* parent = nullptr);

  bool isSelected() const { return selected_; }
  void setSelected(bool selected);
  void setSymbol(std::string symbol);
  void setColorScheme(std::optional<ColorScheme> scheme);
  bool isHovered() const { return hover_; }
  ControlState drawnState() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  bool hitButton(const QPoint& pos) const override;

 private:
  ColorScheme scheme() const;

  bool selected_ = false;
  bool hover_ = false;
  bool keyboardFocus_ = false;
  std::string symbol_;
  std::optional<ColorScheme> scheme_;
  AnimatedValue hoverValue_;
  AnimatedValue pressValue_;
  AnimatedValue selectedValue_;
};

// A button whose content draws itself (rows, cards, tabs): the painter callback draws into the
// widget's rectangle after the pressable scale and opacity are applied.
class PressableButton : public QAbstractButton {
  Q_OBJECT
 public:
  using ContentPainter = std::function<void(QPainter&, const QRectF&, const ControlState&)>;
  explicit PressableButton(QWidget* parent = nullptr);
  void setContentPainter(ContentPainter painter);
  bool isHovered() const { return hover_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  ContentPainter content_;
  bool hover_ = false;
  AnimatedValue pressValue_;
};

}  // namespace gridloom
