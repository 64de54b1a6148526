#include "Gridloom/organise_views/proposals_tray.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <unordered_map>

#include "Gridloom/model/app_model.h"
#include "Gridloom/model/text_catalogue.h"
#include "Gridloom/organise_views/organise_drawing.h"
#include "Gridloom/organise_views/proposal_summary.h"
#include "Gridloom/style/glass.h"

namespace gridloom {

using catalogue::text;

namespace {

// Outside text stays plain text: a client name with markup shows its characters.
void setTextColor(QLabel* label, const QColor& color) {
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, color);
  label->setPalette(pal);
}

QLabel* plainLabel(const QString& s, const FontToken& token, const QColor& color, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(s);
  label->setFont(font(token, parent));
  setTextColor(label, color);
  return label;
}

class CardSurface : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(continuousRoundedRect(QRectF(rect()), 12), Theme::surfaceMuted.resolve(systemColorScheme()));
  }
};

}  // namespace

ProposalsTray::ProposalsTray(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  setAttribute(Qt::WA_TranslucentBackground);
  const ColorScheme scheme = systemColorScheme();
  auto* outer = new QVBoxLayout(this);
  // The host's margins (16 left and right, 12 on top) plus the panel's own padding of 16.
  outer->setContentsMargins(16 + 16, 12 + 16, 16 + 16, 16);
  outer->setSpacing(8);
  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(8);
  title_ = plainLabel(text("proposals.title"), Theme::headline, Theme::ink.resolve(scheme), this);
  titleRow->addWidget(title_, 0, Qt::AlignBaseline);
  note_ = plainLabel(text("proposals.note"), Theme::callout, Theme::inkSecondary.resolve(scheme), this);
  note_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  titleRow->addWidget(note_, 1, Qt::AlignBaseline);
  scheme_ = scheme;
  outer->addLayout(titleRow);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidgetResizable(true);
  scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  row_ = new QWidget;
  auto* rowLayout = new QHBoxLayout(row_);
  rowLayout->setContentsMargins(0, 0, 0, 0);
  rowLayout->setSpacing(12);
  scroll->setWidget(row_);
  outer->addWidget(scroll);

  connect(&model_, &AppModel::proposalsChanged, this, &ProposalsTray::refresh);
  for (auto signal : {&AppModel::showGalleryChanged, &AppModel::applyPhaseChanged})
    connect(&model_, signal, this, &ProposalsTray::refresh);
  // What every card's summary reads.
  for (auto signal : {&AppModel::draftChanged, &AppModel::usageChanged})
    connect(&model_, signal, this, &ProposalsTray::invalidateCards);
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

void ProposalsTray::colourHeader(ColorScheme scheme) {
  scheme_ = scheme;
  setTextColor(title_, Theme::ink.resolve(scheme));
  setTextColor(note_, Theme::inkSecondary.resolve(scheme));
}

void ProposalsTray::invalidateCards() {
  cardsStale_ = true;
  refresh();
}

void ProposalsTray::refresh() {
  const bool show = !closed_ && wanted(model_);
  setVisible(show);
  // A hidden tray makes no cards; it catches up when shown.
  if (!show) return;
  const ColorScheme scheme = systemColorScheme();
  if (scheme != scheme_) {
    colourHeader(scheme);
    cardsStale_ = true;
  }
  syncCards();
}

void ProposalsTray::syncCards() {
  auto* layout = static_cast<QHBoxLayout*>(row_->layout());
  if (cardsStale_) {
    cardsStale_ = false;
    cards_.clear();
    clearLayout(layout);
  }
  if (cards_.empty() && layout->count() == 0) layout->addStretch(1);
  // Keep the card of every proposal still listed (ids may repeat: each card is taken once), make the missing ones.
  std::unordered_multimap<std::string, std::size_t> byID;
  for (std::size_t i = 0; i < cards_.size(); ++i) byID.emplace(cards_[i].id, i);
  std::vector<bool> kept(cards_.size(), false);
  std::vector<Card> next;
  std::vector<bool> made;
  next.reserve(model_.proposals().size());
  for (const Proposal& proposal : model_.proposals()) {
    const auto [from, to] = byID.equal_range(proposal.id);
    auto match = std::find_if(from, to, [&](const auto& entry) {
      return !kept[entry.second] && cards_[entry.second].createdAt == proposal.createdAt;
    });
    if (match != to) {
      kept[match->second] = true;
      next.push_back(cards_[match->second]);
      made.push_back(false);
    } else {
      next.push_back({proposal.id, proposal.createdAt, makeCard(proposal)});
      made.push_back(true);
    }
  }
  for (std::size_t i = 0; i < cards_.size(); ++i) {
    if (kept[i]) continue;
    QWidget* gone = cards_[i].widget;
    layout->removeWidget(gone);
    gone->hide();
    gone->setParent(nullptr);
    gone->deleteLater();  // its button may be the one being clicked
  }
  // Put the cards in the list's order; those already in place (all but the new one, usually) are not touched.
  for (int i = 0; i < int(next.size()); ++i) {
    QWidget* card = next[std::size_t(i)].widget;
    if (layout->itemAt(i) && layout->itemAt(i)->widget() == card) continue;
    const int at = layout->indexOf(card);
    if (at >= 0) delete layout->takeAt(at);
    layout->insertWidget(i, card);
  }
  // The row's children in the same order, as a row made afresh would have them (kept cards never change places):
  // each new card goes just under its successor, from the back so that the successor already stands right.
  for (int i = int(next.size()) - 2; i >= 0; --i)
    if (made[std::size_t(i)]) next[std::size_t(i)].widget->stackUnder(next[std::size_t(i) + 1].widget);
  cards_ = std::move(next);
}

QWidget* ProposalsTray::makeCard(const Proposal& proposal) {
  const ColorScheme scheme = systemColorScheme();
  const QColor secondary = Theme::inkSecondary.resolve(scheme);
  const ProposalSummary summary = summariseProposal(model_, proposal.layout);
  auto* card = new CardSurface(row_);
  card->setFixedWidth(kCardWidth);
  auto* h = new QHBoxLayout(card);
  h->setContentsMargins(12, 8, 12, 8);
  h->setSpacing(16);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(plainLabel(catalogue::proposalTitle(proposal.origin), Theme::headline, Theme::ink.resolve(scheme), card));
  if (summary.same) {
    texts->addWidget(plainLabel(text("proposals.noChange"), Theme::callout, secondary, card));
  } else {
    auto* stats = new QHBoxLayout;
    stats->setSpacing(8);
    if (summary.swipeText)
      stats->addWidget(plainLabel(*summary.swipeText, Theme::callout, Theme::ink.resolve(scheme), card));
    stats->addWidget(plainLabel(catalogue::proposalChangesText(summary.changes), Theme::callout, secondary, card));
    stats->addStretch(1);
    texts->addLayout(stats);
  }
  if (!proposal.rationale.empty()) {
    auto* why = plainLabel(QString::fromStdString(proposal.rationale.front()), Theme::caption, secondary, card);
    why->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(why);
  }
  // The texts keep their natural lines, centred as a group.
  texts->insertStretch(0, 1);
  texts->addStretch(1);
  h->addLayout(texts, 1);
  // The ordinary button of the style, so it follows light and dark like Use This.
  auto* discard = new ChromeButton(AppButtonKind::secondary, text("proposals.discard"), card);
  discard->setObjectName(QStringLiteral("discard"));
  discard->setControlSize(ControlSize::small);
  auto* use = new ChromeButton(AppButtonKind::primary, text("proposals.use"), card);
  use->setObjectName(QStringLiteral("use"));
  use->setControlSize(ControlSize::small);
  use->setEnabled(!summary.same);
  // The buttons act on a copy: the card goes away with its proposal.
  connect(discard, &QAbstractButton::clicked, this, [this, proposal] { model_.discardProposal(proposal); });
  connect(use, &QAbstractButton::clicked, this, [this, proposal] { model_.useProposal(proposal); });
  h->addWidget(discard, 0, Qt::AlignVCenter);
  h->addWidget(use, 0, Qt::AlignVCenter);
  return card;
}

void ProposalsTray::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  DrawContext ctx;
  ctx.scheme = systemColorScheme();
  // A change of appearance: the header's labels follow at once, the cards are made again once painting is over.
  if (ctx.scheme != scheme_) {
    colourHeader(ctx.scheme);
    cardsStale_ = true;
    QMetaObject::invokeMethod(this, &ProposalsTray::refresh, Qt::QueuedConnection);
  }
  const QRectF panel = QRectF(rect()).adjusted(16, 12, -16, 0);
  drawGlassSurface(p, RoundedShape{panel, 22}, GlassSurface{std::nullopt, false, 0.93}, ctx);
}

}  // namespace gridloom
