/*
 * Builds the overview tab's pane: it turns the model's figures into a SwipesOverview and rebuilds
 * its cards from it whenever one of six model signals fires. Widgets are recreated on each
 * rebuild, so the pane remembers the last shown headline, change count and bar figures. This lets
 * the new widgets animate from the old values instead of appearing settled. The details section's
 * open state lives in settings and survives rebuilds. DetailsDisclosure draws that section and
 * sizes itself by height-for-width as it opens and closes.
 */
#include "Gridloom/inspector/swipes_pane.h"

#include <QDesktopServices>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>
#include <utility>

#include "Gridloom/inspector/bar_chart_view.h"
#include "Gridloom/inspector/date_text.h"
#include "Gridloom/inspector/inspector_card.h"
#include "Gridloom/model/app_model.h"
#include "Gridloom/model/text_catalogue.h"
#include "Gridloom/model/thumb_reach.h"
#include "Gridloom/style/chrome_buttons.h"
#include "Gridloom/style/continuous_corners.h"

namespace gridloom {

namespace {
// A vertical stack filling `widget`, its rows `spacing` apart.
QVBoxLayout* stackOf(QWidget* widget, int spacing) {
  auto* v = new QVBoxLayout(widget);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(spacing);
  return v;
}
}  // namespace

SwipesPane::SwipesPane(AppModel& model, SchemeChoice scheme, std::shared_ptr<QSettings> settings, QWidget* parent,
                       AnimationDriver& driver)
    : InspectorPane(model, scheme, parent),
      settings_(settings ? std::move(settings) : std::make_shared<QSettings>("com.vantiro", "gridloom")),
      driver_(driver) {
  // Each of these signals reruns rebuild, so everything build reads from the model stays current.
  // The direct call below fills the pane before any signal arrives.
  for (auto signal : {&AppModel::derivedChanged, &AppModel::usageChanged, &AppModel::heatOverlayChanged,
                      &AppModel::sampleActivityChanged, &AppModel::draftChanged, &AppModel::baselineChanged})
    connect(&model, signal, this, &SwipesPane::rebuild);
  rebuild();
}

bool SwipesPane::detailsOpen() const { return settings_->value(kDetailsOpenKey, false).toBool(); }

void SwipesPane::setDetailsOpen(bool open) {
  // A request for the state already stored changes nothing and starts no rebuild.
  if (open == detailsOpen()) return;
  settings_->setValue(kDetailsOpenKey, open);
  // Records the state before the change so the next build hands it to DetailsDisclosure as its
  // starting openness, which makes the section animate instead of snapping. build clears it with
  // std::exchange, so later rebuilds start settled.
  detailsWereOpen_ = !open;
  rebuild();
}

SwipesOverview SwipesPane::overview() const {
  const AppModel& m = model();
  SwipesOverviewInput in;
  in.source = m.usage().source;
  in.hasWeights = !m.usage().weight.empty();
  in.baseline = m.baselineEstimate();
  in.draft = m.draftEstimate();
  in.hasDraft = m.draft().has_value();
  in.changeCount = std::int64_t(diffLines(m).size());
  const DeviceProfile profile = m.deviceProfile();
  in.form = profile.form;
  if (m.draft()) {
    // The hard-to-reach and used counts come only from the draft. Without a draft both stay 0,
    // which is also when the usage map is hidden.
    in.hardCount = std::int64_t(hardToReachApps(m.draft()->dock, m.draft()->pages, m.usage(), int(profile.columns),
                                                int(profile.rows), int(SwipesOverview::kTopCount))
                                    .size());
    in.usedCount = std::int64_t(itemUsageShares(m.draft()->dock, m.draft()->pages, m.usage()).size());
  }
  in.heatOverlay = m.heatOverlay();
  // Formatted only where the overview shows it (the sample's usage): the first date format loads the locale's data.
  if (m.sampleActivity() && std::holds_alternative<Usage::Sample>(m.usage().source))
    in.sampleActivity = std::pair{abbreviatedDate(m.sampleActivity()->from, false),
                                  abbreviatedDate(m.sampleActivity()->to, false)};
  return swipesOverview(in);
}

NumericText* SwipesPane::figureText(std::optional<ShownFigure>& shown, double key, const QString& text,
                                    QWidget* parent) {
  auto* label = new NumericText(text, parent, driver_);
  // A label rolls only when an earlier figure was shown and its text differs. The key sets the
  // direction, so changes rising from 2 to 3 roll as grown. The new figure is recorded either way
  // for the next rebuild.
  if (shown && shown->text != text) label->rollFrom(shown->text, key > shown->key);
  shown = ShownFigure{key, text};
  return label;
}

QWidget* SwipesPane::changeRow(const SwipesOverview& o, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(4);
  auto* count = figureText(shownChanges_, double(o.changeCount), o.changeCountText, row);
  count->setObjectName("changeCount");
  styleLabel(count, Theme::callout, Theme::inkSecondary, schemeChoice());
  h->addWidget(count);
  if (o.showSeeChanges) {
    h->addWidget(makeTextLabel(catalogue::text("common.dotSeparator"), Theme::callout, Theme::inkTertiary,
                               schemeChoice(), false, row));
    auto* link = new LinkButton(catalogue::text("inspector.seeChanges"), Theme::callout, schemeChoice(), row);
    link->setObjectName("seeChanges");
    // This only writes the model's tab; the inspector then builds the changes pane in place of
    // this one.
    connect(link, &QAbstractButton::clicked, this, [this] { model().setInspectorTab(InspectorTab::changes); });
    h->addWidget(link);
  }
  h->addStretch(1);
  return row;
}

QWidget* SwipesPane::methodNote(QWidget* parent) {
  auto* note = new QWidget(parent);
  QVBoxLayout* v = stackOf(note, 2);
  v->addWidget(makeTextLabel(catalogue::text("swipes.method"), Theme::callout, Theme::inkSecondary, schemeChoice(),
                             true, note));
  auto* link = new LinkButton(catalogue::text("swipes.howWeEstimate"), Theme::callout, schemeChoice(), note);
  link->setObjectName("howWeEstimate");
  connect(link, &QAbstractButton::clicked, this, [] { QDesktopServices::openUrl(QUrl(swipeMethodAddress())); });
  v->addWidget(link);
  return note;
}

void SwipesPane::build(QWidget* host, QVBoxLayout* column) {
  const SwipesOverview o = overview();
  const SchemeChoice s = schemeChoice();
  // A blank overview (usage present but an estimate missing) leaves the column empty.
  if (o.kind == SwipesOverview::Kind::blank) return;

  // Without usage there is no estimate to show. The pane gets one card holding the no-baseline
  // headline and the change row, with the method note outside any disclosure.
  if (o.kind == SwipesOverview::Kind::noUsage) {
    auto* card = new InspectorCard(std::nullopt, std::nullopt, Theme::inkSecondary, s, host);
    card->setObjectName("emptyCard");
    auto* top = new QWidget(card);
    QVBoxLayout* v = stackOf(top, 4);
    v->addWidget(makeTextLabel(o.headline, Theme::title, Theme::ink, s, true, top));
    v->addWidget(makeSpacedTextLabel(catalogue::text("swipes.noUsage"), Theme::body, Theme::inkSecondary, s,
                                     kTextLineSpacing, top));
    card->addContent(top);
    card->addContent(new SeparatorLine(s, card));
    card->addContent(changeRow(o, card));
    column->addWidget(card);
    auto* note = methodNote(host);
    note->setContentsMargins(2, 0, 2, 0);
    column->addWidget(note);
    return;
  }

  // Estimate card.
  auto* estimate = new InspectorCard(std::nullopt, std::nullopt, Theme::inkSecondary, s, host);
  estimate->setObjectName("estimateCard");
  auto* top = new QWidget(estimate);
  QVBoxLayout* v = stackOf(top, 4);
  // The headline's roll direction follows the relative change, so a larger change rolls upward.
  // With no change value, 0 stands as the key.
  auto* headline = figureText(shownHeadline_, o.relativeChange.value_or(0), o.headline, top);
  styleLabel(headline, Theme::title, o.improved ? Theme::success : Theme::ink, s);
  headline->setObjectName("headline");
  QFont hf = headline->font();
  hf.setLetterSpacing(QFont::AbsoluteSpacing, -0.35);
  headline->setFont(hf);
  v->addWidget(headline);
  v->addWidget(changeRow(o, top));
  estimate->addContent(top);
  estimate->addContent(new SeparatorLine(s, estimate));
  if (o.showBars) {
    // Bars appear only for launch counts, within a non-blank estimate overview, so both estimates
    // are present here.
    const std::pair<double, double> figures{model().baselineEstimate()->swipes, model().draftEstimate()->swipes};
    auto* bars = new BeforeAfterBars(figures.first, figures.second, s, estimate, driver_);
    bars->setObjectName("bars");
    // This follows the same pattern as figureText: the bars animate from the previous pair only
    // when it differs, as in 180 → 150 swipes after a move.
    if (shownBars_ && *shownBars_ != figures) bars->animateFrom(shownBars_->first, shownBars_->second);
    shownBars_ = figures;
    bars->setContentsMargins(0, 2, 0, 0);
    estimate->addContent(bars);
  } else if (o.showRankingNote) {
    estimate->addContent(makeSpacedTextLabel(catalogue::text("usage.relative"), Theme::callout, Theme::inkSecondary, s,
                                             kTextLineSpacing, estimate));
  }
  column->addWidget(estimate);

  // Usage-map card.
  if (o.showUsageMap) {
    auto* card = new InspectorCard(catalogue::text("heat.toggle"), std::string("hand.point.up.left"), Theme::accent,
                                   s, host);
    card->setObjectName("usageMapCard");
    card->addContent(makeSpacedTextLabel(o.insight, Theme::body, Theme::inkSecondary, s, kTextLineSpacing, card));
    auto* button = new ChromeButton(AppButtonKind::secondary, o.heatButtonTitle, card);
    button->setObjectName("heatButton");
    button->setControlSize(ControlSize::small);
    button->setColorScheme(s);
    button->setToolTip(o.heatButtonHelp);
    connect(button, &QAbstractButton::clicked, this, [this] { model().setHeatOverlay(!model().heatOverlay()); });
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 2, 0, 0);
    row->addWidget(button);
    row->addStretch(1);
    card->addContentLayout(row);
    column->addWidget(card);
  }

  // Details.
  auto* content = new QWidget();
  QVBoxLayout* dv = stackOf(content, 12);
  if (o.showReachStrip) {
    const Layout& draft = *model().draft();
    const PageUsageShares shares = model().pageUsageShares(draft.dock, draft.pages);
    auto* strip = new ReachStrip(reachHeading(model().usage().source),
                                 reachRows(draft.pages, shares.pages, shares.dock), s, content);
    strip->setObjectName("reachStrip");
    dv->addWidget(strip);
  }
  if (!o.detailLines.empty()) {
    auto* figures = new QWidget(content);
    // The Maximum vertical policy keeps the figures block from taking spare height in the details
    // stack.
    figures->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    QVBoxLayout* fv = stackOf(figures, 4);
    for (const QString& line : o.detailLines)
      fv->addWidget(makeTextLabel(line, Theme::callout, Theme::inkSecondary, s, true, figures));
    dv->addWidget(figures);
  }
  dv->addWidget(methodNote(content));
  // detailsWereOpen_ is consumed here, so only the build right after a toggle animates the
  // section. Any other rebuild passes none, and the section is shown at its stored state at once.
  auto* details = new DetailsDisclosure(detailsOpen(), content, s, host, driver_, std::exchange(detailsWereOpen_, {}));
  details->setObjectName("details");
  // The disclosure never changes itself. A toggle goes through settings and a rebuild, which
  // creates a new disclosure.
  connect(details, &DetailsDisclosure::toggled, this, [this](bool open) { setDetailsOpen(open); });
  column->addWidget(details);
}

// ---- DetailsDisclosure ----

DetailsDisclosure::DetailsDisclosure(bool open, QWidget* content, SchemeChoice scheme, QWidget* parent,
                                     AnimationDriver& driver, std::optional<bool> wasOpen)
    : QWidget(parent), open_(open), scheme_(scheme), header_(new QWidget(this)), clip_(new QWidget(this)),
      body_(new QWidget(clip_)), openness_(driver, wasOpen.value_or(open) ? 1 : 0) {
  // Height-for-width lets the parent layout ask heightForWidth, whose result grows with the
  // wrapped body height scaled by openness.
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  auto* h = new QHBoxLayout(header_);
  h->setContentsMargins(14, 11, 14, 11);
  h->setSpacing(4);
  h->addWidget(makeTextLabel(catalogue::text("inspector.details"), Theme::headline, Theme::ink, scheme, false, header_));
  h->addStretch(1);
  chevron_ = new SymbolView("chevron.right", 10, FontWeight::bold, Theme::inkTertiary, scheme, 0, header_);
  h->addWidget(chevron_);
  header_->setCursor(Qt::PointingHandCursor);
  header_->setToolTip(catalogue::text(open ? "inspector.details.hide" : "inspector.details.show"));
  // The header has no click handling of its own. This filter turns its hover into the highlight
  // and its left-button release into toggled.
  header_->installEventFilter(this);
  header_->setAttribute(Qt::WA_Hover);

  auto* v = new QVBoxLayout(body_);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  auto* line = new QWidget(body_);
  auto* lh = new QHBoxLayout(line);
  lh->setContentsMargins(14, 0, 14, 0);
  lh->addWidget(new SeparatorLine(scheme, line));
  v->addWidget(line);
  content->setParent(body_);
  content->setContentsMargins(14, 12, 14, 14);
  v->addWidget(content);
  clip_->setGraphicsEffect(new QGraphicsOpacityEffect(clip_));
  // The body lies outside any layout of ours: when its text re-wraps, it reports here.
  clip_->installEventFilter(this);

  openness_.setOnChange([this] { applyOpenness(); });
  // When an earlier state is given, openness starts there and animates to the new one. Otherwise
  // start and target agree and nothing moves.
  openness_.animateTo(open ? 1 : 0, motion(Theme::stateChange(reduceMotionEnabled()), reduceMotionEnabled()));
  applyOpenness();
}

double DetailsDisclosure::openAmount() const { return std::clamp(openness_.value(), 0.0, 1.0); }

int DetailsDisclosure::headerHeight() const { return header_->sizeHint().height(); }

int DetailsDisclosure::bodyHeight(int width) const {
  return body_->hasHeightForWidth() ? body_->heightForWidth(width) : body_->sizeHint().height();
}

int DetailsDisclosure::heightForWidth(int width) const {
  // Worked example: with a header of 40 and a body of 200 at this width, openness 0.5 gives 40 +
  // 100 = 140; closed gives just the header.
  return headerHeight() + int(std::ceil(openAmount() * bodyHeight(width)));
}

QSize DetailsDisclosure::sizeHint() const {
  const int w = std::max(header_->sizeHint().width(), body_->sizeHint().width());
  // Before the first resize width() is 0, so the wider of header and body stands in.
  return {w, heightForWidth(width() > 0 ? width() : w)};
}

QSize DetailsDisclosure::minimumSizeHint() const { return {0, heightForWidth(width() > 0 ? width() : 240)}; }

void DetailsDisclosure::placeChildren() {
  const int w = width();
  const int top = headerHeight();
  header_->setGeometry(0, 0, w, top);
  // The body keeps its full height and only shifts. Worked example: a body of 200 at openness 0.25
  // puts its top at −150, so its lowest 50 points show in the clip.
  const int body = bodyHeight(w);
  // The clip takes whatever height the layout granted below the header and cuts off the body
  // outside it.
  clip_->setGeometry(0, top, w, std::max(0, height() - top));
  // The content comes down from under the header as the section grows.
  body_->setGeometry(0, -int(std::lround((1 - openAmount()) * body)), w, body);
}

void DetailsDisclosure::applyOpenness() {
  const double t = openAmount();
  // The chevron turns a quarter turn over the opening.
  chevron_->setRotation(90 * t);
  if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(clip_->graphicsEffect())) {
    effect->setOpacity(t);
    effect->setEnabled(t < 1);  // no offscreen pass once open
  }
  // Hidden once fully closed, so the collapsed body gets no input or painting.
  clip_->setVisible(t > 0);
  updateGeometry();
  placeChildren();
  update();
}

void DetailsDisclosure::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeChildren();
}

bool DetailsDisclosure::eventFilter(QObject* watched, QEvent* event) {
  if (watched == clip_ && event->type() == QEvent::LayoutRequest) {
    updateGeometry();
    placeChildren();
  }
  if (watched == header_) {
    switch (event->type()) {
      case QEvent::Enter: hover_ = true; update(); break;
      case QEvent::Leave: hover_ = false; update(); break;
      case QEvent::MouseButtonRelease:
        // Only a left release inside the header toggles, so moving off before releasing cancels
        // the click. The event is then consumed.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
            header_->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
          emit toggled(!open_);
          return true;
        }
        break;
      default: break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void DetailsDisclosure::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const RoundedShape shape{QRectF(rect()), kCardRadius};
  const ColorScheme scheme = resolveScheme(scheme_);
  // The whole section, header and body, shares one rounded muted surface. Hover tints only the
  // header band, clipped to the rounded corners.
  p.fillPath(shape.path(), Theme::surfaceMuted.resolve(scheme));
  if (hover_) {
    p.save();
    p.setClipPath(shape.path());
    p.fillRect(header_->geometry(), Theme::fillSubtle.resolve(scheme));
    p.restore();
  }
  p.setPen(QPen(Theme::hairline.resolve(scheme), 0.5));
  // The inset of a quarter point keeps the half-point stroke inside the widget's edges.
  strokeOutline(p, shape.inset(0.25).path());
}

}  // namespace gridloom
