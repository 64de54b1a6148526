/*
 * Draws the running stage of an apply: a laptop, a cable and a small phone preview in one row,
 * then a title, the phone's name if one is selected, the step track and a note, all stacked and
 * centred vertically. RunningScene reruns refresh on each model signal it listens to. refresh
 * rebuilds the step-track state from the reported steps and starts the animations for step levels,
 * the caption fade and the phone swap. paintEvent reads those animated values. drawStepTrack and
 * drawTransferCable take everything they draw as parameters. A 16 ms timer repaints while the
 * cable's dashes move.
 */
#include "Gridloom/flows/apply_progress.h"

#include <QPainter>
#include <cmath>

#include "Gridloom/flows/connect_drawings.h"
#include "Gridloom/flows/sheet_colours.h"
#include "Gridloom/model/app_model.h"
#include "Gridloom/model/text_catalogue.h"
#include "Gridloom/style/continuous_corners.h"
#include "Gridloom/style/mini_phone.h"
#include "Gridloom/style/shadow.h"
#include "Gridloom/style/symbol_registry.h"

namespace gridloom {

namespace {

using sheet_colours::kDark;
constexpr QSizeF kLaptop{248, 156};
constexpr double kCableReach = 8;   // the cable runs this far into each neighbour
constexpr double kCableDrop = 44;   // and sits this far below the row's middle
// Vertical gap between the drawing, the title block, the step track and the note.
constexpr double kSceneSpacing = 44;

// Interpolates each channel, alpha included, linearly. t is clamped to 0..1, so t = 0.5 between
// black and white gives (0.5, 0.5, 0.5).
QColor blend(const QColor& a, const QColor& b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                          float(a.blueF() + (b.blueF() - a.blueF()) * t),
                          float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

double phoneScale(const DeviceProfile& profile) { return sheetPhoneScale(profile, 0.42, 0.24); }

}  // namespace

// ---- Cable ----

QPainterPath transferCablePath(const QSizeF& size) {
  const double w = size.width(), h = size.height();
  QPainterPath path(QPointF(0, h / 2));
  // The curve starts and ends at mid-height. Its control points sit at 35% and 65% of the width,
  // 45% of the height below and above the middle (y grows downward), so the cable sags first and
  // then rises.
  path.cubicTo(QPointF(0.35 * w, h / 2 + 0.45 * h), QPointF(0.65 * w, h / 2 - 0.45 * h), QPointF(w, h / 2));
  return path;
}

// One cycle of t every 1.2 units sweeps the offset 0..36, one full dash period of 6 on and 30 off,
// so the motion loops without a jump. For t = 1.5, m = 0.3 gives 9. For t = −0.3, m is wrapped to
// 0.9 and gives 27.
double transferDashOffset(double t, bool active) {
  if (!active) return 0;
  const double m = std::fmod(t, 1.2);
  return (m < 0 ? m + 1.2 : m) / 1.2 * 36;
}

void drawTransferCable(QPainter& painter, const QSizeF& size, bool flowing, double dashOffset) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const QPainterPath path = transferCablePath(size);
  const auto stroke = [&](const QBrush& brush, double width, Qt::PenJoinStyle join) {
    QPen pen(brush, width, Qt::SolidLine, Qt::RoundCap, join);
    pen.setMiterLimit(10);
    return pen;
  };
  // A thin, brighter core and a wider, faint halo are stroked first, so the flowing dashes paint
  // on top of both.
  painter.strokePath(path, stroke(whiteAt(0.22), 5, Qt::MiterJoin));
  painter.strokePath(path, stroke(whiteAt(0.08), 11, Qt::RoundJoin));
  if (flowing) {
    QLinearGradient gradient(QPointF(0, 0), QPointF(size.width(), 0));
    gradient.setColorAt(0, colorFromHex(u"#2BB3B1"));
    gradient.setColorAt(1, colorFromHex(u"#7FB4FF"));
    QPen pen = stroke(gradient, 3, Qt::MiterJoin);
    // Qt's dash lengths are in pen widths: 6 on, 30 off at width 3. A phase of −p moves the dashes forward by p.
    pen.setDashPattern({6.0 / 3, 30.0 / 3});
    pen.setDashOffset(-dashOffset / 3);
    painter.strokePath(path, pen);
  }
  const double h = size.height();
  // Plugs at both ends are 12×9 rounded rectangles on the cable's mid-height; the right one starts
  // at width − 12 so it ends flush with the cable.
  for (double x : {0.0, size.width() - 12})
    painter.fillPath(continuousRoundedRect(QRectF(x, h / 2 - 4.5, 12, 9), 3), whiteAt(0.75));
  painter.restore();
}

// ---- Step track ----

namespace {
constexpr double kCapsuleHeight = 6, kCapsuleGap = 6, kRowGap = 12;
// Rows are sized on the headline font, the one the current label and the caption use, plus 2 px.
double labelRowHeight() { return QFontMetricsF(gridloom::font(Theme::headline)).height() + 2; }
}  // namespace

// Height of the capsule row, a gap, the milestone label row, a gap and the caption row.
double stepTrackHeight() { return kCapsuleHeight + kRowGap + labelRowHeight() + kRowGap + labelRowHeight(); }

void drawStepTrack(QPainter& painter, const QRectF& rect, const StepTrackLook& look) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& steps = look.state.steps;
  const int n = int(steps.size());
  // The n − 1 gaps are taken off the width and the rest is shared, so 600 wide with 5 steps gives
  // (600 − 24) / 5 = 115.2 per capsule. max(1, n) keeps an empty list from dividing by zero.
  const double w = (rect.width() - kCapsuleGap * (n - 1)) / std::max(1, n);
  const QColor pending = whiteAt(0.14), current = Qt::white, done = Theme::accent.resolve(kDark);
  for (int i = 0; i < n; ++i) {
    const double level = look.levels[std::size_t(i)];
    // Levels 0..1 run from pending to current, and 1..2 from current to done; level 1.5 is halfway
    // between white and the accent.
    QColor fill = level <= 1 ? blend(pending, current, level) : blend(current, done, level - 1);
    // Near level 1 the alpha drops by up to 15%: ×0.85 at level 1, ×0.925 at 0.5 or 1.5, unchanged
    // at 0 or 2. This dip is skipped under reduce motion.
    if (!look.reduceMotion) fill.setAlphaF(float(fill.alphaF() * (1 - 0.15 * std::max(0.0, 1 - std::abs(level - 1)))));
    painter.fillPath(continuousCapsule(QRectF(rect.left() + i * (w + kCapsuleGap), rect.top(), w, kCapsuleHeight)),
                     fill);
  }
  // Milestone labels: the first at the leading edge, the last at the trailing edge, equal gaps between.
  struct Label {
    QString text;
    std::string symbol;
    QFont font;
    QColor color;
    double width;
  };
  std::vector<Label> labels;
  for (const auto& s : steps) {
    // Only milestone steps get a label; the others show only as capsules.
    if (!s.milestone) continue;
    const bool isCurrent = s.state == StepState::current;
    Label l;
    l.text = catalogue::applyStepText(s.step);
    l.symbol = s.state == StepState::done ? "checkmark.circle.fill" : isCurrent ? "circle.dotted.circle" : "circle";
    l.font = font(isCurrent ? Theme::headline : Theme::body);
    l.color = s.state == StepState::pending ? Theme::inkSecondary.resolve(kDark) : QColor(Qt::white);
    // The width is a 14 px symbol, a 5 px gap and the text, which is why the text is drawn from x
    // + 19.
    l.width = 14 + 5 + lineWidth(l.text, l.font);
    labels.push_back(std::move(l));
  }
  double total = 0;
  for (const auto& l : labels) total += l.width;
  // Leftover width is spread evenly: 600 wide with labels totalling 420 across three gives gaps of
  // 90. The 4 px floor lets too-wide labels run past the edge instead of overlapping. A lone label
  // gets no gap and stays at the leading edge.
  const double gap = labels.size() > 1 ? std::max(4.0, (rect.width() - total) / double(labels.size() - 1)) : 0;
  double x = rect.left();
  const double labelTop = rect.top() + kCapsuleHeight + kRowGap;
  const double rowH = labelRowHeight();
  for (const auto& l : labels) {
    drawSymbol(painter, l.symbol, QRectF(x, labelTop + (rowH - 14) / 2, 14, 14), l.color,
               l.font.weight() >= QFont::DemiBold ? FontWeight::semibold : FontWeight::regular);
    painter.setFont(l.font);
    painter.setPen(l.color);
    painter.drawText(QRectF(x + 19, labelTop, l.width - 19 + 2, rowH), Qt::AlignLeft | Qt::AlignVCenter, l.text);
    x += l.width + gap;
  }
  const QRectF captionRect(rect.left(), labelTop + rowH + kRowGap, rect.width(), rowH);
  painter.setFont(gridloom::font(Theme::headline));
  const auto caption = [&](ApplyStep step, double opacity) {
    if (opacity <= 0) return;
    painter.setPen(whiteAt(0.9 * opacity));
    painter.drawText(captionRect, Qt::AlignHCenter | Qt::AlignVCenter, catalogue::applyStepText(step));
  };
  // While the caption fades, the old one is drawn at the opposite opacity. It is skipped when it
  // equals the new caption, so the same text is never drawn twice.
  if (look.previousCaption && look.previousCaption != look.state.caption)
    caption(*look.previousCaption, 1 - look.captionOpacity);
  if (look.state.caption) caption(*look.state.caption, look.captionOpacity);
  painter.restore();
}

// ---- RunningScene ----

RunningScene::RunningScene(AppModel& model, const ApplySceneContext& context, QWidget* parent)
    : ApplyScene(parent), model_(model), context_(context), captionFade_(context.animations(), 1),
      swap_(context.animations(), 1) {
  setObjectName(QStringLiteral("runningScene"));
  for (auto& level : levels_) {
    level = std::make_unique<AnimatedValue>(context.animations(), 0);
    level->setOnChange([this] { update(); });
  }
  captionFade_.setOnChange([this] { update(); });
  swap_.setOnChange([this] {
    // Only once the change has come to rest: the swap starts by jumping back to 0, with the old phone still to show.
    if (!swap_.isAnimating() && swap_.value() >= 1) outgoing_.reset();
    update();
  });
  // The timer repaints about 60 times a second; each paint reads the context clock to move the
  // dashes.
  frames_.setInterval(16);
  connect(&frames_, &QTimer::timeout, this, [this] { update(); });
  for (auto signal : {&AppModel::applyPhaseChanged, &AppModel::draftChanged, &AppModel::baselineLayoutChanged,
                      &AppModel::selectedDeviceChanged})
    connect(&model, signal, this, &RunningScene::refresh);
  refresh();
  settle();  // the scene starts at rest; only what changes afterwards animates
}

// Reduce motion counts as on only when the context supplies a callback and it returns true;
// without a callback, motion is allowed.
bool RunningScene::reduceMotion() const { return context_.reduceMotion && context_.reduceMotion(); }

Animation RunningScene::trackAnimation() const {
  if (reduceMotion()) return EaseCurve{EaseCurve::Kind::easeInOut, 0.16};
  return Spring{0.42, 0.88};
}

std::optional<Layout> RunningScene::shownLayoutNow() const {
  // Until the write has passed, as shownLayout decides, the phone shows the layout as read: the
  // baseline, or the draft when there is no baseline. After that it shows the draft.
  if (shownLayout(track_.writePassed, restoring_) == ShownLayout::asRead)
    return model_.baselineLayout() ? model_.baselineLayout() : model_.draft();
  return model_.draft();
}

void RunningScene::refresh() {
  const auto* running = std::get_if<apply_phase::Running>(&model_.applyPhase());
  if (!running) return;  // the sheet replaces this scene
  restoring_ = running->restoring;
  const StepTrackState next = stepTrack(trackReports(model_.reportedSteps(), running->step));
  const bool passedChanged = next.writePassed != track_.writePassed;
  if (passedChanged) {
    // The layout is captured before track_ changes, so outgoing_ holds what was shown before the
    // switch.
    outgoing_ = shownLayoutNow();
  }
  const auto oldCaption = track_.caption;
  track_ = next;
  const Animation curve = trackAnimation();
  for (std::size_t i = 0; i < track_.steps.size(); ++i) {
    const StepState s = track_.steps[i].state;
    // Targets are done 2, current 1, pending 0, matching the colour ranges drawStepTrack blends
    // over.
    levels_[i]->animateTo(s == StepState::done ? 2 : s == StepState::current ? 1 : 0, curve);
  }
  if (oldCaption != track_.caption) {
    previousCaption_ = oldCaption;
    // The fade restarts from 0 so the new caption always fades in fully while the remembered one
    // fades out.
    captionFade_.jumpTo(0);
    captionFade_.animateTo(1, curve);
  }
  if (passedChanged) {
    swap_.jumpTo(0);
    // Under reduce motion the swap skips straight to its end instead of springing.
    if (reduceMotion()) swap_.jumpTo(1);
    else swap_.animateTo(1, Spring{0.6, 0.85});
  }
  // The dashes appear with the first report and move unless reduce motion is on.
  const bool run = track_.current >= 0 && !reduceMotion();
  // Start is called only when the timer is idle, so refreshes while it runs don't restart it.
  if (run && !frames_.isActive()) frames_.start();
  if (!run) frames_.stop();
  update();
}

void RunningScene::settle() {
  // Each level snaps to whatever target it was last given, with no animation in flight.
  for (auto& level : levels_) level->jumpTo(level->target());
  captionFade_.jumpTo(1);
  swap_.jumpTo(1);
  outgoing_.reset();
  update();
}

void RunningScene::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const DeviceProfile profile = model_.deviceProfile();
  const double scale = phoneScale(profile);
  const std::optional<Layout> shown = shownLayoutNow();
  const QSizeF phone = miniPhoneSize(profile, scale);
  const bool hasPhone = shown.has_value();
  // The cable overlaps the laptop and the phone by kCableReach each, so only the rest of its width
  // adds to the row.
  const double cableWidth = kTransferCableSize.width() - 2 * kCableReach;
  const double drawingWidth = kLaptop.width() + cableWidth + (hasPhone ? phone.width() : 0);
  const double drawingHeight = std::max(kLaptop.height(), hasPhone ? phone.height() : 0.0);

  const QFont title = sheetFont(Theme::display, -0.7);
  const QFont subtitle = gridloom::font(Theme::bodyLarge);
  const QFont note = gridloom::font(Theme::body);
  const bool hasDevice = model_.selectedDevice().has_value();
  const double titleBlock = QFontMetricsF(title).height() + (hasDevice ? 8 + QFontMetricsF(subtitle).height() : 0);
  const double total = drawingHeight + kSceneSpacing + titleBlock + kSceneSpacing + stepTrackHeight() + kSceneSpacing +
                       QFontMetricsF(note).height();
  // The top of the stack is set so the whole column is centred, and clamped to 0 so content starts
  // at the top when the widget is too short.
  double y = std::max(0.0, (height() - total) / 2);

  // The drawing: laptop, cable, phone, vertically centred on one row.
  const double left = (width() - drawingWidth) / 2;
  const double middle = y + drawingHeight / 2;
  p.save();
  p.translate(left, middle - kLaptop.height() / 2);
  drawMacBookArt(p, kLaptop, kDark);
  p.restore();
  p.save();
  // The cable starts kCableReach inside the laptop's right edge and is centred on the row's
  // middle, then lowered by kCableDrop.
  p.translate(left + kLaptop.width() - kCableReach, middle - kTransferCableSize.height() / 2 + kCableDrop);
  const bool flowing = track_.current >= 0;
  // With no clock, t stays 0 and the dashes hold still.
  const double t = context_.clock ? context_.clock() : 0;
  drawTransferCable(p, kTransferCableSize, flowing, transferDashOffset(t, !reduceMotion()));
  p.restore();
  if (hasPhone) {
    const QRectF body(left + kLaptop.width() + cableWidth, middle - phone.height() / 2, phone.width(), phone.height());
    DrawContext ctx;
    ctx.scheme = kDark;
    ctx.iconAppearance = model_.iconAppearance();
    const std::vector<int> pages = sheetPages(profile);
    // Clamping keeps opacities and scales in range even if the swap value goes past 0..1.
    const double s = std::clamp(swap_.value(), 0.0, 1.0);
    const auto drawPhone = [&](const Layout& layout, double opacity, double grow, bool glow) {
      if (opacity <= 0.001) return;
      p.save();
      p.setOpacity(opacity);
      p.translate(body.center());
      p.scale(grow, grow);
      p.translate(-body.width() / 2, -body.height() / 2);
      if (glow)
        drawShadow(p, continuousRoundedRect(QRectF(QPointF(0, 0), body.size()), profile.cornerRadius * scale),
                   ShadowSpec{withAlpha(Theme::accent.resolve(kDark), 0.45), 40, {}});
      drawMiniPhone(p, layout, pages, profile, scale, *context_.icons, ctx);
      p.restore();
    };
    // During a swap the old phone fades 1→0 and shrinks 100%→96% while the new one fades in and
    // grows 96%→100%; at s = 0.5 both show at half opacity and 98%. The glow goes to whichever
    // phone stands for the written layout.
    if (outgoing_) drawPhone(*outgoing_, 1 - s, 1 - 0.04 * s, !track_.writePassed);
    drawPhone(*shown, outgoing_ ? s : 1, outgoing_ ? 0.96 + 0.04 * s : 1, track_.writePassed);
  }
  y += drawingHeight + kSceneSpacing;

  // Title and the phone's name.
  p.setFont(title);
  p.setPen(Theme::ink.resolve(kDark));
  const double titleH = QFontMetricsF(title).height();
  p.drawText(QRectF(0, y, width(), titleH), Qt::AlignHCenter | Qt::AlignVCenter,
             restoring_ ? catalogue::text("progress.restoring") : catalogue::text("progress.applying"));
  y += titleH;
  if (hasDevice) {
    y += 8;
    p.setFont(subtitle);
    p.setPen(Theme::inkSecondary.resolve(kDark));
    const double h = QFontMetricsF(subtitle).height();
    p.drawText(QRectF(0, y, width(), h), Qt::AlignHCenter | Qt::AlignVCenter,
               catalogue::applyToText(QString::fromStdString(model_.selectedDevice()->name)));
    y += h;
  }
  y += kSceneSpacing;

  // The look is rebuilt from the live animated values on every paint, so drawStepTrack keeps no
  // state of its own.
  StepTrackLook look;
  look.state = track_;
  for (std::size_t i = 0; i < look.levels.size(); ++i) look.levels[i] = levels_[i]->value();
  look.captionOpacity = captionFade_.value();
  look.previousCaption = previousCaption_;
  look.reduceMotion = reduceMotion();
  // The track is capped at kStepTrackMaxWidth and centred; a narrower widget gets a full-width
  // track.
  const double trackWidth = std::min(kStepTrackMaxWidth, double(width()));
  drawStepTrack(p, QRectF((width() - trackWidth) / 2, y, trackWidth, stepTrackHeight()), look);
  y += stepTrackHeight() + kSceneSpacing;

  p.setFont(note);
  p.setPen(Theme::inkSecondary.resolve(kDark));
  p.drawText(QRectF(0, y, width(), QFontMetricsF(note).height()), Qt::AlignHCenter | Qt::AlignVCenter,
             catalogue::text("progress.keepConnected"));
}

}  // namespace gridloom
