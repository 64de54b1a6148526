/*
 * Lays out and paints the connect screen: the back button, a laptop, cable and phone illustration,
 * the state card, three step chips, a charging hint and the sample link. connectLayout turns a
 * size and a ConnectPresentation into rectangles; parts the state lacks stay empty. ConnectView
 * keeps the current presentation in shown_ and recomputes it on model signals. On a pairing change
 * it saves the old presentation in previous_ and runs change_ from 0 to 1, so the layout, button,
 * card contents, phone picture and chips blend from old to new. connected_ and pulse_ drive the
 * cable, and a 16 ms timer repaints only while something moves.
 */
#include "Gridloom/flows/connect_view.h"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPainterPathStroker>
#include <algorithm>
#include <map>

#include "Gridloom/flows/sample_art.h"
#include "Gridloom/flows/sample_sequence.h"
#include "Gridloom/model/app_model.h"
#include "Gridloom/model/text_catalogue.h"
#include "Gridloom/style/chrome_buttons.h"
#include "Gridloom/style/continuous_corners.h"
#include "Gridloom/style/glass.h"
#include "Gridloom/style/icon_views.h"
#include "Gridloom/style/iphone_view.h"
#include "Gridloom/style/panel_surface.h"
#include "Gridloom/style/shadow.h"
#include "Gridloom/style/symbol_registry.h"
#include "Gridloom/style/text_drawing.h"

namespace gridloom {

namespace {

constexpr int kCentredWrap = Qt::TextWordWrap | Qt::AlignHCenter | Qt::AlignTop;

// The width is clamped to at least 1 so a zero or negative width still lays out. The 1e6-tall box
// leaves the height unbounded, so the result is the full wrapped size.
QSizeF wrapped(const QFont& f, const QString& text, double maxWidth, int flags = kCentredWrap) {
  return QFontMetricsF(f).boundingRect(QRectF(0, 0, std::max(1.0, maxWidth), 1e6), flags, text).size();
}

// Points added between the lines of the card's explanation.
constexpr double kConnectBodySpacing = 2;

QFont cardTitleFont() {
  QFont f = gridloom::font(Theme::title);
  f.setLetterSpacing(QFont::AbsoluteSpacing, -0.35);
  return f;
}


// Text in a rounded face, centred across `box` with its top at the box's top. No rounded face ships with the
// application, so the glyphs' outlines are widened by a stroke with round caps and joins: their corners and
// terminals come out round and the weight lands near semibold. Built once per text and size.
void drawRoundedFaceText(QPainter& p, const QRectF& box, const QString& text, double size, const QColor& color) {
  // Keyed by text and point size and never cleared, so each distinct pair keeps its outline for
  // the program's lifetime.
  static std::map<std::pair<QString, double>, QPainterPath> cache;
  auto [it, fresh] = cache.try_emplace({text, size});
  if (fresh) {
    const QFont face = systemFont(size, FontWeight::medium);
    QPainterPath glyphs;
    // Placing the baseline at the ascent puts the top of the line at y 0, so the translate below
    // lines the text up with the box's top.
    glyphs.addText(0, QFontMetricsF(face).ascent(), face, text);
    QPainterPathStroker stroker;
    // The stroke reaches half its width to each side of the outline: at size 40 the width is 2, so
    // each edge grows by 1.
    stroker.setWidth(size * 0.05);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    // Uniting the stroke with the filled glyphs keeps their insides solid, and simplified merges
    // the overlapping pieces into one outline that fills without gaps.
    it->second = stroker.createStroke(glyphs).united(glyphs).simplified();
  }
  const QPainterPath& shape = it->second;
  p.save();
  // Centres the outline's own bounds rather than the font's advance, so the widened edges stay
  // balanced.
  p.translate(box.center().x() - shape.boundingRect().center().x(), box.top());
  p.fillPath(shape, color);
  p.restore();
}

// Indices 0 and 1 are cable and unlock; any other index gives the trust label.
QString chipText(int i) {
  switch (i) {
    case 0: return catalogue::text("connect.step.cable");
    case 1: return catalogue::text("connect.step.unlock");
    default: return catalogue::text("connect.step.trust");
  }
}

QSizeF capsuleSize(const QString& text, double spacing) {
  const QFontMetricsF fm(gridloom::font(Theme::callout));
  // The width is a 12 lead, a 12-point spinner, the gap, the text and a 24 tail. The height is the
  // taller of 12 and a line, plus 12. For a 100-point text with a gap of 6 the capsule is 166
  // wide. paintCardContents places the spinner with the same numbers.
  return {12 + 12 + spacing + fm.horizontalAdvance(text) + 24, std::max(12.0, fm.height()) + 12};
}

QSizeF quietButtonSize(const QString& title, const std::string& symbol) {
  return chromeButtonSize(ControlLabel{title, symbol}, ButtonSizeClass::regular);
}

}  // namespace

// Stacks the screen from the top with margins of 24 and 32 at the sides. Leftover height is split
// into three equal spacers: below the back button, below the illustration and below the hint.
// Rectangles of parts the state lacks stay empty, and shownLayout relies on that.
ConnectLayout connectLayout(const QSizeF& size, const ConnectPresentation& shown, const PhoneGeometry& geometry) {
  ConnectLayout l;
  const double left = 32, right = size.width() - 32, width = right - left;
  const double cx = size.width() / 2;

  const QSizeF back = quietButtonSize(catalogue::text("connect.back"), "chevron.left");
  const QSizeF link = quietButtonSize(catalogue::text("connect.useSample"), {});

  // Illustration: laptop, cable (overlapping both by 8), phone; centred on one row.
  const MacBookMetrics mac = macBookMetrics({224, 142});
  const QSizeF phone = geometry.bodySize() * kConnectPhoneScale;
  // The 170-point cable overlaps each neighbour by 8. With a phone 100 wide the row is 224 + 154 +
  // 100 = 478.
  const double rowW = 224 + (170 - 16) + phone.width();
  const double rowH = std::max(mac.height(), phone.height());

  // Card.
  const double cardW = std::min(560.0, width);
  // 24 of padding on each side of the card.
  const double inner = cardW - 48;
  const QFont titleF = cardTitleFont();
  // The title shares its line with the 30-point badge and an 8-point gap.
  const QSizeF title = wrapped(titleF, shown.title, inner - 38);
  const double headerH = std::max(30.0, title.height());
  const double noServiceH = shown.noService ? wrapped(gridloom::font(Theme::bodyMedium), catalogue::text("connect.noService"), inner).height() : 0;
  const double bodyW = std::min(460.0, inner);
  const double bodyH = spacedTextHeight(shown.body, gridloom::font(Theme::body), bodyW, kConnectBodySpacing);
  QSizeF readSize = chromeButtonSize(ControlLabel{catalogue::text("connect.read"), {}}, ButtonSizeClass::large);
  QSizeF status = shown.status ? capsuleSize(*shown.status, 6) : QSizeF();
  const QSizeF waiting = capsuleSize(catalogue::text("connect.waiting"), 8);
  double actionH = 0;
  // The read row takes 4 above it plus the taller of the button and the status capsule.
  if (shown.action == ConnectAction::readRow) actionH = 4 + std::max(readSize.height(), status.height());
  if (shown.action == ConnectAction::waiting) actionH = 2 + waiting.height();
  const double errorH = shown.error ? wrapped(gridloom::font(Theme::callout), *shown.error, inner).height() : 0;
  std::vector<double> parts{headerH};
  if (shown.noService) parts.push_back(noServiceH);
  parts.push_back(bodyH);
  if (actionH > 0) parts.push_back(actionH);
  if (shown.error) parts.push_back(errorH);
  // 20 of padding above and below plus 12 between parts. A 30 header and a 60 body give 40 + 12 +
  // 90 = 142.
  double cardH = 40 + 12 * (parts.size() - 1);
  for (double h : parts) cardH += h;

  // Chips: one row when it fits, else a column.
  std::vector<QSizeF> chips;
  // The 24 covers the two 12-point gaps between the three chips.
  double chipsRowW = 24;
  for (int i = 0; i < 3; ++i) {
    chips.push_back(stepChipSize(chipText(i)));
    chipsRowW += chips.back().width();
  }
  // If the unwrapped row is wider than the content width, the chips are measured again at that
  // width, so their labels can wrap, and stacked.
  l.chipsInRow = chipsRowW <= width;
  if (!l.chipsInRow)
    for (int i = 0; i < 3; ++i) chips[i] = stepChipSize(chipText(i), width);
  double chipsH = 0;
  for (const QSizeF& c : chips) chipsH = l.chipsInRow ? std::max(chipsH, c.height()) : chipsH + c.height();
  // The two 8-point gaps of the column.
  if (!l.chipsInRow) chipsH += 16;

  const QSizeF hintSym = symbolSize("bolt.horizontal", 12);
  const QSizeF hint = wrapped(gridloom::font(Theme::callout), catalogue::text("connect.chargeHint"), 520 - hintSym.width() - 6);

  const double fixed = back.height() + rowH + cardH + 16 + chipsH + 14 + hint.height() + link.height();
  // The 48 is the two 24 margins. 12 + 16 + 12 are the gaps beside the three spacers; the 16 and
  // 14 around the chips are already in fixed. If the content is too tall, free is 0 and the stack
  // runs past the bottom.
  const double free = std::max(0.0, size.height() - 48 - fixed - (12 + 16 + 12));
  const double spacerExtra = free / 3;
  double y = 24;
  l.back = QRectF(left, y, back.width(), back.height());
  y += back.height() + 12 + spacerExtra;
  const double rowLeft = cx - rowW / 2;
  l.laptop = QRectF(rowLeft, y + (rowH - mac.height()) / 2, 224, mac.height());
  // Starts 8 inside the laptop's right edge. Its 84-point box is centred on the row, then moved
  // down 44.
  l.cable = QRectF(rowLeft + 224 - 8, y + (rowH - 84) / 2 + 44, 170, 84);
  // 224 + 154 puts the phone's left edge 8 before the cable's right end.
  l.phone = QRectF(rowLeft + 224 + 154, y + (rowH - phone.height()) / 2, phone.width(), phone.height());
  y += rowH + 16 + spacerExtra;

  l.card = QRectF(cx - cardW / 2, y, cardW, cardH);
  double cy = y + 20;
  // Badge and title are centred as one unit: 30 for the badge, 8 of gap, then the title.
  const double headerW = 30 + 8 + title.width();
  l.cardSymbol = QRectF(cx - headerW / 2, cy + (headerH - 30) / 2, 30, 30);
  l.cardTitle = QRectF(l.cardSymbol.right() + 8, cy + (headerH - title.height()) / 2, title.width(), title.height());
  cy += headerH + 12;
  if (shown.noService) {
    l.noService = QRectF(cx - inner / 2, cy, inner, noServiceH);
    cy += noServiceH + 12;
  }
  l.body = QRectF(cx - bodyW / 2, cy, bodyW, bodyH);
  cy += bodyH + 12;
  if (shown.action == ConnectAction::readRow) {
    // The button and the optional status capsule, 12 apart, are centred together.
    const double rw = readSize.width() + (shown.status ? 12 + status.width() : 0);
    const double top = cy + 4;
    const double h = actionH - 4;
    l.action = QRectF(cx - rw / 2, top, rw, h);
    l.readButton = QRectF(l.action.left(), top + (h - readSize.height()) / 2, readSize.width(), readSize.height());
    if (shown.status)
      l.statusCapsule = QRectF(l.readButton.right() + 12, top + (h - status.height()) / 2, status.width(), status.height());
    cy += actionH + 12;
  } else if (shown.action == ConnectAction::waiting) {
    l.action = QRectF(cx - waiting.width() / 2, cy + 2, waiting.width(), waiting.height());
    cy += actionH + 12;
  }
  if (shown.error) l.error = QRectF(cx - inner / 2, cy, inner, errorH);
  y += cardH + 16;

  if (l.chipsInRow) {
    double x = cx - (chipsRowW - 0) / 2;
    // Chips centred in one row, 12 apart, each centred vertically on the tallest.
    for (const QSizeF& c : chips) {
      l.chips.emplace_back(x, y + (chipsH - c.height()) / 2, c.width(), c.height());
      x += c.width() + 12;
    }
  } else {
    double cyy = y;
    for (const QSizeF& c : chips) {
      l.chips.emplace_back(cx - c.width() / 2, cyy, c.width(), c.height());
      cyy += c.height() + 8;
    }
  }
  y += chipsH + 14;
  const double hintW = hintSym.width() + 6 + hint.width();
  l.hintSymbol = QRectF(cx - hintW / 2, y + 2, hintSym.width(), hintSym.height());
  l.hint = QRectF(l.hintSymbol.right() + 6, y, hint.width(), hint.height());
  // The third spacer sits between the hint and the sample link.
  y += hint.height() + 12 + spacerExtra;
  l.sampleLink = QRectF(cx - link.width() / 2, y, link.width(), link.height());
  return l;
}

// change_ starts at 1, so the first paint shows no transition. The clock defaults to seconds since
// the reference date and can be replaced through setClock.
ConnectView::ConnectView(AppModel& model, QWidget* parent, AnimationDriver& driver)
    : QWidget(parent),
      model_(model),
      geometry_(DeviceProfile{}),
      clock_(&secondsSinceReferenceDate),
      connected_(driver),
      pulse_(driver),
      change_(driver, 1) {
  setAttribute(Qt::WA_OpaquePaintEvent);  // the backdrop covers every pixel
  back_ = new ChromeButton(AppButtonKind::quiet, catalogue::text("connect.back"), this);
  back_->setSymbol("chevron.left");
  read_ = new ChromeButton(AppButtonKind::primary, catalogue::text("connect.read"), this);
  read_->setControlSize(ControlSize::large);
  sample_ = new ChromeButton(AppButtonKind::quiet, catalogue::text("connect.useSample"), this);
  // Each button click only calls into the model or the sample sequence; what the screen shows
  // changes through the model's signals.
  QObject::connect(back_, &QAbstractButton::clicked, this, [this] { model_.leaveConnect(); });
  // The read and the sample sequence run to their end even when this screen is gone.
  QObject::connect(read_, &QAbstractButton::clicked, this, [this] {
    // A present read status means a read is under way, so another click does not open the device
    // again.
    if (!model_.readStatus()) model_.openDevice();
  });
  QObject::connect(sample_, &QAbstractButton::clicked, this, [this] { runSampleSequence(model_); });

  // These signals only recompute what is shown; pairingChanged alone starts a transition.
  for (auto signal : {&AppModel::serviceChanged, &AppModel::isSampleChanged, &AppModel::selectedDeviceChanged,
                      &AppModel::readStatusChanged, &AppModel::readErrorChanged})
    QObject::connect(&model_, signal, this, [this] { refresh(); });
  QObject::connect(&model_, &AppModel::pairingChanged, this, [this] { pairingChanged(); });
  connected_.setOnChange([this] { update(); });
  pulse_.setOnChange([this] { update(); });
  change_.setOnChange([this] {
    if (!change_.isAnimating() && change_.value() >= 1) previous_.reset();  // at rest: only the new state shows
    placeButtons();
    update();
  });
  // placeButtons fades the read button through this effect while it arrives with a new state.
  read_->setGraphicsEffect(new QGraphicsOpacityEffect(read_));
  frames_.setInterval(16);
  QObject::connect(&frames_, &QTimer::timeout, this, [this] { update(); });

  // Coming on screen already paired flares the glow once.
  paired_ = model_.pairing().isPaired();
  connected_.jumpTo(paired_ ? 1 : 0);
  if (paired_ && !reduceMotion()) {
    pulse_.jumpTo(1);
    pulse_.animateTo(0, EaseCurve{EaseCurve::Kind::easeOut, 1.2});
  }
  refresh();
}

void ConnectView::setColorScheme(std::optional<ColorScheme> scheme) {
  scheme_ = scheme;
  for (ChromeButton* b : {back_, read_, sample_}) b->setColorScheme(scheme);
  update();
}

void ConnectView::setReduceMotion(std::optional<bool> reduceMotion) {
  reduceMotion_ = reduceMotion;
  updateFrames();
  update();
}

void ConnectView::setClock(std::function<double()> clock) {
  clock_ = std::move(clock);
  update();
}

// An explicit setting wins; with none the system setting is used on each call.
bool ConnectView::reduceMotion() const { return reduceMotion_ ? *reduceMotion_ : reduceMotionEnabled(); }
ColorScheme ConnectView::scheme() const { return scheme_ ? *scheme_ : systemColorScheme(); }

void ConnectView::pairingChanged() {
  // The whole screen moves from what it showed to the new state.
  previous_ = shown_;
  change_.jumpTo(0);
  change_.animateTo(1, Theme::stateChange(reduceMotion()));
  const bool paired = model_.pairing().isPaired();
  // The cable's connected look and the pulse change only when paired itself flips. Leaving paired
  // clears the pulse at once.
  if (paired != paired_) {
    paired_ = paired;
    connected_.animateTo(paired ? 1 : 0, Theme::stateChange(reduceMotion()));
    if (paired && !reduceMotion()) {
      pulse_.jumpTo(1);
      pulse_.animateTo(0, EaseCurve{EaseCurve::Kind::easeOut, 1.2});
    } else {
      pulse_.jumpTo(0);
    }
  }
  refresh();
}

void ConnectView::refresh() {
  // Computed before placeButtons and updateFrames, which both read shown_.
  shown_ = connectPresentation(ConnectInputs::of(model_));
  read_->setVisible(shown_.action == ConnectAction::readRow);
  read_->setEnabled(shown_.readEnabled);
  placeButtons();
  updateFrames();
  update();
}

void ConnectView::placeButtons() {
  // The buttons follow the blended layout, so this runs on each tick of change_.
  const ConnectLayout l = shownLayout();
  back_->setGeometry(l.back.toAlignedRect());
  read_->setGeometry(l.readButton.toAlignedRect());
  sample_->setGeometry(l.sampleLink.toAlignedRect());
  // A read button that arrives with the new state fades in with it.
  const bool arriving = previous_ && previous_->action != ConnectAction::readRow;
  if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(read_->graphicsEffect())) {
    effect->setOpacity(arriving ? stateProgress() : 1);
    effect->setEnabled(arriving);
  }
}

ConnectLayout ConnectView::currentLayout() const { return connectLayout(QSizeF(size()), shown_, geometry_); }

// Clamped for opacities; shownLayout reads change_ unclamped so the parts can overshoot with a
// spring.
double ConnectView::stateProgress() const { return previous_ ? std::clamp(change_.value(), 0.0, 1.0) : 1.0; }

ConnectLayout ConnectView::shownLayout() const {
  ConnectLayout to = currentLayout();
  if (!previous_) return to;
  const ConnectLayout from = connectLayout(QSizeF(size()), *previous_, geometry_);
  const double t = change_.value();  // a spring may overshoot a little: the parts settle into place
  // A part only one of the two states has stays where the new state puts it (it fades rather than moves).
  auto mix = [t](const QRectF& a, const QRectF& b) {
    // A part missing from either state uses the new rectangle: an arriving part starts in place
    // and a leaving one is empty, so nothing slides.
    if (a.isEmpty() || b.isEmpty()) return b;
    return QRectF(a.left() + (b.left() - a.left()) * t, a.top() + (b.top() - a.top()) * t,
                  a.width() + (b.width() - a.width()) * t, a.height() + (b.height() - a.height()) * t);
  };
  for (QRectF ConnectLayout::*part :
       {&ConnectLayout::card, &ConnectLayout::cardSymbol, &ConnectLayout::cardTitle, &ConnectLayout::noService,
        &ConnectLayout::body, &ConnectLayout::action, &ConnectLayout::error, &ConnectLayout::readButton,
        &ConnectLayout::statusCapsule, &ConnectLayout::hintSymbol, &ConnectLayout::hint, &ConnectLayout::sampleLink})
    to.*part = mix(from.*part, to.*part);
  // Chips are blended index by index over the count both layouts share.
  for (std::size_t i = 0; i < to.chips.size() && i < from.chips.size(); ++i) to.chips[i] = mix(from.chips[i], to.chips[i]);
  return to;
}

CableLook ConnectView::cableLook() const {
  CableLook look;
  look.connected = connected_.value();
  look.pulse = pulse_.value();
  // Dashes flow only while unpaired and motion is allowed; their phase comes from the clock.
  look.flowing = !paired_ && !reduceMotion();
  if (look.flowing) look.dashPhase = cableDashPhase(clock_());
  return look;
}

void ConnectView::updateFrames() {
  // Frames only while something moves: the flowing cable or an activity spinner.
  const bool moving = isVisible() && ((!paired_ && !reduceMotion()) || shown_.action == ConnectAction::waiting ||
                                      shown_.status.has_value());
  if (moving && !frames_.isActive()) frames_.start();
  if (!moving && frames_.isActive()) frames_.stop();
}

// A new size changes every rectangle, so the layout and the button geometry are recomputed.
void ConnectView::resizeEvent(QResizeEvent*) { refresh(); }
void ConnectView::showEvent(QShowEvent*) { updateFrames(); }
void ConnectView::hideEvent(QHideEvent*) { frames_.stop(); }

// w and h are already scaled to the drawn phone's screen, and k scales the lock-screen text size.
void ConnectView::paintPhoneScreen(QPainter& q, ConnectPhoneScreen screen, double w, double h, ColorScheme s) const {
  const double k = kConnectPhoneScale;
  switch (screen) {
    case ConnectPhoneScreen::dimmed: q.fillRect(QRectF(0, 0, w, h), blackAt(0.6)); break;
    case ConnectPhoneScreen::lockScreen: {
      drawSymbol(q, "lock.fill", QRectF(w / 2 - 9, 40, 18, 18), whiteAt(0.9), FontWeight::regular,
                 SymbolRendering::hierarchical);
      // The time text starts 4 below the 18-point lock symbol.
      drawRoundedFaceText(q, QRectF(0, 40 + 18 + 4, w, 0), catalogue::text("connect.lockTime"), 130 * k, whiteAt(0.95));
      break;
    }
    case ConnectPhoneScreen::trustAlert: {
      const double aw = w - 16;
      const QFont titleF = systemFont(12, FontWeight::semibold, q.device());
      const QFont bodyF = systemFont(9, FontWeight::regular, q.device());
      const QFont rowF = systemFont(11, FontWeight::regular, q.device());
      const QString t = catalogue::text("connect.trustAlert.title");
      const QString b = catalogue::text("connect.trustAlert.body");
      const QSizeF ts = wrapped(titleF, t, aw - 24), bs = wrapped(bodyF, b, aw - 24);
      // 12 of padding, the title, 4, the body, 12, then the 28-point button row.
      const double ah = 12 + ts.height() + 4 + bs.height() + 12 + 28;
      const QRectF alert(8, (h - ah) / 2, aw, ah);
      q.fillPath(continuousRoundedRect(alert, 14), blackAt(0.55));
      strokeInside(q, RoundedShape{alert, 14}, 0.5, whiteAt(0.18));
      q.setPen(Qt::white);
      q.setFont(titleF);
      q.drawText(QRectF(alert.left() + 12, alert.top() + 12, aw - 24, ts.height()), kCentredWrap, t);
      q.setFont(bodyF);
      q.setPen(whiteAt(0.7));
      q.drawText(QRectF(alert.left() + 12, alert.top() + 12 + ts.height() + 4, aw - 24, bs.height()), kCentredWrap, b);
      const double rowTop = alert.bottom() - 28;
      q.fillRect(QRectF(alert.left(), rowTop, aw, 0.5), whiteAt(0.2));
      // A half-point divider centred on the alert splits the deny half from the trust half.
      q.fillRect(QRectF(alert.center().x() - 0.25, rowTop, 0.5, 28), whiteAt(0.2));
      q.setFont(rowF);
      q.setPen(Qt::white);
      q.drawText(QRectF(alert.left(), rowTop, aw / 2, 28), Qt::AlignCenter, catalogue::text("connect.trustAlert.deny"));
      QFont trustF = systemFont(11, FontWeight::semibold, q.device());
      q.setFont(trustF);
      q.setPen(Theme::accent.resolve(s));
      q.drawText(QRectF(alert.center().x(), rowTop, aw / 2, 28), Qt::AlignCenter,
                 catalogue::text("connect.trustAlert.trust"));
      break;
    }
    case ConnectPhoneScreen::checkMark:
      drawSymbol(q, "checkmark.circle.fill", QRectF(w / 2 - 32, h / 2 - 32, 64, 64), Qt::white, FontWeight::regular,
                 SymbolRendering::palette, Theme::accent.resolve(s));
      break;
  }
}

// The card's texts and its action area; the header symbol is drawn apart (it swaps with its own transition).
void ConnectView::paintCardContents(QPainter& q, const ConnectLayout& l, const ConnectPresentation& shown,
                                    ColorScheme s, double turn) const {
  q.setFont(cardTitleFont());
  q.setPen(Theme::ink.resolve(s));
  q.drawText(l.cardTitle, kCentredWrap, shown.title);
  q.setPen(Theme::inkSecondary.resolve(s));
  if (shown.noService) {
    q.setFont(gridloom::font(Theme::bodyMedium));
    q.drawText(l.noService, kCentredWrap, catalogue::text("connect.noService"));
  }
  drawSpacedText(&q, l.body.topLeft(), shown.body, gridloom::font(Theme::body), l.body.width(), kConnectBodySpacing,
                 Qt::AlignHCenter);
  // Matches capsuleSize: the spinner sits 12 in from the left, then the gap, then the text.
  auto capsule = [&](const QRectF& r, const QString& text, double spacing) {
    const RoundedShape shape = RoundedShape::capsule(r);
    q.fillPath(shape.path(), Theme::surfaceMuted.resolve(s));
    strokeInside(q, shape, 0.5, Theme::hairline.resolve(s));
    const QRectF spin(r.left() + 12, r.center().y() - 6, 12, 12);
    drawSpinner(q, spin, turn, s);
    q.setFont(gridloom::font(Theme::callout));
    q.setPen(Theme::inkSecondary.resolve(s));
    q.drawText(QRectF(spin.right() + spacing, r.top(), r.right() - spin.right() - spacing, r.height()),
               Qt::AlignLeft | Qt::AlignVCenter, text);
  };
  if (shown.action == ConnectAction::waiting) capsule(l.action, catalogue::text("connect.waiting"), 8);
  // Only a read row carries a status, so this capsule appears only beside the read button.
  if (shown.status) capsule(l.statusCapsule, *shown.status, 6);
  if (shown.error) {
    q.setFont(gridloom::font(Theme::callout));
    q.setPen(Theme::danger.resolve(s));
    q.drawText(l.error, kCentredWrap, *shown.error);
  }
}

void ConnectView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const ColorScheme s = scheme();
  const ConnectLayout l = shownLayout();
  const double t = stateProgress();
  // The old state's look at rest, for what fades out while the new one fades in.
  const std::optional<ConnectLayout> before =
      previous_ ? std::optional(connectLayout(QSizeF(size()), *previous_, geometry_)) : std::nullopt;
  const ConnectLayout after = currentLayout();
  drawStageBackdrop(p, QRectF(rect()), s);
  // One spinner turn per second of the clock; it stays still when motion is reduced.
  const double turn = reduceMotion() ? 0 : std::fmod(clock_(), 1.0);

  // Illustration.
  p.save();
  p.translate(l.laptop.topLeft());
  drawMacBookArt(p, {224, 142}, s);
  p.restore();
  drawCable(p, l.cable, cableLook(), s);

  const double k = kConnectPhoneScale;
  const QPainterPath body = continuousRoundedRect(QRectF(l.phone.topLeft(), l.phone.size()), phoneBodyRadius(geometry_) * k);
  drawShadow(p, body, ShadowSpec{blackAt(0.25), 18, QPointF(0, 10)});
  PhoneContent content;
  content.screen = [&](QPainter& q, const DrawContext&) {
    const double w = geometry_.screen.width() * k, h = geometry_.screen.height() * k;
    // Crossfades only when the picture actually differs and the transition is not finished.
    if (previous_ && previous_->screen != shown_.screen && t < 1) {
      q.save();
      q.setOpacity(1 - t);
      paintPhoneScreen(q, previous_->screen, w, h, s);
      q.setOpacity(t);
      paintPhoneScreen(q, shown_.screen, w, h, s);
      q.restore();
    } else {
      paintPhoneScreen(q, shown_.screen, w, h, s);
    }
  };
  // The dock icons are positioned in the dock's own coordinates, taking the dock's top-left as
  // origin, then scaled by k.
  const std::vector<SampleArt> dock = connectDockApps(sampleArtList());
  content.dock = [&](QPainter& q, const QSizeF&, const DrawContext&) {
    const auto centres = geometry_.dockCenters(static_cast<int>(dock.size()));
    for (std::size_t i = 0; i < dock.size(); ++i) {
      const QRectF icon(k * (centres[i].x() - geometry_.dock.left() - geometry_.icon / 2),
                        k * (centres[i].y() - geometry_.dock.top() - geometry_.icon / 2), k * geometry_.icon,
                        k * geometry_.icon);
      drawDrawnIcon(q, icon, colorFromHex(QString::fromStdString(dock[i].color)), dock[i].sf, false,
                    IconAppearance::standard);
    }
  };
  p.save();
  p.translate(l.phone.topLeft());
  DrawContext ctx;
  ctx.scheme = s;
  drawPhone(p, geometry_, k, ctx, content);
  p.restore();

  // Card: its frame moves to the new size; the old contents fade out and the new fade in, each kept centred in it.
  drawPanelSurface(p, PanelSurface{continuousRoundedRect(l.card, 16), Theme::surface.resolve(s), true}, s,
                   [&](QPainter& q) {
                     const QColor tint = shown_.tint.resolve(s);
                     // With no previous state the old tint equals the new one, so the fill below
                     // reaches 0.12 with no crossfade.
                     const QColor oldTint = previous_ ? previous_->tint.resolve(s) : tint;
                     QPainterPath circle;
                     circle.addEllipse(l.cardSymbol);
                     if (t < 1) q.fillPath(circle, withAlpha(oldTint, 0.12 * (1 - t)));
                     q.fillPath(circle, withAlpha(tint, 0.12 * t));
                     drawReplacingSymbol(q, l.cardSymbol.adjusted(7, 7, -7, -7),
                                         {previous_ ? previous_->symbol : shown_.symbol, oldTint},
                                         {shown_.symbol, tint}, t, FontWeight::semibold);
                     q.save();
                     q.setClipPath(continuousRoundedRect(l.card, 16));
                     auto contents = [&](const ConnectLayout& at, const ConnectPresentation& shown, double opacity) {
                       if (opacity <= 0) return;
                       q.save();
                       q.setOpacity(opacity);
                       // Shifts each set of contents, laid out for its own card, so that it stays
                       // centred in the blended card.
                       q.translate(l.card.center() - at.card.center());
                       paintCardContents(q, at, shown, s, turn);
                       q.restore();
                     };
                     // The old contents fade by 1 - t while the new fade in by t.
                     if (before && t < 1) contents(*before, *previous_, 1 - t);
                     contents(after, shown_, t);
                     q.restore();
                   });

  // Passing the old done flag lets each badge swap with the transition; with no previous state the
  // chip is drawn at rest.
  for (int i = 0; i < 3; ++i)
    drawStepChip(p, l.chips[i], i + 1, chipText(i), shown_.chipsDone[i], s,
                 previous_ ? std::optional<bool>(previous_->chipsDone[i]) : std::nullopt, t);

  drawSymbol(p, "bolt.horizontal", l.hintSymbol, Theme::inkSecondary.resolve(s), FontWeight::medium,
             SymbolRendering::hierarchical);
  p.setFont(gridloom::font(Theme::callout));
  p.setPen(Theme::inkSecondary.resolve(s));
  p.drawText(l.hint, kCentredWrap, catalogue::text("connect.chargeHint"));
}

}  // namespace gridloom
