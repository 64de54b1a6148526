/*
 * Draws the two scenes that end a write. FinishedScene turns the result into a presentation once,
 * then place() lays out an optional small phone beside a column of texts, an optional backup chip
 * and a button row. paintEvent, resizeEvent and accessibleParts each call place(), so drawn text,
 * button geometry and accessible rectangles come from the same numbers. Three animated values
 * (landing, ring, bounce) start from the first show after a short delay, or at once through
 * settle, and each change repaints. FailedScene stacks a symbol, a title, the model's message and
 * two buttons as one block centred by contentHeight.
 */
#include "Gridloom/flows/apply_result.h"

#include <QPainter>
#include <QShowEvent>
#include <QTimer>

#include "Gridloom/flows/sheet_colours.h"
#include "Gridloom/model/app_model.h"
#include "Gridloom/model/text_catalogue.h"
#include "Gridloom/style/chrome_buttons.h"
#include "Gridloom/style/continuous_corners.h"
#include "Gridloom/style/control_accessibility.h"
#include "Gridloom/style/glass.h"
#include "Gridloom/style/mini_phone.h"
#include "Gridloom/style/read_again_question.h"
#include "Gridloom/style/shadow.h"
#include "Gridloom/style/symbol_registry.h"
#include "layout/layout_diff.h"

namespace gridloom {

namespace {

using sheet_colours::kDark;
// kColumnWidth caps the text column, kPhoneGap separates the phone from the column, and kBadge is
// the badge's diameter, used to pull its centre in from the phone's corner.
constexpr double kColumnWidth = 460, kColumnGap = 16, kPhoneGap = 64, kBadge = 60;
// The symbol's bounce when it lands: grows by a fifth on a short ease-out, then springs back.
constexpr double kBounceGrowth = 0.2;
constexpr EaseCurve kBounceUp{EaseCurve::Kind::easeOut, 0.12};
constexpr Spring kBounceBack{0.32, 0.45};

using sheet_colours::ink;
using sheet_colours::secondary;
// The system green of the dark appearance, for the backup chip's icon.
QColor systemGreen() { return colorFromHex(u"#30D158"); }

// Every button of both scenes takes the dark scheme and the large control size, because the sheet
// is drawn dark.
ChromeButton* sceneButton(AppButtonKind kind, const QString& title, QWidget* parent) {
  auto* b = new ChromeButton(kind, title, parent);
  b->setColorScheme(kDark);
  b->setControlSize(ControlSize::large);
  return b;
}

// Which text of the column a line is, for its font and colour.
enum class Line { title, body, item, reason, andMore };

// Items, reasons and the "and more" line share the body font; paintEvent tells them apart only by
// colour.
QFont lineFont(Line line) {
  switch (line) {
    case Line::title: return sheetFont(Theme::display, -0.7);
    case Line::body: return gridloom::font(Theme::bodyLarge);
    default: return gridloom::font(Theme::body);
  }
}

}  // namespace

// ---- FinishedScene ----

FinishedScene::FinishedScene(AppModel& model, const ApplySceneContext& context, ApplyResult result, QWidget* parent)
    : ApplyScene(parent), model_(model), context_(context), result_(std::move(result)),
      shown_(resultPresentation(result_, model.lastWriteWasRestore())), landing_(context.animations(), 0),
      ring_(context.animations(), 0), bounce_(context.animations(), 0) {
  setObjectName(QStringLiteral("finishedScene"));
  // Painting reads each animated value directly, so any change only needs a repaint.
  landing_.setOnChange([this] { update(); });
  ring_.setOnChange([this] { update(); });
  // One callback chains the bounce: when the quick rise to 1 has finished, it starts the spring
  // back to 0. Checking the target keeps the spring's own end at 0 from starting it again.
  bounce_.setOnChange([this] {
    // Up quickly, then back on a lively spring that dips below rest once.
    if (!bounce_.isAnimating() && bounce_.target() == 1) bounce_.animateTo(0, kBounceBack);
    update();
  });
  // The restore button exists only when a backup was saved; resizeEvent skips it when it is null.
  if (shown_.backup) {
    restore_ = sceneButton(AppButtonKind::secondary, catalogue::text("apply.restorePrevious"), this);
    // The backup is captured by value, so the click does not read shown_ later.
    const BackupInfo backup = *shown_.backup;
    // The sheet stays: the restore turns it to the running scene. A model without a device service changes nothing.
    connect(restore_, &QAbstractButton::clicked, this, [this, backup] { model_.restore(backup); });
  }
  done_ = sceneButton(AppButtonKind::primary, catalogue::text("common.done"), this);
  connect(done_, &QAbstractButton::clicked, this, [this] { model_.closeReview(); });
  // The read that follows a write replaces the draft while this scene shows.
  connect(&model, &AppModel::draftChanged, this, [this] {
    // Placement depends on whether a draft exists, so the buttons are placed again before the
    // repaint.
    resizeEvent(nullptr);
    update();
  });
  // That read starts just after this scene is made; a scene made later (the sheet reopened) finds it done.
  const auto readEnded = [this] {
    // Returns while the model reports a read status or a read error; only a read that has ended
    // without an error makes the phone show the layout as read.
    if (model_.readStatus() || model_.readError()) return;
    readAfterWrite_ = true;
    update();
  };
  connect(&model, &AppModel::readStatusChanged, this, readEnded);
  // Checks once the constructor has returned, which covers a read that ended before this scene
  // could connect.
  QTimer::singleShot(0, this, readEnded);
}

// For example, Applied shows the last written layout until the follow-up read ends and the
// baseline after it; FailedAndRestored always shows the baseline.
std::optional<Layout> FinishedScene::phoneLayout() const {
  switch (resultPhone(result_, readAfterWrite_)) {
    case ResultPhone::written: return model_.lastWrittenLayout();
    case ResultPhone::asRead: return model_.baselineLayout();
    case ResultPhone::none: return std::nullopt;
  }
  return std::nullopt;
}

// A bounce of 1 gives 1.2; the spring dipping to -0.1 gives 0.98.
double FinishedScene::symbolScale() const { return 1 + kBounceGrowth * bounce_.value(); }

// An empty callback counts as motion on.
bool FinishedScene::reduceMotion() const { return context_.reduceMotion && context_.reduceMotion(); }

QStringList FinishedScene::texts() const {
  QStringList out{shown_.title, shown_.body};
  for (const auto& line : shown_.lines) out << line;
  if (shown_.andMore) out << *shown_.andMore;
  if (shown_.backup) out << shown_.backupChip;
  return out;
}

std::vector<AccessiblePart> FinishedScene::accessibleParts() const {
  // Uses the same placement as painting, so each accessible rectangle covers its drawn text; the
  // chip joins only when there is a backup.
  const Placement placed = place();
  std::vector<AccessiblePart> parts;
  for (const auto& [text, rect] : placed.texts) parts.push_back({text, rect});
  if (shown_.backup) parts.push_back({shown_.backupChip, placed.chip});
  return parts;
}

// The column width is the space left after the phone and its gap, kept between 200 and 460. For
// example, width 800 and a phone 300 wide give 800 − 364 = 436; width 500 gives 136, raised to
// 200.
FinishedScene::Placement FinishedScene::place() const {
  Placement out;
  const DeviceProfile profile = model_.deviceProfile();
  // The phone's slot depends on the draft existing, not on phoneLayout, so the slot and badge are
  // placed even before the phone's layout is known.
  const bool hasPhone = model_.draft().has_value();
  const QSizeF phone = hasPhone ? miniPhoneSize(profile, sheetPhoneScale(profile, 0.52, 0.3)) : QSizeF();
  const double columnWidth =
      std::max(200.0, std::min(kColumnWidth, width() - (hasPhone ? phone.width() + kPhoneGap : 0.0)));
  std::vector<std::pair<Line, QString>> lines{{Line::title, shown_.title}, {Line::body, shown_.body}};
  // Every result except AppliedWithDifferences lists reasons; difference lines are items and are
  // drawn in a different colour.
  const bool reasons = !std::holds_alternative<apply_result::AppliedWithDifferences>(result_);
  for (const auto& l : shown_.lines) lines.emplace_back(reasons ? Line::reason : Line::item, l);
  if (shown_.andMore) lines.emplace_back(Line::andMore, *shown_.andMore);
  // h gathers every line with its gap, then the chip and the buttons, so the whole column is
  // centred vertically as one block.
  double h = 0;
  std::vector<double> heights;
  for (const auto& [kind, text] : lines) {
    heights.push_back(wrappedHeight(text, lineFont(kind), columnWidth));
    h += heights.back() + kColumnGap;
  }
  const QFont chipFont = gridloom::font(Theme::body);
  // Width is 12 padding + 16 icon + 6 gap + text + 12 padding, and height is 8 + one line + 8;
  // paintEvent insets by 12 and 8 and starts the text 22 in, which is 16 + 6.
  const QSizeF chip(shown_.backup ? 12 + 16 + 6 + lineWidth(shown_.backupChip, chipFont) + 12 : 0,
                    shown_.backup ? 8 + QFontMetricsF(chipFont).height() + 8 : 0);
  if (shown_.backup) h += chip.height() + kColumnGap;
  const QSize doneSize = done_->sizeHint();
  // The button row sits 8 points below the last gap, matching the offset of the buttons rectangle
  // below.
  const double buttonsH = 8 + doneSize.height();
  h += buttonsH;
  const double totalWidth = (hasPhone ? phone.width() + kPhoneGap : 0) + columnWidth;
  // Centres the phone and the column horizontally as a group; the phone is then centred vertically
  // on its own, apart from the column.
  const double left = (width() - totalWidth) / 2;
  if (hasPhone) out.phone = QRectF(QPointF(left, (height() - phone.height()) / 2), phone);
  const double columnLeft = left + (hasPhone ? phone.width() + kPhoneGap : 0);
  double y = (height() - h) / 2;
  out.column = QRectF(columnLeft, y, columnWidth, h);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    out.texts.emplace_back(lines[i].second, QRectF(columnLeft, y, columnWidth, heights[i]));
    y += heights[i] + kColumnGap;
  }
  if (shown_.backup) {
    out.chip = QRectF(QPointF(columnLeft, y), chip);
    y += chip.height() + kColumnGap;
  }
  // Only the row's top and left are used: resizeEvent sizes each button from its own size hint.
  out.buttons = QRectF(columnLeft, y + 8, columnWidth, doneSize.height());
  return out;
}

void FinishedScene::resizeEvent(QResizeEvent*) {
  const Placement placed = place();
  double x = placed.buttons.left();
  // Restore comes first, then Done, 12 points apart, each at its size hint.
  for (ChromeButton* b : {restore_, done_}) {
    if (!b) continue;
    const QSize s = b->sizeHint();
    b->setGeometry(int(x), int(placed.buttons.top()), s.width(), s.height());
    x += s.width() + 12;
  }
}

// landingStarted_ makes repeated shows start nothing; land() also sets it, so a settle before the
// first show schedules no later landing.
void FinishedScene::showEvent(QShowEvent*) {
  // The landing starts when the scene first comes on screen, also without a phone to land.
  if (landingStarted_) return;
  landingStarted_ = true;
  landTimer_ = model_.scheduler().schedule(std::chrono::milliseconds(150), this, [this] { land(); });
}

void FinishedScene::land() {
  // Cancels the pending landing so that a landing forced by settle is not repeated when the timer
  // fires.
  landTimer_.cancel();
  landingStarted_ = true;
  landed_ = true;
  // The spring may overshoot past 1, which paintEvent allows up to 1.2.
  const Animation curve =
      reduceMotion() ? Animation(EaseCurve{EaseCurve::Kind::easeInOut, 0.16}) : Animation(Spring{0.5, 0.74});
  landing_.animateTo(1, curve);
  // The symbol bounces with reduce motion on as well: it moves in place and says the write landed.
  bounce_.jumpTo(0);
  bounce_.animateTo(1, kBounceUp);
  // The ring has its own curve, a little after the landing.
  if (!reduceMotion())
    ringTimer_ = model_.scheduler().schedule(std::chrono::milliseconds(50), this, [this] {
      ring_.animateTo(1, EaseCurve{EaseCurve::Kind::easeOut, 0.55});
    });
}

// The ring timer is cancelled so it cannot restart the ring after it has jumped to its end; a
// bounce of 0 is the symbol at rest.
void FinishedScene::settle() {
  if (!landed_) land();
  ringTimer_.cancel();
  landing_.jumpTo(1);
  ring_.jumpTo(1);
  bounce_.jumpTo(0);
  update();
}

// The default action takes the same path as a click on Done.
void FinishedScene::defaultAction() { done_->click(); }

void FinishedScene::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const Placement placed = place();
  const bool rm = reduceMotion();
  // The upper bound of 1.2 lets the spring's overshoot show in the phone's growth and the badge's
  // scale, while opacity and rise clamp to 1 again.
  const double l = std::clamp(landing_.value(), 0.0, 1.2);
  const QColor tint = shown_.tint.resolve(kDark);

  const std::optional<Layout> phoneLayout = this->phoneLayout();
  // The phone's place and badge stay while its layout is not known yet; the phone follows once it is.
  if (placed.phone.isValid() && phoneLayout) {
    const DeviceProfile profile = model_.deviceProfile();
    const double scale = sheetPhoneScale(profile, 0.52, 0.3);
    // Grows from 0.96 at l = 0 to 1 at l = 1, and to 1.008 at an overshoot of 1.2.
    const double grow = rm ? 1 : 0.96 + 0.04 * l;
    p.save();
    // Translating to the centre, scaling, then translating back scales the phone about its centre.
    p.translate(placed.phone.center());
    p.scale(grow, grow);
    p.translate(-placed.phone.width() / 2, -placed.phone.height() / 2);
    const QRectF body(QPointF(0, 0), placed.phone.size());
    drawShadow(p, continuousRoundedRect(body, profile.cornerRadius * scale),
               ShadowSpec{withAlpha(Theme::accent.resolve(kDark), std::clamp(0.15 + 0.3 * l, 0.0, 0.45)), 50, {}});
    DrawContext ctx;
    ctx.scheme = kDark;
    ctx.iconAppearance = model_.iconAppearance();
    drawMiniPhone(p, *phoneLayout, sheetPages(profile), profile, scale, *context_.icons, ctx);
    p.restore();
  }
  // The badge is drawn whenever the slot exists, even while the phone's layout is still unknown.
  if (placed.phone.isValid()) {

    // The badge over the bottom-trailing corner, pushed 22 points out; the phone's scale does not apply to it.
    const QPointF centre = placed.phone.bottomRight() + QPointF(22 - kBadge / 2, 22 - kBadge / 2);
    // Grows from 0.2 to 1 with the landing.
    const double badgeScale = rm ? 1 : 0.2 + 0.8 * l;
    p.save();
    p.setOpacity(rm ? 1 : std::clamp(l, 0.0, 1.0));
    p.translate(centre);
    p.scale(badgeScale, badgeScale);
    if (!rm) {
      const double r = std::clamp(ring_.value(), 0.0, 1.0);
      // The ring spreads from 0.6 to 2.4 times its size while its alpha falls from 0.7 to 0.
      const double ringScale = 0.6 + 1.8 * r;
      // Dividing by ringScale keeps the stroke 3 points wide after scaling, and the radius of 30 −
      // 1.5/ringScale keeps its outer edge at 30 × ringScale.
      p.setPen(QPen(withAlpha(tint, 0.7 * (1 - r)), 3 / ringScale));
      p.setBrush(Qt::NoBrush);
      p.save();
      p.scale(ringScale, ringScale);
      p.drawEllipse(QPointF(0, 0), 30 - 1.5 / ringScale, 30 - 1.5 / ringScale);
      p.restore();
    }
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(0, 0), 23, 23);
    // The symbol's bounce scales on top of the badge's scale.
    p.scale(symbolScale(), symbolScale());
    drawSymbol(p, shown_.symbol, QRectF(-28, -28, 56, 56), Qt::white, FontWeight::regular, SymbolRendering::palette,
               tint);
    p.restore();
  }

  // The result texts rise into place and fade in with the landing.
  const double rise = rm ? 0 : 8 * (1 - std::clamp(l, 0.0, 1.0));
  p.save();
  p.setOpacity(rm ? 1 : std::clamp(l, 0.0, 1.0));
  p.translate(0, rise);
  const bool reasons = !std::holds_alternative<apply_result::AppliedWithDifferences>(result_);
  for (std::size_t i = 0; i < placed.texts.size(); ++i) {
    const auto& [text, rect] = placed.texts[i];
    // Rebuilds each line's kind from its index the same way place() built it: title first, body
    // second, "and more" last when present, and otherwise reasons or items.
    const Line kind = i == 0 ? Line::title : i == 1 ? Line::body
                      : (shown_.andMore && i + 1 == placed.texts.size()) ? Line::andMore
                      : reasons ? Line::reason : Line::item;
    p.setFont(lineFont(kind));
    // The title and difference items use ink; the body, reasons and "and more" use the secondary
    // colour.
    p.setPen(kind == Line::title || kind == Line::item ? ink() : secondary());
    p.drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
  }
  if (shown_.backup) {
    DrawContext ctx;
    ctx.scheme = kDark;
    // The chip is drawn inside the same opacity and rise as the texts, so it fades in with them.
    drawGlassSurface(p, RoundedShape::capsule(placed.chip), GlassSurface{std::nullopt, false, 0.8}, ctx);
    const QRectF inner = placed.chip.adjusted(12, 8, -12, -8);
    drawSymbol(p, "externaldrive.fill.badge.checkmark", QRectF(inner.left(), inner.center().y() - 8, 16, 16),
               systemGreen());
    p.setFont(gridloom::font(Theme::body));
    p.setPen(secondary());
    p.drawText(inner.adjusted(22, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, shown_.backupChip);
  }
  p.restore();
}

// ---- FailedScene ----

namespace {
constexpr double kMessageWidth = 520, kFailedGap = 16;
}  // namespace

FailedScene::FailedScene(AppModel& model, const ApplySceneContext& context, QString message, QWidget* parent)
    : ApplyScene(parent), model_(model), context_(context), message_(std::move(message)) {
  setObjectName(QStringLiteral("failedScene"));
  readAgain_ = sceneButton(AppButtonKind::secondary, catalogue::text("toolbar.readAgain"), this);
  back_ = sceneButton(AppButtonKind::primary, catalogue::text("apply.backToEditing"), this);
  connect(readAgain_, &QAbstractButton::clicked, this, &FailedScene::readAgain);
  // The draft and its undo history stay: the user can change the layout and review again.
  connect(back_, &QAbstractButton::clicked, this, [this] { model_.closeReview(); });
}

// With no diff, or an empty one, the read starts without asking; the context's hook, when set,
// replaces the standard question.
void FailedScene::readAgain() {
  // Reading again replaces unapplied changes: ask first when the draft differs from the layout as read.
  const auto& diff = model_.diff();
  if (diff && !diff->isEmpty()) {
    const bool confirmed = context_.confirmReadAgain ? context_.confirmReadAgain(this) : askBeforeReadAgain(this);
    if (!confirmed) return;
  }
  // Closing the review takes this scene away with the sheet, so the read is started through a
  // local reference and not through this object's member.
  AppModel& model = model_;
  model.closeReview();  // this scene goes with the sheet; the read reports its own errors in the editor
  model.readLayout();
}

void FailedScene::defaultAction() { back_->click(); }

// contentHeight sums the 64-point symbol, the title line, the wrapped message, the button row and
// three gaps; place() and resizeEvent centre the same block.
double FailedScene::contentHeight() const {
  return 64 + kFailedGap + QFontMetricsF(sheetFont(Theme::display, -0.7)).height() + kFailedGap +
         wrappedHeight(message_, gridloom::font(Theme::bodyLarge), kMessageWidth, Qt::AlignHCenter) + kFailedGap +
         back_->sizeHint().height();
}

void FailedScene::resizeEvent(QResizeEvent*) {
  const QSize a = readAgain_->sizeHint(), b = back_->sizeHint();
  // Puts the buttons' bottom edge at the block's bottom. For example, height 600 and content 300
  // put the bottom at 450, and a 40-point button starts at 410.
  const double y = (height() + contentHeight()) / 2 - b.height();
  // Centres both buttons as a pair, 12 points apart.
  const double x = (width() - (a.width() + 12 + b.width())) / 2;
  readAgain_->setGeometry(int(x), int(y), a.width(), a.height());
  back_->setGeometry(int(x) + a.width() + 12, int(y), b.width(), b.height());
}

FailedScene::Placement FailedScene::place() const {
  Placement out;
  double y = (height() - contentHeight()) / 2;
  out.symbol = QRectF(width() / 2.0 - 32, y, 64, 64);
  y += 64 + kFailedGap;
  const double th = QFontMetricsF(sheetFont(Theme::display, -0.7)).height();
  // The title spans the full width, and paintEvent centres it horizontally.
  out.title = QRectF(0, y, width(), th);
  y += th + kFailedGap;
  const double mh = wrappedHeight(message_, gridloom::font(Theme::bodyLarge), kMessageWidth, Qt::AlignHCenter);
  out.message = QRectF((width() - kMessageWidth) / 2, y, kMessageWidth, mh);
  return out;
}

std::vector<AccessiblePart> FailedScene::accessibleParts() const {
  const Placement placed = place();
  // Only the title and the message are reported; the buttons are not included here.
  return {{catalogue::text("result.failed"), placed.title}, {message_, placed.message}};
}

void FailedScene::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Placement placed = place();
  drawSymbol(p, "xmark.octagon.fill", placed.symbol, Qt::white, FontWeight::regular, SymbolRendering::palette,
             Theme::danger.resolve(kDark));
  p.setFont(sheetFont(Theme::display, -0.7));
  p.setPen(ink());
  p.drawText(placed.title, Qt::AlignHCenter | Qt::AlignVCenter, catalogue::text("result.failed"));
  p.setFont(gridloom::font(Theme::bodyLarge));
  p.setPen(secondary());
  p.drawText(placed.message, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, message_);
}

}  // namespace gridloom
