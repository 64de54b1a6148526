#include "Gridloom/organise_views/proposals_tray.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrent>
#include <algorithm>
#include <functional>
#include <unordered_map>

#include "Gridloom/model/app_model.h"
#include "Gridloom/model/text_catalogue.h"
#include "Gridloom/organise_views/organise_drawing.h"
#include "Gridloom/organise_views/proposal_summary.h"
#include "Gridloom/style/chrome_buttons.h"
#include "Gridloom/style/desktop_appearance.h"
#include "Gridloom/style/elided_label.h"
#include "Gridloom/style/focus_succession.h"
#include "Gridloom/style/glass.h"

namespace gridloom {

using catalogue::text;

namespace {

// Outside text stays plain text: a client name with markup shows its characters. Its colour follows the appearance.
QLabel* plainLabel(const QString& s, const FontToken& token, const AdaptiveColor& color, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(s);
  label->setFont(font(token, parent));
  followTokenColours(label, {{QPalette::WindowText, color}});
  return label;
}

constexpr int kStride = ProposalsTray::kCardWidth + ProposalsTray::kCardSpacing;
const auto kRealiseEvent = QEvent::Type(QEvent::registerEventType());

}  // namespace

// One proposal's card: its title and first reason at once, its figures once the summary arrives (Use This waits
// for them, as it must not apply an arrangement equal to the draft). A card scrolled out of view is kept and filled
// again for another proposal: making one costs far more than changing its texts.
class ProposalCard : public QWidget {
 public:
  explicit ProposalCard(QWidget* parent) : QWidget(parent) {
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(12, 8, 12, 8);
    h->setSpacing(16);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = plainLabel({}, Theme::headline, Theme::ink, this);
    texts->addWidget(title_);
    // The figures' line keeps its height while empty, so the card does not grow when they arrive.
    stats_ = new QWidget(this);
    stats_->setMinimumHeight(QFontMetrics(gridloom::font(Theme::callout, this)).height());
    auto* statsLayout = new QHBoxLayout(stats_);
    statsLayout->setContentsMargins(0, 0, 0, 0);
    statsLayout->setSpacing(8);
    texts->addWidget(stats_);
    why_ = new ElidedLabel({}, 1, this);
    why_->setFont(gridloom::font(Theme::caption, this));
    followTokenColours(why_, {{QPalette::WindowText, Theme::inkSecondary}});
    why_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(why_);
    // The texts keep their natural lines, centred as a group.
    texts->insertStretch(0, 1);
    texts->addStretch(1);
    h->addLayout(texts, 1);
    // The ordinary button of the style, so it follows light and dark like Use This.
    discard_ = new ChromeButton(AppButtonKind::secondary, text("proposals.discard"), this);
    discard_->setObjectName(QStringLiteral("discard"));
    discard_->setControlSize(ControlSize::small);
    use_ = new ChromeButton(AppButtonKind::primary, text("proposals.use"), this);
    use_->setObjectName(QStringLiteral("use"));
    use_->setControlSize(ControlSize::small);
    use_->setEnabled(false);
    h->addWidget(discard_, 0, Qt::AlignVCenter);
    h->addWidget(use_, 0, Qt::AlignVCenter);
  }

  // The proposal the card shows and its buttons act on.
  const std::shared_ptr<const Proposal>& proposal() const { return proposal_; }
  void fill(std::shared_ptr<const Proposal> proposal, const std::optional<ProposalSummary>& summary) {
    proposal_ = std::move(proposal);
    title_->setText(catalogue::proposalTitle(proposal_->origin));
    const bool why = !proposal_->rationale.empty();
    const QString reason = why ? QString::fromStdString(proposal_->rationale.front()) : QString();
    why_->setText(reason);
    // Where the line is cut, the whole reason is one hover away, and a screen reader reads it whole.
    why_->setToolTip(reason);
    why_->setAccessibleDescription(reason);
    why_->setVisible(why);
    setSummary(summary);
    placeReason();
  }

  const ElidedLabel* reason() const { return why_; }
  // The keyboard came to this card for its Use This, which waits for the figures.
  void wantUse() { useWanted_ = !use_->isEnabled(); }
  bool wantsUse() const { return useWanted_; }

  QAbstractButton* discard() const { return discard_; }
  QAbstractButton* use() const { return use_; }

  // Fills the figures in (or empties them while a new summary is computed).
  void setSummary(const std::optional<ProposalSummary>& summary) {
    clearLayout(stats_->layout());
    const bool usable = summary && !summary->same;
    // Use This waits for the figures; the keyboard stays on the card meanwhile, and goes back to Use This when
    // they come.
    if (!usable && passFocusOn(use_, {discard_})) useWanted_ = true;
    use_->setEnabled(usable);
    if (usable && useWanted_) passFocusOn(discard_, {use_});
    if (summary) useWanted_ = false;
    if (!summary) return;
    auto* line = static_cast<QHBoxLayout*>(stats_->layout());
    if (summary->same) {
      line->addWidget(plainLabel(text("proposals.noChange"), Theme::callout, Theme::inkSecondary, stats_));
      return;
    }
    if (summary->swipeText) line->addWidget(plainLabel(*summary->swipeText, Theme::callout, Theme::ink, stats_));
    line->addWidget(
        plainLabel(catalogue::proposalChangesText(summary->changes), Theme::callout, Theme::inkSecondary, stats_));
    line->addStretch(1);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(continuousRoundedRect(QRectF(rect()), 12), Theme::surfaceMuted.resolve(systemColorScheme()));
  }
  bool event(QEvent* event) override {
    const bool done = QWidget::event(event);
    // After the layout placed the line in the texts' column.
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize) placeReason();
    return done;
  }

 private:
  // The reason line is the card's last line and lies below the buttons, which stand centred beside the texts: it
  // takes the card's whole width when the buttons end above it, the texts' column otherwise.
  void placeReason() {
    if (why_->isHidden()) return;
    QRect line = why_->geometry();
    // The capsules as drawn: the buttons' widgets reach lower, for their shadows.
    const double buttonsBottom = std::max(discard_->drawnRect().translated(discard_->pos()).bottom(),
                                          use_->drawnRect().translated(use_->pos()).bottom());
    const int right = line.top() >= buttonsBottom ? contentsRect().right() - 12 : discard_->geometry().left() - 16;
    line.setRight(std::max(line.left(), right));
    if (line != why_->geometry()) why_->setGeometry(line);
  }

  std::shared_ptr<const Proposal> proposal_;
  QLabel* title_;
  ElidedLabel* why_;
  bool useWanted_ = false;
  QWidget* stats_;
  ChromeButton* discard_;
  ChromeButton* use_;
};

// The scrolled row: as wide as all its cards, though only some of them exist as widgets.
class CardRow : public QWidget {
 public:
  using QWidget::QWidget;
  std::function<void()> resized;

  void setHint(QSize hint) {
    if (hint == hint_) return;
    hint_ = hint;
    updateGeometry();
  }
  QSize sizeHint() const override { return hint_; }
  QSize minimumSizeHint() const override { return hint_; }

 protected:
  void resizeEvent(QResizeEvent*) override {
    if (resized) resized();
  }

 private:
  QSize hint_{0, 0};
};

ProposalsTray::ProposalsTray(AppModel& model, QWidget* parent, QThreadPool* pool)
    : QWidget(parent), model_(&model), pool_(pool ? pool : QThreadPool::globalInstance()) {
  setAttribute(Qt::WA_TranslucentBackground);
  auto* outer = new QVBoxLayout(this);
  // The host's margins (16 left and right, 12 on top) plus the panel's own padding of 16.
  outer->setContentsMargins(16 + 16, 12 + 16, 16 + 16, 16);
  outer->setSpacing(8);
  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(8);
  title_ = plainLabel(text("proposals.title"), Theme::headline, Theme::ink, this);
  titleRow->addWidget(title_, 0, Qt::AlignBaseline);
  note_ = plainLabel(text("proposals.note"), Theme::callout, Theme::inkSecondary, this);
  note_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  titleRow->addWidget(note_, 1, Qt::AlignBaseline);
  outer->addLayout(titleRow);
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setWidgetResizable(true);
  row_ = new CardRow;
  row_->resized = [this] {
    placeCards();
    scheduleRealise();
  };
  scroll_->setWidget(row_);
  // Transparent, so the tray's own surface shows through: neither the viewport nor the row fills a background (a
  // style sheet would do the same at the cost of a style-sheet style over the whole tray, at every start).
  scroll_->viewport()->setAutoFillBackground(false);
  row_->setAutoFillBackground(false);
  outer->addWidget(scroll_);
  // Scrolling brings cards into view: they are made before the frame shows them.
  connect(scroll_->horizontalScrollBar(), &QScrollBar::valueChanged, this, &ProposalsTray::realise);

  connect(model_, &AppModel::proposalsChanged, this, &ProposalsTray::refresh);
  for (auto signal : {&AppModel::showGalleryChanged, &AppModel::applyPhaseChanged})
    connect(model_, signal, this, &ProposalsTray::refresh);
  // What every card's summary reads.
  for (auto signal : {&AppModel::draftChanged, &AppModel::usageChanged})
    connect(model_, signal, this, &ProposalsTray::invalidateSummaries);
  refresh();
}

bool ProposalsTray::wanted(const AppModel& model) { return !model.showGallery() && !model.proposals().empty(); }

void ProposalsTray::open() {
  closed_ = false;
  refresh();
}

void ProposalsTray::close() {
  closed_ = true;
  hide();
}

bool ProposalsTray::summarising() const {
  return std::any_of(cards_.begin(), cards_.end(), [](const Card& card) { return card.summarising; });
}

void ProposalsTray::invalidateSummaries() {
  ++generation_;
  basis_.reset();
  for (Card& card : cards_) {
    card.summary.reset();
    card.summarising = false;
    if (card.widget) card.widget->setSummary(std::nullopt);
  }
  refresh();
}

void ProposalsTray::refresh() {
  const bool show = model_ && !closed_ && wanted(*model_);
  setVisible(show);
  // A hidden tray makes no cards; it catches up when shown.
  if (!show) return;
  syncCards();
  placeCards();
  scheduleRealise();
}

void ProposalsTray::dropWidget(Card& card) {
  if (!card.widget) return;
  QWidget* gone = card.widget;
  card.widget = nullptr;
  gone->hide();
  gone->setParent(nullptr);
  gone->deleteLater();  // its button may be the one being clicked
}

void ProposalsTray::syncCards() {
  // Keep the entry of every proposal still listed (ids may repeat: each entry is taken once), add the missing ones.
  std::unordered_multimap<std::string, std::size_t> byID;
  for (std::size_t i = 0; i < cards_.size(); ++i) byID.emplace(cards_[i].id, i);
  std::vector<bool> kept(cards_.size(), false);
  std::vector<Card> next;
  next.reserve(model_->proposals().size());
  for (const Proposal& proposal : model_->proposals()) {
    const auto [from, to] = byID.equal_range(proposal.id);
    auto match = std::find_if(from, to, [&](const auto& entry) {
      return !kept[entry.second] && cards_[entry.second].createdAt == proposal.createdAt;
    });
    if (match != to) {
      kept[match->second] = true;
      next.push_back(std::move(cards_[match->second]));
    } else {
      Card card{nextSerial_++, proposal.id, proposal.createdAt, !proposal.rationale.empty(), nullptr, std::nullopt};
      next.push_back(std::move(card));
    }
  }
  // A card that goes while the keyboard is on it hands the keyboard to the card that takes its place (the next
  // one, or the one before when it was the last), on the same button when that can take it.
  std::optional<std::size_t> focusTo;
  bool focusOnUse = false;
  QWidget* focused = QApplication::focusWidget();
  std::size_t keptBefore = 0;
  for (std::size_t i = 0; i < cards_.size(); ++i) {
    if (kept[i]) {
      ++keptBefore;
    } else if (const ProposalCard* card = cards_[i].widget; card && focused && card->isAncestorOf(focused)) {
      focusTo = keptBefore;
      focusOnUse = focused == card->use() || card->wantsUse();
    }
  }
  std::vector<Card> gone;
  for (std::size_t i = 0; i < cards_.size(); ++i)
    if (!kept[i]) gone.push_back(std::move(cards_[i]));
  cards_ = std::move(next);
  if (focusTo && !cards_.empty()) {
    Card& heir = cards_[std::min(*focusTo, cards_.size() - 1)];
    placeCards();
    realise();
    if (ProposalCard* card = heir.widget) {
      QAbstractButton* first = focusOnUse ? card->use() : card->discard();
      QAbstractButton* second = focusOnUse ? card->discard() : card->use();
      if (passFocusOn(focused, {first, second}) && focusOnUse) card->wantUse();
    }
  }
  for (Card& card : gone) dropWidget(card);
}

int ProposalsTray::cardHeight(bool withRationale) {
  int& height = cardHeights_[withRationale ? 1 : 0];
  if (height < 0) {
    // Every card of a kind is as tall as any other: one made aside gives the row its height.
    auto probe = std::make_shared<Proposal>();
    if (withRationale) probe->rationale = {"-"};
    ProposalCard card(nullptr);
    card.fill(probe, std::nullopt);
    height = card.sizeHint().height();
  }
  return height;
}

void ProposalsTray::placeCards() {
  const bool anyRationale =
      std::any_of(cards_.begin(), cards_.end(), [](const Card& card) { return card.hasRationale; });
  const int n = int(cards_.size());
  row_->setHint(QSize(n > 0 ? n * kStride - kCardSpacing : 0, n > 0 ? cardHeight(anyRationale) : 0));
  for (int i = 0; i < n; ++i)
    if (ProposalCard* card = cards_[std::size_t(i)].widget)
      card->setGeometry(i * kStride, 0, kCardWidth, row_->height());
}

void ProposalsTray::scheduleRealise() {
  if (realiseQueued_) return;
  realiseQueued_ = true;
  // Behind whatever else waits, as a repaint is: while proposals pour in, the model's other callers (a status
  // request, a click) are answered first, and the cards are made once when the queue runs dry.
  QCoreApplication::postEvent(this, new QEvent(kRealiseEvent), Qt::LowEventPriority);
}

bool ProposalsTray::event(QEvent* event) {
  if (event->type() != kRealiseEvent) return QWidget::event(event);
  realiseQueued_ = false;
  realise();
  return true;
}

void ProposalsTray::realise() {
  if (!model_ || !isVisible()) return;
  // The entries follow the model's list while the tray shows (each change syncs them at once); an index below
  // reads the list.
  if (cards_.size() != model_->proposals().size()) syncCards();
  // The cards in view and one more on either side, so that a small scroll finds them made.
  const int left = scroll_->horizontalScrollBar()->value();
  const int width = std::max(scroll_->viewport()->width(), kStride);
  const int first = std::max(0, left / kStride - 1);
  const int last = std::min(int(cards_.size()) - 1, (left + width) / kStride + 1);
  if (cards_.empty()) return;
  QWidget* focus = QApplication::focusWidget();
  // First the cards that left the view go spare (the one holding the keyboard focus stays), then those that came
  // into it take them.
  for (int i = 0; i < int(cards_.size()); ++i) {
    Card& card = cards_[std::size_t(i)];
    if ((i < first || i > last) && card.widget && !(focus && card.widget->isAncestorOf(focus))) {
      card.widget->hide();
      spare_.push_back(card.widget);
      card.widget = nullptr;
    }
  }
  bool made = false;
  for (int i = first; i <= last; ++i) {
    Card& card = cards_[std::size_t(i)];
    if (!card.widget) {
      if (!card.proposal) card.proposal = std::make_shared<const Proposal>(model_->proposals()[std::size_t(i)]);
      card.widget = takeCard();
      card.widget->fill(card.proposal, card.summary);
      card.widget->setGeometry(i * kStride, 0, kCardWidth, row_->height());
      card.widget->show();
      made = true;
    }
    if (!card.summary && !card.summarising) startSummary(card);
  }
  // A few spares are enough for the next scroll or the next proposals.
  while (spare_.size() > kSpareCards) {
    if (QWidget* gone = spare_.back()) gone->deleteLater();
    spare_.pop_back();
  }
  if (!made) return;
  // The made cards in the list's order, among the row's children (as a row made afresh would have them) and for
  // the Tab key.
  std::vector<ProposalCard*> shown;
  for (const Card& card : cards_)
    if (card.widget) shown.push_back(card.widget);
  for (int i = int(shown.size()) - 2; i >= 0; --i) shown[std::size_t(i)]->stackUnder(shown[std::size_t(i) + 1]);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    QWidget::setTabOrder(shown[i]->discard(), shown[i]->use());
    if (i + 1 < shown.size()) QWidget::setTabOrder(shown[i]->use(), shown[i + 1]->discard());
  }
}

void ProposalsTray::startSummary(Card& card) {
  card.summarising = true;
  if (!basis_) basis_ = summaryBasis(*model_);
  QtConcurrent::run(pool_, [basis = basis_, proposal = card.proposal] {
    return summariseProposal(*basis, proposal->layout);
  }).then(this, [this, serial = card.serial, generation = generation_](const ProposalSummary& summary) {
        adoptSummary(serial, generation, summary);
      });
}

void ProposalsTray::adoptSummary(std::uint64_t serial, std::uint64_t generation, const ProposalSummary& summary) {
  // Computed for an earlier draft: the current one's is on its way.
  if (generation != generation_) return;
  const auto card = std::find_if(cards_.begin(), cards_.end(), [&](const Card& c) { return c.serial == serial; });
  // Its proposal was used or discarded meanwhile.
  if (card == cards_.end()) return;
  card->summarising = false;
  card->summary = summary;
  if (card->widget) card->widget->setSummary(card->summary);
}

ProposalCard* ProposalsTray::takeCard() {
  while (!spare_.empty()) {
    QPointer<ProposalCard> card = spare_.back();
    spare_.pop_back();
    if (card) return card;
  }
  auto* card = new ProposalCard(row_);
  // The buttons act on the proposal the card shows when clicked; the card goes away with it.
  connect(card->discard(), &QAbstractButton::clicked, this, [this, card] {
    if (const auto proposal = card->proposal(); model_ && proposal) model_->discardProposal(*proposal);
  });
  connect(card->use(), &QAbstractButton::clicked, this, [this, card] {
    if (const auto proposal = card->proposal(); model_ && proposal) model_->useProposal(*proposal);
  });
  return card;
}

void ProposalsTray::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  DrawContext ctx;
  ctx.scheme = systemColorScheme();
  const QRectF panel = QRectF(rect()).adjusted(16, 12, -16, 0);
  drawGlassSurface(p, RoundedShape{panel, 22}, GlassSurface{std::nullopt, false, 0.93}, ctx);
}

}  // namespace gridloom
