/*
 * Builds the usage inspector tab: a card with the usage source, the sample's date range when there
 * is one, and a Screen Time switch, followed by a draggable ranking list and a button that turns
 * that ranking into the usage. UsagePane connects the model's usage, ranking, sample-activity and
 * icon signals to rebuild, and build lays out the widgets from the model's current state.
 * RankingList stores each app's id in a custom item role; RankingDelegate paints each row from
 * that id, and shownOrder reads the ids back after a drag so the pane can write the new order to
 * the model. movedRanking is a standalone helper that computes a reordered copy of a ranking.
 */
#include "Gridloom/inspector/usage_pane.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

#include "Gridloom/inspector/date_text.h"
#include "Gridloom/inspector/inspector_card.h"
#include "Gridloom/model/app_model.h"
#include "Gridloom/model/text_catalogue.h"
#include "Gridloom/style/chrome_buttons.h"
#include "Gridloom/style/section_label.h"
#include "Gridloom/style/text_drawing.h"

namespace gridloom {

namespace {

// The item role that holds each row's app id; setRanking writes it, and the delegate and
// shownOrder read it.
constexpr int kBundleRole = Qt::UserRole + 1;
// Shared by sizeHint and setRanking, so the list's fixed height fits its rows exactly.
constexpr int kRowHeight = 28;

// One ranking row: the position, the app's icon at 20 points and its name.
class RankingDelegate : public QStyledItemDelegate {
 public:
  RankingDelegate(const AppModel& model, SchemeChoice scheme, QObject* parent)
      : QStyledItemDelegate(parent), model_(model), scheme_(scheme) {}

  // Every row is the same height; the 200 width is only a hint.
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {200, kRowHeight}; }

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRectF r = option.rect;
    const ColorScheme scheme = resolveScheme(scheme_);
    if (option.state & QStyle::State_Selected) p->fillRect(r, Theme::fillSubtle.resolve(scheme));
    const QFont f = font(Theme::body);
    // Centre plus half the ascent, less one point, centres the text vertically in the row.
    const double baseline = r.center().y() + QFontMetricsF(f).ascent() / 2 - 1;
    const QString position = QLocale().toString(index.row() + 1);
    p->setPen(Theme::inkSecondary.resolve(scheme));
    const double w = textWidth(*p, position, f, true);
    // Right-aligns the one-based position so it ends 22 points in: a number 14 wide starts at 8.
    // The icon spans 30 to 50 and the name starts at 58.
    drawTextRun(*p, QPointF(r.left() + 22 - w, baseline), position, f, true);
    const std::string id = index.data(kBundleRole).toString().toStdString();
    const ModelIconSource source(model_);
    DrawContext ctx;
    ctx.scheme = scheme;
    ctx.iconAppearance = model_.iconAppearance();
    drawAppIcon(*p, QRectF(r.left() + 30, r.center().y() - 10, 20, 20), id, false, source, ctx);
    p->setPen(Theme::ink.resolve(scheme));
    // The name is elided to the width left after 58 points, clamped at zero for very narrow rows.
    const QString name = QFontMetricsF(f).elidedText(QString::fromStdString(model_.itemName(ItemID(id))),
                                                     Qt::ElideRight, std::max(0.0, r.width() - 58));
    drawTextRun(*p, QPointF(r.left() + 58, baseline), name, f, false);
    p->restore();
  }

 private:
  // Held by reference, so the AppModel must outlive the delegate and the list that owns it.
  const AppModel& model_;
  SchemeChoice scheme_;
};

}  // namespace

// Any alternative other than the three named ones, None included, falls to the last text.
QString usageSourceText(const Usage::Source& source) {
  return std::visit(
      [](const auto& s) -> QString {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, Usage::ScreenTime>) return catalogue::text("usage.screenTime");
        else if constexpr (std::is_same_v<S, Usage::Sample>) return catalogue::text("usage.sample");
        else if constexpr (std::is_same_v<S, Usage::ManualRanking>) return catalogue::text("usage.manual");
        else return catalogue::text("usage.none");
      },
      source);
}

// Moved rows keep their old relative order whatever the order of from, and duplicates collapse in
// the set. Example: a,b,c,d,e with from {3,0} and to 2 gives before [b], moved [a,d] and after
// [c,e], so the result is b,a,d,c,e.
std::vector<std::string> movedRanking(const std::vector<std::string>& ranking, std::vector<int> from, int to) {
  const int n = int(ranking.size());
  std::set<int> moving;
  for (int i : from)
    if (i >= 0 && i < n) moving.insert(i);
  // A target past the end appends the moved rows; a negative target puts them first.
  to = std::clamp(to, 0, n);
  std::vector<std::string> before, moved, after;
  for (int i = 0; i < n; ++i) {
    if (moving.count(i)) moved.push_back(ranking[std::size_t(i)]);
    else if (i < to) before.push_back(ranking[std::size_t(i)]);
    else after.push_back(ranking[std::size_t(i)]);
  }
  before.insert(before.end(), moved.begin(), moved.end());
  before.insert(before.end(), after.begin(), after.end());
  return before;
}

RankingList::RankingList(const AppModel& model, SchemeChoice scheme, QWidget* parent) : QListWidget(parent) {
  // The delegate is parented to the list, so it is deleted with it.
  setItemDelegate(new RankingDelegate(model, scheme, this));
  setDragDropMode(QAbstractItemView::InternalMove);
  setDefaultDropAction(Qt::MoveAction);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setFrameShape(QFrame::NoFrame);
  // Scroll bars stay off because setRanking sizes the list to show every row.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setAutoFillBackground(false);
  setStyleSheet("QListWidget { background: transparent; }");
  // The signal carries the whole shown order rather than the moved indices, so the receiver can
  // store it directly.
  connect(QListWidget::model(), &QAbstractItemModel::rowsMoved, this, [this] { emit reordered(shownOrder()); });
}

void RankingList::setRanking(const std::vector<std::string>& ranking) {
  // Rebuilds every item from scratch; items get no text because the delegate paints everything
  // from the id.
  clear();
  for (const std::string& id : ranking) {
    auto* item = new QListWidgetItem(this);
    item->setData(kBundleRole, QString::fromStdString(id));
    // Without ItemIsDropEnabled a row cannot be dropped onto another, only between rows.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
  }
  // Ten ids give 10 × 28 + 2 = 282 pixels.
  setFixedHeight(int(ranking.size()) * kRowHeight + 2);
}

std::vector<std::string> RankingList::shownOrder() const {
  std::vector<std::string> order;
  // Reads the ids in the rows' current order, which after a drag is the order the user sees.
  for (int i = 0; i < count(); ++i) order.push_back(item(i)->data(kBundleRole).toString().toStdString());
  return order;
}


UsagePane::UsagePane(AppModel& model, SchemeChoice scheme, QWidget* parent) : InspectorPane(model, scheme, parent) {
  for (auto signal : {&AppModel::usageChanged, &AppModel::rankingChanged, &AppModel::sampleActivityChanged,
                      &AppModel::iconsChanged})
    connect(&model, signal, this, &UsagePane::rebuild);
  // Builds the tab once for the model's present state.
  rebuild();
}

// Reads the model's ranking, not the list: each drag move has already been written to the model,
// so the two agree.
void UsagePane::useRanking() { model().setUsage(Usage::fromRanking(model().ranking())); }

void UsagePane::build(QWidget* host, QVBoxLayout* column) {
  const AppModel& m = model();
  const SchemeChoice s = schemeChoice();
  column->setContentsMargins(16, 16, 16, 16);

  // First section: the source, the sample's period, the Screen Time switch.
  auto* first = new InspectorCard(std::nullopt, std::nullopt, Theme::inkSecondary, s, host);
  first->setObjectName("sourceSection");
  // One row: the label on the left and the wrapping value right-aligned, named so it can be looked
  // up later.
  auto labelled = [&](const QString& label, const QString& value, const char* name) {
    auto* row = new QHBoxLayout();
    row->addWidget(makeTextLabel(label, Theme::body, Theme::ink, s, false, first), 0, Qt::AlignTop);
    auto* v = makeTextLabel(value, Theme::body, Theme::inkSecondary, s, true, first);
    v->setObjectName(name);
    v->setAlignment(Qt::AlignRight | Qt::AlignTop);
    row->addWidget(v, 1);
    first->addContentLayout(row);
  };
  labelled(catalogue::text("usage.source"), usageSourceText(m.usage().source), "sourceValue");
  // The period row appears only for the sample source, and only when its activity dates are known.
  if (std::holds_alternative<Usage::Sample>(m.usage().source) && m.sampleActivity())
    labelled(catalogue::text("usage.absolute"),
             catalogue::usageRangeText(abbreviatedDate(m.sampleActivity()->from, false),
                                       abbreviatedDate(m.sampleActivity()->to, false)),
             "launchCounts");
  // The switch and its wrapping title: a check box's own text never wraps.
  auto* switchRow = new QHBoxLayout();
  switchRow->setSpacing(6);
  auto* screenTime = new QCheckBox(first);
  screenTime->setObjectName("screenTimeSwitch");
  screenTime->setAccessibleName(catalogue::text("usage.screenTimeToggle"));
  screenTime->setChecked(false);
  // The switch is enabled only when the hooks report Screen Time available, and its label is
  // dimmed in the same case.
  screenTime->setEnabled(m.hooks().screenTimeAvailable);
  // Wired to nothing yet: it always shows off.
  connect(screenTime, &QCheckBox::toggled, screenTime, [screenTime](bool on) {
    if (on) screenTime->setChecked(false);
  });
  switchRow->addWidget(screenTime, 0, Qt::AlignTop);
  switchRow->addWidget(makeTextLabel(catalogue::text("usage.screenTimeToggle"), Theme::body,
                                     m.hooks().screenTimeAvailable ? Theme::ink : Theme::inkSecondary, s, true, first),
                       1);
  first->addContentLayout(switchRow);
  column->addWidget(first);
  auto* note = makeTextLabel(catalogue::text("usage.screenTimeNote"), Theme::callout, Theme::inkSecondary, s, true, host);
  note->setContentsMargins(4, 0, 4, 0);
  column->addWidget(note);

  // Second section: the ranking.
  auto* heading = new SectionLabel(catalogue::text("usage.rankingTitle"), host);
  heading->setColorScheme(s);
  column->addWidget(heading);
  auto* rankingCard = new InspectorCard(std::nullopt, std::nullopt, Theme::inkSecondary, s, host);
  auto* list = new RankingList(m, s, rankingCard);
  list->setObjectName("rankingList");
  list->setRanking(m.ranking());
  connect(list, &RankingList::reordered, this, [this](std::vector<std::string> order) {
    // The list moved its rows itself; the model takes the new order (one notification per move).
    model().setRanking(std::move(order));
  });
  rankingCard->addContent(list);
  // An empty ranking hides the card, which would otherwise hold an empty list 2 pixels high.
  rankingCard->setVisible(!m.ranking().empty());
  column->addWidget(rankingCard);
  auto* footer = new QHBoxLayout();
  footer->setSpacing(8);
  auto* hint = makeTextLabel(catalogue::text("usage.rankingHint"), Theme::callout, Theme::inkSecondary, s, true, host);
  footer->addWidget(hint, 1, Qt::AlignTop);
  auto* use = new ChromeButton(AppButtonKind::secondary, catalogue::text("usage.useRanking"), host);
  use->setObjectName("useRanking");
  use->setControlSize(ControlSize::small);
  use->setColorScheme(s);
  // The button is the only path by which a reordered ranking becomes the usage.
  connect(use, &QAbstractButton::clicked, this, &UsagePane::useRanking);
  footer->addWidget(use, 0, Qt::AlignTop);
  column->addLayout(footer);
}

}  // namespace gridloom
