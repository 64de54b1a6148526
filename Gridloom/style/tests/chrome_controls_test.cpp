/*
 * Checks the chrome controls: buttons, chips, the tab strip, panels, plain text, section labels,
 * focus rings and accessibility. Pure draw functions paint onto QImage canvases, and widgets are
 * drawn with QWidget::render or driven with synthetic enter, leave, mouse, key and focus events.
 * Colours are compared by the channel-sum distance against theme colours resolved for a scheme, or
 * by counting pixels that change between two renders. Accessibility tests query QAccessible
 * interfaces and record announcements through setControlAnnouncer, which they reset when done.
 */
#include "Gridloom/style/chrome_buttons.h"
#include "Gridloom/style/control_accessibility.h"
#include "Gridloom/style/focus_ring.h"
#include "Gridloom/style/panel_surface.h"
#include "Gridloom/style/plain_text.h"
#include "Gridloom/style/section_label.h"
#include "Gridloom/style/tab_strip.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QFocusFrame>
#include <QImage>
#include <QPainter>
#include <cmath>

#include "Gridloom/style/continuous_corners.h"

using namespace gridloom;

namespace {

QImage canvas(int w, int h, QColor background) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(background);
  return image;
}

// Colour distance, channel by channel.
int distance(const QColor& a, const QColor& b) {
  // Sums the absolute differences of red, green and blue: 0 when equal, 765 at most.
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// The backdrop under the drawn controls in each scheme, which is also the colour expected where
// nothing is drawn.
QColor stage(ColorScheme s) { return s == ColorScheme::dark ? QColor("#10131B") : QColor("#F3F5F8"); }

struct ButtonRender {
  QImage image;
  QRectF capsule;
};

ButtonRender renderButton(AppButtonKind kind, const ControlState& state, ColorScheme scheme = ColorScheme::light,
                          const QString& title = QStringLiteral("Apply")) {
  // The capsule spans x 40 to 160 and y 20 to 48; the pixel probes below are chosen against these
  // edges.
  ButtonRender r{canvas(200, 80, stage(scheme)), QRectF(40, 20, 120, 28)};
  QPainter p(&r.image);
  drawChromeButton(p, r.capsule, {title, {}}, kind, ButtonSizeClass::regular, state, scheme);
  return r;
}

void sendEnter(QWidget& w) {
  // Local, scene and global positions are all (5, 5), a point inside the widget.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(&w, &enter);
}
void sendLeave(QWidget& w) {
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&w, &leave);
}

}  // namespace

TEST(ChromeControls, SizeClassesFollowTheControlSize) {
  struct Case {
    ControlSize size;
    ButtonSizeClass cls;
    double font, padding, height;
  };
  // mini and small map to the same small class, and large and extraLarge to the same large class.
  // Going by the gallery's labels, the four ControlState values used below mark hover, press,
  // enabled and on.
  const Case cases[] = {{ControlSize::mini, ButtonSizeClass::small, 11.5, 10, 22},
                        {ControlSize::small, ButtonSizeClass::small, 11.5, 10, 22},
                        {ControlSize::regular, ButtonSizeClass::regular, 13, 13, 28},
                        {ControlSize::large, ButtonSizeClass::large, 14, 18, 34},
                        {ControlSize::extraLarge, ButtonSizeClass::large, 14, 18, 34}};
  for (const Case& c : cases) {
    const ButtonMetrics m = buttonMetrics(buttonSizeClass(c.size));
    EXPECT_EQ(buttonSizeClass(c.size), c.cls);
    EXPECT_DOUBLE_EQ(m.font.size, c.font);
    EXPECT_DOUBLE_EQ(m.horizontalPadding, c.padding);
    EXPECT_DOUBLE_EQ(m.minimumHeight, c.height);
    // The minimum height is a floor: even a short label must reach it.
    EXPECT_GE(chromeButtonSize({"OK", {}}, buttonSizeClass(c.size)).height(), c.height);
  }
  // The width follows the label plus the padding of both sides.
  const double narrow = chromeButtonSize({"A", {}}, ButtonSizeClass::large).width();
  const double wide = chromeButtonSize({"A much longer title", {}}, ButtonSizeClass::large).width();
  // Growing the label widens the button by more than 50; a one-letter button is still at least 36
  // wide.
  EXPECT_GT(wide, narrow + 50);
  EXPECT_GE(narrow, 36);
}

TEST(ChromeControls, DisabledButtonsAreMutedWithoutGradientOrGlow) {
  const ButtonRender enabled = renderButton(AppButtonKind::primary, {});
  const ButtonRender disabled = renderButton(AppButtonKind::primary, {0, 0, 0, 0});
  const QColor muted = Theme::surfaceMuted.resolve(ColorScheme::light);
  // (60, 34) lies inside the capsule: disabled it comes within 12 of the muted surface, enabled it
  // is more than 150 away.
  EXPECT_LT(distance(disabled.image.pixelColor(60, 34), muted), 12);
  EXPECT_GT(distance(enabled.image.pixelColor(60, 34), muted), 150) << "the accent gradient";
  // The glow spills below an enabled primary button only.
  const QColor below = stage(ColorScheme::light);
  // (100, 52) is 4 rows below the capsule's bottom edge at 48, where only a glow can reach.
  EXPECT_GT(distance(enabled.image.pixelColor(100, 52), below), 6);
  EXPECT_LT(distance(disabled.image.pixelColor(100, 52), below), 3);

  // A disabled quiet button is its label alone.
  const ButtonRender quiet = renderButton(AppButtonKind::quiet, {0, 0, 0, 0});
  // Both points are inside the capsule near its left and top edges, and they must equal the
  // backdrop exactly: no fill and no rim.
  EXPECT_EQ(quiet.image.pixelColor(45, 34), below);
  EXPECT_EQ(quiet.image.pixelColor(100, 21), below);
}

TEST(ChromeControls, PressingAPrimaryButtonShrinksAndDarkensIt) {
  const ButtonRender rest = renderButton(AppButtonKind::primary, {});
  const ButtonRender pressed = renderButton(AppButtonKind::primary, {0, 1, 1, 0});
  // Pressed, a point in the upper part of the fill is darker.
  EXPECT_LT(pressed.image.pixelColor(60, 26).lightness(), rest.image.pixelColor(60, 26).lightness());
  // Scaled 0.97 about the centre: 1.8 points come off each end.
  EXPECT_DOUBLE_EQ(buttonPressScale(1), 0.97);
  EXPECT_DOUBLE_EQ(chipPressScale(1), 0.96);
  const QColor background = stage(ColorScheme::light);
  // At 0.97 the 120-wide capsule loses 3.6, 1.8 at each end, so its left edge moves from 40 to
  // 41.8 and x = 41 comes at least halfway back toward the backdrop.
  EXPECT_GT(distance(rest.image.pixelColor(41, 34), background), 200);
  EXPECT_LT(distance(pressed.image.pixelColor(41, 34), background),
            distance(rest.image.pixelColor(41, 34), background) / 2);
}

TEST(ChromeControls, ButtonHoverChangesOnlyWhenThePointerCrossesTheEdge) {
  ChromeButton button(AppButtonKind::secondary, QStringLiteral("Save"));
  button.setEnabled(false);
  // Entering a disabled button records no hover, and enabling it later does not start one either;
  // only a new enter after a leave does.
  sendEnter(button);
  EXPECT_FALSE(button.isHovered()) << "hovering a disabled button changes nothing";
  button.setEnabled(true);
  EXPECT_FALSE(button.isHovered()) << "enabled under a resting pointer: no hover yet";
  sendLeave(button);
  sendEnter(button);
  EXPECT_TRUE(button.isHovered());
  sendLeave(button);
  EXPECT_FALSE(button.isHovered());

  // A chip's hover follows the pointer, enabled or not.
  ChipButton chip(QStringLiteral("All"));
  // A chip records hover even while disabled.
  chip.setEnabled(false);
  sendEnter(chip);
  EXPECT_TRUE(chip.isHovered());
}

TEST(ChromeControls, SelectedChipKeepsItsGradientWhenHovered) {
  QImage on = canvas(120, 40, Qt::white);
  QImage hovered = canvas(120, 40, Qt::white);
  QImage off = canvas(120, 40, Qt::white);
  const QRectF r(10, 8, 100, 24);
  {
    QPainter p(&on);
    // r covers x 10 to 110 and y 8 to 32, so (20, 20) lies inside each chip.
    drawChip(p, r, {"Games", {}}, {0, 0, 1, 1}, ColorScheme::light);
  }
  {
    QPainter p(&hovered);
    drawChip(p, r, {"Games", {}}, {1, 0, 1, 1}, ColorScheme::light);
  }
  {
    QPainter p(&off);
    drawChip(p, r, {"Games", {}}, {1, 0, 1, 0}, ColorScheme::light);
  }
  // On and on-hovered draw the same blue-dominated pixel, while a hovered chip that is off takes
  // the hover surface colour.
  EXPECT_EQ(on.pixelColor(20, 20), hovered.pixelColor(20, 20));
  EXPECT_GT(on.pixelColor(20, 20).blue(), on.pixelColor(20, 20).red() + 100);
  EXPECT_LT(distance(off.pixelColor(20, 20), Theme::surfaceHover.resolve(ColorScheme::light)), 8);
}

TEST(ChromeControls, TabStripHoverSurvivesLateExitsAndEmptyStripIsATrack) {
  // Entering 1 while 0 is recorded gives 1, and the late leave of 0 keeps it; leaving the tab that
  // is recorded clears it.
  EXPECT_EQ(tabHoverAfterLeave(tabHoverAfterEnter(0, 1), 0), std::optional<int>(1));
  EXPECT_EQ(tabHoverAfterLeave(1, 1), std::nullopt);

  TabStrip strip;
  strip.setItems({"Details", "Changes", "History"});
  // The widget follows the same rule with its own entries.
  strip.tabEntered(0);
  strip.tabEntered(1);
  strip.tabLeft(0);
  EXPECT_EQ(strip.hoveredIndex(), std::optional<int>(1));
  // The first selection puts the pill straight at 2 with no slide.
  strip.setSelectedIndex(2);
  EXPECT_EQ(strip.pillPosition(), std::optional<double>(2)) << "the first selection shows the pill in place";
  // 7 is past the three items, which clears the selection.
  strip.setSelectedIndex(7);
  EXPECT_EQ(strip.selectedIndex(), std::nullopt);

  // No titles leaves only the padding, 3 on each side, which makes a width of 6.
  const QSizeF empty = tabStripSize({});
  EXPECT_DOUBLE_EQ(empty.width(), 6);
  EXPECT_TRUE(tabStripLayout(QRectF(0, 0, 6, 30), 0).tabs.empty());
  // 310 less 6 of padding is 304, less two gaps of 2 is 300, which gives three tabs of 100. Tab 0
  // covers 3 to 103, the gap 103 to 105, and tab 1 starts at 105.
  const TabStripLayout three = tabStripLayout(QRectF(0, 0, 310, 30), 3);
  ASSERT_EQ(three.tabs.size(), 3u);
  EXPECT_DOUBLE_EQ(three.tabs[0].width(), 100);
  EXPECT_DOUBLE_EQ(three.tabs[1].left(), 105);
  EXPECT_EQ(tabAt(three, QPointF(104, 15)), std::nullopt) << "the 2-point gap belongs to no tab";
  // Rectangles are half-open, so 105 is the first point of tab 1.
  EXPECT_EQ(tabAt(three, QPointF(105, 15)), std::optional<int>(1));
}

TEST(ChromeControls, PanelClipsItsContentAndCastsShadowsOnlyWhenAsked) {
  const QRectF r(40, 30, 160, 100);
  // The panel covers x 40 to 200 and y 30 to 130, and its content fills the whole canvas red, so
  // only clipping keeps the red inside.
  auto render = [&](bool shadow, ColorScheme scheme) {
    QImage image = canvas(240, 180, stage(scheme));
    QPainter p(&image);
    PanelSurface panel{continuousRoundedRect(r, 16), Theme::surface.resolve(scheme), shadow};
    drawPanelSurface(p, panel, scheme, [&](QPainter& cp) { cp.fillRect(QRectF(0, 0, 240, 180), Qt::red); });
    return image;
  };
  const QImage lit = render(true, ColorScheme::dark);
  const QImage flat = render(false, ColorScheme::dark);
  // (120, 142) is 12 rows below the bottom edge, where only the shadow reaches.
  EXPECT_NE(lit.pixelColor(120, 142), stage(ColorScheme::dark)) << "the deep shadow below";
  EXPECT_EQ(flat.pixelColor(120, 142), stage(ColorScheme::dark));
  // (42, 32) lies inside the rounded top-left corner, so the red there is cut away.
  EXPECT_EQ(flat.pixelColor(42, 32), stage(ColorScheme::dark)) << "content is cut at the corner";
  EXPECT_EQ(flat.pixelColor(120, 80), QColor(Qt::red));
  // The rim and hairline stay on a flat panel: its edge differs from the content.
  EXPECT_NE(flat.pixelColor(120, 30), QColor(Qt::red));
}

TEST(ChromeControls, TitlesAreDrawnAsPlainText) {
  // Markup stays literal: the drawn label is as wide as the text itself, tags and all.
  const QString markup = QStringLiteral("<b>Work</b>");
  const QFont f = font(Theme::captionMedium);
  const double literal = QFontMetricsF(f).horizontalAdvance(markup);
  // The chip is the literal text's width plus 20, rounded up, within 1.
  EXPECT_NEAR(chipSize({markup, {}}).width(), std::ceil(literal + 20), 1);
  QImage image = canvas(200, 30, Qt::white);
  QPainter p(&image);
  p.setPen(Qt::black);
  // drawPlainText returns the advance it drew, which must match the literal width.
  const double drawn = drawPlainText(p, QPointF(2, 20), markup, f);
  p.end();
  EXPECT_NEAR(drawn, literal, 0.5);
  // Looks for the rightmost dark pixel: it must lie within 8 of where the literal text ends, so
  // the tags were drawn as characters.
  int rightmost = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 200; ++x)
      if (qGray(image.pixel(x, y)) < 128) rightmost = std::max(rightmost, x);
  EXPECT_GT(rightmost, 2 + literal - 8);
  // At width 1000 the text fits and is returned unchanged.
  EXPECT_EQ(elidedPlainText(markup, f, 1000), markup);
}

// Every control in every state, light above dark.
TEST(ChromeControls, GalleryRender) {
  // Each scheme gets a 440-row band: light on top, dark below. The picture is saved to the
  // artifacts, and one pixel is then checked.
  const int width = 1120;
  QImage image = canvas(width, 880, Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // Set from the first button drawn: primary, at rest, large, in the light band.
  QRectF firstPrimary;  // the light primary button at rest, large
  int half = 0;
  for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
    const double top = half * 440;
    p.fillRect(QRectF(0, top, width, 440), stage(scheme));
    const std::pair<const char*, ControlState> states[] = {
        {"Rest", {}}, {"Hover", {1, 0, 1, 0}}, {"Pressed", {1, 1, 1, 0}}, {"Disabled", {0, 0, 0, 0}}};
    double y = top + 20;
    for (AppButtonKind kind :
         {AppButtonKind::primary, AppButtonKind::secondary, AppButtonKind::quiet, AppButtonKind::destructive}) {
      double x = 20;
      for (const auto& [name, state] : states) {
        for (ButtonSizeClass cls : {ButtonSizeClass::large, ButtonSizeClass::regular, ButtonSizeClass::small}) {
          // Only large buttons carry a symbol name.
          const ControlLabel label{name, cls == ButtonSizeClass::large ? "arrow.clockwise" : ""};
          const QSizeF s = chromeButtonSize(label, cls, &image);
          // Each button is centred in a band 34 rows high, the large minimum height.
          const QRectF button(QPointF(x, y + (34 - s.height()) / 2), s);
          if (firstPrimary.isEmpty()) firstPrimary = button;
          drawChromeButton(p, button, label, kind, cls, state, scheme);
          x += s.width() + 10;
        }
        x += 14;
      }
      y += 48;
    }
    double x = 20;
    const std::pair<const char*, ControlState> chips[] = {{"Off", {}},
                                                          {"Hovered", {1, 0, 1, 0}},
                                                          {"On", {0, 0, 1, 1}},
                                                          {"On hovered", {1, 0, 1, 1}},
                                                          {"Pressed", {0, 1, 1, 0}}};
    for (const auto& [name, state] : chips) {
      const QSizeF s = chipSize({name, {}}, &image);
      drawChip(p, QRectF(QPointF(x, y), s), {name, {}}, state, scheme);
      x += s.width() + 10;
    }
    // One strip with the pill resting on the selected tab 1 while tab 2 is hovered, and one with
    // the pill halfway between tabs 1 and 2 on its way to 2.
    drawTabStrip(p, QRectF(x + 20, y - 3, 300, 30), {"Details", "Changes", "History"}, 1, 1.0, 2, scheme);
    drawTabStrip(p, QRectF(x + 340, y - 3, 300, 30), {"Details", "Changes", "History"}, 2, 1.5, std::nullopt, scheme);
    y += 50;
    drawSectionLabel(p, QPointF(20, y), QStringLiteral("SECTION LABEL"), scheme);
    // An empty strip 6 wide is its track alone.
    drawTabStrip(p, QRectF(200, y - 6, 6, 30), {}, std::nullopt, std::nullopt, std::nullopt, scheme);
    y += 30;
    double px = 20;
    for (bool shadow : {true, false}) {
      const QRectF r(px, y, 260, 110);
      drawPanelSurface(p, {continuousRoundedRect(r, 16), Theme::surface.resolve(scheme), shadow}, scheme,
                       [&](QPainter& cp) {
                         drawSectionLabel(cp, r.topLeft() + QPointF(16, 14), shadow ? "WITH SHADOW" : "NO SHADOW",
                                          scheme);
                         cp.fillRect(QRectF(r.right() - 60, r.bottom() - 40, 80, 60), Theme::accent.resolve(scheme));
                       });
      px += 300;
    }
    ++half;
  }
  p.end();
  EXPECT_TRUE(image.save(QDir(GRIDLOOM_TEST_ARTIFACTS).filePath(QStringLiteral("chrome-controls-gallery.png"))));
  // 8 in from the left edge and 2 above the centre lands inside the fill of that first primary
  // button.
  const QColor accent = image.pixelColor(QPointF(firstPrimary.left() + 8, firstPrimary.center().y() - 2).toPoint());
  EXPECT_GT(accent.blue(), accent.red() + 80) << "the primary button's accent gradient";
}

TEST(ChromeControls, WidgetsPaintTheirLookAndTabsSelectOnClick) {
  ChromeButton button(AppButtonKind::primary, QStringLiteral("Apply"));
  button.setColorScheme(ColorScheme::light);
  button.setControlSize(ControlSize::large);
  button.resize(button.sizeHint());
  // A large button's size hint gives at least the large minimum height of 34.
  EXPECT_GE(button.height(), 34);
  QImage image(button.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  button.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  const QColor middle = image.pixelColor(8, button.height() / 2 - 2);
  EXPECT_GT(middle.blue(), middle.red() + 80) << "the accent gradient";

  // Disabled before it is ever shown (a rebuilt tray): drawn disabled at once, never enabled first.
  ChromeButton late(AppButtonKind::primary, QStringLiteral("Use This"));
  late.setColorScheme(ColorScheme::light);
  late.resize(late.sizeHint());
  late.setEnabled(false);
  QImage lateImage(late.size(), QImage::Format_ARGB32_Premultiplied);
  lateImage.fill(Qt::white);
  late.render(&lateImage, QPoint(), QRegion(), QWidget::DrawChildren);
  const QColor lateMiddle = lateImage.pixelColor(8, late.height() / 2 - 2);
  EXPECT_LT(lateMiddle.blue(), lateMiddle.red() + 80) << "no accent on a button disabled before it shows";

  TabStrip strip;
  strip.setColorScheme(ColorScheme::dark);
  strip.setItems({"One", "Two", "Three"});
  // Same 310-wide layout as before: tab 2 covers 207 to 307, so x = 260 picks it.
  strip.resize(310, 30);
  int picked = -1;
  QObject::connect(&strip, &TabStrip::selectedIndexChanged, [&](int i) { picked = i; });
  const QPointF at(260, 15);
  QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&strip, &press);
  // A press and release on tab 2 select it and emit its index.
  QApplication::sendEvent(&strip, &release);
  EXPECT_EQ(picked, 2);
  EXPECT_EQ(strip.selectedIndex(), std::optional<int>(2));
  QImage tabs(strip.size(), QImage::Format_ARGB32_Premultiplied);
  tabs.fill(Qt::black);
  strip.render(&tabs, QPoint(), QRegion(), QWidget::DrawChildren);
  // (155, 3) lies on tab 1, which is not selected, so only the track's colour shows there.
  EXPECT_EQ(tabs.pixelColor(155, 3), Theme::surfaceMuted.resolve(ColorScheme::dark)) << "the track";

  SectionLabel label(QStringLiteral("<i>Folders</i>"));
  // The markup stays literal, so the widget's width matches the plain size of the same string.
  EXPECT_NEAR(label.sizeHint().width(), sectionLabelSize(QStringLiteral("<i>Folders</i>")).width(), 1);

  PanelSurfaceWidget panel(16);
  panel.setColorScheme(ColorScheme::light);
  panel.resize(200, 120);
  auto* child = new SectionLabel(QStringLiteral("INSIDE"), &panel);
  // The child label sits near the top left, so the centre of the contents still shows the panel's
  // surface.
  child->move(panel.contentsRect().topLeft() + QPoint(12, 10));
  QImage surface(panel.size(), QImage::Format_ARGB32_Premultiplied);
  surface.fill(stage(ColorScheme::light));
  panel.render(&surface, QPoint(), QRegion(), QWidget::DrawChildren);
  EXPECT_EQ(surface.pixelColor(panel.contentsRect().center()), Theme::surface.resolve(ColorScheme::light));
}

// The ring belongs to keyboard navigation: a button focused when the window comes up draws none, Tab brings it,
// a click takes it away.
TEST(ChromeControls, FocusRingOnlyAfterKeyboardNavigation) {
  QWidget window;
  window.resize(240, 60);
  auto* first = new ChromeButton(AppButtonKind::secondary, QStringLiteral("First"), &window);
  auto* second = new ChromeButton(AppButtonKind::secondary, QStringLiteral("Second"), &window);
  for (ChromeButton* b : {first, second}) b->setColorScheme(ColorScheme::light);
  first->setGeometry(10, 10, 100, 40);
  second->setGeometry(130, 10, 100, 40);
  window.show();
  QApplication::setActiveWindow(&window);
  first->setFocus(Qt::ActiveWindowFocusReason);
  ASSERT_TRUE(first->hasFocus());

  const QColor accent = Theme::accent.resolve(ColorScheme::light);
  // Counts pixels within 60 of the accent, the ring's colour.
  const auto ringPixels = [&](ChromeButton* b) {
    QImage image(b->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    b->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) n += distance(image.pixelColor(x, y), accent) < 60;
    return n;
  };
  // Focus given by activating the window draws no ring.
  EXPECT_EQ(ringPixels(first), 0) << "focus from activating the window draws no ring";

  QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
  // Tab sent to the first button moves focus to the second, which is focus from the keyboard.
  QApplication::sendEvent(first, &tab);
  ASSERT_TRUE(second->hasFocus());
  EXPECT_GT(ringPixels(second), 40) << "Tab shows where the keyboard is";

  // Mouse focus takes the ring away again, here on the first button.
  first->setFocus(Qt::MouseFocusReason);
  EXPECT_EQ(ringPixels(first), 0) << "a click hides the ring again";
}

namespace {

QImage renderWidget(QWidget& w) {
  QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  w.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

// Counts pixels inside `area` whose colours differ by more than 30; the area is clipped to a's
// bounds, and b must be at least as large.
int differingPixels(const QImage& a, const QImage& b, const QRect& area) {
  int n = 0;
  for (int y = std::max(0, area.top()); y <= std::min(a.height() - 1, area.bottom()); ++y)
    for (int x = std::max(0, area.left()); x <= std::min(a.width() - 1, area.right()); ++x)
      n += distance(a.pixelColor(x, y), b.pixelColor(x, y)) > 30;
  return n;
}

}  // namespace

// Each tab is a page tab of a page-tab list to assistive technology, the selected one selected; pressing one selects
// it as a click does, the arrow keys step through them, and the new tab is announced.
TEST(ChromeControls, TabStripIsReachableByKeyboardAndAssistiveTechnology) {
  QWidget window;
  window.resize(360, 60);
  auto* strip = new TabStrip(&window);
  strip->setColorScheme(ColorScheme::light);
  strip->setItems({QStringLiteral("Swipes"), QStringLiteral("Changes"), QStringLiteral("History"),
                   QStringLiteral("Usage")});
  strip->setSelectedIndex(0);
  strip->setGeometry(10, 10, 320, 30);
  window.show();
  QApplication::setActiveWindow(&window);
  std::vector<int> picked;
  QObject::connect(strip, &TabStrip::selectedIndexChanged, [&](int i) { picked.push_back(i); });
  std::vector<std::pair<QAccessible::Event, int>> announced;
  // Records each announcement's type and child index; the lambda captures locals, so it is cleared
  // before the test ends.
  setControlAnnouncer([&](QAccessibleEvent& e) { announced.emplace_back(e.type(), e.child()); });

  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(strip);
  ASSERT_TRUE(iface);
  EXPECT_EQ(iface->role(), QAccessible::PageTabList);
  ASSERT_EQ(iface->childCount(), 4);
  for (int i = 0; i < 4; ++i) {
    QAccessibleInterface* tab = iface->child(i);
    ASSERT_TRUE(tab);
    EXPECT_EQ(tab->role(), QAccessible::PageTab);
    EXPECT_EQ(tab->text(QAccessible::Name), strip->items()[i]);
    EXPECT_EQ(tab->state().selected, i == 0) << i;
    EXPECT_EQ(tab->parent(), iface);
    EXPECT_EQ(iface->indexOfChild(tab), i);
    // Each tab's accessible rectangle, in global coordinates, must hold the centre of that tab's
    // widget rectangle.
    EXPECT_TRUE(tab->rect().contains(strip->mapToGlobal(strip->tabRect(i).center().toPoint())));
  }
  EXPECT_EQ(iface->childAt(strip->mapToGlobal(strip->tabRect(2).center().toPoint()).x(),
                           strip->mapToGlobal(strip->tabRect(2).center().toPoint()).y()),
            iface->child(2));

  auto* action = iface->child(2)->actionInterface();
  ASSERT_TRUE(action);
  // The press action selects tab 2 as a click does: it emits once and announces a state change on
  // child 2.
  action->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(strip->selectedIndex(), 2);
  EXPECT_TRUE(iface->child(2)->state().selected);
  EXPECT_FALSE(iface->child(0)->state().selected);
  EXPECT_EQ(picked, std::vector<int>{2});
  EXPECT_NE(std::find(announced.begin(), announced.end(), std::make_pair(QAccessible::StateChanged, 2)),
            announced.end());

  EXPECT_EQ(strip->focusPolicy(), Qt::StrongFocus);
  strip->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(strip->hasFocus());
  // Focus from Tab makes the selected tab the accessible focus child.
  EXPECT_EQ(iface->focusChild(), iface->child(2));
  struct Step {
    Qt::Key key;
    int selected;
  };
  // Right at the last tab and Left at the first change nothing, so no signal is emitted, which is
  // why picked holds only five entries.
  for (const Step step : {Step{Qt::Key_Right, 3}, Step{Qt::Key_Right, 3}, Step{Qt::Key_Left, 2}, Step{Qt::Key_Home, 0},
                          Step{Qt::Key_Left, 0}, Step{Qt::Key_End, 3}}) {
    QKeyEvent key(QEvent::KeyPress, step.key, Qt::NoModifier);
    QApplication::sendEvent(strip, &key);
    EXPECT_EQ(strip->selectedIndex(), step.selected) << step.key;
  }
  EXPECT_EQ(picked, (std::vector<int>{2, 3, 2, 0, 3}));
  // The key moves announce focus on the newly selected tab.
  EXPECT_EQ(announced.back(), std::make_pair(QAccessible::Focus, 3)) << "the focused tab moves with the keys";

  // Right to left, the next tab lies to the left: Left steps forward and Right back.
  strip->setLayoutDirection(Qt::RightToLeft);
  // setSelectedIndex emits nothing, so picked is not checked from here on.
  strip->setSelectedIndex(1);
  for (const Step step : {Step{Qt::Key_Left, 2}, Step{Qt::Key_Left, 3}, Step{Qt::Key_Left, 3}, Step{Qt::Key_Right, 2},
                          Step{Qt::Key_Right, 1}, Step{Qt::Key_Right, 0}, Step{Qt::Key_Right, 0}}) {
    QKeyEvent key(QEvent::KeyPress, step.key, Qt::NoModifier);
    QApplication::sendEvent(strip, &key);
    EXPECT_EQ(strip->selectedIndex(), step.selected) << "right to left, key " << step.key;
  }
  // Clears the announcer so later code cannot call the lambda after its captured vectors are gone.
  setControlAnnouncer({});
}

// The strip draws its ring round the selected tab when the keyboard brought focus, and none after a click.
TEST(ChromeControls, TabStripShowsKeyboardFocus) {
  QWidget window;
  window.resize(360, 60);
  auto* strip = new TabStrip(&window);
  strip->setColorScheme(ColorScheme::light);
  strip->setItems({QStringLiteral("One"), QStringLiteral("Two")});
  strip->setSelectedIndex(1);
  strip->setGeometry(10, 10, 320, 30);
  window.show();
  QApplication::setActiveWindow(&window);
  // The strip at rest, with no focus, used as the reference picture.
  const QImage rest = renderWidget(*strip);
  strip->setFocus(Qt::MouseFocusReason);
  // Mouse focus changes no pixel anywhere in the strip.
  EXPECT_EQ(differingPixels(rest, renderWidget(*strip), strip->rect()), 0);
  // Focus is cleared first so that the Tab focus counts as a new change.
  strip->clearFocus();
  strip->setFocus(Qt::TabFocusReason);
  const QImage focused = renderWidget(*strip);
  // The area round tab 1 is widened by 3 on each side to catch a ring drawn just outside the tab.
  EXPECT_GT(differingPixels(rest, focused, strip->tabRect(1).toAlignedRect().adjusted(-3, -3, 3, 3)), 40);
  // Tab 0 stays untouched; its 4 rightmost columns are left out, since the ring round tab 1 can
  // reach across the gap.
  EXPECT_EQ(differingPixels(rest, focused, strip->tabRect(0).toAlignedRect().adjusted(0, 0, -4, 0)), 0);
}

// A widget without a ring of its own gets the application's: around it when the keyboard brought focus, not after a
// click, and not around a widget that draws its own.
TEST(ChromeControls, FocusRingsMarkKeyboardFocusOnAnyWidget) {
  // Installs the focus rings for the whole application before any window exists.
  installFocusRings();
  QWidget window;
  window.resize(300, 120);
  auto* first = new QWidget(&window);
  first->setFocusPolicy(Qt::StrongFocus);
  first->setGeometry(20, 20, 100, 40);
  auto* own = new ChromeButton(AppButtonKind::secondary, QStringLiteral("Own"), &window);
  own->setGeometry(160, 20, 100, 40);
  window.show();
  QApplication::setActiveWindow(&window);
  const QImage rest = renderWidget(window);
  // A margin of 4 round the first widget, where the ring is expected.
  const QRect around = first->geometry().adjusted(-4, -4, 4, 4);

  first->setFocus(Qt::MouseFocusReason);
  EXPECT_EQ(differingPixels(rest, renderWidget(window), around), 0) << "a click shows no ring";
  // Focus moves to the other widget first, so the Tab focus below lands on the first as a new
  // change.
  own->setFocus(Qt::OtherFocusReason);
  first->setFocus(Qt::TabFocusReason);
  const QImage ring = renderWidget(window);
  EXPECT_GT(differingPixels(rest, ring, around), 100) << "Tab shows the ring";
  // Inset by 3, the inside of the widget is unchanged: the ring is drawn outside it.
  EXPECT_EQ(differingPixels(rest, ring, first->geometry().adjusted(3, 3, -3, -3)), 0) << "the ring stays outside";

  // After the move, the render is compared with the reference at the new place, where the
  // reference shows nothing.
  first->move(30, 50);  // the ring follows the widget
  EXPECT_GT(differingPixels(renderWidget(window), rest, first->geometry().adjusted(-4, -4, 4, 4)), 100);

  own->setFocus(Qt::TabFocusReason);
  const QImage ownRing = renderWidget(window);
  // Once focus moves to the button with its own ring, the application's ring is gone from the
  // first widget.
  EXPECT_EQ(differingPixels(rest, ownRing, first->geometry().adjusted(-4, -4, 4, 4)), 0) << "the ring left";
  // The focus frame is either absent or hidden, so the button shows only its own ring.
  EXPECT_FALSE(window.findChild<QFocusFrame*>() && window.findChild<QFocusFrame*>()->isVisible())
      << "a button with its own ring gets no second one";
}

// A titled group reads as a grouping with its title and help; a drawn element's own parts stay out of the tree.
TEST(ChromeControls, ControlGroupsAndElementsSpeakForThemselves) {
  ControlGroup group(QStringLiteral("Zoom"), QStringLiteral("Change the size"));
  auto* in = new ChromeButton(AppButtonKind::quiet, QStringLiteral("In"), &group);
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&group);
  ASSERT_TRUE(iface);
  EXPECT_EQ(iface->role(), QAccessible::Grouping);
  EXPECT_EQ(iface->text(QAccessible::Name), "Zoom");
  EXPECT_EQ(iface->text(QAccessible::Description), "Change the size");
  ASSERT_EQ(iface->childCount(), 1);
  // The button is the group's only accessible child.
  EXPECT_EQ(iface->child(0)->object(), in);
}

// Drawn texts and items are children after the widgets, named, placed and selected as drawn; they follow what is
// drawn now. A chip's "&" is its text, not a mnemonic.
TEST(ChromeControls, DrawnPartsAndChipTitlesReachAssistiveTechnology) {
  // A widget that is also an AccessibleElement; its parts vector is returned as is, so changing it
  // changes the tree.
  struct Drawn : QWidget, AccessibleElement {
    std::vector<AccessiblePart> parts;
    QAccessible::Role accessibleRole() const override { return QAccessible::Grouping; }
    bool accessibleChildrenIgnored() const override { return false; }
    std::vector<AccessiblePart> accessibleParts() const override { return parts; }
  } drawn;
  drawn.resize(200, 100);
  // The first part uses the defaults, read below as static text, not selected; the second is a
  // list item marked selected.
  drawn.parts = {{QStringLiteral("Title"), QRectF(10, 10, 100, 20)},
                 {QStringLiteral("Row"), QRectF(10, 40, 100, 20), QAccessible::ListItem, true}};
  auto* button = new ChromeButton(AppButtonKind::quiet, QStringLiteral("Done"), &drawn);
  button->setGeometry(120, 70, 60, 24);
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&drawn);
  ASSERT_TRUE(iface);
  // The child widget comes first, then the parts in their order.
  ASSERT_EQ(iface->childCount(), 3);
  EXPECT_EQ(iface->child(0)->object(), button);
  QAccessibleInterface* title = iface->child(1);
  QAccessibleInterface* row = iface->child(2);
  ASSERT_TRUE(title && row);
  EXPECT_EQ(title->text(QAccessible::Name), "Title");
  EXPECT_EQ(title->role(), QAccessible::StaticText);
  EXPECT_FALSE(title->state().selected);
  EXPECT_EQ(row->text(QAccessible::Name), "Row");
  EXPECT_EQ(row->role(), QAccessible::ListItem);
  EXPECT_TRUE(row->state().selectable);
  EXPECT_TRUE(row->state().selected);
  EXPECT_EQ(row->parent(), iface);
  EXPECT_EQ(iface->indexOfChild(row), 2);
  // Part rectangles are given in widget coordinates and reported globally.
  EXPECT_EQ(title->rect(), QRect(drawn.mapToGlobal(QPoint(10, 10)), QSize(100, 20)));
  const QPoint inRow = drawn.mapToGlobal(QPoint(50, 50));
  EXPECT_EQ(iface->childAt(inRow.x(), inRow.y()), row);
  // Dropping the last part shrinks the tree at once, and its old interface becomes invalid.
  drawn.parts.pop_back();
  EXPECT_EQ(iface->childCount(), 2);
  EXPECT_FALSE(row->isValid());

  for (const QString& title : {QStringLiteral("Health & Fitness"), QStringLiteral("Photo & Video")}) {
    ChipButton chip(title);
    // The "&" stays in the accessible name.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&chip)->text(QAccessible::Name), title);
  }
}

// Child widgets that reach into a panel's rounded corners are cut at the outline.
TEST(ChromeControls, PanelClipsChildWidgetsAtItsCorners) {
  PanelSurfaceWidget panel(16);
  panel.setColorScheme(ColorScheme::light);
  panel.resize(200, 140);
  auto* child = new QWidget(&panel);
  child->setAutoFillBackground(true);
  QPalette red = child->palette();
  red.setColor(QPalette::Window, Qt::red);
  child->setPalette(red);
  // The red child covers the whole contents rectangle, so any corner that is not red has been cut.
  child->setGeometry(panel.contentsRect());
  panel.show();
  const QImage image = renderWidget(panel);
  const QRect c = panel.contentsRect();
  EXPECT_NE(image.pixelColor(c.topLeft() + QPoint(1, 1)), QColor(Qt::red)) << "the corner is cut";
  EXPECT_NE(image.pixelColor(c.bottomRight() - QPoint(1, 1)), QColor(Qt::red));
  EXPECT_EQ(image.pixelColor(c.center()), QColor(Qt::red));
  // 3 rows below the top edge, at the centre, lies away from the corners, so the red shows there.
  EXPECT_EQ(image.pixelColor(QPoint(c.center().x(), c.top() + 3)), QColor(Qt::red)) << "edges away from corners stay";
  // Fully inside the rounded area, the child needs no cutting, and its mask is empty.
  child->setGeometry(c.adjusted(20, 20, -20, -20));  // inside the rounded area: no mask
  EXPECT_TRUE(child->mask().isEmpty());
}

// "Copy" turning into "Copied": the old look is still drawn when the change starts, and fades into the new one.
TEST(ChromeControls, LookChangesCrossFade) {
  QWidget window;
  auto* button = new ChromeButton(AppButtonKind::secondary, QStringLiteral("Copy"), &window);
  button->setColorScheme(ColorScheme::light);
  button->setGeometry(10, 10, 120, 40);
  window.resize(140, 60);
  window.show();
  const QImage before = renderWidget(*button);
  // Kind and text switch at once, but the fade has only just started, so the render differs from
  // the old look in fewer than 60 pixels.
  button->changeLook(AppButtonKind::primary, QStringLiteral("Copied"), "checkmark", Theme::press(false));
  EXPECT_EQ(button->kind(), AppButtonKind::primary);
  EXPECT_EQ(button->text(), "Copied");
  EXPECT_LT(button->lookChange(), 0.2);
  EXPECT_LT(differingPixels(before, renderWidget(*button), button->rect()), 60) << "it starts from the old look";
  // A look change with no animation jumps straight to the end, 1.
  button->changeLook(AppButtonKind::secondary, QStringLiteral("Copy"), "doc.on.doc", std::nullopt);
  EXPECT_EQ(button->lookChange(), 1) << "without an animation the change is at once";
}

TEST(ChromeControls, TextCappedAtLinesEndsInAnEllipsis) {
  const QFont f = font(Theme::body);
  const QString longText = QStringLiteral("Hover to preview a layout. Click to use it. You can always undo.");
  // At width 120 the sentence needs more than two lines, so the second line ends in an ellipsis
  // (U+2026).
  const QStringList two = elidedToLines(longText, f, 120, 2);
  ASSERT_EQ(two.size(), 2);
  EXPECT_TRUE(two.back().endsWith(QChar(0x2026))) << two.back().toStdString();
  // At width 2000 the text fits on one line and is returned unchanged; empty text gives no lines.
  EXPECT_EQ(elidedToLines(longText, f, 2000, 2), QStringList{longText});
  EXPECT_TRUE(elidedToLines({}, f, 100, 2).isEmpty());
}
