// The root view's screen swap, the welcome screen's layout and renders, the choice button, and the sample sequence
// with and without the guided tour.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include "Gridloom/flows/connect_view.h"
#include "Gridloom/flows/root_view.h"
#include "Gridloom/flows/sample_sequence.h"
#include "Gridloom/flows/tests/flows_fixture.h"
#include "Gridloom/flows/welcome_illustration.h"
#include "Gridloom/flows/welcome_view.h"
#include "Gridloom/model/text_catalogue.h"

using namespace gridloom;
using namespace gridloom::flowstest;

using WelcomeAndRoot = FlowsTest;

TEST_F(WelcomeAndRoot, TheRootViewSwapsScreensAtOnceAndKeepsItsMinimum) {
  AppModel& m = model();
  // Counts calls to the editor factory, to show that the editor is built only once and then
  // reused.
  int editors = 0;
  RootView root(m, [&](QWidget* parent) {
    ++editors;
    return new QWidget(parent);
  });
  root.resize(800, 500);
  root.show();
  EXPECT_EQ(root.minimumSize(), QSize(1100, 680));
  EXPECT_NE(qobject_cast<WelcomeView*>(root.currentScreen()), nullptr);
  root.resize(1300, 900);
  // The resize reaches the child only once queued events are handled; then the current screen
  // fills the whole root.
  QCoreApplication::processEvents();
  EXPECT_EQ(root.currentScreen()->size(), QSize(1300, 900));

  m.connect();  // the swap happens within the same call: no fade, no slide
  EXPECT_NE(qobject_cast<ConnectView*>(root.currentScreen()), nullptr);
  EXPECT_EQ(root.currentScreen()->geometry(), QRect(0, 0, 1300, 900));
  // Leaving the connect screen swaps straight back to the welcome screen.
  m.leaveConnect();
  EXPECT_NE(qobject_cast<WelcomeView*>(root.currentScreen()), nullptr);

  // The sample sequence ends in the editor, and the factory is called for the first time here.
  QCoro::waitFor(runSampleSequence(m));
  EXPECT_EQ(m.mode(), AppMode::editor);
  QWidget* editor = root.currentScreen();
  EXPECT_EQ(editors, 1);
  EXPECT_TRUE(editor->isVisibleTo(&root));
  // Connecting hides the editor rather than destroying it; the next sample sequence shows the same
  // widget, and the factory count stays at 1.
  m.connect();
  EXPECT_FALSE(editor->isVisibleTo(&root));
  QCoro::waitFor(runSampleSequence(m));
  EXPECT_EQ(root.currentScreen(), editor);
  EXPECT_EQ(editors, 1);
}

// A window that first shows on the editor ("--sample" opens it before) never builds the welcome screen.
TEST_F(WelcomeAndRoot, TheFirstScreenIsMadeWhenTheViewFirstShows) {
  AppModel& m = model();
  RootView root(m, [](QWidget* parent) { return new QWidget(parent); });
  root.resize(1100, 680);
  // Before the first show the root has no child widgets at all.
  EXPECT_EQ(root.findChild<QWidget*>(), nullptr);
  QCoro::waitFor(runSampleSequence(m));
  ASSERT_EQ(m.mode(), AppMode::editor);
  // Reaching the editor while hidden still builds nothing.
  EXPECT_EQ(root.findChild<QWidget*>(), nullptr);
  root.show();
  // On first show only the editor is made, because the model is already in editor mode; no welcome
  // view is ever created.
  EXPECT_EQ(root.findChild<WelcomeView*>(), nullptr);
  EXPECT_TRUE(root.currentScreen()->isVisible());
}

TEST_F(WelcomeAndRoot, TheSampleChoiceStartsTheTourOnlyWhenUnseen) {
  AppModel& m = model();
  WelcomeView welcome(m);
  welcome.resize(1100, 680);
  // The click starts the sequence without waiting for it, so the test pumps events until a tour
  // step appears.
  welcome.sampleButton()->click();
  flowstest::pumpUntil([&] { return m.coachStep().has_value(); });
  EXPECT_EQ(m.mode(), AppMode::editor);
  EXPECT_EQ(m.coachStep(), 0);

  model_.reset();
  // The flag is written before the new model is built, and with it set the sample opens with no
  // tour.
  settings->setValue(QStringLiteral("coachMarksSeen"), true);
  AppModel& seen = model();
  QCoro::waitFor(runSampleSequence(seen));
  EXPECT_EQ(seen.mode(), AppMode::editor);
  EXPECT_FALSE(seen.coachStep());
}

TEST_F(WelcomeAndRoot, AMissingSampleLeavesTheWelcomeScreenAndStartsNoTour) {
  // The sample resource points at a file that does not exist in the temporary folder, so the
  // sequence fails and leaves the mode at welcome.
  context.sampleResource = dir.filePath("missing.json");
  AppModel& m = model();
  QCoro::waitFor(runSampleSequence(m));
  EXPECT_EQ(m.mode(), AppMode::welcome);
  EXPECT_FALSE(m.coachStep());
}

TEST_F(WelcomeAndRoot, TheConnectChoiceShowsTheConnectScreen) {
  AppModel& m = model();
  WelcomeView welcome(m);
  welcome.resize(1100, 680);
  welcome.connectButton()->click();
  EXPECT_EQ(m.mode(), AppMode::connect);
  // The choice switches the mode within the click and obtains a device service from the factory,
  // here the fake.
  EXPECT_TRUE(m.service());
  m.leaveConnect();
}

TEST_F(WelcomeAndRoot, TheColumnNeverWidensAndLongTextsWrap) {
  // Checked at the minimum size and at a large one: the column never grows past 424, and
  // everything stays inside the window.
  for (QSizeF size : {QSizeF(1100, 680), QSizeF(2400, 1200)}) {
    const WelcomeLayout l = welcomeLayout(size);
    EXPECT_LE(l.column.width(), 424);
    EXPECT_GE(l.column.top(), 0);
    EXPECT_LE(l.footnote.bottom(), size.height());
    EXPECT_DOUBLE_EQ(l.connect.width(), l.column.width());
    // The sample choice sits 12 below the connect choice, and the illustration starts at the
    // window's horizontal middle.
    EXPECT_DOUBLE_EQ(l.sample.top(), l.connect.bottom() + 12);
    EXPECT_DOUBLE_EQ(l.illustration.left(), size.width() / 2);
  }
  // A longer detail takes more lines, never a wider button.
  ChoiceButtonLook look{"iphone", QStringLiteral("Title"), QStringLiteral("Short."), false};
  const double one = choiceButtonHeight(look, 424);
  // Eight repeats of 30 x's and " word" force several wrapped lines at width 424, so only the
  // height can grow.
  look.detail = QString(30, QLatin1Char('x')).append(QStringLiteral(" word")).repeated(8);
  EXPECT_GT(choiceButtonHeight(look, 424), one);
  // The hover scale is 1.01 with the second argument false and stays 1.0 with it true.
  EXPECT_DOUBLE_EQ(choiceButtonHoverScale(1, false), 1.01);
  EXPECT_DOUBLE_EQ(choiceButtonHoverScale(1, true), 1.0);
}

TEST_F(WelcomeAndRoot, RendersLightAndDark) {
  AppModel& m = model();
  for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
    WelcomeView welcome(m);
    welcome.setColorScheme(scheme);
    welcome.resize(1100, 680);
    const QImage image = render(welcome);
    saveArtifact(image, scheme == ColorScheme::dark ? QStringLiteral("welcome-dark") : QStringLiteral("welcome-light"));
    saveArtifact(render(welcome, 2), scheme == ColorScheme::dark ? QStringLiteral("welcome-dark@2x")
                                                                : QStringLiteral("welcome-light@2x"));
    // Pixels are taken 60% across and 6 below the top of each button, inside its fill and clear of
    // the title and icon.
    const WelcomeLayout l = welcomeLayout(QSizeF(1100, 680));
    // The prominent choice is filled with the accent gradient; the plain one with the surface.
    const QColor prominent = image.pixelColor((l.connect.topLeft() + QPointF(l.connect.width() * 0.6, 6)).toPoint());
    // The connect choice's accent gradient is mostly blue: blue must exceed red by 0.3. The sample
    // choice must match the surface to within 0.03.
    EXPECT_GT(prominent.blueF(), prominent.redF() + 0.3);
    const QColor plain = image.pixelColor((l.sample.topLeft() + QPointF(l.sample.width() * 0.6, 6)).toPoint());
    const QColor surface = Theme::surface.resolve(scheme);
    EXPECT_NEAR(plain.redF(), surface.redF(), 0.03);
    EXPECT_NEAR(plain.blueF(), surface.blueF(), 0.03);
  }
}

TEST_F(WelcomeAndRoot, TheIllustrationDrawsEmptyPhonesWithoutSampleArt) {
  const auto draw = [](const std::vector<SampleArt>& art) {
    QImage image(640, 560, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter p(&image);
    drawWelcomeIllustration(p, QRectF(0, 0, 640, 560), PhoneGeometry(DeviceProfile{}), art, ColorScheme::dark);
    p.end();
    return image;
  };
  // With no sample art the phones are still drawn, and the arrow's circle is expected to cover the
  // centre (320, 280).
  const QImage image = draw({});
  saveArtifact(image, QStringLiteral("welcome-illustration-empty"));
  // The arrow's circle sits in the middle.
  EXPECT_NE(image.pixelColor(320, 280), QColor(Qt::black));
  // Both phones stand on the panel, and neither holds the apps the sample art would put there.
  ASSERT_FALSE(sampleArtList().empty());
  const QImage withArt = draw(sampleArtList());
  const QColor panel = image.pixelColor(12, 12);
  // The two halves are checked separately, leaving out the middle 100 columns; every second pixel
  // is sampled, about 37,800 per side.
  for (const QRect side : {QRect(0, 0, 270, 560), QRect(370, 0, 270, 560)}) {
    int phone = 0, art = 0;
    for (int y = side.top(); y <= side.bottom(); y += 2)
      for (int x = side.left(); x <= side.right(); x += 2) {
        phone += image.pixelColor(x, y) != panel;
        art += image.pixel(x, y) != withArt.pixel(x, y);
      }
    // Over 5000 samples differing from the panel colour at (12, 12) means a phone is drawn; over
    // 500 differing from the drawing with art means the empty drawing left out the apps.
    EXPECT_GT(phone, 5000) << side.x();
    EXPECT_GT(art, 500) << side.x();
  }
}

TEST_F(WelcomeAndRoot, TheKeptIllustrationIsTheDrawnOneInPlace) {
  // Kept as a picture (and blitted at a quarter-pixel place) it must look as drawn outright, also when blitted again.
  const auto draw = [](bool kept) {
    QImage image(700, 620, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter p(&image);
    // An offset of half and a quarter pixel makes the kept picture land between device pixels,
    // where a blit of it could go blurry or shift.
    p.translate(10.5, 20.25);
    const QRectF rect(0, 0, 640, 560);
    if (kept)
      drawWelcomeIllustrationKept(p, rect, PhoneGeometry(DeviceProfile{}), sampleArtList(), ColorScheme::dark);
    else
      drawWelcomeIllustration(p, rect, PhoneGeometry(DeviceProfile{}), sampleArtList(), ColorScheme::dark);
    p.end();
    return image;
  };
  const QImage drawn = draw(false);
  // Drawn twice, so the second pass shows that the kept picture also looks as drawn when used
  // again.
  for (int round = 0; round < 2; ++round) {
    const QImage kept = draw(true);
    int off = 0;
    for (int y = 0; y < drawn.height(); ++y)
      for (int x = 0; x < drawn.width(); ++x) {
        const QColor a = drawn.pixelColor(x, y), b = kept.pixelColor(x, y);
        // A pixel counts as off when its red, green and blue differences add up to more than 24.
        off += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 24;
      }
    // At most 0.5% may be off: 700 × 620 / 200 = 2170 pixels.
    EXPECT_LT(off, drawn.width() * drawn.height() / 200) << "round " << round;
  }
}

TEST_F(WelcomeAndRoot, ChoiceButtonBordersFollowTheScheme) {
  // Plain choice: 0.75 border and 0.16 tile tint in dark, 0.5 and 0.11 in light; measured on the tile, and the
  // border on the left edge drawn four times over (3 and 2 device pixels wide).
  ChoiceButtonLook look{"iphone", QStringLiteral("Try"), QStringLiteral("Detail"), false};
  for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
    QImage image(424, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Theme::surface.resolve(scheme));
    QPainter p(&image);
    drawChoiceButton(p, QRectF(0, 0, 424, choiceButtonHeight(look, 424)), look, 0, 0, scheme, false);
    p.end();
    // A pixel inside the icon tile, 3 in from its corner, which must equal the surface moved
    // toward the accent by the tile's alpha.
    const QColor tile = image.pixelColor(16 + 3, 16 + 3 + 1);
    const QColor surface = Theme::surface.resolve(scheme), accent = Theme::accent.resolve(scheme);
    const double alpha = scheme == ColorScheme::dark ? 0.16 : 0.11;
    EXPECT_NEAR(tile.blueF(), surface.blueF() + (accent.blueF() - surface.blueF()) * alpha, 0.03);

    // Drawn at four times the scale, the 0.75 and 0.5 borders become 3 and 2 device pixels, which
    // can be counted.
    QImage big(4 * 424, 4 * 100, QImage::Format_ARGB32_Premultiplied);
    big.fill(Theme::surface.resolve(scheme));
    QPainter bp(&big);
    bp.scale(4, 4);
    const double height = choiceButtonHeight(look, 424);
    drawChoiceButton(bp, QRectF(0, 0, 424, height), look, 0, 0, scheme, false);
    bp.end();
    const int row = int(2 * height);  // the middle of the left edge
    // The pixel 24 in, past the border, serves as the fill; at the 4× scale, row 2 × height is the
    // middle of the button.
    const QRgb inside = big.pixel(24, row);
    int border = 0;
    while (border < 20 && big.pixel(border, row) != inside) ++border;
    // Counting from x = 0 until the fill colour is reached gives the border's width in device
    // pixels.
    EXPECT_EQ(border, scheme == ColorScheme::dark ? 3 : 2) << (scheme == ColorScheme::dark ? "dark" : "light");
  }
}

// The choice buttons keep room for their shadow and their hover growth: the shadow shows below each button, the grown
// button fits its widget, and only the button itself (not that room) takes the pointer.
TEST_F(WelcomeAndRoot, ChoiceButtonsDrawTheirShadowAndGrowthWhole) {
  AppModel& m = model();
  WelcomeView welcome(m);
  welcome.setColorScheme(ColorScheme::light);
  welcome.resize(1100, 680);
  welcome.show();
  const QImage image = render(welcome);
  saveArtifact(image, QStringLiteral("welcome-choice-shadows"));
  const WelcomeLayout l = welcomeLayout(QSizeF(1100, 680));
  ChoiceButton* connect = welcome.connectButton();
  // The widget is larger than the button it draws; mapped to the parent, the button's top-left
  // must be the layout's connect corner.
  EXPECT_EQ(connect->mapToParent(connect->buttonRect().topLeft().toPoint()), l.connect.toAlignedRect().topLeft());
  // Three pixels below the button, the colour at its centre is compared with a point 40 to the
  // right of it, outside its shadow.
  const int y = int(l.connect.bottom()) + 3;
  const QColor underButton = image.pixelColor(int(l.connect.center().x()), y);
  const QColor beside = image.pixelColor(int(l.connect.right()) + 40, y);
  EXPECT_GT(std::abs(underButton.lightness() - beside.lightness()) + std::abs(underButton.blue() - beside.blue()), 6)
      << "the shadow shows below the button";

  const QRectF button = connect->buttonRect();
  const double k = choiceButtonHoverScale(1, false);
  // The button grown by the hover scale about its centre, plus 3 on each side for the focus ring,
  // must still fit in the widget.
  const QRectF grown(button.center() - QPointF(button.width() * k / 2, button.height() * k / 2), button.size() * k);
  EXPECT_TRUE(QRectF(connect->rect()).contains(grown.adjusted(-3, -3, 3, 3))) << "growth and focus ring fit";

  // (4, 4) lies in the widget's margin and not on the button, so moving there must not set hover.
  QMouseEvent inMargin(QEvent::MouseMove, QPointF(4, 4), connect->mapToGlobal(QPointF(4, 4)), Qt::NoButton,
                       Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(connect, &inMargin);
  EXPECT_FALSE(connect->isHovered());
  const QPointF centre = button.center();
  QMouseEvent onButton(QEvent::MouseMove, centre, connect->mapToGlobal(centre), Qt::NoButton, Qt::NoButton,
                       Qt::NoModifier);
  QApplication::sendEvent(connect, &onButton);
  EXPECT_TRUE(connect->isHovered());
}

// A focused choice button is chosen with Return or Enter (the keypad's too) as with Space; a held key chooses it
// once, and the key with a modifier is left to the shortcuts.
TEST_F(WelcomeAndRoot, ChoiceButtonsAnswerReturnAndEnter) {
  ChoiceButton button(ChoiceButtonLook{"iphone", QStringLiteral("Try"), QStringLiteral("Detail"), false});
  ChoiceButton* sample = &button;
  int chosen = 0;
  QObject::connect(sample, &QAbstractButton::clicked, [&] { ++chosen; });
  struct Press {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool autoRepeat;
    int chosenAfter;
  };
  // Return chooses, keypad Enter chooses, an auto-repeated Return is ignored, and Ctrl+Return is
  // left alone, so the count goes 1, 2, 2, 2.
  const Press presses[] = {{Qt::Key_Return, Qt::NoModifier, false, 1},
                           {Qt::Key_Enter, Qt::KeypadModifier, false, 2},
                           {Qt::Key_Return, Qt::NoModifier, true, 2},
                           {Qt::Key_Return, Qt::ControlModifier, false, 2}};
  for (const Press& press : presses) {
    QKeyEvent key(QEvent::KeyPress, press.key, press.modifiers, QString(), press.autoRepeat);
    QApplication::sendEvent(sample, &key);
    EXPECT_EQ(chosen, press.chosenAfter) << press.key << " " << press.modifiers << " repeat " << press.autoRepeat;
  }
  QKeyEvent spaceDown(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
  QKeyEvent spaceUp(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
  QApplication::sendEvent(sample, &spaceDown);
  QApplication::sendEvent(sample, &spaceUp);
  // Space still chooses on its press-and-release pair, making three choices in all.
  EXPECT_EQ(chosen, 3) << "Space chooses it as before";
}
