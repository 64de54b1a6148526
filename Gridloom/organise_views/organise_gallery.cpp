#include "Gridloom/organise_views/organise_gallery.h"

#include <QAccessible>
#include <QCursor>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScrollBar>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>
#include <cmath>
#include <numeric>
#include <QtConcurrent/QtConcurrent>

#include "Gridloom/model/app_model.h"
#include "Gridloom/model/text_catalogue.h"
#include "Gridloom/organise_views/organise_drawing.h"
#include "Gridloom/organise_views/proposal_summary.h"
#include "Gridloom/style/desktop_appearance.h"
#include "Gridloom/style/elided_label.h"
#include "Gridloom/style/focus_ring.h"
#include "Gridloom/style/focus_succession.h"
#include "Gridloom/style/glass.h"
#include "Gridloom/style/horizontal_scroll.h"
#include "Gridloom/style/iphone_view.h"
#include "Gridloom/style/mini_phone.h"
#include "Gridloom/style/plain_text.h"
#include "Gridloom/style/shadow.h"
#include "Gridloom/style/symbol_registry.h"
#include "Gridloom/style/text_drawing.h"

namespace gridloom {

using catalogue::text;

namespace {

constexpr double kCardPadding = 12;
constexpr double kTextInset = 4;         // the text block's own padding, left and right
constexpr double kMinTextBlockHeight = 62;
constexpr double kPhoneToText = 8;
constexpr double kTextSpacing = 2;       // between the texts of the block; the spacer adds it once more

double figuresHeight(const GalleryCardFonts& fonts) {
  return QFontMetricsF(fonts.figure).height() + kTextSpacing + QFontMetricsF(fonts.caption).height();
}

double textWidth(double cardWidth) { return cardWidth - 2 * (kCardPadding + kTextInset); }

// Pages 0 to n − 1, n being the pages the device shows together (at least one).
std::vector<int> pagesOnCard(const DeviceProfile& profile) {
  std::vector<int> pages(std::size_t(std::max<std::int64_t>(1, profile.pagesShownTogether)));
  std::iota(pages.begin(), pages.end(), 0);
  return pages;
}

}  // namespace

// ---- Card texts ----------------------------------------------------------------------------------------------------

GalleryCardFonts GalleryCardFonts::forDevice(const QPaintDevice* device) {
  return {gridloom::font(Theme::headline, device), gridloom::font(Theme::captionMedium, device),
          gridloom::font(Theme::caption, device)};
}

double galleryTextBlockHeight(double cardWidth, const GalleryCardFonts& fonts) {
  // A mode title may wrap to two lines (more in a longer translation): the block takes what the tallest needs.
  double title = 0;
  for (OrganiseMode mode : kAllOrganiseModes)
    title = std::max(title, spacedTextHeight(catalogue::organiseModeTitle(mode), fonts.title, textWidth(cardWidth), 0));
  return std::max(kMinTextBlockHeight, title + 2 * kTextSpacing + figuresHeight(fonts));
}

GalleryCardTextLayout galleryCardTextLayout(double cardWidth, double top, const QString& title,
                                            const GalleryCardFonts& fonts) {
  const double width = textWidth(cardWidth);
  const QRectF block(kCardPadding + kTextInset, top, width, galleryTextBlockHeight(cardWidth, fonts));
  const double figures = figuresHeight(fonts);
  return {block, QRectF(block.left(), top, width, spacedTextHeight(title, fonts.title, width, 0)),
          QRectF(block.left(), block.bottom() - figures, width, figures)};
}

// ---- Cards ---------------------------------------------------------------------------------------------------------

GalleryCard::GalleryCard(AppModel& model, OrganiseMode mode, Proposal proposal, const IconSource& icons,
                         QWidget* parent, AnimationDriver& driver)
    : QWidget(parent), model_(model), mode_(mode), proposal_(std::move(proposal)), icons_(icons), lift_(driver) {
  lift_.setOnChange([this] { update(); });
  setAttribute(Qt::WA_Hover);
  setFocusPolicy(Qt::StrongFocus);
  markDrawsOwnFocusRing(this);
  setToolTip(catalogue::organiseModeDetail(mode_));
  setAccessibleName(title());
  setAccessibleDescription(catalogue::organiseModeDetail(mode_));
  setFixedSize(sizeHint());
}

QAccessible::State GalleryCard::accessibleState() const {
  QAccessible::State s;
  s.disabled = alreadyCurrent();  // using it would change nothing
  return s;
}

QStringList GalleryCard::accessibleActionNames() const {
  return {QAccessibleActionInterface::pressAction(), text("gallery.action.preview"), text("gallery.action.use")};
}

void GalleryCard::doAccessibleAction(const QString& name) {
  if (name == text("gallery.action.preview")) {
    // As the pointer over it would; it leaves with the keyboard, or with the pointer of a card it crosses.
    setFocus(Qt::OtherFocusReason);
    if (!alreadyCurrent()) {
      model_.setPreviewLayout(proposal_.layout);
      model_.setPreviewTitle(title().toStdString());
    }
  } else if (name == QAccessibleActionInterface::pressAction() || name == text("gallery.action.use")) {
    use();
  }
}

QString GalleryCard::title() const { return catalogue::organiseModeTitle(mode_); }

bool GalleryCard::alreadyCurrent() const { return summariseProposal(model_, proposal_.layout).same; }

QSizeF GalleryCard::phoneSize() const {
  const DeviceProfile profile = model_.deviceProfile();
  return miniPhoneSize(profile, OrganiseGallery::cardScale(profile));
}

GalleryCardTextLayout GalleryCard::textLayout() const {
  return galleryCardTextLayout(OrganiseGallery::kCardWidth, kCardPadding + phoneSize().height() + kPhoneToText,
                               title(), GalleryCardFonts::forDevice(this));
}

QSize GalleryCard::sizeHint() const {
  return QSize(OrganiseGallery::kCardWidth, int(std::ceil(textLayout().block.bottom() + kCardPadding)));
}

void GalleryCard::hoverChanged(bool inside) {
  if (hover_ == inside && lift_.target() == (inside ? 1 : 0)) return;
  hover_ = inside;
  lift_.animateTo(inside || hasFocus() ? 1 : 0, Theme::press());
  followPreview();
  // The pointer left this card for none: the card that has the keyboard shows its arrangement again.
  if (!inside && !model_.previewTitle() && parentWidget())
    for (GalleryCard* card : parentWidget()->findChildren<GalleryCard*>(QString(), Qt::FindDirectChildrenOnly))
      if (card != this && card->hasFocus()) card->followPreview();
}

void GalleryCard::followPreview() {
  const std::string mine = title().toStdString();
  if ((hover_ || hasFocus()) && !alreadyCurrent()) {
    model_.setPreviewLayout(proposal_.layout);
    model_.setPreviewTitle(mine);
  } else if (model_.previewTitle() == mine) {
    // Only our own preview goes: a neighbour's that already began stays, whatever order the events came in.
    model_.setPreviewLayout(std::nullopt);
    model_.setPreviewTitle(std::nullopt);
  }
}

void GalleryCard::use() {
  if (alreadyCurrent()) return;
  model_.useGalleryProposal(mode_, proposal_);
}

void GalleryCard::enterEvent(QEnterEvent*) { hoverChanged(true); }
void GalleryCard::leaveEvent(QEvent*) { hoverChanged(false); }
void GalleryCard::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) use();
}

void GalleryCard::keyPressEvent(QKeyEvent* event) {
  const bool space = event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier;
  if (space || isPlainReturn(event)) {
    if (!event->isAutoRepeat()) use();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void GalleryCard::focusInEvent(QFocusEvent* event) {
  keyboardFocus_ = keyboardFocusAfter(event, keyboardFocus_);
  lift_.animateTo(1, Theme::press());
  followPreview();
  QWidget::focusInEvent(event);
}

void GalleryCard::focusOutEvent(QFocusEvent* event) {
  lift_.animateTo(hover_ ? 1 : 0, Theme::press());
  followPreview();
  QWidget::focusOutEvent(event);
}

void GalleryCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ColorScheme scheme = systemColorScheme();
  const ProposalSummary summary = summariseProposal(model_, proposal_.layout);
  // 0 at rest, 1 hovered: colours, border, shadow and (without reduce motion) the phone's growth follow it.
  const double lit = std::clamp(lift_.value(), 0.0, 1.0);
  const double liftOvershoot = lift_.value();
  const bool reduceMotion = reduceMotionEnabled();
  if (summary.same) p.setOpacity(0.6);
  const double opacity = p.opacity();
  const QRectF card = QRectF(rect());
  const QPainterPath shape = continuousRoundedRect(card, 18);
  const QColor accent = Theme::accent.resolve(scheme);
  const QColor ink = Theme::ink.resolve(scheme);
  p.fillPath(shape, withAlpha(ink, 0.04 * (1 - lit)));
  p.fillPath(shape, withAlpha(accent, 0.14 * lit));
  if (lit < 1) {
    p.setOpacity(opacity * (1 - lit));
    strokeInside(p, RoundedShape{card, 18}, 0.5, withAlpha(ink, 0.08));
  }
  if (lit > 0) {
    p.setOpacity(opacity * lit);
    strokeInside(p, RoundedShape{card, 18}, 1.5, withAlpha(accent, 0.7));
  }
  p.setOpacity(opacity);

  const DeviceProfile profile = model_.deviceProfile();
  const double scale = OrganiseGallery::cardScale(profile);
  const QSizeF phone = phoneSize();
  const QPointF origin((width() - phone.width()) / 2, kCardPadding);
  p.save();
  p.translate(origin + QPointF(phone.width() / 2, phone.height() / 2));
  const double grow = reduceMotion ? 1.0 : 1.0 + 0.03 * liftOvershoot;
  p.scale(grow, grow);
  p.translate(-phone.width() / 2, -phone.height() / 2);
  QPainterPath body;
  const double radius = phoneBodyRadius(PhoneGeometry(profile)) * scale;
  body.addRoundedRect(QRectF(QPointF(0, 0), phone), radius, radius);
  drawShadow(p, body,
             ShadowSpec{blackAt(std::lerp(0.15, 0.3, lit)), std::lerp(8.0, 14.0, lit), {0, std::lerp(4.0, 8.0, lit)}});
  DrawContext ctx;
  ctx.scheme = scheme;
  ctx.reduceMotion = reduceMotion;
  drawMiniPhone(p, proposal_.layout, pagesOnCard(profile), profile, scale, icons_, ctx);
  p.restore();

  // The text block: the wrapped title on top, the figures at the bottom.
  const GalleryCardTextLayout texts = textLayout();
  const GalleryCardFonts fonts = GalleryCardFonts::forDevice(this);
  p.setPen(ink);
  drawSpacedText(&p, texts.title.topLeft(), title(), fonts.title, texts.title.width(), 0);
  const QColor secondary = Theme::inkSecondary.resolve(scheme);
  const QPointF last(texts.figures.left(), texts.figures.bottom() - QFontMetricsF(fonts.caption).descent());
  if (summary.same) {
    drawTextAt(p, last, text("gallery.current"), fonts.caption, secondary);
  } else {
    drawTextAt(p, last, catalogue::proposalChangesText(summary.changes), fonts.caption, secondary);
    if (summary.swipeText)
      drawTextAt(p, QPointF(texts.figures.left(), texts.figures.top() + QFontMetricsF(fonts.figure).ascent()),
                 *summary.swipeText, fonts.figure, summary.fewerSwipes ? Theme::success.resolve(scheme) : secondary);
  }
  // The keyboard's ring, inside the card's edge (the strip clips what lies outside its cards).
  if (hasFocus() && keyboardFocus_) {
    p.setOpacity(1);
    drawFocusRing(p, continuousRoundedRect(card.adjusted(1.5, 1.5, -1.5, -1.5), 16.5), scheme);
  }
}

// ---- Gallery -------------------------------------------------------------------------------------------------------

double OrganiseGallery::cardScale(const DeviceProfile& profile) {
  return profile.form == DeviceProfile::Form::phone ? 0.2 : 0.11;
}

OrganiseGallery::OrganiseGallery(AppModel& model, QWidget* parent, Proposer proposer, AnimationDriver& driver)
    : QWidget(parent), model_(model), proposer_(std::move(proposer)), driver_(driver) {
  if (!proposer_) proposer_ = [](const AppModel& m) { return m.organiseProposalsJob(); };
  setAttribute(Qt::WA_TranslucentBackground);
  setMaximumWidth(kMaxWidth);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(16, 16, 16, 16);
  v->setSpacing(12);
  auto* header = new QHBoxLayout;
  header->setSpacing(12);
  auto* title = title_ = new QLabel(this);
  title->setTextFormat(Qt::PlainText);
  title->setText(text("gallery.title"));
  QFont titleFont = gridloom::font(Theme::title, this);
  titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.35);
  title->setFont(titleFont);
  auto* wand = wand_ = new QLabel(this);
  wand->setFixedSize(22, 22);
  // At most two lines; what does not fit ends in an ellipsis.
  auto* subtitle = subtitle_ = new ElidedLabel(text("gallery.subtitle"), 2, this);
  subtitle->setFont(gridloom::font(Theme::body, this));
  auto* closeButton = closeButton_ = new QPushButton(this);
  closeButton->setObjectName(QStringLiteral("close"));
  closeButton->setFlat(true);
  closeButton->setFixedSize(22, 22);
  closeButton->setToolTip(text("gallery.close"));
  closeButton->setAccessibleName(text("gallery.close"));
  closeButton->setIconSize(QSize(22, 22));
  closeButton->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
  connect(closeButton, &QPushButton::clicked, this, &OrganiseGallery::close);
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this, nullptr, nullptr, Qt::WindowShortcut);
  connect(escape, &QShortcut::activated, this, &OrganiseGallery::close);
  header->addWidget(wand, 0, Qt::AlignVCenter);
  header->addWidget(title, 0, Qt::AlignVCenter);
  header->addWidget(subtitle, 1, Qt::AlignVCenter);
  header->addSpacing(8);
  header->addWidget(closeButton, 0, Qt::AlignTop);
  v->addLayout(header);

  auto* scroll = scroll_ = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("strip"));
  scroll->setFocusPolicy(Qt::NoFocus);  // the cards are the Tab stops; the strip brings the focused one into view
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidgetResizable(true);
  scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  strip_ = new QWidget;
  stripLayout_ = new QHBoxLayout(strip_);
  stripLayout_->setContentsMargins(0, 4, 24, 4);
  stripLayout_->setSpacing(12);
  stripLayout_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  scroll->setWidget(strip_);
  // Six cards are wider than the stage at the default window size: the wheel reaches the last ones, and the card
  // under the pointer after a scroll is the one hovered.
  scrollSidewaysWithWheel(scroll);
  strip_->installEventFilter(this);
  connect(scroll->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
    followPointer(strip_->underMouse() || scroll_->viewport()->underMouse() ? QCursor::pos() : QPoint(-100000, -100000));
  });
  // The strip fades out over its last 7 %.
  auto* fade = new QGraphicsOpacityEffect(scroll);
  QLinearGradient mask(0, 0, 1, 0);
  mask.setCoordinateMode(QGradient::ObjectBoundingMode);
  mask.setColorAt(0, Qt::black);
  mask.setColorAt(0.93, Qt::black);
  mask.setColorAt(1, Qt::transparent);
  fade->setOpacityMask(mask);
  fade->setOpacity(1);
  scroll->setGraphicsEffect(fade);
  scroll->setMinimumHeight(int(std::ceil(GalleryCard(model_, OrganiseMode::fewestSwipes, {}, icons_, nullptr, driver_)
                                             .sizeHint()
                                             .height())) + 8);
  v->addWidget(scroll);

  followAppearance(this, [this](ColorScheme scheme) { applyScheme(scheme); });

  watcher_ = new QFutureWatcher<Proposals>(this);
  connect(&model_, &AppModel::showGalleryChanged, this, &OrganiseGallery::follow);
  connect(&model_, &AppModel::draftChanged, this, [this] {
    if (isVisible()) recompute();
  });
  // Figures and the already-current state are read from the model each time a card draws.
  connect(&model_, &AppModel::derivedChanged, strip_, qOverload<>(&QWidget::update));
  hide();
  follow();
}

OrganiseGallery::~OrganiseGallery() {
  ++generation_;
  if (watcher_->isRunning()) watcher_->waitForFinished();
}

void OrganiseGallery::open() { model_.setShowGallery(true); }

void OrganiseGallery::close() {
  clearPreview();
  model_.setShowGallery(false);
}

void OrganiseGallery::clearPreview() {
  model_.setPreviewLayout(std::nullopt);
  model_.setPreviewTitle(std::nullopt);
}

void OrganiseGallery::follow() {
  if (model_.showGallery()) {
    if (isVisible()) return;
    // A fresh gallery each time: empty until its first computation arrives.
    proposals_.clear();
    computedFor_.reset();
    icons_.icons.clear();
    for (const auto& [id, image] : model_.icons()) icons_.icons.emplace(id, image);
    icons_.colors = {model_.sampleColors().begin(), model_.sampleColors().end()};
    icons_.symbols = {model_.sampleSymbols().begin(), model_.sampleSymbols().end()};
    icons_.sample = model_.isSample();
    rebuildCards();
    scroll_->horizontalScrollBar()->setValue(0);  // a fresh gallery starts at its first card
    show();
    recompute();
  } else {
    hide();
  }
}

void OrganiseGallery::recompute() {
  // Only a change of the draft's value starts a new computation; an equal draft keeps the cards.
  if (computedFor_ && *computedFor_ == model_.draft()) return;
  computedFor_ = model_.draft();
  const std::uint64_t generation = ++generation_;
  computing_ = true;
  auto job = proposer_(model_);
  auto future = QtConcurrent::run([job = std::move(job)] { return job(); });
  auto* watcher = new QFutureWatcher<Proposals>(this);
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
    watcher->deleteLater();
    if (generation != generation_) return;  // a newer draft's computation supersedes it
    computing_ = false;
    adopt(watcher->result());
  });
  watcher->setFuture(future);
  watcher_->setFuture(future);
}

void OrganiseGallery::adopt(Proposals proposals) {
  proposals_ = std::move(proposals);
  rebuildCards();
}

std::vector<GalleryCard*> OrganiseGallery::cards() const {
  std::vector<GalleryCard*> out;
  for (int i = 0; i < stripLayout_->count(); ++i)
    if (auto* card = qobject_cast<GalleryCard*>(stripLayout_->itemAt(i)->widget())) out.push_back(card);
  return out;
}

void OrganiseGallery::rebuildCards() {
  // The cards are made anew for new proposals: the keyboard goes to the new card of its mode, and the preview is
  // the new card's under the pointer, not an old card's.
  const FocusPlace focus = FocusPlace::in(strip_);
  for (GalleryCard* card : cards())
    if ((card->hovered() || card->hasFocus()) && model_.previewTitle() == card->title().toStdString()) clearPreview();
  // The old cards leave the row now and the tree once the new ones have the focus (hiding a focused card first
  // would send the keyboard down the window's Tab chain).
  std::vector<QPointer<QWidget>> old;
  while (QLayoutItem* item = stripLayout_->takeAt(0)) {
    if (item->widget()) old.emplace_back(item->widget());
    delete item;
  }
  QWidget* previous = closeButton_;
  for (OrganiseMode mode : kAllOrganiseModes)
    if (auto it = proposals_.find(mode); it != proposals_.end()) {
      auto* card = new GalleryCard(model_, mode, it->second, icons_, strip_, driver_);
      stripLayout_->addWidget(card);
      // Tab goes from the close button through the cards in their order.
      QWidget::setTabOrder(previous, card);
      previous = card;
    }
  if (focus.holdsFocus()) {
    for (GalleryCard* card : cards()) card->show();
    stripLayout_->activate();
    focus.restore(strip_, old);
  }
  for (const QPointer<QWidget>& gone : old)
    if (gone) {
      gone->hide();
      gone->setParent(nullptr);
      gone->deleteLater();
    }
  if (isVisible())
    followPointer(strip_->underMouse() || scroll_->viewport()->underMouse() ? QCursor::pos() : QPoint(-100000, -100000));
}

bool OrganiseGallery::eventFilter(QObject* watched, QEvent* event) {
  // After a scroll the pointer's card is the one hovered, whatever card the window last saw it enter: leaving the
  // strip (for the header, or further) settles which card keeps it.
  if (watched == strip_ && event->type() == QEvent::Leave) followPointer(QCursor::pos());
  return QWidget::eventFilter(watched, event);
}

void OrganiseGallery::leaveEvent(QEvent* event) {
  followPointer(QPoint(-100000, -100000));  // the pointer left the gallery: no card has it
  QWidget::leaveEvent(event);
}

void OrganiseGallery::followPointer(const QPoint& global) {
  const bool inStrip = scroll_->viewport()->rect().contains(scroll_->viewport()->mapFromGlobal(global));
  std::vector<std::pair<GalleryCard*, bool>> cards;
  for (GalleryCard* card : this->cards())
    cards.emplace_back(card, inStrip && card->isVisible() && card->rect().contains(card->mapFromGlobal(global)));
  // Leaving first, then entering: the card under the pointer ends with its preview shown.
  for (auto [card, under] : cards)
    if (!under && card->hovered()) card->hoverChanged(false);
  for (auto [card, under] : cards)
    if (under && !card->hovered()) card->hoverChanged(true);
}

void OrganiseGallery::hideEvent(QHideEvent* event) {
  // No preview outlives the gallery.
  clearPreview();
  ++generation_;
  computing_ = false;
  QWidget::hideEvent(event);
}

void OrganiseGallery::applyScheme(ColorScheme scheme) {
  wand_->setPixmap(symbolPixmap("wand.and.sparkles", QRectF(1, 1, 20, 20), Theme::ink.resolve(scheme),
                                FontWeight::semibold));
  QPalette pal = subtitle_->palette();
  pal.setColor(QPalette::WindowText, Theme::inkSecondary.resolve(scheme));
  subtitle_->setPalette(pal);
  pal = title_->palette();
  pal.setColor(QPalette::WindowText, Theme::ink.resolve(scheme));
  title_->setPalette(pal);
  closeButton_->setIcon(QIcon(symbolPixmap("xmark", QRectF(5, 5, 12, 12), Theme::inkSecondary.resolve(scheme),
                                            FontWeight::semibold)));
}

void OrganiseGallery::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  DrawContext ctx;
  ctx.scheme = systemColorScheme();
  drawGlassSurface(p, RoundedShape{QRectF(rect()), 24}, GlassSurface{std::nullopt, false, 0.93}, ctx);
}

}  // namespace gridloom
