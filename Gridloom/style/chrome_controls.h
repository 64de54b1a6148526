#pragma once
// The building blocks every screen uses for its own controls and panels: buttons in four kinds and
// three size classes, chips, pressable content, raised panels, the tab strip with its sliding pill
// and the section heading. Each look is a pure drawing function over a label, a state and a colour
// scheme; the widgets below only track hover, press and animation and call them.
//
// Titles are outside text as often as not (profile names, folder names): they are always drawn as
// plain text.
#include <QAbstractButton>
#include <QAccessible>
#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Gridloom/style/animation_driver.h"
#include "Gridloom/style/numeric_text.h"
#include "Gridloom/style/theme.h"

class QAccessibleEvent;
class QFocusEvent;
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

// --- Buttons -------------------------------------------------------------------------------

// The size a button takes: its label plus the class's padding, at least the class's height.
QSizeF chromeButtonSize(const ControlLabel& label, ButtonSizeClass sizeClass, const QPaintDevice* device = nullptr);
// Draws the button filling `rect` (the capsule), glow and shadows spilling outside it.
void drawChromeButton(QPainter& painter, const QRectF& rect, const ControlLabel& label, AppButtonKind kind,
                      ButtonSizeClass sizeClass, const ControlState& state, ColorScheme scheme);
// The scale of a pressed button (1 at rest, 0.97 pressed) and of a pressed chip (0.96).
double buttonPressScale(double press) noexcept;
double chipPressScale(double press) noexcept;

// --- Chips ---------------------------------------------------------------------------------

QSizeF chipSize(const ControlLabel& label, const QPaintDevice* device = nullptr);
// Hover shows only on an unselected chip; a selected chip keeps its gradient and has no border.
void drawChip(QPainter& painter, const QRectF& rect, const ControlLabel& label, const ControlState& state,
              ColorScheme scheme);

// --- Pressable content ---------------------------------------------------------------------

// Applies the pressable look to the painter before the content draws itself: scaled to 0.96
// about the centre of `rect` and at opacity 0.85 while pressed. Call inside save()/restore().
void applyPressableStyle(QPainter& painter, const QRectF& rect, double press);

// --- Panels --------------------------------------------------------------------------------

struct PanelSurface {
  QPainterPath shape;
  QColor fill;
  bool shadow = true;  // without it the two shadows are not drawn; rim and hairline stay
};
// The panel's shape filled with its two shadows behind the content.
void drawPanelBackground(QPainter& painter, const PanelSurface& panel, ColorScheme scheme);
// The rim (inner half of a white gradient stroke) and the hairline, over the content.
void drawPanelOverlay(QPainter& painter, const PanelSurface& panel, ColorScheme scheme);
// Background, `content` clipped to the shape, overlay.
void drawPanelSurface(QPainter& painter, const PanelSurface& panel, ColorScheme scheme,
                      const std::function<void(QPainter&)>& content = {});

// --- Tab strip -----------------------------------------------------------------------------

struct TabStripLayout {
  QRectF track;              // the whole strip
  std::vector<QRectF> tabs;  // equal shares of the track less its 3-point padding, 2 apart
};
TabStripLayout tabStripLayout(const QRectF& rect, int count);
// The tab under `point` (half-open rectangles), or none.
std::optional<int> tabAt(const TabStripLayout& layout, const QPointF& point);
QSizeF tabStripSize(const QStringList& titles, const QPaintDevice* device = nullptr);

// Hover of a strip whose tabs report entering and leaving one at a time: entering sets the tab,
// leaving clears only the tab that is still recorded (the neighbour's entry may come first).
std::optional<int> tabHoverAfterEnter(std::optional<int> hovered, int tab) noexcept;
std::optional<int> tabHoverAfterLeave(std::optional<int> hovered, int tab) noexcept;

// Draws the track, the pill at `pillPosition` (a tab index, fractional while it slides; none
// draws no pill) and the titles. `selected` picks the title font and colour; the `pressed` tab's
// title is drawn with the pressable look.
void drawTabStrip(QPainter& painter, const QRectF& rect, const QStringList& titles, std::optional<int> selected,
                  std::optional<double> pillPosition, std::optional<int> hovered, ColorScheme scheme,
                  std::optional<int> pressed = std::nullopt);

// --- Focus ring ----------------------------------------------------------------------------

// The ring marks keyboard navigation only, as on the Mac: focus from a click or from code shows none; focus that
// comes back with the window or after a popup keeps what it was (`before`).
bool keyboardFocusAfter(const QFocusEvent* event, bool before);
// The ring drawn around `shape` (outside it by `outset`), in the accent colour.
void drawFocusRing(QPainter& painter, const QPainterPath& shape, ColorScheme scheme, double width = 2);

// Widgets that draw their own ring tell the application-wide one to stay away.
void markDrawsOwnFocusRing(QWidget* widget);
bool drawsOwnFocusRing(const QWidget* widget);
// The corner radius of the ring drawn around a widget that does not draw its own (default 6); a radius beyond half
// the widget's height gives a capsule.
void setFocusRingRadius(QWidget* widget, double radius);
// Draws a ring just outside any widget that takes focus from the keyboard and does not draw its own, so every Tab
// stop of the application shows where the keyboard is. Installed once on the application.
void installFocusRings();

// Where the controls' accessibility announcements go: QAccessible::updateAccessibility (which drops them while no
// assistive technology listens), or, set by a test, a recorder. An empty function restores the default.
void setControlAnnouncer(std::function<void(QAccessibleEvent&)> announcer);
void announceControlEvent(QAccessibleEvent& event);

// A text or item that a self-drawn widget paints with no widget of its own: to assistive technology a child of the
// widget, after its child widgets. `rect` is in the widget's coordinates; a list item is selectable.
struct AccessiblePart {
  QString name;
  QRectF rect;
  QAccessible::Role role = QAccessible::StaticText;
  bool selected = false;
};

// A self-drawn widget that tells assistive technology what it is: its role, its states beyond the widget's own
// (selected, checked), its named actions, performed by name, and the parts it draws. Mix it into the widget's class.
class AccessibleElement {
 public:
  AccessibleElement();
  virtual ~AccessibleElement() = default;
  virtual QAccessible::Role accessibleRole() const { return QAccessible::Button; }
  virtual QAccessible::State accessibleState() const { return {}; }
  virtual QStringList accessibleActionNames() const { return {}; }
  virtual void doAccessibleAction(const QString&) {}
  // A drawn element's child widgets are part of its drawing; a group shows its children.
  virtual bool accessibleChildrenIgnored() const { return true; }
  virtual std::vector<AccessiblePart> accessibleParts() const { return {}; }
};

// A titled group of controls (the toolbar's view picker, its zoom pair): to assistive technology a grouping with the
// title as its name and the help as its description; the help is also the tooltip where no control covers it.
class ControlGroup : public QWidget, public AccessibleElement {
 public:
  ControlGroup(const QString& title, const QString& help, QWidget* parent = nullptr);
  QAccessible::Role accessibleRole() const override { return QAccessible::Grouping; }
  bool accessibleChildrenIgnored() const override { return false; }
};

// --- Section label -------------------------------------------------------------------------

QSizeF sectionLabelSize(const QString& title, const QPaintDevice* device = nullptr);
// The heading with its baseline placed for a box of sectionLabelSize at `topLeft`.
void drawSectionLabel(QPainter& painter, const QPointF& topLeft, const QString& title, ColorScheme scheme);

// The tracked (letter-spaced) plain-text run the section label and the controls use: drawn
// left-aligned with its baseline at `baseline`. Returns its advance width.
double drawPlainText(QPainter& painter, const QPointF& baseline, const QString& text, const QFont& font,
                     double tracking = 0);
// Elides to `width` when the text is longer (one line, never wrapped).
QString elidedPlainText(const QString& text, const QFont& font, double width, const QPaintDevice* device = nullptr);
// The text wrapped at `width` into at most `maxLines` lines, the last one elided when text is left over.
QStringList elidedToLines(const QString& text, const QFont& font, double width, int maxLines,
                          const QPaintDevice* device = nullptr);

// --- Widgets -------------------------------------------------------------------------------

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

// A raised panel behind its child widgets. The shape is a continuous rounded rectangle of the
// widget's size with the given radius; the rim and hairline are drawn by an overlay child kept
// on top of the others. Child widgets that reach into the rounded corners are masked to the shape
// (a widget mask has no soft edge; the hairline drawn over it hides the step).
class PanelSurfaceWidget : public QWidget {
  Q_OBJECT
 public:
  explicit PanelSurfaceWidget(double cornerRadius = 16, QWidget* parent = nullptr);
  void setFill(std::optional<QColor> fill);  // none: Theme::surface
  void setShadow(bool shadow);
  void setCornerRadius(double radius);
  void setColorScheme(std::optional<ColorScheme> scheme);
  PanelSurface panel() const;
  ColorScheme scheme() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void childEvent(QChildEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void clipChild(QWidget* child);
  void clipChildren();
  double radius_;
  std::optional<QColor> fill_;
  bool shadow_ = true;
  std::optional<ColorScheme> scheme_;
  QWidget* overlay_ = nullptr;
};

// The segmented control with a sliding selection pill. Items are titles (plain text); the caller
// maps indexes to its own values. It takes keyboard focus; the arrow keys (and Home, End) pick the neighbouring
// tab as a click does. To assistive technology each tab is a button, the selected one carrying the selected state.
class TabStrip : public QWidget {
  Q_OBJECT
 public:
  explicit TabStrip(QWidget* parent = nullptr);
  void setItems(const QStringList& titles);
  const QStringList& items() const { return titles_; }
  // Selects without emitting (the owner's value changed); the pill slides there.
  void setSelectedIndex(std::optional<int> index);
  std::optional<int> selectedIndex() const { return selected_; }
  std::optional<int> hoveredIndex() const { return hovered_; }
  std::optional<double> pillPosition() const;
  void setColorScheme(std::optional<ColorScheme> scheme);

  // The per-tab hover rule, for the widget's own pointer tracking and for tests.
  void tabEntered(int tab);
  void tabLeft(int tab);
  // Picks a tab as the user does: selects it and emits selectedIndexChanged when it was not selected.
  void activateTab(int tab);
  // Where a tab lies, widget coordinates.
  QRectF tabRect(int tab) const;

  QSize sizeHint() const override;

 signals:
  // The user picked a tab.
  void selectedIndexChanged(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  ColorScheme scheme() const;

  bool keyboardFocus_ = false;
  QStringList titles_;
  std::optional<int> selected_;
  std::optional<int> hovered_;
  std::optional<int> pressedTab_;
  std::optional<ColorScheme> scheme_;
  AnimatedValue pill_;
  bool pillShown_ = false;
};

// The small heading of grouped sections.
class SectionLabel : public QWidget {
  Q_OBJECT
 public:
  explicit SectionLabel(const QString& title = {}, QWidget* parent = nullptr);
  void setTitle(const QString& title);
  const QString& title() const { return title_; }
  void setColorScheme(std::optional<ColorScheme> scheme);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString title_;
  std::optional<ColorScheme> scheme_;
};

}  // namespace gridloom
